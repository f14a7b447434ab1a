#include "game/profile/Engine.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include "game/profile/Nksaves.h"
#include "game/profile/Paidrecord.h"
#include "game/util/Appconfig.h"
#include "kivo/io/HttpClient.h"

namespace {

std::unique_ptr<Engine>& instance() {
    static std::unique_ptr<Engine> shared;
    return shared;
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

// --- Login bonus ---

bool Engine::isNewElementAndInsertIfNot(const std::string& text, std::vector<std::string>& list) {
    if (std::find(list.begin(), list.end(), text) != list.end()) return false;
    list.push_back(text);
    return true;
}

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
