#include "kivo/io/Image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "TempDir.h"
#include "kivo/io/FileUtils.h"

using namespace kivo;

namespace {

// Hand-made PNG files, so colour types and damaged headers can be built that a normal encoder
// would never write.
struct PngBuilder {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    // Writes the highest byte first, as PNG requires: 258 becomes 0, 0, 1, 2.
    static void put32(std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
    }
    // The length field counts the body alone, while the CRC covers the type and the body but not
    // the length. That is why the two are joined in `typed` before the checksum is taken. `type`
    // must have at least four characters.
    void chunk(const char* type, const std::vector<uint8_t>& body) {
        put32(out, static_cast<uint32_t>(body.size()));
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        out.insert(out.end(), typed.begin(), typed.end());
        put32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    }
    void ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType) {
        std::vector<uint8_t> b;
        put32(b, w);
        put32(b, h);
        // These five bytes complete the 13-byte body; the three zeros select the standard
        // compression and filter methods and no interlacing.
        b.insert(b.end(), {depth, colorType, 0, 0, 0});
        chunk("IHDR", b);
    }
    // `rows` are the raw scanlines without filter bytes.
    void idat(const std::vector<std::vector<uint8_t>>& rows) {
        std::vector<uint8_t> raw;
        for (const auto& r : rows) {
            // A PNG row starts with its filter type; 0 means the bytes are stored as they are.
            raw.push_back(0);
            raw.insert(raw.end(), r.begin(), r.end());
        }
        // compressBound gives the worst-case size for the buffer. compress then stores the real
        // length in `size`, and the buffer is trimmed to it so that no padding gets into the
        // chunk.
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::vector<uint8_t> packed(size);
        compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
        packed.resize(size);
        chunk("IDAT", packed);
    }
    std::vector<uint8_t> finish() {
        chunk("IEND", {});
        return out;
    }
};

using Pixels = std::vector<uint8_t>;

}  // namespace

TEST(Image, EveryColourTypeExpandsToStraightRgba8) {
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        Pixels expected;  // two pixels, RGBA
    };
    auto gray8 = [] {
        PngBuilder b;
        b.ihdr(2, 1, 8, 0);
        b.idat({{0, 200}});
        return b.finish();
    };
    auto gray1 = [] {
        PngBuilder b;
        b.ihdr(2, 1, 1, 0);
        b.idat({{0x40}});
        return b.finish();
    };
    auto grayAlpha = [] {
        PngBuilder b;
        b.ihdr(2, 1, 8, 4);
        b.idat({{10, 20, 30, 40}});
        return b.finish();
    };
    auto rgb16 = [] {
        PngBuilder b;
        b.ihdr(2, 1, 16, 2);
        b.idat({{0xff, 0xff, 0x80, 0x00, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0xff, 0xff}});
        return b.finish();
    };
    auto palette = [] {
        PngBuilder b;
        b.ihdr(2, 1, 8, 3);
        b.chunk("PLTE", {255, 0, 0, 0, 0, 255});
        b.chunk("tRNS", {128});  // only the first entry is translucent
        b.idat({{0, 1}});
        return b.finish();
    };
    auto rgbTrns = [] {
        PngBuilder b;
        b.ihdr(2, 1, 8, 2);
        b.chunk("tRNS", {0, 1, 0, 2, 0, 3});
        b.idat({{1, 2, 3, 9, 9, 9}});
        return b.finish();
    };
    const Case cases[] = {
        {"gray8", gray8(), {0, 0, 0, 255, 200, 200, 200, 255}},
        {"gray1", gray1(), {0, 0, 0, 255, 255, 255, 255, 255}},
        {"grayAlpha", grayAlpha(), {10, 10, 10, 20, 30, 30, 30, 40}},
        {"rgb16", rgb16(), {255, 128, 0, 255, 18, 0, 255, 255}},
        {"palette+tRNS", palette(), {255, 0, 0, 128, 0, 0, 255, 255}},
        {"rgb+tRNS", rgbTrns(), {1, 2, 3, 0, 9, 9, 9, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img;
        ASSERT_TRUE(img.initWithImageData(c.png.data(), c.png.size()));
        EXPECT_EQ(img.getWidth(), 2);
        EXPECT_EQ(img.getHeight(), 1);
        EXPECT_EQ(img.getData(), c.expected);
        EXPECT_FALSE(img.isPremultipliedAlpha());
    }
}

TEST(Image, EncodeDecodeRoundTripThroughAFile) {
    // Alpha varies from 255 down to 87 (x = 6, y = 4), so no byte wraps around and pixels with a
    // zero x or y stay opaque.
    Pixels rgba;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            rgba.insert(rgba.end(), {uint8_t(x * 30), uint8_t(y * 50), uint8_t(x ^ y), uint8_t(255 - x * y * 7)});
    Image img;
    ASSERT_TRUE(img.initWithRawData(rgba, 7, 5));
    EXPECT_TRUE(img.hasTransparency());

    TempDir dir;
    ASSERT_TRUE(img.saveToFile(dir / "pic.png"));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(dir / "pic.png"));
    EXPECT_EQ(back.getWidth(), 7);
    EXPECT_EQ(back.getHeight(), 5);
    EXPECT_EQ(back.getData(), rgba);

    // Without alpha the colours stay and every pixel becomes opaque.
    std::vector<uint8_t> rgbPng = img.encodePNG(false);
    ASSERT_TRUE(back.initWithImageData(rgbPng.data(), rgbPng.size()));
    EXPECT_FALSE(back.hasTransparency());
    // Index 4 is the red byte of the second pixel, 30, which a shift or an unwanted premultiply
    // would change.
    EXPECT_EQ(back.getData()[4], rgba[4]);

    // Premultiplied pixels are written straight again (within rounding).
    Image pre;
    ASSERT_TRUE(pre.initWithRawData({200, 100, 50, 128}, 1, 1));
    pre.premultiplyAlpha();
    // Each colour is scaled by 128/255 and rounded: 200 gives 100.4, so 100; 100 gives 50; 50
    // gives 25.
    EXPECT_EQ(pre.getData(), (Pixels{100, 50, 25, 128}));
    std::vector<uint8_t> prePng = pre.encodePNG();
    ASSERT_TRUE(back.initWithImageData(prePng.data(), prePng.size()));
    // Undoing it cannot restore the lost fraction: 100 * 255 / 128 is 199.2, hence the tolerance
    // of one step.
    EXPECT_NEAR(back.getData()[0], 200, 1);
    EXPECT_NEAR(back.getData()[1], 100, 1);
    EXPECT_NEAR(back.getData()[2], 50, 1);
}

TEST(Image, DamagedAndTruncatedPngsFailCleanly) {
    Image good;
    ASSERT_TRUE(good.initWithRawData(Pixels(16 * 16 * 4, 77), 16, 16));
    const std::vector<uint8_t> png = good.encodePNG();
    Image img;
    // libpng's complaints are the reason the call gives, never lines on stderr.
    testing::internal::CaptureStderr();
    // Tries each proper prefix of the file, from no bytes at all to one byte short.
    for (size_t n = 0; n < png.size(); ++n) {
        EXPECT_FALSE(img.initWithImageData(png.data(), n)) << "cut at " << n;
        EXPECT_EQ(img.getWidth(), 0);
        EXPECT_TRUE(img.getData().empty());
        EXPECT_NE(img.getError(), "") << "cut at " << n;
    }
    // A flipped byte inside IDAT breaks its CRC: a critical chunk, so the picture is refused.
    std::vector<uint8_t> flipped = png;
    // IEND takes the last 12 bytes and the IDAT checksum the 4 before them, so 20 from the end
    // falls in the final bytes of the IDAT body.
    flipped[png.size() - 20] ^= 0xff;
    EXPECT_FALSE(img.initWithImageData(flipped.data(), flipped.size()));
    EXPECT_NE(img.getError(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The same object must recover after all those failures, and its old error text must be gone.
    EXPECT_TRUE(img.initWithImageData(png.data(), png.size()));
    EXPECT_EQ(img.getError(), "");
    EXPECT_FALSE(img.initWithImageData(nullptr, 0));
    const uint8_t text[] = "definitely not a png file";
    EXPECT_FALSE(img.initWithImageData(text, sizeof text));
    EXPECT_FALSE(img.initWithImageFile("/no/such/file.png"));
}

// A text chunk whose length field claims almost 1 GB, in a file of a hundred bytes: refused
// before libpng sizes a buffer from it.
TEST(Image, AChunkLongerThanTheFileIsRefusedBeforeDecoding) {
    PngBuilder b;
    b.ihdr(2, 1, 8, 0);
    b.chunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
    b.idat({{1, 2}});
    std::vector<uint8_t> png = b.finish();
    Image img;
    // The untouched file decodes first, so the refusal below can be due to nothing but the changed
    // length.
    ASSERT_TRUE(img.initWithImageData(png.data(), png.size()));
    const size_t textlength = 33;  // signature 8 + IHDR chunk 25
    // Changes the highest byte of the tEXt length: 9 becomes 0x3a000009, or 973,078,537. The
    // chunk's CRC still matches, because it does not cover the length.
    png[textlength] = 0x3a;
    EXPECT_FALSE(img.initWithImageData(png.data(), png.size()));
    EXPECT_EQ(img.getError(), "truncated or damaged PNG");
}

// Covers sides one past 8192, zero sides, and two large squares. 8192x8192 keeps within the side
// limit but would need 268,435,456 bytes of RGBA, and the last case needs nearly 2^64 bytes, more
// than a signed 64-bit count can hold.
TEST(Image, AbsurdSizesAreRefusedBeforeDecoding) {
    struct Case {
        uint32_t w, h;
    };
    // Each header is valid; the pixel data that would follow is never read.
    const Case cases[] = {{8193, 1}, {1, 8193}, {0, 10}, {10, 0}, {8192, 8192}, {0x7fffffff, 0x7fffffff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        PngBuilder b;
        b.ihdr(c.w, c.h, 8, 6);
        b.idat({{1, 2, 3, 4}});
        std::vector<uint8_t> png = b.finish();
        Image img;
        EXPECT_FALSE(img.initWithImageData(png.data(), png.size()));
    }
    // The largest side that is allowed still decodes (an image of one row).
    PngBuilder b;
    b.ihdr(8192, 1, 8, 0);
    b.idat({Pixels(8192, 9)});
    std::vector<uint8_t> wide = b.finish();
    Image img;
    ASSERT_TRUE(img.initWithImageData(wide.data(), wide.size()));
    EXPECT_EQ(img.getWidth(), 8192);

    // A 2x2 picture needs 16 bytes, so 12 are refused. In the next call the empty buffer does
    // match a 0x0 size, yet an empty picture is refused too.
    EXPECT_FALSE(img.initWithRawData(Pixels(12), 2, 2));
    EXPECT_FALSE(img.initWithRawData({}, 0, 0));
}

// The size a caller measures against its limits before paying for a decode: from the header
// alone, whatever follows it.
TEST(Image, SizeFromTheHeaderAlone) {
    PngBuilder b;
    b.ihdr(4096, 4096, 8, 6);
    std::vector<uint8_t> headerOnly = b.out;  // no pixel data, no end
    int w = 0, h = 0;
    ASSERT_TRUE(Image::readPNGSize(headerOnly.data(), headerOnly.size(), &w, &h));
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 4096);

    PngBuilder zero;
    zero.ihdr(0, 5, 8, 6);
    PngBuilder sign;
    sign.ihdr(0x80000000u, 1, 8, 6);
    std::vector<uint8_t> notPng(headerOnly);
    notPng[1] = 'Q';
    std::vector<uint8_t> otherChunk(headerOnly);
    std::memcpy(otherChunk.data() + 12, "IDAT", 4);
    const std::vector<uint8_t> refused[] = {zero.out, sign.out, notPng, otherChunk,
                                            std::vector<uint8_t>(headerOnly.begin(), headerOnly.begin() + 23)};
    for (const auto& bytes : refused) EXPECT_FALSE(Image::readPNGSize(bytes.data(), bytes.size(), &w, &h));
}

TEST(Image, TexturePixelsArePremultipliedThenPackedToTheNearestStep) {
    // One straight pixel each: opaque orange, half-transparent white, a dark grey whose
    // channels round to the lowest steps differently, and clear.
    Image image;
    ASSERT_TRUE(image.initWithRawData({255, 128, 0, 255, 255, 255, 255, 128, 8, 9, 10, 255, 200, 100, 50, 0}, 4, 1));
    auto shorts = [](const std::vector<uint8_t>& bytes) {
        std::vector<uint16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    };
    EXPECT_EQ(image.texturePixels(PixelFormat::RGBA8888),
              (Pixels{255, 128, 0, 255, 128, 128, 128, 128, 8, 9, 10, 255, 0, 0, 0, 0}));
    // 565: 128 is 15.5 of 31 -> 16, 32 of 63; 128 (premultiplied white) likewise.
    EXPECT_EQ(shorts(image.texturePixels(PixelFormat::RGB565)),
              (std::vector<uint16_t>{31 << 11 | 32 << 5 | 0, 16 << 11 | 32 << 5 | 16, 1 << 11 | 2 << 5 | 1, 0}));
    // 4444 keeps colour no brighter than alpha, so the premultiplied convention holds.
    EXPECT_EQ(shorts(image.texturePixels(PixelFormat::RGBA4444)), (std::vector<uint16_t>{0xF80F, 0x8888, 0x011F, 0x0}));
}

// Converted where they lie, the pixels must come out as the copying conversion gives them, in
// every format, straight or premultiplied; the image gives them up.
TEST(Image, PixelsTakenConvertInPlaceAsACopyWould) {
    const Pixels straight = {255, 128, 0, 255, 255, 255, 255, 128, 8, 9, 10, 255, 200, 100, 50, 0, 90, 60, 30, 77};
    for (bool premultiplied : {false, true}) {
        for (PixelFormat format : {PixelFormat::RGBA8888, PixelFormat::RGB565, PixelFormat::RGBA4444}) {
            SCOPED_TRACE(std::to_string(premultiplied) + " " + std::to_string(int(format)));
            Image image;
            ASSERT_TRUE(image.initWithRawData(Pixels(straight), 5, 1, premultiplied));
            const Pixels copied = image.texturePixels(format);
            EXPECT_EQ(image.takeTexturePixels(format), copied);
            EXPECT_TRUE(image.getData().empty());
            EXPECT_EQ(image.getWidth(), 0);
        }
    }
}

TEST(Image, PixelFormatsByTheirMetadataNames) {
    struct Case {
        const char* name;
        bool known;
        PixelFormat format;
    };
    for (Case c : {Case{"RGBA8888", true, PixelFormat::RGBA8888}, Case{"RGB565", true, PixelFormat::RGB565},
                   Case{"RGBA4444", true, PixelFormat::RGBA4444}, Case{"rgb565", false, PixelFormat::RGBA8888},
                   Case{"PVRTC4", false, PixelFormat::RGBA8888}, Case{"", false, PixelFormat::RGBA8888}}) {
        // Names are matched with their exact case, so "rgb565" is unknown. An unknown name returns
        // false and leaves the caller with RGBA8888.
        PixelFormat format = PixelFormat::RGBA8888;
        EXPECT_EQ(pixelFormatFromName(c.name, &format), c.known) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
    }
    EXPECT_EQ(bytesPerPixel(PixelFormat::RGBA8888), 4u);
    EXPECT_EQ(bytesPerPixel(PixelFormat::RGB565), 2u);
    EXPECT_EQ(bytesPerPixel(PixelFormat::RGBA4444), 2u);
}
