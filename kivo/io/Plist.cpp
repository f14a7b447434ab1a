/*
 * Turns an XML property list into a Value tree and back. Reading lets pugixml build the document,
 * then readNode() and readDict() call each other down the elements. What cannot be read becomes a
 * null Value, which dicts and arrays leave out, so a caller sees no error but a smaller or empty
 * result. Writing walks the tree in writeNode() and appends to one string.
 */
#include "kivo/io/Plist.h"

#include <pugixml.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kivo::plist {

namespace {

// strtod-like on a trimmed copy, "0" when nothing parses. strtod also takes "nan" and "inf",
// which is how non-finite reals are written.
double readReal(const char* text) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    return end == text ? 0.0 : v;
}

Value readInteger(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    // from_chars takes neither leading blanks nor a plus sign, so both are passed over first.
    const char* first = text;
    if (*first == '+') ++first;
    const char* last = first + std::strlen(first);
    long long v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // Only text without a number at its start leaves ptr at first. Digits with something after
    // them still count: "12abc" gives 12.
    if (ptr == first) return Value(0);
    // 3000000000 parses but exceeds an int, and a number too long even for long long sets ec; both
    // go on to readReal() and come back as doubles.
    if (ec == std::errc() && v >= INT_MIN && v <= INT_MAX) return Value(static_cast<int>(v));
    // Larger than an int: keep the magnitude as a double rather than wrapping or clamping.
    return Value(readReal(text));
}

Value readNode(const pugi::xml_node& node, int depth);

void readDict(const pugi::xml_node& node, int depth, ValueMap& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::strcmp(child.name(), "key") != 0) continue;
        pugi::xml_node valueNode = child.next_sibling();
        while (valueNode && valueNode.type() != pugi::node_element) valueNode = valueNode.next_sibling();
        // A key without a value is dropped alone: child stays on it, so for key a, key b, integer
        // 1 the next turn starts at b and the map gets only b = 1.
        if (!valueNode || std::strcmp(valueNode.name(), "key") == 0) continue;
        Value v = readNode(valueNode, depth + 1);
        if (!v.isNull()) out[child.child_value()] = std::move(v);
        child = valueNode;
    }
}

Value readNode(const pugi::xml_node& node, int depth) {
    // Bounds the recursion on nested input. Elements deeper than the limit are left out while the
    // rest of the tree is kept.
    if (depth > kMaxDepth) return Value();
    const char* name = node.name();
    if (std::strcmp(name, "dict") == 0) {
        ValueMap map;
        readDict(node, depth, map);
        return Value(std::move(map));
    }
    if (std::strcmp(name, "array") == 0) {
        ValueVector vec;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            Value v = readNode(child, depth + 1);
            if (!v.isNull()) vec.push_back(std::move(v));
        }
        return Value(std::move(vec));
    }
    // A date is kept as its text, so writing it back gives a string element.
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0)
        return Value(std::string(node.child_value()));
    if (std::strcmp(name, "integer") == 0) return readInteger(node.child_value());
    if (std::strcmp(name, "real") == 0) return Value(readReal(node.child_value()));
    if (std::strcmp(name, "true") == 0) return Value(true);
    if (std::strcmp(name, "false") == 0) return Value(false);
    // An element of another name, data for one, gives null and so vanishes from its dict or array;
    // later array items move up.
    return Value();
}

// Our own writer rather than pugixml's: it escapes "\r" (which a reader would otherwise fold
// into "\n") and every other control character, so any string reads back byte for byte.
void appendEscaped(std::string& out, const std::string& text) {
    for (char ch : text) {
        // Where char is signed, UTF-8 bytes would be negative and count as control characters
        // below; as unsigned, 0xC3 is 195 and goes out unchanged.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                if (c < 0x20 && c != '\n' && c != '\t') {
                    out += "&#" + std::to_string(c) + ";";
                } else {
                    out += ch;
                }
        }
    }
}

void writeNode(std::string& out, const Value& v, int depth) {
    out.append(static_cast<size_t>(depth), '\t');
    switch (v.getType()) {
        case Value::Type::MAP: {
            const ValueMap& map = v.asValueMap();
            if (map.empty()) {
                out += "<dict/>\n";
                break;
            }
            out += "<dict>\n";
            for (const auto& [key, value] : map) {
                out.append(static_cast<size_t>(depth + 1), '\t');
                out += "<key>";
                appendEscaped(out, key);
                out += "</key>\n";
                writeNode(out, value, depth + 1);
            }
            out.append(static_cast<size_t>(depth), '\t');
            out += "</dict>\n";
            break;
        }
        case Value::Type::VECTOR: {
            const ValueVector& vec = v.asValueVector();
            if (vec.empty()) {
                out += "<array/>\n";
                break;
            }
            out += "<array>\n";
            for (const Value& item : vec) writeNode(out, item, depth + 1);
            out.append(static_cast<size_t>(depth), '\t');
            out += "</array>\n";
            break;
        }
        case Value::Type::INTEGER: out += "<integer>" + std::to_string(v.asInt()) + "</integer>\n"; break;
        case Value::Type::DOUBLE: {
            // 17 significant digits are enough for a finite double to read back as the same value:
            // 0.1 is written 0.10000000000000001. A whole 2.0 gives just 2, and the real tag keeps
            // it a double.
            double d = v.asDouble();
            char buf[40];
            if (std::isnan(d))
                std::snprintf(buf, sizeof buf, "nan");
            else if (std::isinf(d))
                std::snprintf(buf, sizeof buf, d > 0 ? "inf" : "-inf");
            else
                std::snprintf(buf, sizeof buf, "%.17g", d);
            out += "<real>";
            out += buf;
            out += "</real>\n";
            break;
        }
        case Value::Type::BOOLEAN: out += v.asBool() ? "<true/>\n" : "<false/>\n"; break;
        case Value::Type::STRING:
            out += "<string>";
            appendEscaped(out, v.asString());
            out += "</string>\n";
            break;
        // A null is written as an empty string, which keeps its place in an array but reads back
        // as a string.
        case Value::Type::NONE: out += "<string></string>\n"; break;
    }
}

}  // namespace

Value parse(std::string_view xml) {
    if (xml.empty()) return Value();
    try {
        pugi::xml_document doc;
        // Keep a string that is only blanks; drop the indentation between elements.
        const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
        // load_buffer works on a copy of its own, so xml need not outlive the call or end in a
        // zero.
        pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8);
        if (!result) return Value();
        pugi::xml_node root = doc.child("plist");
        // A bare dict or array at the top is accepted too; some tools omit the wrapper.
        pugi::xml_node top = root ? root : doc;
        for (pugi::xml_node child : top.children()) {
            // Only the first element counts; what comes after it is ignored.
            if (child.type() == pugi::node_element) return readNode(child, 0);
        }
    } catch (const std::bad_alloc&) {}
    return Value();
}

ValueMap parseMap(std::string_view xml) {
    Value v = parse(xml);
    // Another type at the top gives an empty map too; a caller that must tell it from an empty
    // dict needs parse().
    if (v.getType() != Value::Type::MAP) return {};
    return std::move(v.asValueMap());
}

ValueVector parseVector(std::string_view xml) {
    Value v = parse(xml);
    if (v.getType() != Value::Type::VECTOR) return {};
    return std::move(v.asValueVector());
}

std::string serialize(const Value& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeNode(out, root, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace kivo::plist
