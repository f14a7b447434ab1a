// The built-in platform side for desktop runs and tests.
//
// It answers as the phone's platform side answers when one of its methods is missing (nothing
// happens, empty texts, "not signed in"), except that the secure key-value store works (sealed
// with a key of this installation, Securestore), the achievements are kept in the writable
// directory, addresses open in the desktop's browser, sharing leaves its files in a folder, and
// the application version is the build's. Only with the developer setting "desktopteststore" it
// has a test store that signs what it sells (Desktopstore; the game credits a purchase only
// once it verifies) and a test video; a purchase or a video then finishes on the next frame and
// is credited through the game's ledger, as the phone's store answers would be.
#pragma once

#include "game/platform/Nkosplugin.h"
#include "game/platform/desktop/Desktopstore.h"
#include "game/platform/desktop/Securestore.h"

class Nkosplugindesktop : public Nkosplugin {
public:
    // Without the developer setting "desktopteststore" there is no video and no store, as on a
    // phone without them; with it the test video is always ready.
    Nkosplugindesktop();
    ~Nkosplugindesktop() override;
    // Coins of one watched video.
    static constexpr int kVideoreward = 1000;

    void shutdown() override {}
    void reportButtonTap(const std::string&) override {}
    void reportScene(const std::string&) override {}
    // The browser and the web view are the desktop's opener, for http and https addresses only.
    void openwebview(const std::string& url) override;
    void firstlaunch(std::function<void()> fn) override;
    void openurl(const std::string& url) override;
    // Writes "message.txt" (the message, then the link on its own line) and a copy of the
    // picture into a new folder under sharefolder(), and says on stderr where.
    void share(const std::string& message, const std::string& imagePath, const std::string& link) override;
    void toggleAd(NKAdtype, bool) override {}
    std::string getappversion() override;
    std::string getappbuildversion() override;
    std::string linkofthisapp() override;

    void authtoworldrankings() override {}
    bool isauthedtoworldrankings() override { return false; }
    void openworldrankings(Leaderboardx) override {}
    int reporttoworldrankings(int score, Leaderboardx board) override;
    void getmyscorefromworldrankings(Leaderboardx board) override;
    void gettopscorefromworldrankings(Leaderboardx board) override;
    // Achievements are kept here, in "achievements.plist" of the writable directory: once
    // reported, an achievement stays achieved (2); any other id is not (1); an empty id is
    // unknown (0).
    void notecompletedachievement(const std::string& id) override;
    int getcompletedachievement(const std::string& id) override;

    void opennkapps() override {}
    void openapp(const std::string& id, bool) override { openurl(id); }
    void purgeimobileviewcache() override {}
    int getimobilenative(const Nkpromotextoftelopx&) override { return 0; }
    int getimobilenative(const std::string&) override { return 0; }
    void clickimobilenativead(int) override {}
    // Asked of the endpoint the settings name (the game's server stands in for it), without an
    // advertising id: the desktop has none.
    int getzucksnative(const Nkpromotextoftelopx& tickerentry) override;
    void showInterstitialAd(NKAdtype) override {}
    void adstirRunvideoad() override;

    // The desktop store signs the purchase; on the next frame it is delivered as a store's
    // answer would be (deliverpurchase).
    void buyItem(const std::string& id) override;
    Nkiapdetails getIapdetailsForIap(const std::string& id) override;
    int candiesForIap(const std::string& id) override;
    void refreshIapDetails() override {}

    void safeSave(const std::string& key, const std::string& value) override;
    std::string safeRead(const std::string& key) override;
    Safereadstate safeReadstate(const std::string& key, std::string& value) override;
    void safeDelete(const std::string& key) override;
    std::string getMachineName() override { return "Linux"; }

    // With the setting "desktoptournaments": a competition open to the end of the local day is
    // announced, and showing it starts its game, each on the next frame. Off: nothing happens.
    void rankersupdatecompetition() override;
    void rankersshowcompetition() override;
    void rankerspostscore(int) override {}
    void rankersdisposescore() override {}

    // A store's answer: credited (once per token, Purchaseledger) only when its signature
    // verifies with the configured public key, or without one with the desktop store's own.
    bool deliverpurchase(const Signedpurchase& purchase);
    static Desktopstore desktopstore();

    // What an input journal of the run sees of this platform side (the desktop host installs it
    // for --record and --replay; empty functions: nothing). `draw` hands over each value drawn
    // from the system (a purchase token) and gives the value to use: the real one while
    // recording, the recorded one in a replay. `callback` hears each answer just before it
    // reaches the game, with its name and arguments.
    struct Journal {
        std::function<std::string(const std::string& name, const std::function<std::string()>& real)> draw;
        std::function<void(const std::string& name, const std::vector<std::string>& args)> callback;
    };
    static void setjournal(Journal journal);

    // The key-value store, sealed, in the writable directory.
    static Securestore securestore();
    // "shared/" in the writable directory, and the folder of the last share ("" before one).
    static std::string sharefolder();
    const std::string& lastsharedfolder() const { return _lastsharedfolder; }
    static std::string achievementspath();

private:
    // Runs `finish` on the next frame, as a store's answer arrives later on the main thread;
    // `name` and `args` say what it answers, for a journal.
    void answerlater(const std::string& name, std::vector<std::string> args, std::function<void()> finish);
    // A purchase or video token, through the journal when there is one.
    static std::string drawtoken();
    unsigned _answers = 0;
    std::string _lastsharedfolder;
};

// The candies of each store product: the store prefix followed by one of six endings.
int candiesforproduct(const std::string& productprefix, const std::string& id);
