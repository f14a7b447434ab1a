#include <gtest/gtest.h>

#include <cmath>

#include "TextFixture.h"
#include "kivo/scene/Label.h"

using namespace kivo;

namespace {
using Lines = std::vector<std::u32string>;

float width(const std::string& fontFile, float size, const std::string& text) {
    RefPtr<Label> l = Label::createWithTTF(text, fontFile, size);
    return l ? l->getContentSize().width : -1;
}
}  // namespace

using LabelTTF = TextTest;

TEST_F(LabelTTF, MeasuresHeadlessAndTheSameAtEveryScale) {
    RefPtr<Label> label = Label::createWithTTF("コインをあつめよう", font, 24);
    ASSERT_TRUE(label);
    const Size at1 = label->getContentSize();
    // Nine full-width characters of a 24-point Japanese font are about 24 points each.
    EXPECT_NEAR(at1.width, 9 * 24, 9 * 3);
    EXPECT_GT(at1.height, 24);
    EXPECT_LT(at1.height, 24 * 2);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));

    // Twice the size: twice as wide. At content scale 2 the same points come out (rasterised
    // at twice the pixels).
    EXPECT_NEAR(width(font, 48, "コインをあつめよう"), 2 * at1.width, 2);
    useScale(2);
    RefPtr<Label> sharp = Label::createWithTTF("コインをあつめよう", font, 24);
    EXPECT_NEAR(sharp->getContentSize().width, at1.width, 1);
    EXPECT_NEAR(sharp->getContentSize().height, at1.height, 1);

    // No font: an empty label that keeps its text and measures nothing.
    for (RefPtr<Label> empty :
         {Label::createWithTTF("x", "/no/such/font.ttf", 24), Label::createWithTTF("x", font, 0)}) {
        ASSERT_TRUE(empty);
        EXPECT_FALSE(empty->hasFont());
        EXPECT_EQ(empty->getString(), "x");
        EXPECT_EQ(empty->getContentSize(), Size::ZERO);
        EXPECT_TRUE(empty->getGlyphQuads().empty());
    }
}

TEST_F(LabelTTF, WrapsJapaneseAndMixedText) {
    // "ラ" and friends are full-width: measure one to set a width of exactly four.
    const float em = width(font, 20, "あ");
    ASSERT_GT(em, 10);
    struct Case {
        const char* text;
        float maxWidth;
        Lines lines;
    };
    const Case cases[] = {
        {"ライフが足りません", em * 4 + 1, {U"ライフが", U"足りま", U"せん"}},
        {"キャンディを3個つかって", em * 6 + 1, {U"キャンディを", U"3個つかって"}},
        {"ハイスコア 12345 yen", em * 7 + 1, {U"ハイスコア", U"12345 yen"}},
        {"一行目\n二行目", 0, {U"一行目", U"二行目"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RefPtr<Label> label = Label::createWithTTF(c.text, font, 20);
        label->setMaxLineWidth(c.maxWidth);
        EXPECT_EQ(label->getLayout().lines, c.lines);
        EXPECT_EQ(label->getStringNumLines(), static_cast<int>(c.lines.size()));
        if (c.maxWidth > 0) {
            EXPECT_LE(label->getContentSize().width, c.maxWidth);
        }
    }

    // Lines stack by the line height plus the spacing.
    RefPtr<Label> two = Label::createWithTTF("上\n下", font, 20);
    const float oneLine = Label::createWithTTF("上", font, 20)->getContentSize().height;
    EXPECT_NEAR(two->getContentSize().height, 2 * oneLine, 0.01);
    two->setLineSpacing(10);
    EXPECT_NEAR(two->getContentSize().height, 2 * oneLine + 10, 0.01);
}

TEST_F(LabelTTF, FixedBoxAlignsAndShrinksToFit) {
    RefPtr<Label> label = Label::createWithTTF("まもなく開始します", font, 30, Size(200, 100), TextHAlignment::CENTER,
                                               TextVAlignment::CENTER);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getContentSize(), Size(200, 100));
    EXPECT_EQ(label->getStringNumLines(), 2);
    // Centred lines: equal margins on the left of the line and on the right.
    const TextLayout& layout = label->getLayout();
    EXPECT_NEAR(layout.glyphs.front().pen.x, (200 - layout.lineWidths[0]) / 2, 0.01);

    // Too long for the box: SHRINK lowers the size until it fits; NONE keeps it and overflows.
    label->setString("とても長い説明文がこの小さな箱の中に入りきらないので縮めて表示します");
    EXPECT_FALSE(label->getLayout().fitsBox);
    label->setOverflow(Label::Overflow::SHRINK);
    EXPECT_TRUE(label->getLayout().fitsBox);
    EXPECT_LT(label->getRenderingFontSize(), 30);
    EXPECT_GT(label->getRenderingFontSize(), 5);
    EXPECT_EQ(label->getContentSize(), Size(200, 100));
    EXPECT_LE(label->getLayout().textSize.height, 100);

    // A short text in the same box keeps its own size.
    label->setString("OK");
    EXPECT_EQ(label->getRenderingFontSize(), 30);

    // RESIZE_HEIGHT keeps the width and grows the box.
    label->setString("とても長い説明文がこの小さな箱の中に入りきらないので縮めて表示します");
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    EXPECT_EQ(label->getContentSize().width, 200);
    EXPECT_GT(label->getContentSize().height, 100);
}

TEST_F(LabelTTF, GlyphQuadsComeFromTheCpuAtlas) {
    useScale(2);
    RefPtr<Label> label = Label::createWithTTF("A あ", font, 20);
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->setOpacity(128);
    const auto& quads = label->getGlyphQuads();
    ASSERT_EQ(quads.size(), 2u);  // the space draws nothing
    EXPECT_EQ(label->getVisibleGlyphCount(), 2);
    for (const LabelGlyphQuad& q : quads) {
        ASSERT_NE(q.texture, nullptr);
        EXPECT_TRUE(q.texture->hasPremultipliedAlpha());
        // Inside the content box (with a little room for side bearings).
        EXPECT_GE(q.quad.bl.vertices.x, -2);
        EXPECT_LE(q.quad.tr.vertices.x, label->getContentSize().width + 2);
        EXPECT_GT(q.quad.tl.vertices.y, q.quad.bl.vertices.y);
        EXPECT_LT(q.quad.tl.texCoords.v, q.quad.bl.texCoords.v);
        // Red at half opacity, premultiplied.
        EXPECT_EQ(q.quad.tl.colors, Color4B(128, 0, 0, 128));
    }
    // The atlas page holds white coverage: somewhere inside the first glyph's cell alpha is
    // high and colour equals alpha.
    const LabelGlyphQuad& a = quads[0];
    Texture2D* page = a.texture;
    const int side = page->getPixelsWide();
    int x0 = int(a.quad.tl.texCoords.u * side), x1 = int(a.quad.tr.texCoords.u * side);
    int y0 = int(a.quad.tl.texCoords.v * side), y1 = int(a.quad.bl.texCoords.v * side);
    int covered = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &page->getPixels()[(size_t(y) * side + x) * 4];
            EXPECT_EQ(p[0], p[3]);
            covered += p[3] > 200;
        }
    EXPECT_GT(covered, 10);
    // Glyph boxes are in points: at scale 2 a 20-point "A" is well under 20 points tall.
    EXPECT_LT(a.quad.tl.vertices.y - a.quad.bl.vertices.y, 20);
    EXPECT_GT(a.quad.tl.vertices.y - a.quad.bl.vertices.y, 8);

    // A new glyph is written into the same page, which keeps the glyphs it had (and tells the
    // renderer that its GPU copy is out of date); labels of the file, whatever their size, draw
    // from that one texture, so they batch together.
    const std::vector<uint8_t> before = page->getPixels();
    page->setGpuName(1);
    label->setString("A あ 新");
    EXPECT_EQ(label->getGlyphQuads().size(), 3u);
    EXPECT_EQ(label->getGlyphQuads()[0].texture, page);
    EXPECT_FALSE(page->isGpuCopyCurrent());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = (size_t(y) * side + x) * 4 + 3;
            ASSERT_EQ(page->getPixels()[at], before[at]) << "the first glyph's cell at " << x << "," << y;
        }
    RefPtr<Label> other = Label::createWithTTF("語", font, 32);
    EXPECT_EQ(other->getGlyphQuads()[0].texture, page);
    page->setGpuName(0);
}

TEST_F(LabelTTF, MissingGlyphsAndBrokenUtf8DrawNothingButDoNotFail) {
    RefPtr<Label> label = Label::createWithTTF(
        "a\xff\xfe"
        "b\U0010FFFF",
        font, 20);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getVisibleGlyphCount(), 2);
    label->setString("");
    EXPECT_EQ(label->getGlyphQuads().size(), 0u);
    EXPECT_EQ(label->getContentSize().width, 0);
}
