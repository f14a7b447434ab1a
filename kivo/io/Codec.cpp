/*
 * Converts between bytes and base64 text, and between raw and zlib or gzip data. The base64 half
 * shares one alphabet, from which the decoding table is built at compile time; the compression
 * half drives zlib streams that are opened and closed within a single call. Both decoders clear
 * the output first and again on failure, so a false result never leaves partial data behind.
 */
#include "kivo/io/Codec.h"

#include <zlib.h>

#include <array>
#include <climits>
#include <cstring>

namespace kivo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 invalid, -2 whitespace, -3 padding.
constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    // The URL-safe variant's two characters map to the same values as + and /, so either spelling
    // decodes, even mixed in one text.
    t['-'] = 62;
    t['_'] = 63;
    t[' '] = t['\t'] = t['\n'] = t['\r'] = t['\f'] = t['\v'] = -2;
    t['='] = -3;
    return t;
}
constexpr auto kDecode = makeDecodeTable();

}  // namespace

std::string base64Encode(const uint8_t* data, size_t size) {
    std::string out;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left fills two characters, the second padded with zero bits: 0x4D becomes 19 and
    // 16, so "TQ==".
    if (size - i == 1) {
        uint32_t v = uint32_t{data[i]} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

bool base64Decode(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int bits = 0;
    bool padded = false;
    size_t sextets = 0;
    for (char ch : text) {
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        int v = kDecode[static_cast<uint8_t>(ch)];
        if (v == -2) continue;
        if (v == -3) {
            padded = true;
            continue;
        }
        // Data after padding means two documents were glued together or the text is damaged.
        if (v < 0 || padded) {
            out.clear();
            return false;
        }
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        ++sextets;
        // At most 6 bits wait between characters, so one new sextet completes at most one byte.
        // For "TQ==", acc is 19 * 64 + 16 = 1232 with 12 bits; shifting right by 4 gives 77, or
        // 0x4D, and the 4 spare bits are dropped. Older bits shifted out of acc have already been
        // written.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // One leftover sextet cannot encode a byte.
    if (sextets % 4 == 1) {
        out.clear();
        return false;
    }
    return true;
}

bool looksCompressed(const uint8_t* data, size_t size) {
    if (size < 2) return false;
    if (data[0] == 0x1f && data[1] == 0x8b) return true;
    // A zlib header has 8 (deflate) in its low nibble and is a multiple of 31 as a big-endian
    // pair: 0x789C is 30876 = 31 * 996. This is only a hint, as other data can match by chance.
    return (data[0] & 0x0f) == 8 && ((data[0] << 8) | data[1]) % 31 == 0;
}

bool inflateData(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t maxOutput) {
    out.clear();
    // avail_in is a uInt, so a larger size would be cut short by the cast below.
    if (!data || size == 0 || size > UINT_MAX) return false;
    z_stream zs{};
    // 15 window bits + 32: detect zlib or gzip from the header.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    std::vector<uint8_t> chunk(64 * 1024);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk.data();
        zs.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t produced = chunk.size() - zs.avail_out;
        // Checked before appending, so out never grows past maxOutput. Setting rc to an error
        // makes the call fail even if this chunk ended the stream.
        if (out.size() + produced > maxOutput) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
        // Input used up without the end of the stream: truncated.
        if (rc == Z_OK && zs.avail_in == 0 && produced == 0) {
            rc = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

std::vector<uint8_t> gzipData(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    z_stream zs{};
    // 15 window bits + 16: gzip wrapper.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    // One deflate() call with Z_FINISH must produce the whole stream, so the buffer is sized for
    // the worst case first and trimmed to total_out afterwards. If compression does not finish,
    // the result is empty.
    out.resize(deflateBound(&zs, static_cast<uLong>(size)) + 32);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? zs.total_out : 0);
    deflateEnd(&zs);
    return out;
}

}  // namespace kivo
