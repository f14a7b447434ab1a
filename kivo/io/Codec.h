// Byte codecs the engine reads embedded data with: Base64 (particle textures, promotion pictures)
// and zlib/gzip inflation (particle textures are Base64 of gzip data).
//
// All of them take untrusted bytes: they fail with false rather than guess, and inflation stops
// at an output limit so that a small "zip bomb" cannot exhaust memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Standard alphabet with '=' padding, no line breaks.
std::string base64Encode(const uint8_t* data, size_t size);
inline std::string base64Encode(const std::vector<uint8_t>& data) { return base64Encode(data.data(), data.size()); }

// Accepts the standard and the URL-safe alphabet, ignores whitespace (plists wrap Base64 over
// lines) and tolerates missing padding. Any other character, or a dangling single character,
// fails with false and leaves `out` empty.
bool base64Decode(std::string_view text, std::vector<uint8_t>& out);

// 64 MB: far above any picture or document the game handles.
inline constexpr size_t kDefaultInflateLimit = size_t{64} << 20;

// Inflates zlib or gzip data (detected from the header). Fails when the stream is damaged,
// truncated, or would inflate to more than `maxOutput` bytes; `out` is then empty.
bool inflateData(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t maxOutput = kDefaultInflateLimit);
// True for the gzip magic number or a valid zlib header.
bool looksCompressed(const uint8_t* data, size_t size);

// gzip-compresses (used by tests and tools that write particle files).
std::vector<uint8_t> gzipData(const uint8_t* data, size_t size);

}  // namespace kivo
