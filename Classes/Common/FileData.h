#ifndef BOO_FILEDATA_H
#define BOO_FILEDATA_H

// The per-entry pair of a cache: the resource's path and its loaded content.
// The content pointer is owned by the entry but freed only by the managing
// cache's UnloadData, which knows how the content was made.
#include <string>

#include "BooAssert.h"
#include "BooTypes.h"

namespace boo {

template <typename DATA, typename Mgr, int PATH_LEN = 256>
struct FILE_DATA {
    std::string fileName;
    DATA* m_pcData;
    DWORD userDword;

    FILE_DATA() : m_pcData(nullptr), userDword(0) { }

    void Add(const char* name, DWORD dword)
    {
        BOO_ASSERT(!m_pcData);
        userDword = dword;
        SetFileName(name);
    }
    void SetFileName(const char* name) { fileName = name ? name : ""; }
    const char* GetFileName() const { return fileName.c_str(); }
    DATA* GetData() const { return m_pcData; }
    bool IsLoaded() const { return m_pcData != nullptr; }
};

}  // namespace boo

#endif
