// Nkjson: how the game reads JSON that comes from outside (server replies, values of the
// platform's secure store).
//
// RapidJSON's default parser recurses once per nesting level, so a reply of a hundred thousand
// '[' would overflow the stack; the iterative parser keeps its state on the heap. And a text
// over the document's own size limit is refused before parsing, so no parse of outside data
// holds up a frame.
#pragma once

#include <cstddef>
#include <string>

#include <rapidjson/document.h>

namespace Nkjson {

// False (and `document` unusable) when `text` is longer than `maxbytes` or is not JSON.
inline bool parse(const std::string& text, std::size_t maxbytes, rapidjson::Document& document) {
    if (text.size() > maxbytes) return false;
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    return !document.HasParseError();
}

// The member `name` of an object, or nullptr when `value` is no object or lacks it.
inline const rapidjson::Value* member(const rapidjson::Value& value, const char* name) {
    return value.IsObject() && value.HasMember(name) ? &value[name] : nullptr;
}

}  // namespace Nkjson
