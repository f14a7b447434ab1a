// Label: a line or a block of text, from a TrueType font (FreeType) or an AngelCode bitmap font.
//
// Both kinds lay out and measure headless: the content size is known as soon as the text,
// font or box changes, whether or not a renderer exists.
//
// Size rules:
//   - no box:                 the content size is the text's own size (widest line x all lines)
//   - setMaxLineWidth(w):     lines wrap at w; the content is as wide as the widest line
//   - setDimensions(w, 0):    lines wrap at w; the content is w wide and as tall as the text
//   - setDimensions(w, h):    a fixed box; text is aligned inside it. Overflow decides what
//                             happens when it does not fit: NONE draws past the box, CLAMP
//                             leaves out the lines that stick out, SHRINK lowers the font size
//                             until the text fits, RESIZE_HEIGHT makes the box as tall as the text.
// Wrapping may break between any two Japanese characters and at spaces otherwise (FontLayout.h).
// The anchor point is the middle, as for sprites.
//
// Glyph interface for the renderer: `getGlyphQuads()` lists one quad per visible glyph, in the
// label's node space (points, bottom-left of the content box at 0,0), with texture coordinates
// on `texture` (v = 0 at the top row) and the vertex colour already multiplied out: text colour
// x displayed colour x displayed opacity, premultiplied by alpha like every texture the labels
// use. TTF glyphs come from the font's CPU atlas (white with coverage in alpha); bitmap-font
// glyphs come from the .fnt page pictures. Quads using the same texture are consecutive, so
// a label draws in one batch per page. `draw` hands them to the renderer transformed to world.
#pragma once

#include <string>
#include <vector>

#include "kivo/base/BlendFunc.h"
#include "kivo/render/FontLayout.h"
#include "kivo/render/RenderTypes.h"
#include "kivo/render/Texture2D.h"
#include "kivo/scene/Node.h"

namespace kivo {

class BMFont;
class FontFreeType;

struct LabelGlyphQuad {
    V2F_C4B_T2F_Quad quad;
    Texture2D* texture = nullptr;  // kept alive by the label
};

class Label : public Node {
public:
    enum class Overflow { NONE, CLAMP, SHRINK, RESIZE_HEIGHT };
    enum class Type { TTF, BMFONT };

    // A font file that is missing or unreadable gives an empty label: it keeps its text and
    // its place but measures and draws nothing, as a missing picture leaves an empty node, so
    // a damaged install shows gaps instead of stopping the game.
    static RefPtr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static RefPtr<Label> createWithBMFont(const std::string& fntFile, const std::string& text,
                                          TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);

    Type getLabelType() const { return _type; }
    // False for the empty label of a font that could not be read.
    bool hasFont() const { return _type == Type::TTF ? _ttf != nullptr : _bmfont != nullptr; }
    // Switches a bitmap-font label to another .fnt (the clock turning red); false, and the old
    // font kept, when the file cannot be loaded or the label is a TrueType one.
    bool setBMFontFilePath(const std::string& fntFile);
    const std::string& getFontFile() const { return _fontFile; }

    // UTF-8.
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    int getStringNumLines() const { return static_cast<int>(_layout.lineWidths.size()); }
    // Characters that are drawn (not blanks, not characters the font lacks).
    int getVisibleGlyphCount() const { return static_cast<int>(_layout.glyphs.size()); }

    // The text's own colour; multiplied with the node colour (setColor) and opacity. Bitmap
    // fonts start white so their page colours show unchanged.
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    void setAlignment(TextHAlignment h) { setHorizontalAlignment(h); }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h);
    void setVerticalAlignment(TextVAlignment v);
    TextHAlignment getHorizontalAlignment() const { return _options.hAlign; }
    TextVAlignment getVerticalAlignment() const { return _options.vAlign; }

    // 0 turns wrapping off (unless a box width is set).
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _options.maxLineWidth; }
    // Extra points between lines (may be negative).
    void setLineSpacing(float spacing);
    float getLineSpacing() const { return _options.lineSpacing; }
    void setDimensions(float width, float height);
    Size getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }

    // TTF: the requested size in points. Bitmap fonts: their line height.
    float getFontSize() const { return _fontSize; }
    void setTTFFontSize(float size);
    // The size actually used after SHRINK (equal to the font size otherwise).
    float getRenderingFontSize() const { return _renderingFontSize; }
    float getLineHeight() const;

    const TextLayout& getLayout() const { return _layout; }
    const std::vector<LabelGlyphQuad>& getGlyphQuads() const;

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) override;

protected:
    Label();
    ~Label() override;
    void updateColor() override;

private:
    void relayout();
    TextLayout layoutWith(const GlyphMetricsSource& font, const LayoutOptions& options) const;
    void buildQuads() const;

    Type _type = Type::TTF;
    std::string _text;
    std::u32string _codepoints;
    std::string _fontFile;
    float _fontSize = 0;
    float _renderingFontSize = 0;
    RefPtr<FontFreeType> _ttf;  // at the rendering size
    RefPtr<BMFont> _bmfont;
    float _bmScale = 1;  // bitmap-font scale after SHRINK
    Size _dimensions;
    LayoutOptions _options;
    Overflow _overflow = Overflow::NONE;
    Color4B _textColor = Color4B::WHITE;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    TextLayout _layout;

    mutable std::vector<LabelGlyphQuad> _quads;
    mutable std::vector<RefPtr<Texture2D>> _textures;
    mutable bool _quadsDirty = true;
    mutable bool _colorsDirty = true;
};

}  // namespace kivo
