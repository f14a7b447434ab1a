/*
 * Turns JSON text into a rapidjson document, or into a one-line error. The reader sends its events
 * through a small filter, which passes them on to the document and counts how many arrays and
 * objects are open. An opening bracket beyond the limit makes the filter refuse the event, which
 * ends the parse at once. The caller's document takes the new value only when the whole text has
 * parsed.
 */
#include "server/JsonSource.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace tinkserver {
namespace {

// Forwards every SAX event to the document being built, counting open arrays and objects.
class DepthLimit {
public:
    explicit DepthLimit(rapidjson::Document& doc) : doc_(doc) {}
    bool tooDeep() const { return tooDeep_; }

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return doc_.RawNumber(s, n, copy); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool StartObject() { return open() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --depth_;
        return doc_.EndObject(members);
    }
    bool StartArray() { return open() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --depth_;
        return doc_.EndArray(elements);
    }

private:
    // Counts the level before testing it, so the 64th open array or object passes and the 65th is
    // refused. The refusal ends the parse, so no later call can set tooDeep_ back to false.
    bool open() {
        tooDeep_ = ++depth_ > kMaxJsonDepth;
        return !tooDeep_;
    }

    rapidjson::Document& doc_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace

bool parseJsonSource(std::string_view text, rapidjson::Document& doc, std::string& error) {
    constexpr unsigned kFlags =
        rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;
    // The stream is bounded by the length, so the view need not end in a null byte.
    rapidjson::MemoryStream bytes(text.data(), text.size());
    rapidjson::Reader reader;
    bool tooDeep = false;
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document& target) {
        DepthLimit limited(target);
        result = reader.Parse<kFlags>(bytes, limited);
        tooDeep = limited.tooDeep();
        return !result.IsError();
    };
    doc.Populate(generate);
    if (!result.IsError()) return true;
    // A refused event reaches the result only as rapidjson's general termination error, so the
    // flag is tested first to name the real reason.
    if (tooDeep) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at offset " +
                std::to_string(result.Offset());
    } else {
        error = std::string("not valid JSON: ") + rapidjson::GetParseError_En(result.Code()) + " at offset " +
                std::to_string(result.Offset());
    }
    return false;
}

}  // namespace tinkserver
