// NkosPluginAndroid: the platform services on a phone, over the activity's static methods
// (jni::NativePlugin) and the advertising and tournament kits.
//
// Sections: life cycle · storage (the cipher pair) · purchases · rankings · links and sharing ·
// ads (banner, interstitial, video, native adverts) · tournaments · recording · callbacks.
//
// The activity's answers arrive as the natives of Nativecallbacks.cpp, on any thread; they are
// queued and run here on the main thread, once per frame (jni::Mainthreadqueue).
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "kivo/base/Ref.h"

#include "game/platform/Nkosplugin.h"
#include "game/platform/android/Nativeadrequests.h"

class NkosPluginAndroid : public Nkosplugin {
public:
    // Creates the nend interstitial and starts draining the callback queue every frame.
    NkosPluginAndroid();
    ~NkosPluginAndroid() override;

    void shutdown() override {}
    void reportButtonTap(const std::string&) override {}
    void reportScene(const std::string&) override {}
    // Hides the banner (when one is up) while the web view covers the game.
    void openwebview(const std::string& url) override;
    void firstlaunch(std::function<void()> fn) override;
    void openurl(const std::string& url) override;
    // The message, then a line feed and the link when there is one; no image path goes as null.
    void share(const std::string& message, const std::string& imagePath, const std::string& link) override;
    // Only the banner: on shows a new inline banner at 0.835 of the display's height; off hides it.
    void toggleAd(NKAdtype type, bool on) override;
    std::string getappversion() override;
    std::string getappbuildversion() override;
    std::string linkofthisapp() override;

    void authtoworldrankings() override;
    bool isauthedtoworldrankings() override;
    void openworldrankings(Leaderboardx board) override;
    int reporttoworldrankings(int score, Leaderboardx board) override;
    void getmyscorefromworldrankings(Leaderboardx board) override;
    void gettopscorefromworldrankings(Leaderboardx board) override;
    void notecompletedachievement(const std::string& id) override;
    int getcompletedachievement(const std::string& id) override;

    void opennkapps() override {}
    void openapp(const std::string& id, bool flag) override;
    void purgeimobileviewcache() override;
    // One advert without a picture for the ticker line, whose target detail is the spot id.
    int getimobilenative(const Nkpromotextoftelopx& tickerentry) override;
    // One advert with a picture for the spot; the answer reaches the listeners (adnativeresult).
    int getimobilenative(const std::string& spotid) override;
    void clickimobilenativead(int tag) override;
    // Zucksnative with the activity's advertising id and tracking flag.
    int getzucksnative(const Nkpromotextoftelopx& tickerentry) override;
    void showInterstitialAd(NKAdtype type) override;
    void adstirRunvideoad() override;

    void buyItem(const std::string& id) override;
    Nkiapdetails getIapdetailsForIap(const std::string& id) override;
    int candiesForIap(const std::string& id) override;
    void refreshIapDetails() override {}

    void safeSave(const std::string& key, const std::string& value) override;
    std::string safeRead(const std::string& key) override;
    void safeDelete(const std::string& key) override;
    std::string getMachineName() override { return "Android"; }

    void rankersupdatecompetition() override;
    void rankersshowcompetition() override;
    void rankerspostscore(int score) override;
    void rankersdisposescore() override;
    void setStartupIap(const std::string& id) override;
    // The tournament kit with its delegate, and the inline banner spot (launch).
    void startkits() override;

    // The web view closed: the banner comes back when one is up.
    void returnWebView();

    // The cipher key and second parameter of a key name: the name repeated (or cut) to 16
    // characters, and the same of the name reversed (key names are ASCII).
    static std::pair<std::string, std::string> cipherpair(const std::string& keyname);

    int bannerviewid() const { return _bannerviewid; }

private:
    std::string boardid(Leaderboardx board) const;
    // Registers the spot and asks the kit for one advert for `view`.
    int requestnative(kivo::RefPtr<jni::NkNativeImobileView> view, const std::string& spotid, bool imagewanted);
    int _bannerviewid = -1;
};

// Whether a board id of the ranking service is one of ours, and which.
bool leaderboardforid(const std::string& boardid, Leaderboardx& board);
