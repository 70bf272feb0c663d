#ifndef LABEL_RENDERER_H
#define LABEL_RENDERER_H

#include "BlaObject.h"
#include "BooMath.h"
#include "MyShapeRenderer.h"

#include <string>

class BMFont;

// Label text as code units: one unit per byte, of the same value, up to the
// terminating zero. Nothing is decoded, so text reads as an 8-bit character
// set and fonts are looked up by byte values.
std::u16string Utf8ToUtf16(const char* s);

// Bits of a label's textAlign. Centring wins over the right or bottom edge
// when both are set; 0 is the top left of the box.
enum { kTextAlignCenter = 1, kTextAlignRight = 2, kTextAlignMiddle = 4, kTextAlignBottom = 8 };

// The renderer of one label shape: lays its text out with the label's bitmap
// font when the label changes, and draws one textured quad per visible glyph,
// cut to the label's box. Each label has its own, which deletes itself on
// Release.
class LabelRenderer : public CMyShapeRenderer, public bla::BlaObject {
public:
    explicit LabelRenderer(const bla::ShapeEntry* entry);
    ~LabelRenderer() override { }

    void Release() override;
    void Update(const bla::ShapeEntry* entry) override;
    void Render(const bla::Transform& t, const bla::ShapeEntry* entry, bla::IRenderer* renderer, int a, int b) override;

    const BMFont* GetFont() const { return m_pFont; }
    const std::u16string& GetText() const { return m_text; }
    const boo::TSRECT<int>& GetTextRect() const { return m_rcText; }

    BMFont* m_pFont;
    std::u16string m_text;
    boo::TSRECT<int> m_rcText;
};

#endif
