#ifndef BOO_SMARTPTR_H
#define BOO_SMARTPTR_H

// Shared ownership for symbols: documents and display items hold the same
// symbol, and the last holder deletes it.
#include "BooAssert.h"
#include "BooTypes.h"

namespace boo {

struct DeallocatorDelete {
    template <typename T>
    void operator()(T* p) const
    {
        if (p)
            delete p;
    }
};

template <typename T>
inline void SafeDelete(T*& p)
{
    if (p) {
        delete p;
        p = nullptr;
    }
}

struct DeleteObject {
    template <typename T>
    void operator()(T* p) const
    {
        if (p)
            delete p;
    }
};

template <typename T, typename Deallocator = DeallocatorDelete>
class SmartPtr {
public:
    struct RefCounter {
        T* ptr;
        INT32 count;
    };

    SmartPtr() : m_pCounter(nullptr) { }
    SmartPtr(T* p) : m_pCounter(nullptr)
    {
        if (p) {
            RefCounter* c = new RefCounter;
            c->ptr = p;
            c->count = 0;
            Assign(c);
        }
    }
    SmartPtr(const SmartPtr& other) : m_pCounter(nullptr) { Assign(other.m_pCounter); }
    ~SmartPtr() { Assign(nullptr); }

    SmartPtr& operator=(const SmartPtr& other)
    {
        Assign(other.m_pCounter);
        return *this;
    }

    T* GetPtr() const { return m_pCounter ? m_pCounter->ptr : nullptr; }
    operator T*() const { return GetPtr(); }
    T* operator->() const
    {
        BOO_ASSERT(GetPtr());
        return GetPtr();
    }
    INT32 GetRefCount() const { return m_pCounter ? m_pCounter->count : 0; }

private:
    // Increment first, so that assigning a pointer its own counter is safe.
    // GCC 12 cannot follow the count across a copy and warns that a counter
    // freed by one holder may be used by another; the count makes that path
    // unreachable.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void Assign(RefCounter* c)
    {
        if (c)
            ++c->count;
        RefCounter* old = m_pCounter;
        m_pCounter = c;
        if (old && --old->count <= 0) {
            Deallocator()(old->ptr);
            delete old;
        }
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

    RefCounter* m_pCounter;
};

}  // namespace boo

#endif
