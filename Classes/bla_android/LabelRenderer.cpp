/*
 * Lays out label text in a bitmap font and draws it glyph by glyph. Update resolves the font by
 * name, copies the text and measures the block, which gives the aligned origin kept in m_rcText.
 * Render walks the same text from that origin, cuts each glyph to the label's box and passes it to
 * RenderImage. Both walks must move the pen by the same rules, or the alignment no longer fits
 * what is drawn.
 */
#include "LabelRenderer.h"

#include <climits>
#include <cstring>

#include "BMFontMgr.h"
#include "BlaTypes.h"
#include "TextureMgr.h"
#include "Transform.h"

namespace {

// Font metrics and document boxes are outside input: the layout works in 64
// bits and floats and only narrows saturated values, so no overflow or
// out-of-range conversion can happen on the way.
int Narrow(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// int(v) where it is defined; saturated beyond, 0 for NaN.
int Truncate(float v)
{
    if (v != v)
        return 0;
    // This is the largest float below 2^31; the next one up no longer fits an int.
    if (v >= 2147483520.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

const bla::SHAPE_LABEL* GetLabel(const bla::ShapeEntry* entry)
{
    if (!entry || !entry->shape_ || entry->shape_->type != bla::SHAPE_TYPE_LABEL)
        return nullptr;
    return static_cast<const bla::SHAPE_LABEL*>(entry->shape_);
}

}  // namespace

std::u16string Utf8ToUtf16(const char* s)
{
    std::u16string out;
    if (!s)
        return out;
    // Reading through unsigned char keeps bytes above 127 from sign-extending: the bytes C3 A9
    // give the units 0x00C3 and 0x00A9.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
    return out;
}

// The font starts null, so an Update that returns early leaves a label that draws nothing.
LabelRenderer::LabelRenderer(const bla::ShapeEntry* entry) : m_pFont(nullptr), m_rcText(0, 0, 0, 0)
{
    Update(entry);
}

void LabelRenderer::Release()
{
    // Needs an object made with new, as CMyContext::CreateShapeRenderer does; the caller must not
    // touch it afterwards.
    delete this;
}

void LabelRenderer::Update(const bla::ShapeEntry* entry)
{
    const bla::SHAPE_LABEL* label = GetLabel(entry);
    if (!label)
        return;
    // Fonts die with their manager; a font kept from before would dangle.
    if (!BMFontMgr::Exists()) {
        m_pFont = nullptr;
        return;
    }
    // The record's name field need not hold a terminator.
    const std::string fontName(label->fontName, strnlen(label->fontName, bla::SHAPE_LABEL::FONT_NAME_SIZE));
    m_pFont = GetBMFontMgr()->GetFont(fontName.c_str());
    // Text and rectangle keep their old values here; Render stops at the null font before using
    // them.
    if (!m_pFont)
        return;

    // The raw data is read as a C string, but never past its end.
    const std::vector<BYTE>& raw = entry->rawData_;
    const std::string text(reinterpret_cast<const char*>(raw.data()),
                           strnlen(reinterpret_cast<const char*>(raw.data()), raw.size()));
    m_text = Utf8ToUtf16(text.c_str());

    const BMFont& font = *m_pFont;
    // The block starts one line high: with lineHeight 20, a text with one line feed measures 40.
    long long x = 0, widest = 0, blockHeight = font.lineHeight;
    for (size_t i = 0; i < m_text.size() && m_text[i] != 0; ++i) {
        const char16_t c = m_text[i];
        if (c == 10) {
            x = 0;
            blockHeight += font.lineHeight;
        } else if (const BMFont::BMChar* g = font.GetChar(static_cast<wchar_t>(c))) {
            x += g->width != 0 ? g->xadvance : font.base;
        }
        if (x > widest)
            widest = x;
    }

    // With outline 3 the pad is 2: a widest line of 61 gives width 63, so in a box 100 wide
    // centring yields left 18 and right alignment 37.
    const long long pad = static_cast<long long>(font.outline) - 1;
    int left = Narrow(pad), top = Narrow(pad);
    const int width = Narrow(widest + pad), height = Narrow(blockHeight + pad);
    const float W = label->cx, H = label->cy;
    const DWORD align = label->textAlign;
    if (align & kTextAlignRight)
        left = Truncate(W - float(width));
    if (align & kTextAlignCenter)
        left = Truncate((W - float(width)) / 2);
    if (align & kTextAlignBottom)
        top = Truncate(H - float(height));
    if (align & kTextAlignMiddle)
        top = Truncate((H - float(height)) / 2);
    m_rcText = boo::TSRECT<int>(left, top, width, height);
}

void LabelRenderer::Render(const bla::Transform& t, const bla::ShapeEntry* entry, bla::IRenderer* renderer, int, int)
{
    const bla::SHAPE_LABEL* label = GetLabel(entry);
    if (!m_pFont || !label || !renderer)
        return;
    const BMFont& font = *m_pFont;
    TextureMgr* textures = GetTextureMgr();
    const float W = label->cx, H = label->cy;
    const long long x0 = m_rcText.x;
    long long x = x0, y = m_rcText.y;

    for (size_t i = 0; i < m_text.size() && m_text[i] != 0; ++i) {
        const char16_t c = m_text[i];
        if (c == 10) {
            // Every line starts at the block's left edge, so centring and right alignment place
            // the block as a whole, not each line.
            x = x0;
            y += font.lineHeight;
            continue;
        }
        const BMFont::BMChar* g = font.GetChar(static_cast<wchar_t>(c));
        if (!g)
            continue;
        if (g->width == 0) {
            x += font.base;
            continue;
        }

        long long sl = g->x, st = g->y, sr = sl + g->width, sb = st + g->height;
        long long dl = x + g->xoffset, dt = y + g->yoffset;
        long long dr = dl + g->width, db = dt + g->height;
        // The pen moves before the cuts and tests, so a glyph dropped below still takes up its
        // space.
        x += g->xadvance;

        // Glyphs are cut at the box by shortening their source rectangle, so
        // what remains keeps one page pixel per unit.
        if (dl < 0 && 0 < dr) {
            // A glyph at page x 40, 10 wide and placed at dl -3, becomes source 43 to 50 drawn at
            // 0.
            sl -= dl;
            dl = 0;
        }
        if (float(dl) < W && W < float(dr)) {
            // With W 100, a glyph spanning 95 to 105 whose source ends at 50 now ends at 45.
            sr = Truncate(float(sr) - (float(dr) - W));
            dr = Truncate(W);
        }
        if (dt < 0 && 0 < db) {
            st -= dt;
            dt = 0;
        }
        if (float(dt) < H && H < float(db)) {
            sb = Truncate(float(sb) - (float(db) - H));
            db = Truncate(H);
        }
        // The cuts change only glyphs that straddle an edge; those wholly outside the box are
        // dropped here.
        if (!(dr > 0 && float(dl) < W && db > 0 && float(dt) < H))
            continue;
        // The page number comes from the font file unchecked, so it is tested before it indexes
        // m_vPage.
        if (g->page < 0 || static_cast<size_t>(g->page) >= font.m_vPage.size())
            continue;

        const HTEXTURE page = font.m_vPage[static_cast<size_t>(g->page)];
        Image2D* image = textures->Get(page);
        if (!image)
            continue;
        const TexturePack::FRAME* frame = textures->GetData(page)->pFrame;

        bla::Transform local;
        boo::math::Matrix3Translate(local.matrix, float(dl), float(dt));
        local.color = label->fillColor;
        local.alpha = 1.0f;
        bla::Transform world;
        bla::GetWorldTransform(&t, local, world);
        const boo::TRECT<int> src(Narrow(sl), Narrow(st), Narrow(sr), Narrow(sb));
        RenderImage(world, image, frame, &src, renderer);
    }
}
