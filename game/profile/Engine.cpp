#include "game/profile/Engine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include "game/platform/Nkosplugin.h"
#include "game/profile/Catalogues.h"
#include "game/profile/Nksaves.h"
#include "game/profile/Paidrecord.h"
#include "game/profile/Resultofgame.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkkivohelper.h"
#include "game/util/Nkrandom.h"
#include "kivo/io/HttpClient.h"

namespace {

std::unique_ptr<Engine>& instance() {
    static std::unique_ptr<Engine> shared;
    return shared;
}

// What a stage of stamp rally 1 asks of one game.
enum class Need {
    chainexactly,        // a chain of exactly n coins
    chainatleast,        // a chain of n or more
    coinsatleast,        // n or more coins cleared, all values
    valueatleast,        // n or more coins of `value` yen
    scoreatleast,        // final score n or more
    skillusesatleast,    // n or more my-coin skill uses
    itemused,            // any item selected
    extendedtime,        // extended time entered
    reverseconversions,  // n or more reverse conversions
};

struct Stagerow {
    const char* text;
    Need need;
    int n;
    int value;
    int coins;
    int candies;
    int livespaid;
};

const std::array<Stagerow, 60> stagerows = {{
    {"硬貨を4枚つなげて消そう！", Need::chainexactly, 4, 0, 0, 0, 2},
    {"硬貨を50枚以上消そう！", Need::coinsatleast, 50, 0, 20000, 0, 0},
    {"スコア5,000円を超えよう！", Need::scoreatleast, 5000, 0, 5000, 0, 0},
    {"硬貨を5枚つなげて消そう！", Need::chainexactly, 5, 0, 0, 2, 0},
    {"スコア10,000円を超えよう！", Need::scoreatleast, 10000, 0, 10000, 0, 0},
    {"硬貨を6枚つなげて消そう！", Need::chainexactly, 6, 0, 0, 0, 3},
    {"500円玉を4枚消そう！", Need::valueatleast, 4, 500, 10000, 0, 0},
    {"硬貨を77枚以上消そう！", Need::coinsatleast, 77, 0, 0, 0, 2},
    {"マイコインのスキルを1回以上発動しよう！", Need::skillusesatleast, 1, 0, 5000, 0, 0},
    {"硬貨を150枚以上消そう！", Need::coinsatleast, 150, 0, 0, 1, 0},
    {"500円玉を5枚以上消そう！", Need::valueatleast, 5, 500, 0, 0, 1},
    {"1円玉を10枚以上消そう！", Need::valueatleast, 10, 1, 5000, 0, 0},
    {"アイテムを使おう！", Need::itemused, 1, 0, 3000, 0, 0},
    {"延長戦に突入しよう！", Need::extendedtime, 1, 0, 0, 1, 0},
    {"5円玉を20枚以上消そう！", Need::valueatleast, 20, 5, 5000, 0, 0},
    {"スコア20,000円を超えよう！", Need::scoreatleast, 20000, 0, 20000, 0, 0},
    {"マイコインのスキルを2回以上発動しよう！", Need::skillusesatleast, 2, 0, 5000, 0, 0},
    {"硬貨を7枚つなげて消そう！", Need::chainexactly, 7, 0, 0, 0, 2},
    {"硬貨を88枚以上消そう！", Need::coinsatleast, 88, 0, 0, 1, 0},
    {"5円玉を30枚以上消そう！", Need::valueatleast, 30, 5, 1000, 0, 0},
    {"硬貨を99枚以上消そう！", Need::coinsatleast, 99, 0, 0, 0, 1},
    {"硬貨を8枚つなげて消そう！", Need::chainexactly, 8, 0, 5000, 0, 0},
    {"5円玉を33枚以上消そう！", Need::valueatleast, 33, 5, 2000, 0, 0},
    {"硬貨を111枚以上消そう！", Need::coinsatleast, 111, 0, 0, 1, 0},
    {"10円玉を30枚以上消そう！", Need::valueatleast, 30, 10, 2000, 0, 0},
    {"両替を2回以上しよう！", Need::reverseconversions, 2, 0, 1000, 0, 0},
    {"スコア25,000円を超えよう！", Need::scoreatleast, 25000, 0, 25000, 0, 0},
    {"100円玉を10枚以上消そう！", Need::valueatleast, 10, 100, 2000, 0, 0},
    {"硬貨を9枚以上つなげて消そう！", Need::chainatleast, 9, 0, 0, 0, 1},
    {"スコア30,000円を超えよう！", Need::scoreatleast, 30000, 0, 30000, 0, 0},
    {"100円玉を15枚以上消そう！", Need::valueatleast, 15, 100, 2000, 0, 0},
    {"10円玉を50枚以上消そう！", Need::valueatleast, 50, 10, 10000, 0, 0},
    {"マイコインのスキルを3回以上発動しよう！", Need::skillusesatleast, 3, 0, 1000, 0, 0},
    {"硬貨を11枚以上つなげて消そう！", Need::chainatleast, 11, 0, 0, 0, 2},
    {"硬貨を120枚以上消そう！", Need::coinsatleast, 120, 0, 0, 3, 0},
    {"硬貨を10枚以上つなげて消そう！", Need::chainatleast, 10, 0, 0, 0, 2},
    {"1円玉を15枚以上消そう！", Need::valueatleast, 15, 1, 0, 1, 0},
    {"100円玉を20枚以上消そう！", Need::valueatleast, 20, 100, 5000, 0, 0},
    {"硬貨を12枚以上つなげて消そう！", Need::chainatleast, 12, 0, 0, 0, 2},
    {"硬貨を130枚以上消そう！", Need::coinsatleast, 130, 0, 0, 3, 0},
    {"硬貨を13枚以上つなげて消そう！", Need::chainatleast, 13, 0, 0, 0, 2},
    {"1円玉を20枚以上消そう！", Need::valueatleast, 20, 1, 0, 0, 2},
    {"スコア40,000円を超えよう！", Need::scoreatleast, 40000, 0, 5000, 0, 0},
    {"100円玉を25枚以上消そう！", Need::valueatleast, 25, 100, 3000, 0, 0},
    {"50円玉を10枚以上消そう！", Need::valueatleast, 10, 50, 2000, 0, 0},
    {"50円玉を20枚以上消そう！", Need::valueatleast, 20, 50, 3000, 0, 0},
    {"スコア50,000円を超えよう！", Need::scoreatleast, 50000, 0, 0, 0, 3},
    {"マイコインのスキルを3回以上発動しよう！", Need::skillusesatleast, 3, 0, 3000, 0, 0},
    {"硬貨を150枚以上消そう！", Need::coinsatleast, 150, 0, 0, 3, 0},
    {"スコア55,555円を超えよう！", Need::scoreatleast, 55555, 0, 0, 0, 5},
    {"500円玉を7枚以上消そう！", Need::valueatleast, 7, 500, 5000, 0, 0},
    {"硬貨を170枚以上消そう！", Need::coinsatleast, 170, 0, 0, 3, 0},
    {"スコア60,000円を超えよう！", Need::scoreatleast, 60000, 0, 0, 0, 2},
    {"硬貨を15枚以上つなげて消そう！", Need::chainatleast, 15, 0, 5000, 0, 0},
    {"スコア70,000円を超えよう！", Need::scoreatleast, 70000, 0, 0, 0, 2},
    {"500円玉を10枚以上消そう！", Need::valueatleast, 10, 500, 0, 1, 0},
    {"硬貨を200枚以上消そう！", Need::coinsatleast, 200, 0, 0, 0, 5},
    {"500円玉を12枚以上消そう！", Need::valueatleast, 12, 500, 0, 5, 0},
    {"スコア77,777円を超えよう！", Need::scoreatleast, 77777, 0, 99999, 0, 0},
    {"スコア111,111円を超えよう！", Need::scoreatleast, 111111, 0, 0, 0, 10},
}};

constexpr int stagecount = 60;

struct Dailybonusrow {
    int weight;
    Userproperty property;
    int amount;
};

// Entries 1..14; the weights sum to 117.
const std::array<Dailybonusrow, 14> dailybonusrows = {{
    {9, Userproperty::coins, 1000},
    {17, Userproperty::coins, 2000},
    {24, Userproperty::coins, 3000},
    {19, Userproperty::coins, 5000},
    {7, Userproperty::coins, 10000},
    {4, Userproperty::coins, 20000},
    {2, Userproperty::coins, 50000},
    {10, Userproperty::livespaid, 1},
    {5, Userproperty::livespaid, 2},
    {2, Userproperty::livespaid, 5},
    {10, Userproperty::candies, 1},
    {5, Userproperty::candies, 2},
    {2, Userproperty::candies, 5},
    {1, Userproperty::candies, 10},
}};

Prizes emptyprizes() {
    return Prizes{{Userproperty::coins, 0}, {Userproperty::candies, 0}, {Userproperty::livespaid, 0}};
}

void payprizes(User& user, const Prizes& prizes) {
    for (const auto& [property, amount] : prizes) {
        if (amount > 0) user.addtoproperty(property, amount);
    }
}

int countof(const std::unordered_map<int, int>& counts, int key) {
    auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

// RapidXml parses elements recursively, so a page nested deeply enough would overflow the stack.
// A page that nests more than `limit` elements is refused before parsing. The scan reads the
// page as RapidXml does: it stops at the first NUL, and it skips comments, processing
// instructions, CDATA sections, the DOCTYPE with its bracketed subset, other "<!" declarations
// and quoted attribute values whole, so that no "</" or "/>" inside them can hide an open
// element. A closing tag with nothing open, or a construct that never ends, is damage.
bool nestingwithin(std::string_view text, int limit) {
    text = text.substr(0, text.find('\0'));
    int depth = 0;
    size_t i = 0;
    auto skippast = [&](std::string_view end) {
        size_t found = text.find(end, i);
        if (found == std::string_view::npos) return false;
        i = found + end.size();
        return true;
    };
    auto at = [&](std::string_view start) { return text.compare(i, start.size(), start) == 0; };
    auto isspace = [&](size_t k) {
        return k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n' || text[k] == '\r');
    };
    while ((i = text.find('<', i)) != std::string_view::npos) {
        ++i;
        if (i >= text.size()) return false;
        if (at("?")) {
            if (!skippast("?>")) return false;
        } else if (at("!--")) {
            if (!skippast("-->")) return false;
        } else if (at("![CDATA[")) {
            if (!skippast("]]>")) return false;
        } else if (at("!DOCTYPE") && isspace(i + 8)) {
            int brackets = 0;
            for (; i < text.size() && (brackets > 0 || text[i] != '>'); ++i) {
                if (text[i] == '[') ++brackets;
                if (text[i] == ']' && brackets > 0) --brackets;
            }
            if (i >= text.size()) return false;
        } else if (at("!")) {
            if (!skippast(">")) return false;
        } else if (at("/")) {
            if (--depth < 0) return false;
        } else {
            bool selfclosing = false;
            char quote = 0;
            for (; i < text.size(); ++i) {
                char c = text[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    selfclosing = text[i - 1] == '/';
                    break;
                }
            }
            if (!selfclosing && ++depth > limit) return false;
        }
    }
    return true;
}

}  // namespace

// --- Instance ---

Engine* Engine::sharedInstance() {
    if (!instance()) {
        instance().reset(new Engine());
        Nkourtime::sharedInstance()->addListener(instance().get());
        // The secure store catches up with the profile's record of payments once "u" is on
        // disk, and now with whatever it lost while the game was closed.
        Nksaves::shared().setwrittenlistener([](const std::string& filename) {
            if (filename == User::filename()) Paidrecord::syncall();
        });
        Paidrecord::syncall(true);
    }
    return instance().get();
}

void Engine::resetfortesting() { instance().reset(); }

Engine::Engine() {
    _user.load();
    load();
}

Engine::~Engine() { Nkourtime::sharedInstance()->removeListener(this); }

template <class Call>
void Engine::notifyall(Call call) {
    std::vector<Protocol_engine*> listeners = _listeners;
    for (Protocol_engine* listener : listeners) {
        if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) call(listener);
    }
}

void Engine::addListener(Protocol_engine* listener) {
    if (listener && std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end())
        _listeners.push_back(listener);
}

void Engine::removeListener(Protocol_engine* listener) {
    _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

void Engine::noteproductisavailable(const std::string& productid) {
    notifyall([&](Protocol_engine* listener) { listener->productisavailable(productid); });
}

void Engine::noteworldrankingauthenticationstateupdated() {
    notifyall([](Protocol_engine* listener) { listener->worldrankingauthenticationstateupdated(); });
}

void Engine::noteachievementsloaded() {
    notifyall([](Protocol_engine* listener) { listener->achievementsloaded(); });
}

// --- Server time and lives ---

Nkdate Engine::getRealDate() { return Nkourtime::sharedInstance()->dateReal(); }

void Engine::updatedRealtime() { checkIfWeShouldReceiveTimelives(); }

void Engine::checkIfWeShouldReceiveTimelives() {
    const int maximum = User::maxofproperty(Userproperty::livesfree);
    // Each pass grants one life and moves the due time 600 s on, so this ends after at most
    // five passes.
    while (_user.getProperty(Userproperty::livesfree) < maximum) {
        Nkdate now = getRealDate();
        if (!now.isvalid()) return;
        Nkdate next = _user.nextfreelife();
        if (!next.isvalid()) {
            _user.startLifetimerifneeded();
            return;
        }
        // Play never sets a due time more than one interval ahead of real time; one further
        // ahead comes from a damaged or edited profile and would stop the lives for good, so
        // the wait starts again from now.
        if (next.timeintervalsincedate(now) > User::timelifeinterval()) {
            _user.masterSetLifeReceiveStamp(Nkdate());
            return;
        }
        if (now.timeintervalsincedate(next) < 0) return;
        _user.setProperty(Userproperty::livesfree, _user.getProperty(Userproperty::livesfree) + 1);
        if (_user.getProperty(Userproperty::livesfree) >= maximum) {
            _user.unsettimestampwhentoreceivelife();
            return;
        }
        _user.masterSetLifeReceiveStamp(next);
        _user.startLifetimerifneeded();
    }
}

// --- Login bonus ---

Loginbonus Engine::checkIfWeShouldReceiveLoginBonus() {
    Loginbonus bonus;
    Nkdate now = getRealDate();
    if (!now.isvalid()) return bonus;
    std::string day = yearAndDayFordate(now);
    const Paidrecord record = Paidrecord::dailyearnings();
    if (day.empty() || record.ispaid(day)) return bonus;
    Prizes prizes = prizesfordailybonusindex(getRandomDailybonusindex());
    bonus.got = record.pay(day, [this, &prizes] { payprizes(_user, prizes); });
    if (bonus.got) bonus.prizes = prizes;
    return bonus;
}

int Engine::getRandomDailybonusindex() {
    std::map<int, int> weights;
    for (size_t entry = 0; entry < dailybonusrows.size(); ++entry)
        weights[static_cast<int>(entry) + 1] = dailybonusrows[entry].weight;
    return Nkrandom::random_weighted(weights);
}

Prizes Engine::prizesfordailybonusindex(int entry) {
    Prizes prizes = emptyprizes();
    if (entry >= 1 && entry <= static_cast<int>(dailybonusrows.size())) {
        const Dailybonusrow& row = dailybonusrows[entry - 1];
        prizes[row.property] = row.amount;
    }
    return prizes;
}

std::string Engine::yearAndDayFordate(const Nkdate& date) {
    return date.isvalid() ? Nkcalendar::localday(date.seconds()) : "";
}

bool Engine::isNewElementAndInsertIfNot(const std::string& text, std::vector<std::string>& list) {
    if (std::find(list.begin(), list.end(), text) != list.end()) return false;
    list.push_back(text);
    return true;
}

// --- Stamp rally 1 ---

std::string Engine::textForStage(int stage) {
    if (stage == stagecount + 1) return "";
    if (stage < 1 || stage > stagecount) return "?";
    return stagerows[stage - 1].text;
}

Prizes Engine::prizesforstage(int stage) {
    Prizes prizes = emptyprizes();
    if (stage >= 1 && stage <= stagecount) {
        const Stagerow& row = stagerows[stage - 1];
        prizes[Userproperty::coins] = row.coins;
        prizes[Userproperty::candies] = row.candies;
        prizes[Userproperty::livespaid] = row.livespaid;
    }
    return prizes;
}

bool Engine::wouldcompletecurrentstamprallymissionwithresultofgame(const Resultofgame& result, int stage) {
    if (stage < 1 || stage > stagecount) return false;
    const Stagerow& row = stagerows[stage - 1];
    switch (row.need) {
        case Need::chainexactly: {
            auto found = result.streakcounts.find(row.n);
            return found != result.streakcounts.end() && found->second >= 1;
        }
        case Need::chainatleast:
            for (const auto& [length, count] : result.streakcounts) {
                if (length >= row.n && count >= 1) return true;
            }
            return false;
        case Need::coinsatleast: {
            long long total = 0;
            for (const auto& entry : result.coinsremovedbyvalue) total += entry.second;
            return total >= row.n;
        }
        case Need::valueatleast: return countof(result.coinsremovedbyvalue, row.value) >= row.n;
        case Need::scoreatleast: return result.figure(Resultfigure::finalscore) >= row.n;
        case Need::skillusesatleast: return result.mycoinuses >= row.n;
        case Need::itemused: return !result.items.empty();
        case Need::extendedtime: return result.extendedtimepurchases >= 1;
        case Need::reverseconversions: return result.reverseconversionsused >= row.n;
    }
    return false;
}

Stagemissionresult Engine::trytocompletecurrentstamprallymissionwithresultofgame(const Resultofgame& result) {
    Stagemissionresult outcome;
    if (_user.clearedstamprally1()) {
        outcome.status = 2;
        return outcome;
    }
    int stage = _user.getProperty(Userproperty::stamprally1stage);
    if (!wouldcompletecurrentstamprallymissionwithresultofgame(result, stage)) return outcome;
    outcome.status = 1;
    outcome.prizes = prizesforstage(stage);
    // The prizes and the stage they were for in one save.
    Profilechange change(_user);
    payprizes(_user, outcome.prizes);
    _user.setProperty(Userproperty::stamprally1stage, stage + 1);
    return outcome;
}

// --- Collector coins ---

int Engine::getRandomCollectcoinIndex() { return Nkrandom::random_weighted(Collectcoincatalogue::drawweights()); }

std::vector<int> Engine::getAllCollectcoinIndexes() {
    std::vector<int> indexes;
    for (int index = Collectcoincatalogue::first; index <= Collectcoincatalogue::last; ++index)
        indexes.push_back(index);
    return indexes;
}

int Engine::valueForCollectcoinIndex(int index) { return Collectcoincatalogue::value(index); }
int Engine::rareForCollectcoinIndex(int index) { return Collectcoincatalogue::rarity(index); }
std::string Engine::title1OfCollectcoin(int index) { return Collectcoincatalogue::title1(index); }
std::string Engine::title2OfCollectcoin(int index) { return Collectcoincatalogue::title2(index); }
std::string Engine::title3OfCollectcoin(int index) { return Collectcoincatalogue::title3(index); }

// --- Flags ---

void Engine::setIsNotFirstLaunch() {
    _notfirstlaunch = true;
    save();
}

void Engine::setVisitedPrepare() {
    _visitedprepare = true;
    save();
}

void Engine::setVisitedTitle() {
    _visitedtitle = true;
    save();
}

void Engine::setLaststamprally(int rally) {
    _laststamprally = rally;
    save();
}

void Engine::setLastzukan(int zukan) {
    _lastzukan = zukan;
    save();
}

int Engine::addToInterstitialCounter() {
    if (_interstitialcounter < INT32_MAX) ++_interstitialcounter;
    save();
    return _interstitialcounter;
}

void Engine::resetInterstitialCounter() {
    _interstitialcounter = 0;
    save();
}

bool Engine::increaseReviewTickCountWithVersion(const std::string& version) {
    bool due = false;
    ++_reviewtick;
    if (_reviewtick > 30) {
        _reviewtick = 0;
        int& shown = _reviewprompts[version];
        if (shown < 2) {
            ++shown;
            due = true;
        }
    }
    save();
    return due;
}

// --- News page ---

void Engine::checkchangedtimeofhtmlaturl(const std::string& url) {
    std::weak_ptr<int> alive = _alive;
    kivo::HttpClient::getInstance()->get(url, "newspage", [this, alive, url](const kivo::HttpResponse& response) {
        if (alive.expired()) return;
        handlenewspageanswer(url, response);
    });
}

bool Engine::changedtimeofhtml(const std::string& body, long long& milliseconds) {
    if (!nestingwithin(body, 256)) return false;
    // RapidXml parses in place and needs a terminated, writable copy.
    std::vector<char> text(body.begin(), body.end());
    text.push_back('\0');
    rapidxml::xml_document<> document;
    try {
        document.parse<0>(text.data());
    } catch (const rapidxml::parse_error&) {
        // An HTML page that is not well-formed XML simply counts as unchanged.
        return false;
    }
    rapidxml::xml_node<>* html = document.first_node("html");
    rapidxml::xml_node<>* head = html ? html->first_node("head") : nullptr;
    rapidxml::xml_node<>* meta = head ? head->first_node("meta") : nullptr;
    for (rapidxml::xml_node<>* node = meta; node; node = node->next_sibling()) {
        if (node->type() != rapidxml::node_element) continue;
        rapidxml::xml_attribute<>* name = node->first_attribute("name");
        rapidxml::xml_attribute<>* content = node->first_attribute("content");
        if (!name || !content || std::string(name->value(), name->value_size()) != "changed") continue;
        long long seconds = 0;
        if (!Nkcalendar::parselocaltime(std::string(content->value(), content->value_size()), seconds)) return false;
        milliseconds = seconds * 1000;
        return true;
    }
    return false;
}

void Engine::handlenewspageanswer(const std::string& url, const kivo::HttpResponse& response) {
    if (response.status != 200 || !response.error.empty()) return;
    long long milliseconds = 0;
    if (!changedtimeofhtml(response.body, milliseconds)) return;
    _latestchangetimes[url] = kivo::Value(std::to_string(milliseconds));
    notifyall([](Protocol_engine* listener) { listener->urltaptimesUpdated(); });
}

void Engine::storeTaptimeForUrl(const std::string& url) {
    auto latest = _latestchangetimes.find(url);
    if (latest == _latestchangetimes.end()) return;
    _taptimes[url] = latest->second;
    save();
    notifyall([](Protocol_engine* listener) { listener->urltaptimesUpdated(); });
}

bool Engine::hasTaptimeForUrl(const std::string& url) const { return _latestchangetimes.count(url) != 0; }

bool Engine::hasNewerContentForUrl(const std::string& url) const {
    auto latest = _latestchangetimes.find(url);
    if (latest == _latestchangetimes.end()) return false;
    auto tapped = _taptimes.find(url);
    return tapped == _taptimes.end() || tapped->second.asLongLong() < latest->second.asLongLong();
}

std::string Engine::helpurl() { return Appconfig::shared().helpurl; }

// --- Persistence ---

void Engine::save() const { savetofile(filename()); }

void Engine::load() { loadfromfile(filename()); }

kivo::ValueMap Engine::dic() const {
    kivo::ValueMap doc;
    kivo::ValueMap taptimes;
    for (const auto& [url, time] : _taptimes) taptimes[url] = kivo::Value(time.asString());
    doc["u"] = std::move(taptimes);
    kivo::ValueMap prompts;
    for (const auto& [version, count] : _reviewprompts) prompts[version] = count;
    doc["r"] = std::move(prompts);
    doc["l"] = _laststamprally;
    doc["l2"] = _lastzukan;
    doc["i"] = _interstitialcounter;
    doc["r2"] = _reviewtick;
    doc["l3"] = _notfirstlaunch;
    doc["v"] = _visitedprepare;
    doc["v2"] = _visitedtitle;
    return doc;
}

void Engine::applyDic(const kivo::ValueMap& doc) {
    // A key the document lacks leaves the value as built, so a damaged "e" cannot send the
    // player to a stamp-rally or book screen 0.
    if (const kivo::Value* value = find(doc, "u")) {
        _taptimes.clear();
        for (const auto& [url, time] : value->asValueMap()) _taptimes[url] = kivo::Value(time.asString());
    }
    // Values are brought into their ranges: two stamp-rally and two book screens, counters
    // from 0, a review tick of 0..30 and at most two prompts per version.
    if (const kivo::Value* value = find(doc, "r")) {
        for (const auto& [version, count] : value->asValueMap())
            _reviewprompts[version] = std::clamp(count.asInt(), 0, 2);
    }
    if (const kivo::Value* value = findscalar(doc, "l")) _laststamprally = std::clamp(value->asInt(), 1, 2);
    if (const kivo::Value* value = findscalar(doc, "l2")) _lastzukan = std::clamp(value->asInt(), 1, 2);
    if (const kivo::Value* value = findscalar(doc, "i")) _interstitialcounter = std::max(value->asInt(), 0);
    if (const kivo::Value* value = findscalar(doc, "r2")) _reviewtick = std::clamp(value->asInt(), 0, 30);
    if (const kivo::Value* value = findscalar(doc, "l3")) _notfirstlaunch = value->asBool();
    if (const kivo::Value* value = findscalar(doc, "v")) _visitedprepare = value->asBool();
    if (const kivo::Value* value = findscalar(doc, "v2")) _visitedtitle = value->asBool();
}
