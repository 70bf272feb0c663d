#ifndef LABEL_RENDERER_H
#define LABEL_RENDERER_H

#include "BlaObject.h"
#include "BooMath.h"
#include "MyShapeRenderer.h"

#include <string>

class BMFont;

// The renderer of one label shape: lays its text out when the label changes.
// Each label has its own, which deletes itself on Release.
class LabelRenderer : public CMyShapeRenderer, public bla::BlaObject
{
public:
    explicit LabelRenderer(const bla::ShapeEntry* entry);
    ~LabelRenderer() override {}

    void Release() override;
    void Update(const bla::ShapeEntry* entry) override;
    void Render(const bla::Transform& t, const bla::ShapeEntry* entry, bla::IRenderer* renderer,
                int a, int b) override;

    const BMFont* GetFont() const { return m_pFont; }
    const std::u16string& GetText() const { return m_text; }
    const boo::TSRECT<int>& GetTextRect() const { return m_rcText; }

private:
    BMFont* m_pFont;
    std::u16string m_text;
    boo::TSRECT<int> m_rcText;
};

#endif
