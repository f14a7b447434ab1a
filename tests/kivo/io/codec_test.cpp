/*
 * Checks the base64 and gzip helpers on fixed vectors, round trips and damaged input. Decoding and
 * inflating report success as a bool and fill a vector the caller passes in. Several checks reuse
 * or preload that vector, so stale bytes from an earlier call would show up as a failure.
 */
#include "kivo/io/Codec.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivo;

namespace {
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(Base64, KnownVectorsBothWays) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : cases) {
        SCOPED_TRACE(std::string(plain));
        EXPECT_EQ(base64Encode(bytes(plain)), encoded);
        std::vector<uint8_t> out;
        ASSERT_TRUE(base64Decode(encoded, out));
        EXPECT_EQ(out, bytes(plain));
    }
}

TEST(Base64, DecodesWrappedUnpaddedAndUrlSafeText) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(base64Decode("Zm9v\n  YmFy\r\n", out));
    EXPECT_EQ(out, bytes("foobar"));
    ASSERT_TRUE(base64Decode("Zm9vYg", out));
    EXPECT_EQ(out, bytes("foob"));
    // `-` is 62, `_` is 63 and `8` is 60: 111110 111111 111100 regroups to 0xfb 0xff, and the two
    // spare bits are zero.
    ASSERT_TRUE(base64Decode("-_8=", out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0xfb, 0xff}));
}

TEST(Base64, RejectsDamagedText) {
    // In order: a character outside the alphabet, a lone character whose 6 bits cannot fill a
    // byte, the same after a full group, data after the padding, and a byte that is negative where
    // char is signed.
    for (std::string_view bad : {"Zm9v!", "Z", "Zm9vY", "Zg==Zg==", "Zm\x80v"}) {
        SCOPED_TRACE(std::string(bad));
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_FALSE(base64Decode(bad, out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(Inflate, RoundTripsGzipAndRejectsDamage) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "coin" + std::to_string(i % 97);
    std::vector<uint8_t> packed = gzipData(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ASSERT_GT(packed.size(), 10u);
    EXPECT_TRUE(looksCompressed(packed.data(), packed.size()));

    std::vector<uint8_t> out;
    ASSERT_TRUE(inflateData(packed.data(), packed.size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);

    // Truncated anywhere, or inflating past the limit, fails with nothing half-filled.
    for (size_t cut : {size_t{1}, size_t{10}, packed.size() / 2, packed.size() - 1}) {
        // 1 byte cuts inside the gzip header, 10 leaves the fixed header alone, and the last cut
        // loses one byte of the trailer, after all the compressed data.
        SCOPED_TRACE(cut);
        EXPECT_FALSE(inflateData(packed.data(), cut, out));
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(inflateData(packed.data(), packed.size(), out, text.size() - 1));
    EXPECT_TRUE(out.empty());

    std::vector<uint8_t> flipped = packed;
    flipped[flipped.size() / 2] ^= 0x55;
    EXPECT_FALSE(inflateData(flipped.data(), flipped.size(), out));
    const uint8_t notCompressed[] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(looksCompressed(notCompressed, sizeof notCompressed));
    EXPECT_FALSE(inflateData(notCompressed, sizeof notCompressed, out));
}
