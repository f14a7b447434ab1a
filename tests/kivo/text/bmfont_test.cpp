/*
 * Checks bitmap fonts from the text of a .fnt file up to the glyph quads of a label. The parser is
 * tested directly on strings, while the label tests read real files that the fixture writes to a
 * temporary folder, once at 1x and once at 2x. Both copies have the same relative names, so the
 * scale factor, the search order and emptied caches together decide which one a label gets.
 * Expected sizes are in points and follow from the advances and the one kerning pair in the
 * generated font.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../io/TempDir.h"
#include "TextFixture.h"
#include "kivo/io/Image.h"
#include "kivo/render/BMFont.h"
#include "kivo/scene/Label.h"

using namespace kivo;

namespace {

// The numbers font at 1x; the 2x copy doubles every number.
std::string numbersFont(int s) {
    // Multiplies a 1x measure by the scale and turns it into text.
    auto n = [s](int v) { return std::to_string(v * s); };
    // Lines end in \r\n here, while the broken-input cases further down use \n, so both endings
    // get parsed. The glyphs 48, 49 and 35 are "0", "1" and "#", and the only kerning pair is "1"
    // followed by "0".
    return "info face=\"Game Font Big\" size=" + n(32) +
           " bold=1 padding=0,0,0,0 spacing=1,1\r\n"
           "common lineHeight=" +
           n(36) + " base=" + n(28) + " scaleW=" + n(128) + " scaleH=" + n(64) +
           " pages=1 packed=0\r\n"
           "page id=0 file=\"gamefontbig.png\"\r\n"
           "chars count=3\r\n"
           "char id=48 x=" +
           n(0) + " y=" + n(0) + " width=" + n(20) + " height=" + n(30) + " xoffset=" + n(1) + " yoffset=" + n(2) +
           " xadvance=" + n(22) +
           " page=0 chnl=15\r\n"
           "char id=49 x=" +
           n(21) + " y=" + n(0) + " width=" + n(14) + " height=" + n(30) + " xoffset=" + n(3) + " yoffset=" + n(2) +
           " xadvance=" + n(22) +
           " page=0 chnl=15\r\n"
           "char id=35 x=" +
           n(36) + " y=" + n(0) + " width=" + n(24) + " height=" + n(30) + " xoffset=0 yoffset=" + n(2) +
           " xadvance=" + n(24) +
           " page=0 chnl=15\r\n"
           "kernings count=1\r\n"
           "kerning first=49 second=48 amount=" +
           std::to_string(-2 * s) + "\r\n";
}

class BMFontTest : public TextTest {
protected:
    // Writes the same font into 1x/fonts and 2x/fonts, each with a white page whose size matches
    // scaleW and scaleH. The search path is their common root; no scale is chosen yet.
    void SetUp() override {
        TextTest::SetUp();
        for (int s : {1, 2}) {
            std::string folder = dir / (std::to_string(s) + "x/fonts/");
            FileUtils::getInstance()->createDirectory(folder);
            // The temporary stream closes at the end of the statement, so the file is complete
            // before anything reads it.
            std::ofstream(folder + "gamefontbig.fnt") << numbersFont(s);
            Image page;
            ASSERT_TRUE(page.initWithRawData(std::vector<uint8_t>(size_t(128 * s) * 64 * s * 4, 255), 128 * s, 64 * s));
            ASSERT_TRUE(page.saveToFile(folder + "gamefontbig.png"));
        }
        FileUtils::getInstance()->setSearchPaths({dir.path()});
    }
    // Call this before creating a label. The scale factor and the searched folder must agree, or
    // 2x numbers would be taken for points. The caches are emptied because both scales use the
    // same file names and a font or page kept from the other scale could be returned.
    void use(int s) {
        useScale(static_cast<float>(s));
        FileUtils::getInstance()->setSearchResolutionsOrder({std::to_string(s) + "x"});
        BMFont::purgeCache();
        TextureCache::getInstance()->removeAllTextures();
    }
    TempDir dir;
};

}  // namespace

TEST(BMFontParse, ReadsTheTextFormat) {
    BMFontData data;
    ASSERT_TRUE(parseBMFont(numbersFont(1), data));
    EXPECT_EQ(data.face, "Game Font Big");
    EXPECT_EQ(data.lineHeight, 36);
    EXPECT_EQ(data.base, 28);
    EXPECT_EQ(data.pages.at(0), "gamefontbig.png");
    ASSERT_EQ(data.glyphs.size(), 3u);
    const BMFontGlyph& one = data.glyphs.at(U'1');
    EXPECT_EQ(one.x, 21);
    EXPECT_EQ(one.width, 14);
    EXPECT_EQ(one.xoffset, 3);
    EXPECT_EQ(one.xadvance, 22);
    // The pair is packed into one 64-bit key, first character in the high half and second in the
    // low half, so "10" kerns and "01" does not. The cast comes before the shift because shifting
    // a 32-bit value by 32 is undefined.
    EXPECT_EQ(data.kernings.at((uint64_t('1') << 32) | '0'), -2);
}

TEST(BMFontParse, RefusesOrSkipsWhatIsBroken) {
    // Holds the two lines a font can't do without; the first cases leave out one part at a time.
    const std::string common = "common lineHeight=10 base=8\npage id=0 file=\"p.png\"\n";
    const std::string good = "char id=65 x=0 y=0 width=5 height=5 xadvance=6\n";
    struct Case {
        const char* name;
        std::string text;
        // Serves as two expectations: the number of glyphs kept, and whether parsing succeeds at
        // all.
        size_t glyphs;  // 0: refused
    };
    // A bad character line costs only that character, so the good "A" beside it must survive. The
    // limits are just crossed or far exceeded: 1114112 is 0x110000, one past the last code point,
    // and 99999999999 does not fit in 32 bits. An unclosed quote must not swallow the following
    // lines.
    const Case cases[] = {
        {"empty", "", 0},
        {"no common", "page id=0 file=\"p.png\"\n" + good, 0},
        {"no page", "common lineHeight=10 base=8\n" + good, 0},
        {"no chars", common, 0},
        {"minimal", common + good, 1},
        {"negative width skipped", common + good + "char id=66 x=0 y=0 width=-5 height=5 xadvance=6\n", 1},
        {"page out of range skipped", common + good + "char id=66 x=0 y=0 width=5 height=5 xadvance=6 page=99\n", 1},
        {"huge coordinate skipped", common + good + "char id=66 x=99999999999 y=0 width=5 height=5 xadvance=6\n", 1},
        {"code point beyond unicode skipped", common + good + "char id=1114112 x=0 y=0 width=5 height=5 xadvance=6\n",
         1},
        {"not a number skipped", common + good + "char id=abc x=0 y=0 width=5 height=5 xadvance=6\n", 1},
        {"unterminated quote", "common lineHeight=10 base=8\npage id=0 file=\"p.png\n" + good, 1},
        {"no newline at end", common + "char id=65 x=0 y=0 width=5 height=5 xadvance=6", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMFontData data;
        EXPECT_EQ(parseBMFont(c.text, data), c.glyphs > 0);
        // Also covers refusal: the good character in the "no common" and "no page" texts must not
        // be left behind in the output.
        EXPECT_EQ(data.glyphs.size(), c.glyphs);
    }
}

TEST_F(BMFontTest, LabelsMeasureAndPlaceGlyphsInPointsAtBothScales) {
    for (int s : {1, 2}) {
        SCOPED_TRACE(s);
        // The expectations below are the same in both rounds, since the doubled numbers of the 2x
        // file are halved again into points.
        use(s);
        RefPtr<Label> label = Label::createWithBMFont("fonts/gamefontbig.fnt", "#10");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getLabelType(), Label::Type::BMFONT);
        // "#" 24 + "1" 22 + kerning -2 + "0" 22, one line of 36.
        EXPECT_EQ(label->getContentSize(), Size(66, 36));
        const auto& quads = label->getGlyphQuads();
        ASSERT_EQ(quads.size(), 3u);
        // "1": pen at 24, xoffset 3, 2 below the top of the line, 14 x 30.
        const V2F_C4B_T2F_Quad& one = quads[1].quad;
        // Left is 24 + 3 = 27 and right 27 + 14 = 41. With y upwards in a 36-point line, the top
        // is 36 - 2 = 34 and the bottom 34 - 30 = 4.
        EXPECT_FLOAT_EQ(one.tl.vertices.x, 27);
        EXPECT_FLOAT_EQ(one.tl.vertices.y, 34);
        EXPECT_FLOAT_EQ(one.br.vertices.x, 41);
        EXPECT_FLOAT_EQ(one.br.vertices.y, 4);
        // Texture coordinates of its place on the page (21, 0, 14 x 30 of 128 x 64 at 1x).
        EXPECT_FLOAT_EQ(one.tl.texCoords.u, 21.0f / 128);
        EXPECT_FLOAT_EQ(one.br.texCoords.v, 30.0f / 64);
        // Proves that the 2x page was really loaded; the texture coordinates can't show it, as
        // 42/256 equals 21/128.
        EXPECT_EQ(quads[1].texture->getPixelsWide(), 128 * s);
    }
}

TEST_F(BMFontTest, WrapsAlignsAndShrinks) {
    use(1);
    // "10" takes 22 - 2 + 22 = 42 points and "01" takes 44, having no kerning. Each fits in 50 but
    // not both, so the line breaks at the space.
    RefPtr<Label> label = Label::createWithBMFont("fonts/gamefontbig.fnt", "10 01", TextHAlignment::RIGHT, 50);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getStringNumLines(), 2);
    // Zero means no limit, so the text goes back to one line.
    label->setMaxLineWidth(0);
    EXPECT_EQ(label->getStringNumLines(), 1);

    // Characters the font lacks are left out, so "1" and "0" meet and kern.
    label->setString("1x0");
    EXPECT_EQ(label->getContentSize().width, 42);

    label->setString("1010101010");
    // The ten digits take 10 * 22 - 5 * 2 = 210 points, more than twice the box width, so they can
    // only fit by shrinking.
    label->setDimensions(100, 36);
    label->setOverflow(Label::Overflow::SHRINK);
    EXPECT_TRUE(label->getLayout().fitsBox);
    EXPECT_LT(label->getRenderingFontSize(), 36);
    for (const LabelGlyphQuad& q : label->getGlyphQuads()) {
        EXPECT_LE(q.quad.tr.vertices.x, 100.01f);
        EXPECT_GE(q.quad.bl.vertices.y, -0.01f);
    }

    // A font that cannot be read leaves an empty label that keeps its text and draws nothing,
    // and it takes a real font later.
    RefPtr<Label> empty = Label::createWithBMFont("fonts/none.fnt", "1");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->hasFont());
    EXPECT_EQ(empty->getString(), "1");
    // Changing the text without a font must work too; these three characters are the ones laid out
    // once a font arrives.
    empty->setString("101");
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    EXPECT_TRUE(empty->getGlyphQuads().empty());
    EXPECT_TRUE(empty->setBMFontFilePath("fonts/gamefontbig.fnt"));
    EXPECT_TRUE(empty->hasFont());
    EXPECT_EQ(empty->getGlyphQuads().size(), 3u);
}

TEST_F(BMFontTest, SwitchingFontsKeepsTheTextAndRemeasures) {
    use(1);
    const std::string folder = dir / "1x/fonts/";
    // Each search resumes where the last replacement was made, which no longer matches, so the
    // loop ends. The 11 is the length of the pattern. "#" advances by 24 and stays as it is.
    std::string wide = numbersFont(1);
    // The same font with every advance doubled: "xadvance=22" -> "xadvance=44".
    for (size_t at = wide.find("xadvance=22"); at != std::string::npos; at = wide.find("xadvance=22", at))
        wide.replace(at, 11, "xadvance=44");
    std::ofstream(folder + "wide.fnt") << wide;

    RefPtr<Label> clock = Label::createWithBMFont("fonts/gamefontbig.fnt", "10", TextHAlignment::CENTER);
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->getContentSize().width, 42);
    EXPECT_TRUE(clock->setBMFontFilePath("fonts/wide.fnt"));
    EXPECT_EQ(clock->getString(), "10");
    // Both advances double but the kerning does not: 44 - 2 + 44 = 86.
    EXPECT_EQ(clock->getContentSize().width, 86);
    // A failed switch reports false and leaves the label on the font it had, unlike a label
    // created with an unreadable font, which has none.
    EXPECT_FALSE(clock->setBMFontFilePath("fonts/none.fnt"));
    EXPECT_EQ(clock->getFontFile(), "fonts/wide.fnt");
}
