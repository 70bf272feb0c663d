#include "BMFont.h"

#include <string>

BMFont::BMFont() : lineHeight(0), base(0), scaleW(0), scaleH(0), pages(0), outline(0) { }

BMFont::~BMFont()
{
    // The texture manager outlives the font manager; without it there is
    // nothing left to give back.
    if (!TextureMgr::Exists())
        return;
    TextureMgr* textures = GetTextureMgr();
    for (size_t i = 0; i < m_vPage.size(); ++i)
        textures->Release(m_vPage[i]);
    m_vPage.clear();
}

void BMFont::AddPage(const char* file)
{
    const std::string name = std::string("media/font/") + (file ? file : "");
    m_vPage.push_back(GetTextureMgr()->Add(name.c_str(), 0, 0));
}

const BMFont::BMChar* BMFont::GetChar(wchar_t c) const
{
    std::map<wchar_t, BMChar>::const_iterator it = m_mapChar.find(c);
    return it == m_mapChar.end() ? nullptr : &it->second;
}
