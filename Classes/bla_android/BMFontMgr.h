#ifndef BM_FONT_MGR_H
#define BM_FONT_MGR_H

#include <string>
#include <utility>
#include <vector>

#include "BMFont.h"
#include "Singleton.h"

// Loads bitmap fonts once by name from "media/font" and keeps them for the rest
// of the run. Created by the context's initialisation after the texture
// manager, destroyed before it.
class BMFontMgr : public boo::CSingleton<BMFontMgr> {
public:
    // Fonts have a handful of pages; a file that lists more is broken, and
    // every page takes a slot and a reference in the texture cache, whose
    // handles and counts are 16 bits wide.
    enum { kMaxPages = 256, kLineBuffer = 2048 };

    BMFontMgr() { }
    // Deletes every font (which gives its pages back to the texture manager).
    ~BMFontMgr() override;

    // The font loaded under exactly this name, loading it on first request.
    // A font that fails to load is not remembered: null now, retried later.
    BMFont* GetFont(const char* name);

    // A new font read from "<resource path>/<dir>/<name>.fnt", text or XML
    // form; null when the file is missing or broken.
    BMFont* ReadFont(const char* dir, const char* name);
    // The same for a file known to be in the XML form.
    BMFont* ReadFontXML(const char* dir, const char* name);

    std::vector<std::pair<std::string, BMFont*>> m_vFont;

private:
    // Names whose failure has been logged: labels ask again on every
    // update, and one warning per font is enough.
    std::vector<std::string> m_vReported;
};

inline BMFontMgr* GetBMFontMgr()
{
    return BMFontMgr::GetSingletonPtr();
}

#endif
