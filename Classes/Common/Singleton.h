#ifndef BOO_SINGLETON_H
#define BOO_SINGLETON_H

// Exactly one instance of a manager, registered when it is constructed.
#include "BooAssert.h"

namespace boo {

template <typename T>
class CSingleton {
public:
    CSingleton()
    {
        BOO_ASSERT(!m_pcSingleton);
        // Stored as the base: the derived part is not built yet at this point.
        m_pcSingleton = this;
    }
    virtual ~CSingleton()
    {
        BOO_ASSERT(m_pcSingleton);
        m_pcSingleton = nullptr;
    }
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

    static T* GetSingletonPtr()
    {
        BOO_ASSERT(m_pcSingleton);
        return static_cast<T*>(m_pcSingleton);
    }
    static T& GetSingleton() { return *GetSingletonPtr(); }
    // For owners that create the instance lazily.
    static bool Exists() { return m_pcSingleton != nullptr; }

protected:
    static CSingleton* m_pcSingleton;
};

template <typename T>
CSingleton<T>* CSingleton<T>::m_pcSingleton = nullptr;

}  // namespace boo

#endif
