/*
 * Turns a string into positioned, textured quads for a TrueType or bitmap font. Changes to the
 * text, font or box go through relayout, which measures at once, sets the content size and marks
 * the cached quads and colours dirty. getGlyphQuads does the remaining work on demand: it rebuilds
 * the quads after a new layout and repaints them when a colour changed. draw moves those quads to
 * world space and submits them in runs that share a texture. _layout, _ttf and _bmScale are set
 * together in relayout, and buildQuads relies on them describing the same size.
 */
#include "kivo/scene/Label.h"

#include <algorithm>
#include <cmath>

#include "kivo/render/BMFont.h"
#include "kivo/render/FontFreeType.h"
#include "kivo/render/Renderer.h"

namespace kivo {

namespace {

// A bitmap font drawn smaller (SHRINK): every metric times `scale`.
class ScaledMetrics : public GlyphMetricsSource {
public:
    ScaledMetrics(const GlyphMetricsSource& font, float scale) : _font(font), _scale(scale) {}
    bool hasGlyph(char32_t c) const override { return _font.hasGlyph(c); }
    float advance(char32_t c) const override { return _font.advance(c) * _scale; }
    float kerning(char32_t a, char32_t b) const override { return _font.kerning(a, b) * _scale; }
    float lineHeight() const override { return _font.lineHeight() * _scale; }
    float ascent() const override { return _font.ascent() * _scale; }

private:
    // Held by reference, so the wrapped font must outlive this object; relayout creates it as a
    // temporary for one layout pass.
    const GlyphMetricsSource& _font;
    float _scale;
};

// Binary search for the largest value in [low, high] for which `fits` holds (high is known
// not to fit); ten halvings are finer than anyone can see.
template <class Fits>
float largestFitting(float low, float high, Fits fits) {
    // If even the smallest value does not fit, it is returned anyway, so the text can still
    // overflow its box.
    if (!fits(low)) return low;
    for (int i = 0; i < 10; ++i) {
        // With a range of 1 to 41 and a limit of 20, the first middle 21 fails and becomes high,
        // then 11 fits and becomes low.
        float mid = (low + high) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid;
    }
    // low has passed the test, while high has not, so low is the one to return.
    return low;
}

// Lower end of the TrueType SHRINK search; a label already at or below this size is not shrunk.
constexpr float kSmallestShrunkFontSize = 1.0f;

}  // namespace

Label::Label() { setAnchorPoint(Vec2::ANCHOR_MIDDLE); }
Label::~Label() = default;

RefPtr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    RefPtr<FontFreeType> font = FontFreeType::create(fontFile, fontSize);
    RefPtr<Label> label(new Label());
    label->_type = Type::TTF;
    label->_fontFile = fontFile;
    label->_fontSize = fontSize;
    label->_ttf = font;
    label->_dimensions = dimensions;
    label->_options.hAlign = hAlignment;
    label->_options.vAlign = vAlignment;
    label->_text = text;
    // The decoded text is kept because SHRINK may lay it out a dozen times in one relayout.
    label->_codepoints = utf8ToUtf32(text);
    // Has to come last, since it reads the font, box, options and code points set above.
    label->relayout();
    return label;
}

RefPtr<Label> Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment hAlignment,
                                      int maxLineWidth) {
    RefPtr<BMFont> font = BMFont::create(fntFile);
    RefPtr<Label> label(new Label());
    label->_type = Type::BMFONT;
    label->_fontFile = fntFile;
    label->_bmfont = font;
    label->_fontSize = font ? font->lineHeight() : 0;
    label->_options.hAlign = hAlignment;
    // A negative width becomes 0, which means no wrapping.
    label->_options.maxLineWidth = static_cast<float>(std::max(0, maxLineWidth));
    label->_text = text;
    label->_codepoints = utf8ToUtf32(text);
    label->relayout();
    return label;
}

bool Label::setBMFontFilePath(const std::string& fntFile) {
    if (_type != Type::BMFONT) return false;
    if (fntFile == _fontFile) return true;
    // Loaded before a member is touched, so a failed load leaves the label as it was.
    RefPtr<BMFont> font = BMFont::create(fntFile);
    if (!font) return false;
    _bmfont = font;
    _fontFile = fntFile;
    _fontSize = font->lineHeight();
    relayout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == _text) return;
    _text = text;
    _codepoints = utf8ToUtf32(text);
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    // A colour does not move glyphs, so the layout and quads are kept and just repainted.
    _colorsDirty = true;
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    _options.hAlign = h;
    _options.vAlign = v;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment h) {
    if (_options.hAlign == h) return;
    _options.hAlign = h;
    relayout();
}

void Label::setVerticalAlignment(TextVAlignment v) {
    if (_options.vAlign == v) return;
    _options.vAlign = v;
    relayout();
}

void Label::setMaxLineWidth(float width) {
    _options.maxLineWidth = std::max(0.0f, width);
    relayout();
}

void Label::setLineSpacing(float spacing) {
    _options.lineSpacing = spacing;
    relayout();
}

void Label::setDimensions(float width, float height) {
    _dimensions = Size(std::max(0.0f, width), std::max(0.0f, height));
    relayout();
}

void Label::setOverflow(Overflow overflow) {
    _overflow = overflow;
    relayout();
}

void Label::setTTFFontSize(float size) {
    // Written as !(size > 0) so that NaN is refused along with zero and negative sizes.
    if (_type != Type::TTF || !(size > 0) || size == _fontSize) return;
    RefPtr<FontFreeType> font = FontFreeType::create(_fontFile, size);
    if (!font) return;
    _fontSize = size;
    _ttf = font;
    relayout();
}

float Label::getLineHeight() const {
    // After SHRINK _ttf is already the smaller font, while _bmfont keeps its full size and needs
    // _bmScale.
    if (_type == Type::TTF) return _ttf ? _ttf->lineHeight() : 0;
    return _bmfont ? _bmfont->lineHeight() * _bmScale : 0;
}

TextLayout Label::layoutWith(const GlyphMetricsSource& font, const LayoutOptions& options) const {
    return layoutText(_codepoints, font, options);
}

// Lays the text out at the requested size first, and searches for a smaller one only when SHRINK
// is on and that layout overflows the box.
void Label::relayout() {
    if (!hasFont()) {
        _layout = {};
        setContentSize(Size::ZERO);
        _quadsDirty = true;
        return;
    }
    LayoutOptions options = _options;
    options.box = _dimensions;
    // A height of 0 lifts the limit, so the content height follows the text.
    if (_overflow == Overflow::RESIZE_HEIGHT) options.box.height = 0;
    const bool shrink = _overflow == Overflow::SHRINK && (options.box.width > 0 || options.box.height > 0);

    if (_type == Type::TTF) {
        // Starts from the requested size, because _ttf may still be the font shrunk for the
        // previous text; otherwise a shorter text could not grow back.
        RefPtr<FontFreeType> font = FontFreeType::create(_fontFile, _fontSize);
        if (!font) font = _ttf;
        TextLayout layout = layoutWith(*font, options);
        float size = _fontSize;
        if (shrink && !layout.fitsBox && _fontSize > kSmallestShrunkFontSize) {
            size = largestFitting(kSmallestShrunkFontSize, _fontSize, [&](float s) {
                RefPtr<FontFreeType> f = FontFreeType::create(_fontFile, s);
                return f && layoutWith(*f, options).fitsBox;
            });
            if (RefPtr<FontFreeType> f = FontFreeType::create(_fontFile, size)) {
                font = f;
                // The search keeps just the fits-or-not answers, so the layout is made again at
                // the chosen size.
                layout = layoutWith(*font, options);
            }
        }
        _ttf = font;
        _renderingFontSize = size;
        _layout = std::move(layout);
    } else {
        TextLayout layout = layoutWith(*_bmfont, options);
        float scale = 1;
        if (shrink && !layout.fitsBox) {
            // Here a scale is searched instead of a font size; the first value tried after 0.05 is
            // 0.525.
            scale = largestFitting(0.05f, 1.0f,
                                   [&](float s) { return layoutWith(ScaledMetrics(*_bmfont, s), options).fitsBox; });
            layout = layoutWith(ScaledMetrics(*_bmfont, scale), options);
        }
        _bmScale = scale;
        _renderingFontSize = _fontSize * scale;
        _layout = std::move(layout);
    }
    setContentSize(_layout.contentSize);
    _quadsDirty = true;
    _colorsDirty = true;
}

// Called by Node when the displayed colour or opacity changes; the repaint waits for
// getGlyphQuads.
void Label::updateColor() { _colorsDirty = true; }

// Const because it fills mutable caches; the quads it makes are white until getGlyphQuads paints
// them.
void Label::buildQuads() const {
    _quads.clear();
    _textures.clear();
    if (!hasFont()) {
        _quadsDirty = false;
        return;
    }
    const float boxHeight = _layout.contentSize.height;
    const bool clamp = _overflow == Overflow::CLAMP && _dimensions.height > 0;
    const float lineHeight = getLineHeight();
    const float ascent = _type == Type::TTF ? _ttf->ascent() : _bmfont->ascent() * _bmScale;

    auto lineVisible = [&](const LaidOutGlyph& g) {
        if (!clamp) return true;
        float top = g.pen.y + ascent;
        // A line is kept whole or dropped whole. With box height 50, line height 20 and ascent 16,
        // a pen at y 14 spans 10 to 30 and stays, while one at -6 spans -10 to 10 and goes. The
        // 0.01 absorbs rounding.
        return top - lineHeight >= -0.01f && top <= boxHeight + 0.01f;
    };
    auto addQuad = [&](Texture2D* texture, const Rect& r, float u0, float v0, float u1, float v1) {
        LabelGlyphQuad q;
        q.texture = texture;
        // The upper edge takes v0, because y grows upwards while v grows downwards.
        q.quad.tl = {Vec2(r.getMinX(), r.getMaxY()), Color4B::WHITE, {u0, v0}};
        q.quad.bl = {Vec2(r.getMinX(), r.getMinY()), Color4B::WHITE, {u0, v1}};
        q.quad.tr = {Vec2(r.getMaxX(), r.getMaxY()), Color4B::WHITE, {u1, v0}};
        q.quad.br = {Vec2(r.getMaxX(), r.getMinY()), Color4B::WHITE, {u1, v1}};
        _quads.push_back(q);
    };

    if (_type == Type::TTF) {
        // Rasterise first, so that every glyph has its page before the quads are made.
        std::vector<std::pair<const FontFreeType::AtlasGlyph*, Vec2>> placed;
        for (const LaidOutGlyph& g : _layout.glyphs) {
            if (!lineVisible(g)) continue;
            const FontFreeType::AtlasGlyph* a = _ttf->getAtlasGlyph(g.codepoint);
            if (a && a->page >= 0) placed.emplace_back(a, g.pen);
        }
        // Groups the glyphs by page so that draw can batch them; a stable sort keeps text order
        // within a page.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& x, const auto& y) { return x.first->page < y.first->page; });
        int currentPage = -1;
        Texture2D* texture = nullptr;
        for (const auto& [a, pen] : placed) {
            if (a->page != currentPage) {
                currentPage = a->page;
                RefPtr<Texture2D> t = _ttf->getPageTexture(currentPage);
                texture = t.get();
                // The quads hold plain texture pointers, so this reference keeps the page alive as
                // long as they are cached.
                if (t) _textures.push_back(t);
            }
            if (!texture) continue;
            addQuad(texture, Rect(pen + a->box.origin, a->box.size), a->u0, a->v0, a->u1, a->v1);
        }
    } else {
        // Converts the font's pixel measures to points, with the SHRINK scale included.
        const float ppp = _bmfont->getPointsPerPixel() * _bmScale;
        std::vector<std::pair<const BMFontGlyph*, Vec2>> placed;
        for (const LaidOutGlyph& g : _layout.glyphs) {
            if (!lineVisible(g)) continue;
            const BMFontGlyph* b = _bmfont->findGlyph(g.codepoint);
            if (b && b->width > 0 && b->height > 0) placed.emplace_back(b, g.pen);
        }
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& x, const auto& y) { return x.first->page < y.first->page; });
        int currentPage = -1;
        for (const auto& [b, pen] : placed) {
            Texture2D* texture = _bmfont->getPageTexture(b->page);
            if (!texture) continue;
            if (b->page != currentPage) {
                currentPage = b->page;
                _textures.emplace_back(texture);
            }
            // yoffset counts down from the top of the line, hence the subtraction. With pen y 10,
            // ascent 20, yoffset 4, height 12 and ppp 1, the glyph spans 14 to 26.
            const float top = pen.y + ascent - b->yoffset * ppp;
            Rect r(pen.x + b->xoffset * ppp, top - b->height * ppp, b->width * ppp, b->height * ppp);
            const float tw = static_cast<float>(texture->getPixelsWide());
            const float th = static_cast<float>(texture->getPixelsHigh());
            // A glyph at x 64 and 32 wide on a 256-pixel page gets u from 0.25 to 0.375.
            addQuad(texture, r, b->x / tw, b->y / th, (b->x + b->width) / tw, (b->y + b->height) / th);
        }
    }
    _quadsDirty = false;
    _colorsDirty = true;
}

const std::vector<LabelGlyphQuad>& Label::getGlyphQuads() const {
    // Must run before the colour step, because buildQuads sets _colorsDirty for its new white
    // quads.
    if (_quadsDirty) buildQuads();
    if (_colorsDirty) {
        const Color3B& node = getDisplayedColor();
        const unsigned alpha = unsigned(_textColor.a) * getDisplayedOpacity() / 255;
        auto channel = [&](uint8_t text, uint8_t tint) {
            // Tints, then premultiplies: text 200 with tint 255 and alpha 128 gives 200 * 128 /
            // 255 = 100.
            return static_cast<uint8_t>(unsigned(text) * tint / 255 * alpha / 255);
        };
        const Color4B c(channel(_textColor.r, node.r), channel(_textColor.g, node.g), channel(_textColor.b, node.b),
                        static_cast<uint8_t>(alpha));
        for (LabelGlyphQuad& q : _quads) q.quad.tl.colors = q.quad.bl.colors = q.quad.tr.colors = q.quad.br.colors = c;
        _colorsDirty = false;
    }
    return _quads;
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint32_t flags) {
    (void)flags;
    const std::vector<LabelGlyphQuad>& quads = getGlyphQuads();
    if (quads.empty()) return;
    std::vector<V2F_C4B_T2F_Quad> world;
    world.reserve(quads.size());
    size_t runStart = 0;
    for (size_t i = 0; i <= quads.size(); ++i) {
        // A run ends where the texture changes or the list ends. For textures A, A, B it submits
        // two quads at i = 2 and one at i = 3. world holds exactly i quads here, so the run is
        // complete.
        if (i == quads.size() || (i > runStart && quads[i].texture != quads[runStart].texture)) {
            renderer.drawQuads({.texture = quads[runStart].texture, .blend = _blendFunc}, world.data() + runStart,
                               i - runStart);
            runStart = i;
        }
        // The extra pass past the last quad exists to submit the final run.
        if (i == quads.size()) break;
        V2F_C4B_T2F_Quad q = quads[i].quad;
        for (V2F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) v->vertices = nodeToWorld.apply(v->vertices);
        world.push_back(q);
    }
}

}  // namespace kivo
