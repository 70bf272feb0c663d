#ifndef BOO_HANDLEMGR_H
#define BOO_HANDLEMGR_H

// Handles name slots of a table and carry the slot's generation stamp, so a
// handle kept past the life of its resource is caught instead of reaching the
// slot's next occupant.
#include <deque>
#include <vector>

#include "BooAssert.h"
#include "BooTypes.h"

namespace boo {

template <typename TAG>
class Handle {
public:
    enum { MAX_INDEX = 0xFFFF };

    Handle() : m_wIndex(0), m_wMagic(0) { }
    Handle(WORD index, WORD magic) : m_wIndex(index), m_wMagic(magic) { }

    void Init(unsigned int index)
    {
        BOO_ASSERT_IN("Classes/Common/HandleMgr", IsNull());
        BOO_ASSERT_IN("Classes/Common/HandleMgr", index <= MAX_INDEX);
        if (++s_AutoMagic > 0xFFFF)
            s_AutoMagic = 1;
        m_wIndex = static_cast<WORD>(index);
        m_wMagic = static_cast<WORD>(s_AutoMagic);
    }

    WORD GetIndex() const { return m_wIndex; }
    WORD GetMagic() const { return m_wMagic; }
    DWORD GetHandle() const { return (static_cast<DWORD>(m_wMagic) << 16) | m_wIndex; }
    bool IsNull() const { return m_wIndex == 0 && m_wMagic == 0; }
    void SetNull()
    {
        m_wIndex = 0;
        m_wMagic = 0;
    }

    bool operator==(const Handle& o) const { return m_wIndex == o.m_wIndex && m_wMagic == o.m_wMagic; }
    bool operator!=(const Handle& o) const { return !(*this == o); }

    static UINT32 s_AutoMagic;

private:
    WORD m_wIndex;  // low half
    WORD m_wMagic;  // high half
};

template <typename TAG>
UINT32 Handle<TAG>::s_AutoMagic = 0;

template <typename DATA, typename HANDLE>
class HandleMgr {
public:
    struct UNIT {
        WORD magicNumber;
        WORD ref;
        DATA data;
        UNIT() : magicNumber(0), ref(0), data() { }
    };

    HandleMgr() { }
    ~HandleMgr() { Destroy(); }
    HandleMgr(const HandleMgr&) = delete;
    HandleMgr& operator=(const HandleMgr&) = delete;

    DATA* Add(HANDLE& handle)
    {
        const bool reuse = !m_vFreeSlot.empty();
        const unsigned int index = reuse ? m_vFreeSlot.back() : static_cast<unsigned int>(m_vUnit.size());
        // Init refuses an index past MAX_INDEX before the table changes.
        handle.Init(index);
        if (reuse)
            m_vFreeSlot.pop_back();
        else
            m_vUnit.emplace_back();
        UNIT& unit = m_vUnit[index];
        unit.magicNumber = handle.GetMagic();
        unit.ref = 1;
        return &unit.data;
    }

    DATA* GetData(HANDLE handle)
    {
        const unsigned int index = handle.GetIndex();
        BOO_ASSERT(m_vUnit.size() > index);
        UNIT& unit = m_vUnit[index];
        if (unit.magicNumber != handle.GetMagic()) {
            BOO_ASSERT(0 && "index or magic number not match");
            return nullptr;
        }
        return &unit.data;
    }

    DATA* GetData(unsigned int index) { return &m_vUnit[index].data; }
    HANDLE GetHandle(unsigned int index) const { return HANDLE(static_cast<WORD>(index), m_vUnit[index].magicNumber); }
    unsigned int GetLastDataIndex() const { return static_cast<unsigned int>(m_vUnit.size()); }
    bool CanAccess(unsigned int index) const { return m_vUnit[index].magicNumber != 0; }
    bool WillRelease(unsigned int index) const { return m_vUnit[index].ref < 2; }
    WORD GetRef(unsigned int index) const { return m_vUnit[index].ref; }
    // No slot is free and a new one would lie past MAX_INDEX: Add would fail
    // its index precondition.
    bool IsFull() const { return m_vFreeSlot.empty() && m_vUnit.size() > HANDLE::MAX_INDEX; }

    unsigned int AddRef(HANDLE handle)
    {
        UNIT& unit = m_vUnit[handle.GetIndex()];
        return ++unit.ref;
    }

    BOOL Release(HANDLE& handle)
    {
        const unsigned int index = handle.GetIndex();
        BOO_ASSERT(m_vUnit.size() > index);
        UNIT& pUnit = m_vUnit[index];
        BOO_ASSERT(pUnit.ref > 0);
        BOO_ASSERT(pUnit.magicNumber == handle.GetMagic());
        handle.SetNull();
        --pUnit.ref;
        if (pUnit.ref > 0)
            return FALSE;
        pUnit.magicNumber = 0;
        m_vFreeSlot.push_back(static_cast<WORD>(index));
        return TRUE;
    }

    void Destroy()
    {
        m_vUnit.clear();
        m_vFreeSlot.clear();
    }

private:
    // A deque keeps payload addresses stable while the table grows, so a DATA*
    // handed out earlier stays valid until its slot is destroyed.
    std::deque<UNIT> m_vUnit;
    std::vector<WORD> m_vFreeSlot;
};

}  // namespace boo

#endif
