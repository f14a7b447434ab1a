#include "game/profile/Newspagewatch.h"

#include <string_view>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include "game/profile/Nkdate.h"
#include "kivo/io/HttpClient.h"

namespace {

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

void Newspagewatch::checkchangedtimeofhtmlaturl(const std::string& url) {
    std::weak_ptr<int> alive = _alive;
    kivo::HttpClient::getInstance()->get(url, "newspage", [this, alive, url](const kivo::HttpResponse& response) {
        if (alive.expired()) return;
        handlenewspageanswer(url, response);
    });
}

bool Newspagewatch::changedtimeofhtml(const std::string& body, long long& milliseconds) {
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

void Newspagewatch::handlenewspageanswer(const std::string& url, const kivo::HttpResponse& response) {
    if (response.status != 200 || !response.error.empty()) return;
    long long milliseconds = 0;
    if (!changedtimeofhtml(response.body, milliseconds)) return;
    _latestchangetimes[url] = kivo::Value(std::to_string(milliseconds));
    _changed();
}

bool Newspagewatch::storeTaptimeForUrl(const std::string& url) {
    auto latest = _latestchangetimes.find(url);
    if (latest == _latestchangetimes.end()) return false;
    _taptimes[url] = latest->second;
    return true;
}

bool Newspagewatch::hasTaptimeForUrl(const std::string& url) const { return _latestchangetimes.count(url) != 0; }

bool Newspagewatch::hasNewerContentForUrl(const std::string& url) const {
    auto latest = _latestchangetimes.find(url);
    if (latest == _latestchangetimes.end()) return false;
    auto tapped = _taptimes.find(url);
    return tapped == _taptimes.end() || tapped->second.asLongLong() < latest->second.asLongLong();
}
