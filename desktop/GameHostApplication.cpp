#include "desktop/GameHostApplication.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "desktop/Report.h"
#include "desktop/demo/DemoScene.h"
#include "game/app/Sceneregistry.h"
#include "game/bot/Playerbot.h"
#include "game/frame/Masterscene.h"
#include "game/frame/Nkalertpopup.h"
#include "game/platform/desktop/Desktopstore.h"
#include "game/platform/desktop/Nkosplugindesktop.h"
#include "game/platform/desktop/Securestore.h"
#include "game/profile/Engine.h"
#include "game/profile/User.h"
#include "game/promo/NkpromoKivo2dxtools.h"
#include "game/promo/Nkpromoclientx.h"
#include "game/session/Sessionitems.h"
#include "game/session/Skillinfo.h"
#include "game/stage/Chainrules.h"
#include "game/stage/SceneGame.h"
#include "game/stage/Stagehash.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkrandom.h"
#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"
#include "kivo/io/Device.h"
#include "kivo/scene/Scene.h"

namespace tinktink::desktop {

namespace {

// The built-in platform side, telling the host which scenes the game enters.
class Desktopplatform : public Nkosplugindesktop {
public:
    explicit Desktopplatform(HostContext& host) : _host(host) {}
    // The host's callbacks are optional, so each is tested before the call; a host that sets none
    // of them still runs the game.
    void reportScene(const std::string& name) override {
        if (_host.noteScene) _host.noteScene(name);
    }
    void shutdown() override {
        if (_host.requestQuit) _host.requestQuit(0);
    }

private:
    // Held by reference: the host context must outlive every platform object the factory hands
    // out.
    HostContext& _host;
};

// A debug start (--scene): a scene of the registry, else a kivo demo scene.
kivo::RefPtr<kivo::Scene> scenenamed(const std::string& name, uint64_t seed) {
    const Scenerow* row = Sceneregistry::find(name);
    if (row) return row->create();
    return demo::createSceneByName(name, seed);
}

using Allocator = rapidjson::Document::AllocatorType;

// Chain length -> releases, as {"<length>": count}.
void writechains(const std::map<int, int>& chains, rapidjson::Value& out, Allocator& allocator) {
    // Makes the value an object even when there are no chains, so an empty map is written as {}
    // and AddMember has an object to work on.
    out.SetObject();
    for (const auto& [length, count] : chains) {
        // The key string dies at the end of each pass, so RapidJSON must copy it into the
        // document's allocator instead of pointing at it.
        std::string key = std::to_string(length);
        out.AddMember(rapidjson::Value(key.c_str(), allocator), rapidjson::Value(count), allocator);
    }
}

// Released chains of two or more, by length.
std::map<int, int> chainsoftwoormore(const Resultofgame& result) {
    std::map<int, int> chains;
    for (const auto& [length, count] : result.streakcounts) {
        // Single coins are left out: counts of {1: 4, 2: 3, 5: 1} become {2: 3, 5: 1}.
        if (length >= 2) chains[length] = count;
    }
    return chains;
}

// Reads the running stage for the report.
Stagesummary summarisestage(SceneGame* stage) {
    Stagesummary summary;
    summary.ordinary = stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_tinkcoin);
    summary.collector = stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_collectcoin);
    summary.mycoin = stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_mycoin);
    summary.state = Tinksession::stringFromState(stage->session().state());
    summary.score = stage->session().score();
    summary.chains = chainsoftwoormore(stage->session().result());
    summary.halfpaused = stage->ishalfpaused();
    summary.interface = stage->isgameinterfaceon();
    return summary;
}

// The my-coin --mycoin-skill plays with: the catalogue's my-coin of that skill that reaches the
// highest level; for the skills no my-coin carries, the one reaching the highest level of all,
// with the skill standing in for its own.
int mycoinforskill(int skill) {
    bool carried = skill != Skill::Skill_reserved16 && skill != Skill::Skill_reserved17;
    int best = 0;
    for (int index : User::allmycoinindexes()) {
        if (carried && User::skillOfMycoin(index) != skill) continue;
        if (best == 0 || User::maxlevelformycoin(index) > User::maxlevelformycoin(best)) best = index;
    }
    return best;
}

// --mycoin, --mycoin-level and --mycoin-skill: the profile's current my-coin and its level for
// this run.
bool applymycoin(const HostContext& host, std::string* error) {
    User* user = Engine::sharedInstance()->user();
    if (host.mycoinSkill != 0) {
        if (host.mycoin != 0) {
            *error = "--mycoin-skill chooses the my-coin itself; leave out --mycoin";
            return false;
        }
        if (host.scene != "game") {
            *error = "--mycoin-skill plays on the stage: add --scene game";
            return false;
        }
        user->setCurrentMycoin(mycoinforskill(host.mycoinSkill));
        if (User::skillOfMycoin(user->mycoin()) != host.mycoinSkill) SceneGame::setstandinskill(host.mycoinSkill);
    } else if (host.mycoin != 0) {
        std::vector<int> all = User::allmycoinindexes();
        if (std::find(all.begin(), all.end(), host.mycoin) == all.end()) {
            *error =
                "there is no my-coin " + std::to_string(host.mycoin) + " (1 to " + std::to_string(all.back()) + ")";
            return false;
        }
        user->setCurrentMycoin(host.mycoin);
    }
    if (host.mycoinLevel != 0) user->setmycoinlevel(user->mycoin(), host.mycoinLevel);
    return true;
}

// The opener's failures as one journal value: each address and reason as its length, ':' and
// its bytes.
std::string packfailures(const std::vector<Desktopopener::Failure>& failures) {
    std::string packed;
    for (const Desktopopener::Failure& failure : failures) {
        for (const std::string* part : {&failure.url, &failure.why})
            packed += std::to_string(part->size()) + ":" + *part;
    }
    return packed;
}

std::vector<Desktopopener::Failure> unpackfailures(const std::string& packed) {
    std::vector<Desktopopener::Failure> failures;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < packed.size()) {
        const size_t colon = packed.find(':', at);
        if (colon == std::string::npos) break;
        size_t length = 0;
        auto [end, failed] = std::from_chars(packed.data() + at, packed.data() + colon, length);
        if (failed != std::errc() || end != packed.data() + colon || length > packed.size() - colon - 1) break;
        parts.push_back(packed.substr(colon + 1, length));
        at = colon + 1 + length;
    }
    for (size_t k = 0; k + 1 < parts.size(); k += 2) failures.push_back({parts[k], parts[k + 1]});
    return failures;
}

// TINKTINK_TEST_CHAIN_MULTIPLIER=LENGTH:MULTIPLIER changes one chain rule for a replay, for the
// test that a replay names the first frame a changed rule matters in. Only a replay hears it: a
// replay reaches no server, so a changed rule can never put a score on a leaderboard. Unset
// (always, but in that test) or malformed: the rules as they are.
void applytestchainrule(const JournalTap* journal) {
    if (!journal || !journal->replaying()) return;
    const char* rule = std::getenv("TINKTINK_TEST_CHAIN_MULTIPLIER");
    int length = 0, multiplier = 0;
    if (rule && std::sscanf(rule, "%d:%d", &length, &multiplier) == 2 && length > 0 && multiplier > 0) {
        Chainrules::setmultiplierfortesting(length, multiplier);
        std::fprintf(stderr, "tinktink: test rule: chains of %d multiply by %d\n", length, multiplier);
    }
}

}  // namespace

void GameHostApplication::applicationWillStart(const HostContext& host) {
    kivo::Device::setDPI(host.dpi);
    Gameapplication::decodefirstscenesahead();
}

bool GameHostApplication::applicationDidFinishLaunching(HostContext& host, std::string* error) {
    kivo::Device::setDPI(host.dpi);
    // The default (or --server) base, refined by the settings file; --server beats the file.
    Appconfig& config = Appconfig::shared();
    config.setserverbase(host.server);
    std::string unknown;
    config.apply(host.settings, &unknown);
    if (!unknown.empty()) {
        *error = "settings file " + host.settingsFile + ": unknown key '" + unknown + "'";
        return false;
    }
    if (host.serverGiven) config.setserverbase(host.server);
    if (host.seed) Nkrandom::seedforrepeatablerun(static_cast<uint32_t>(*host.seed));
    applytestchainrule(host.journal);

    Nkosplugin::setfactory([&host] { return std::make_unique<Desktopplatform>(host); });
    _journal = host.journal;
    // A replay opens nothing on the desktop: what the opener did is in the journal.
    if (_journal && _journal->replaying()) Desktopopener::setcommandfortesting("true");
    if (JournalTap* journal = host.journal) {
        Nkosplugindesktop::setjournal({[journal](const std::string& name, const std::function<std::string()>& real) {
                                           return journal->draw(name, real);
                                       },
                                       [journal](const std::string& name, const std::vector<std::string>& args) {
                                           journal->callback(name, args);
                                       }});
    }
    Nkalertpopup::setshowobserver([&host](const Nkalert& alert) {
        if (host.noteAlert) host.noteAlert(alert.title(), alert.message());
    });

    _game.applicationDidFinishLaunching();
    kivo::Director::getInstance()->getScheduler()->schedule([this](float) { tellopenerfailures(); }, this,
                                                            kOpenerCheckSeconds, false, "openerfailures");
    if (!applymycoin(host, error)) return false;
    if (host.report) {
        addstagereport(*host.report);
        addprofilereport(*host.report);
        addpromotionreport(*host.report);
        auto used = std::make_shared<std::vector<int>>();
        SceneGame::setskilluseobserver([used](int skill) { used->push_back(skill); });
        host.report->add("skills_used", [used](rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator) {
            out.SetArray();
            for (int skill : *used) out.PushBack(skill, allocator);
        });
    }
    if (host.autoplay) {
        _bot = std::make_unique<Playerbot>();
        _bot->setgames(host.games, [&host] {
            if (host.requestQuit) host.requestQuit(0);
        });
    }
    if (!host.scene.empty()) {
        // The host has checked the name against sceneNames().
        // --mycoin-skill: item 11 drops the my-coin at once.
        kivo::RefPtr<kivo::Scene> scene =
            host.mycoinSkill != 0 ? Sceneregistry::paidplay({{Sessionitems::itemthatspawnsmycoininstantly(), true}})
                                  : scenenamed(host.scene, host.seed.value_or(1));
        if (!scene) {
            *error = "scene '" + host.scene + "' could not be built";
            return false;
        }
        kivo::Director::getInstance()->replaceScene(scene);
    }
    return true;
}

GameHostApplication::~GameHostApplication() {
    Nkosplugindesktop::setjournal({});
    if (kivo::Director* director = kivo::Director::peekInstance()) {
        director->getScheduler()->unscheduleUpdate(this);
        director->getScheduler()->unschedule("openerfailures", this);
    }
}

void GameHostApplication::tellopenerfailures() {
    // Whether an opener failed is the desktop's answer, and comes at its own time: a journal
    // keeps each look at them.
    std::vector<Desktopopener::Failure> failures =
        _journal ? unpackfailures(
                       _journal->draw("openerfailures", [] { return packfailures(Desktopopener::takefailures()); }))
                 : Desktopopener::takefailures();
    for (Desktopopener::Failure& failure : failures) {
        std::fprintf(stderr, "tinktink: cannot open %s: %s\n", failure.url.c_str(), failure.why.c_str());
        _openerfailures.push_back(std::move(failure));
    }
    if (_openerfailures.empty()) return;
    // The scene's layer, not the scene: during a fade there is none, and the alert waits.
    Masterscene* masterscene = nullptr;
    if (kivo::Scene* scene = kivo::Director::getInstance()->getRunningScene()) {
        for (const kivo::RefPtr<kivo::Node>& child : scene->getChildren()) {
            if ((masterscene = dynamic_cast<Masterscene*>(child.get()))) break;
        }
    }
    if (!masterscene) return;
    for (const Desktopopener::Failure& failure : _openerfailures) {
        // The first line of the reason is enough for the player; the whole is on stderr.
        const std::string why = failure.why.substr(0, failure.why.find('\n'));
        masterscene->alertWithTitleAndMessageAndOkAndLambda(kOpenerFailedTitle, failure.url + "\n" + why, "確認",
                                                            [] {});
    }
    _openerfailures.clear();
}

// "stage" (null when no stage ran) and "chains" (released chains of two or more, by length), as
// of the last frame a stage ran: a play that has gone on to its result still shows. "games":
// every play that reached its end, in order.
void GameHostApplication::addstagereport(Report& report) {
    kivo::Director::getInstance()->getScheduler()->scheduleUpdate(
        [this](float) {
            if (SceneGame* stage = SceneGame::running()) _laststage = summarisestage(stage);
        },
        this, 0, false);
    report.add("stage", [this](rapidjson::Value& out, Allocator& allocator) {
        // The state after the last frame, when the stage still runs.
        if (SceneGame* stage = SceneGame::running()) _laststage = summarisestage(stage);
        if (!_laststage) {
            out.SetNull();
            return;
        }
        out.SetObject();
        out.AddMember("ordinary", _laststage->ordinary, allocator);
        out.AddMember("collector", _laststage->collector, allocator);
        out.AddMember("mycoin", _laststage->mycoin, allocator);
        out.AddMember("state", rapidjson::Value(_laststage->state.c_str(), allocator), allocator);
        out.AddMember("score", _laststage->score, allocator);
        out.AddMember("halfpaused", _laststage->halfpaused, allocator);
        out.AddMember("interface", _laststage->interface, allocator);
    });
    report.add("chains", [this](rapidjson::Value& out, Allocator& allocator) {
        if (SceneGame* stage = SceneGame::running()) _laststage = summarisestage(stage);
        writechains(_laststage ? _laststage->chains : std::map<int, int>{}, out, allocator);
    });
    SceneGame::setendedobserver([this](const SceneGame& stage) {
        int skill = User::skillOfMycoin(Engine::sharedInstance()->user()->mycoin());
        int spent = 0;
        for (const auto& [item, chosen] : stage.session().selecteditems()) {
            if (chosen) spent += Sessionitems::costofitem(item);
        }
        _games.push_back({stage.statesentered(), stage.session().getResult(), skill, spent});
    });
    report.add("games", [this](rapidjson::Value& out, Allocator& allocator) {
        out.SetArray();
        for (const Finishedgame& game : _games) {
            rapidjson::Value entry(rapidjson::kObjectType), states(rapidjson::kArrayType), chains,
                skills(rapidjson::kArrayType);
            for (Tinksession::State state : game.states) {
                states.PushBack(rapidjson::Value(Tinksession::stringFromState(state).c_str(), allocator), allocator);
            }
            entry.AddMember("states", states, allocator);
            entry.AddMember("score", game.result.figure(Resultfigure::score), allocator);
            entry.AddMember("lastbonus_score", game.result.figure(Resultfigure::lastbonusscore), allocator);
            entry.AddMember("final_score", game.result.figure(Resultfigure::finalscore), allocator);
            entry.AddMember("coins_earned", game.result.figure(Resultfigure::coinstotal), allocator);
            entry.AddMember("coins_spent", game.coinsspent, allocator);
            writechains(chainsoftwoormore(game.result), chains, allocator);
            entry.AddMember("chains", chains, allocator);
            for (int k = 0; k < game.result.mycoinuses; ++k) skills.PushBack(game.skill, allocator);
            entry.AddMember("skills_used", skills, allocator);
            out.PushBack(entry, allocator);
        }
    });
}

Coinledger::Coinledger(User& user, const Report& report)
    : _user(user), _report(report), _start(user.getProperty(Userproperty::coins)), _now(_start) {
    _user.addListener(this);
}

// Balances the constructor's addListener, so the user is not left with a pointer to a dead ledger;
// the user must therefore outlive it.
Coinledger::~Coinledger() { _user.removeListener(this); }

void Coinledger::userPropertyUpdated(Userproperty property) {
    if (property != Userproperty::coins) return;
    int coins = _user.getProperty(Userproperty::coins);
    const std::string& scene = _report.lastScene();
    _changes.push_back({scene.empty() ? std::string("(no scene)") : scene, coins - _now});
    _now = coins;
}

void Coinledger::write(rapidjson::Value& out, Allocator& allocator) const {
    // The starting amount plus the sum of all changes equals the last amount seen, so a reader can
    // check the list against the coins in the profile section.
    out.SetObject();
    out.AddMember("start", _start, allocator);
    rapidjson::Value changes(rapidjson::kArrayType);
    for (const Change& change : _changes) {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("scene", rapidjson::Value(change.scene.c_str(), allocator), allocator);
        entry.AddMember("by", change.by, allocator);
        changes.PushBack(entry, allocator);
    }
    out.AddMember("changes", changes, allocator);
}

// "profile": the player's standing when the report is written, so a run can be checked against
// the documents it saved and the next run's reading of them; "coins": how the coins got there.
void GameHostApplication::addprofilereport(Report& report) {
    _coins = std::make_unique<Coinledger>(*Engine::sharedInstance()->user(), report);
    report.add("coins", [this](rapidjson::Value& out, Allocator& allocator) { _coins->write(out, allocator); });
    report.add("profile", [](rapidjson::Value& out, Allocator& allocator) {
        User* user = Engine::sharedInstance()->user();
        const std::pair<const char*, Protocol_user::Userproperty> fields[] = {
            {"coins", Userproperty::coins},           {"candies", Userproperty::candies},
            {"livesfree", Userproperty::livesfree},   {"livespaid", Userproperty::livespaid},
            {"totalscore", Userproperty::totalscore}, {"gamesplayed", Userproperty::gamesplayed},
        };
        out.SetObject();
        for (const auto& [name, property] : fields) {
            out.AddMember(rapidjson::StringRef(name), user->getProperty(property), allocator);
        }
    });
}

// "promotion": whether the document arrived, and how many promotion screens scenes have shown.
void GameHostApplication::addpromotionreport(Report& report) {
    report.add("promotion", [](rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator) {
        Nkpromoclientx* client = Nkpromoclientx::peekInstance();
        const auto state = client ? client->documentstate() : Nkpromoclientx::Documentstate::Document_none;
        const char* document = state == Nkpromoclientx::Documentstate::Document_loaded   ? "loaded"
                               : state == Nkpromoclientx::Documentstate::Document_failed ? "failed"
                                                                                         : "none";
        out.SetObject();
        out.AddMember("document", rapidjson::StringRef(document), allocator);
        out.AddMember("screens", NkpromoKivo2dxtools::screensshown(), allocator);
    });
}

std::string GameHostApplication::version() const { return TINKTINK_VERSION; }

namespace {

std::string withslash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

bool GameHostApplication::journalLeavesOut(const std::string& relativePath) const {
    // Each file, and the temporaries written beside it on the way to it: the secure store's key
    // and the test store's private key (whoever holds them can forge the player's sealed records
    // or receipts), and the sealed store, which goes as its records.
    for (const char* secret : {Securestore::kKeyfile, Securestore::kStorefile, Desktopstore::kKeyfile}) {
        if (relativePath.rfind(secret, 0) == 0) return true;
    }
    return false;
}

std::vector<kivo::JournalSealed> GameHostApplication::sealedRecords(const std::string& folder) const {
    Securestore store(withslash(folder));
    std::vector<Securestore::Record> records;
    if (!store.records(records)) return {{"", kivo::JournalSealedState::damaged, ""}};
    std::vector<kivo::JournalSealed> sealed;
    for (Securestore::Record& record : records) {
        if (record.state == Securestore::State::absent) continue;
        const bool read = record.state == Securestore::State::read;
        sealed.push_back({std::move(record.name),
                          read ? kivo::JournalSealedState::read : kivo::JournalSealedState::unreadable,
                          read ? std::move(record.value) : std::string()});
    }
    return sealed;
}

std::vector<std::pair<std::string, std::string>> GameHostApplication::journalFolderMeta(
    const std::string& folder) const {
    const std::string publickey = Desktopstore(withslash(folder)).existingpublickey();
    if (publickey.empty()) return {};
    return {{"store_public_key", publickey}};
}

void GameHostApplication::replayFolderReady(const std::string& folder, const kivo::Journal& journal,
                                            kivo::ValueMap& settings) const {
    const std::string recorded = journal.metaValue("store_public_key");
    auto configured = settings.find("storepublickey");
    if (recorded.empty() || configured == settings.end() || configured->second.asString() != recorded) return;
    // The recording verified with the store's own key; the replay's store signs with a pair made
    // in its folder (the journal holds no private key), and verifies with that.
    const std::string fresh = Desktopstore(withslash(folder)).publickey();
    if (!fresh.empty()) configured->second = kivo::Value(fresh);
}

bool GameHostApplication::writeSealedRecords(const std::string& folder, const std::vector<kivo::JournalSealed>& records,
                                             std::string* why) const {
    if (records.empty()) return true;
    bool damaged = false;
    std::vector<Securestore::Record> restored;
    for (const kivo::JournalSealed& record : records) {
        if (record.state == kivo::JournalSealedState::damaged) {
            damaged = true;
            continue;
        }
        const bool read = record.state == kivo::JournalSealedState::read;
        restored.push_back({record.name, read ? Securestore::State::read : Securestore::State::unreadable,
                            read ? record.value : std::string()});
    }
    Securestore store(withslash(folder));
    if (store.restore(restored, damaged)) return true;
    *why = "cannot write the journal's secure store into " + folder;
    return false;
}

uint64_t GameHostApplication::stateHash() {
    SceneGame* stage = SceneGame::running();
    return stage ? Stagehash::play(stage) : 0;
}

std::vector<std::string> GameHostApplication::sceneNames() const {
    std::vector<std::string> names;
    for (const Scenerow& row : Sceneregistry::rows()) names.push_back(row.name);
    for (const std::string& name : demo::demoSceneNames()) names.push_back(name);
    return names;
}

}  // namespace tinktink::desktop
