#ifndef BOO_RESOURCECONTROLLER_H
#define BOO_RESOURCECONTROLLER_H

// A cache of named, reference-counted resources reached through handles.
// Entries are found by path without regard to ASCII case, loaded by the owning
// manager on first Acquire, and unloaded when their last reference goes.
#include <cstdio>
#include <cstring>
#include <string>

#include "BooAssert.h"
#include "BooString.h"
#include "BooTypes.h"
#include "HandleMgr.h"

namespace boo {

template <typename DATA, typename HANDLE>
class CResourceController {
public:
    struct HANDLE_DATA {
        WORD userWord;
        DWORD hashCode;
        DATA Data;
        HANDLE_DATA() : userWord(0), hashCode(0), Data() { }
    };

    enum { PATH_BUFFER = 260 };

    CResourceController() { }
    CResourceController(const CResourceController&) = delete;
    CResourceController& operator=(const CResourceController&) = delete;

    virtual void OnLoadError(DATA*) { }
    virtual BOOL ReloadData(DATA* data) = 0;
    virtual void UnloadData(DATA* data) = 0;
    // Declared after the three operations above so that they keep the first
    // slots of the table and a manager's destructor follows them. The derived
    // manager calls ReleaseAll() in its own destructor, while its UnloadData
    // is still the one in force.
    virtual ~CResourceController() { }

    static DWORD GetHashCode(const char* path)
    {
        DWORD h = 5381;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
            unsigned int c = *p;
            if (c >= 'A' && c <= 'Z')
                c += 32;
            h = h * 33 + c;
        }
        return h;
    }

    HANDLE Add(const char* name, DWORD userDword = 0, WORD userWord = 0)
    {
        char path[PATH_BUFFER];
        MakePath(path, name);
        const DWORD h = GetHashCode(path);
        const unsigned int last = m_handleMgr.GetLastDataIndex();
        for (unsigned int i = 0; i < last; ++i) {
            if (!m_handleMgr.CanAccess(i))
                continue;
            HANDLE_DATA* entry = m_handleMgr.GetData(i);
            if (entry->hashCode == h && stricmp(entry->Data.GetFileName(), path) == 0) {
                HANDLE handle = m_handleMgr.GetHandle(i);
                m_handleMgr.AddRef(handle);
                return handle;
            }
        }
        return AddWithoutSearch(name, userDword, userWord);
    }

    HANDLE AddWithoutSearch(const char* name, DWORD userDword = 0, WORD userWord = 0)
    {
        HANDLE handle;
        HANDLE_DATA* pData = m_handleMgr.Add(handle);
        pData->userWord = userWord;
        char path[PATH_BUFFER];
        MakePath(path, name);
        pData->hashCode = GetHashCode(path);
        pData->Data.Add(path, userDword);
        BOO_ASSERT(!pData->Data.IsLoaded());
        return handle;
    }

    DATA* Acquire(HANDLE handle)
    {
        BOO_ASSERT(!handle.IsNull());
        HANDLE_DATA* pData = m_handleMgr.GetData(handle);
        BOO_ASSERT(pData);
        if (!pData->Data.IsLoaded()) {
            if (!ReloadData(&pData->Data))
                OnLoadError(&pData->Data);
        }
        return &pData->Data;
    }

    BOOL Release(HANDLE& handle)
    {
        if (handle.IsNull())
            return FALSE;
        const unsigned int index = handle.GetIndex();
        // A handle past the table goes on to GetData, whose precondition names it.
        if (index < m_handleMgr.GetLastDataIndex() && !m_handleMgr.WillRelease(index)) {
            m_handleMgr.Release(handle);
            return FALSE;
        }
        HANDLE_DATA* pData = m_handleMgr.GetData(handle);
        if (pData->Data.IsLoaded())
            UnloadData(&pData->Data);
        m_handleMgr.Release(handle);
        return TRUE;
    }

    DATA* GetData(HANDLE handle)
    {
        HANDLE_DATA* pData = m_handleMgr.GetData(handle);
        return pData ? &pData->Data : nullptr;
    }
    DATA* GetData(unsigned int index) { return &m_handleMgr.GetData(index)->Data; }

    void InvalidateAll()
    {
        const unsigned int last = m_handleMgr.GetLastDataIndex();
        for (unsigned int i = 0; i < last; ++i)
            if (m_handleMgr.CanAccess(i))
                UnloadData(&m_handleMgr.GetData(i)->Data);
    }

    void ReleaseAll()
    {
        InvalidateAll();
        m_handleMgr.Destroy();
    }

    void SetBasePath(const char* path) { m_strBasePath = path ? path : ""; }
    const char* GetBasePath() const { return m_strBasePath.c_str(); }

protected:
    // Names longer than the path buffer are cut to 259 characters, the same cut
    // for hashing, searching and storing, so a long name still finds itself.
    void MakePath(char* path, const char* name) const
    {
        if (!name)
            name = "";
        size_t n = 0;
        const auto append = [&](const char* text) {
            for (; *text && n + 1 < PATH_BUFFER; ++text)
                path[n++] = *text;
        };
        if (!m_strBasePath.empty()) {
            append(m_strBasePath.c_str());
            append("/");
        }
        append(name);
        path[n] = '\0';
    }

    HandleMgr<HANDLE_DATA, HANDLE> m_handleMgr;
    std::string m_strBasePath;
};

}  // namespace boo

#endif
