#ifndef BM_FONT_MGR_H
#define BM_FONT_MGR_H

#include "Singleton.h"

class BMFont;

// Loads bitmap fonts once by name from "media/font" and keeps them for the rest
// of the run. Created by the context's initialisation after the texture
// manager, destroyed before it. Font reading is not part of this class yet.
class BMFontMgr : public boo::CSingleton<BMFontMgr>
{
public:
    BMFontMgr() {}
    ~BMFontMgr() override {}
};

inline BMFontMgr* GetBMFontMgr()
{
    return BMFontMgr::GetSingletonPtr();
}

#endif
