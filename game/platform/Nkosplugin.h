// Nkosplugin: the game's one door to the platform side (store, rankings, sharing, web views,
// secure storage, adverts, tournaments).
//
// Sections: value types · listener interface · the interface itself (storage, purchases,
// rankings, links, ads, tournaments, recording) · listener notification · instance seams.
//
// Every platform callback reaches the game on the main thread; listeners are raw pointers that
// remove themselves before they die.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/platform/Leaderboardx.h"

namespace kivo {
class Texture2D;
}
class Nkpromotextoftelopx;

enum NKAdtype : int {
    NKAdtype_banner = 1,
    NKAdtype_interstitial = 2,
};
// One ad set: the weight of each ad type in one draw.
using Nkadset = std::map<NKAdtype, int>;

struct Nkiapdetails {
    Nkiapdetails() = default;
    Nkiapdetails(std::string title_, std::string price_)
        : _failed(false), title(std::move(title_)), price(std::move(price_)) {}
    bool failed() const { return _failed; }

    bool _failed = true;
    std::string title;
    std::string price;
};

struct Adnativeresult {
    int tag = 0;
    std::string text;                    // the advert's title
    std::string subtext;                 // the advert's description
    kivo::Texture2D* texture = nullptr;  // not owned
    // Forwards a tap on the advert to the platform side.
    void doclick() const;
};

class Protocol_nkosplugin {
public:
    virtual ~Protocol_nkosplugin() = default;
    virtual void recordingavailabilityupdated() {}
    virtual void previewavailabilityupdated() {}
    virtual void adstirvideoUpdated() {}
    virtual void adnativeresult(const Adnativeresult&) {}
    // `endtime` is the competition's local end time, "%04d/%02d/%02d %d:%02d:%02d".
    virtual void rankerscompetitionavailable(const std::string& /*endtime*/) {}
    virtual void rankersstartcompetitiongame() {}
};

class Nkosplugin {
public:
    virtual ~Nkosplugin() = default;

    // Created on first use by the factory the host installed (the desktop one lives in
    // platform/desktop, above this layer); with none installed the run stops with a message.
    static Nkosplugin* sharedInstance();

    void addListener(Protocol_nkosplugin* listener) { _listeners.insert(listener); }
    void removeListener(Protocol_nkosplugin* listener) { _listeners.erase(listener); }

    virtual void shutdown() = 0;
    virtual void reportButtonTap(const std::string& name) = 0;
    virtual void reportScene(const std::string& name) = 0;
    virtual void openwebview(const std::string& url) = 0;
    virtual void firstlaunch(std::function<void()> fn) = 0;
    virtual void openurl(const std::string& url) = 0;
    virtual void share(const std::string& message, const std::string& imagePath, const std::string& link) = 0;
    // Draws one ad type per set (weighted) and shows the banner exactly when a draw gave the
    // banner; an empty list hides it. `remember` does not change the choice.
    virtual void refreshads(const std::vector<Nkadset>& sets, bool remember);
    virtual void toggleAd(NKAdtype type, bool on) = 0;
    virtual std::string getappversion() = 0;
    virtual std::string getappbuildversion() = 0;
    virtual std::string linkofthisapp() = 0;

    virtual void authtoworldrankings() = 0;
    virtual bool isauthedtoworldrankings() = 0;
    virtual void openworldrankings(Leaderboardx board) = 0;
    // 1 when not signed in, 0 for an unknown board, else 2 plus the platform's submit code.
    virtual int reporttoworldrankings(int score, Leaderboardx board) = 0;
    virtual void getmyscorefromworldrankings(Leaderboardx board) = 0;
    virtual void gettopscorefromworldrankings(Leaderboardx board) = 0;
    virtual void notecompletedachievement(const std::string& id) = 0;
    // 2 when achieved, 1 when not, 0 when unknown.
    virtual int getcompletedachievement(const std::string& id) = 0;

    virtual void opennkapps() = 0;
    virtual void openapp(const std::string& id, bool flag) = 0;
    virtual void purgeimobileviewcache() = 0;
    // Request tags; 0 when no request was made.
    virtual int getimobilenative(const Nkpromotextoftelopx& tickerentry) = 0;
    virtual int getimobilenative(const std::string& spotid) = 0;
    virtual void clickimobilenativead(int tag) = 0;
    virtual int getzucksnative(const Nkpromotextoftelopx& tickerentry) = 0;
    virtual void showInterstitialAd(NKAdtype type) = 0;
    virtual void adstirRunvideoad() = 0;

    virtual void buyItem(const std::string& id) = 0;
    virtual Nkiapdetails getIapdetailsForIap(const std::string& id) = 0;
    // 24, 50, 105, 212, 328 or 552 for the six candy products, else -1.
    virtual int candiesForIap(const std::string& id) = 0;
    virtual void refreshIapDetails() = 0;

    // Play recording: no platform side here records, so by default it is never available and
    // the calls do nothing.
    virtual bool isRecordingAvailable() { return false; }
    virtual void startrecording(bool) {}
    virtual void stoprecording(bool) {}
    virtual bool isRecording() { return false; }
    virtual bool isPreviewAvailable() { return false; }
    virtual void viewPreview() {}
    virtual void discardRecording() {}

    virtual void safeSave(const std::string& key, const std::string& value) = 0;
    // "" when the key is absent.
    virtual std::string safeRead(const std::string& key) = 0;
    virtual void safeDelete(const std::string& key) = 0;
    // safeRead that tells a value that is not there from one that is there but cannot be read
    // or opened (damaged, sealed under a lost key): a record of payments must fail closed on
    // the second. A platform side that cannot tell answers absent for "" and read otherwise.
    enum class Safereadstate { absent, read, unreadable };
    virtual Safereadstate safeReadstate(const std::string& key, std::string& value) {
        value = safeRead(key);
        return value.empty() ? Safereadstate::absent : Safereadstate::read;
    }
    virtual std::string getMachineName() = 0;

    virtual void rankersupdatecompetition() = 0;
    virtual void rankersshowcompetition() = 0;
    virtual void rankerspostscore(int score) = 0;
    virtual void rankersdisposescore() = 0;
    virtual void setStartupIap(const std::string& /*id*/) {}
    // Starts what the platform runs beside the game once it has launched (on a phone the
    // tournament kit with its delegate and the inline banner spot); nothing elsewhere.
    virtual void startkits() {}

    // The rewarded video: false until the platform reports it.
    bool adstirvideoavailable() const { return _adstirvideoavailable; }
    void setAdstirvideoavailable(bool available);

    // Every listener hears each of these every time, whether or not a value changed.
    void noterecordingavailabilityupdated();
    void notepreviewavailabilityupdated();
    void noteadnativeresult(const Adnativeresult& result);
    void notecompetitionavailable(const std::string& endtime);
    // A competition's end as listeners get it: "%04d/%02d/%02d %d:%02d:%02d" in local time ("" for
    // a time the clock cannot show).
    static std::string competitionendtime(std::time_t unixtime);
    void notestartcompetitiongame();

    // The host installs its platform side before the first use; tests install a double and
    // reset with nullptr (the next use asks the factory again; the test world installs the
    // desktop one).
    static void setfactory(std::function<std::unique_ptr<Nkosplugin>()> factory);
    static void setinstancefortesting(std::unique_ptr<Nkosplugin> instance);

protected:
    Nkosplugin() = default;

private:
    template <class Call>
    void notifyall(Call call);

    std::unordered_set<Protocol_nkosplugin*> _listeners;
    bool _adstirvideoavailable = false;
};
