#ifndef BM_FONT_H
#define BM_FONT_H

#include <map>
#include <vector>

#include "BlaObject.h"
#include "BooTypes.h"
#include "Handle.h"
#include "TextureMgr.h"

// One bitmap font in the BMFont layout: line metrics, one texture entry per
// page image and the glyphs by character code. Loaded by BMFontMgr.
class BMFont : public bla::BlaObject {
public:
    // One glyph, in pixels of its page image.
    struct BMChar {
        // Default member values rather than a constructor, so a glyph stays an
        // aggregate that can be written field by field in order.
        INT32 x = 0;
        INT32 y = 0;
        INT32 width = 0;  // 0: no pixels (a space); the pen moves by the font's base
        INT32 height = 0;
        INT32 xoffset = 0;
        INT32 yoffset = 0;
        INT32 xadvance = 0;
        INT32 page = 0;  // index into m_vPage
    };

    INT32 lineHeight;
    INT32 base;
    INT32 scaleW;
    INT32 scaleH;
    INT32 pages;
    INT32 outline;
    std::vector<boo::Handle<tagTex2D>> m_vPage;  // each holds one reference
    std::map<wchar_t, BMChar> m_mapChar;

    BMFont();
    // Gives the page references back to the texture manager.
    ~BMFont();
    BMFont(const BMFont&) = delete;
    BMFont& operator=(const BMFont&) = delete;

    // Adds the page image named file (a name in "media/font") as the next page.
    void AddPage(const char* file);
    // The glyph of code c, or null.
    const BMChar* GetChar(wchar_t c) const;
};

#endif
