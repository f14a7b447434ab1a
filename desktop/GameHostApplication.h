// The game as the desktop host runs it: the game's application object behind the host's seam,
// with the desktop platform side reporting scenes and alerts into the run report.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/HostApplication.h"
#include "desktop/Report.h"
#include "game/app/Gameapplication.h"
#include "game/bot/Playerbot.h"
#include "game/platform/desktop/Desktopopener.h"
#include "game/profile/User.h"
#include "game/session/Tinksession.h"

namespace tinktink::desktop {

// What the report says of the stage.
struct Stagesummary {
    int ordinary = 0, collector = 0, mycoin = 0;
    std::string state;
    int score = 0;
    // A skill holds the stage; touches reach it.
    bool halfpaused = false, interface = false;
    std::map<int, int> chains;  // chain length -> releases
};

// A play that reached its end, as the report's "games" lists it.
struct Finishedgame {
    std::vector<Tinksession::State> states;
    Resultofgame result;
    int skill = 0;       // the my-coin's skill, listed once per use
    int coinsspent = 0;  // what the play's items cost
};

// Every change of the player's coins while the game runs, with the scene then running: the
// report's "coins", so that a run's coins can be summed up against what its plays earned and
// spent and the prizes it was given.
class Coinledger : public Protocol_user {
public:
    Coinledger(User& user, const Report& report);
    ~Coinledger() override;
    Coinledger(const Coinledger&) = delete;
    Coinledger& operator=(const Coinledger&) = delete;

    void userPropertyUpdated(Userproperty property) override;
    void write(rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator) const;

private:
    struct Change {
        std::string scene;
        int by = 0;
    };
    User& _user;
    const Report& _report;
    int _start = 0, _now = 0;
    std::vector<Change> _changes;
};

class GameHostApplication : public HostApplication {
public:
    ~GameHostApplication() override;
    // The first pictures start decoding while the host opens its window.
    void applicationWillStart(const HostContext& host) override;
    bool applicationDidFinishLaunching(HostContext& host, std::string* error) override;
    void applicationDidEnterBackground() override { _game.applicationDidEnterBackground(); }
    void applicationWillEnterForeground() override { _game.applicationWillEnterForeground(); }
    int applicationWillTerminate() override { return _game.applicationWillTerminate() ? 0 : 1; }
    void applicationScreenSizeChanged(int width, int height) override {
        _game.applicationScreenSizeChanged(width, height);
    }
    std::string version() const override;
    std::vector<std::string> sceneNames() const override;
    // The stage's coins, score and clock while the stage runs; 0 on every other scene.
    uint64_t stateHash() override;
    // The secure store's and the desktop store's keys stay out of a journal; the secure store
    // goes as its records.
    bool journalLeavesOut(const std::string& relativePath) const override;
    std::vector<kivo::JournalSealed> sealedRecords(const std::string& folder) const override;
    bool writeSealedRecords(const std::string& folder, const std::vector<kivo::JournalSealed>& records,
                            std::string* why) const override;
    // The test store's public key, so that a replay, signing with a key pair of its own, verifies
    // with it where the recording's settings named the recorded one.
    std::vector<std::pair<std::string, std::string>> journalFolderMeta(const std::string& folder) const override;
    void replayFolderReady(const std::string& folder, const kivo::Journal& journal,
                           kivo::ValueMap& settings) const override;

    // How often the host looks for addresses the desktop's opener failed on, in seconds.
    static constexpr float kOpenerCheckSeconds = 0.25f;
    static constexpr const char* kOpenerFailedTitle = "ページを開けませんでした";

private:
    // An address the desktop's opener failed on is told as a phone tells that no app could
    // open it: on standard error, and in an alert over the scene with the address.
    void tellopenerfailures();
    void addstagereport(Report& report);
    // "promotion": {"document": "loaded" | "failed" | "none", "screens": N}.
    void addpromotionreport(Report& report);
    void addprofilereport(Report& report);

    Gameapplication _game;
    std::optional<Stagesummary> _laststage;
    std::vector<Finishedgame> _games;
    std::unique_ptr<Coinledger> _coins;
    // Told on stderr, waiting for a scene to show them on.
    std::vector<Desktopopener::Failure> _openerfailures;
    // --autoplay's player.
    std::unique_ptr<Playerbot> _bot;
    // --record or --replay: the opener's failures go through it (null otherwise).
    JournalTap* _journal = nullptr;
};

}  // namespace tinktink::desktop
