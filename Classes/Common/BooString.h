#ifndef BOO_STRING_H
#define BOO_STRING_H

// Byte-string helpers. Case rules cover ASCII letters only, on purpose: names in
// documents and packages are compared the same way on every host.
#include "BooAssert.h"

int stricmp(const char* a, const char* b);

namespace boo {

inline char CharToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline int CharMatchI(char a, char b)
{
    return CharToUpper(a) - CharToUpper(b);
}

template <typename CMP>
inline int BasicStringMatch(const char* a, const char* b, unsigned long count, CMP cmp)
{
    for (unsigned long i = 0; i < count; ++i) {
        const char ca = a[i], cb = b[i];
        if (ca == '\0' && cb == '\0')
            return 0;
        if (ca == '\0')
            return -1;
        if (cb == '\0')
            return 1;
        const int d = cmp(ca, cb);
        if (d != 0)
            return d > 0 ? 1 : -1;
    }
    return 0;
}

inline int StringMatchI(const char* a, const char* b, unsigned long count)
{
    return BasicStringMatch(a, b, count, CharMatchI);
}

inline unsigned long StringLength(const char* s)
{
    unsigned long n = 0;
    while (s[n])
        ++n;
    return n;
}

inline void StringCopy(char* dst, const char* src, unsigned long size)
{
    // The condition text is part of the diagnostic: it stays as written.
    // clang-format off
    BOO_ASSERT(size>0);
    // clang-format on
    unsigned long i = 0;
    for (; i + 1 < size && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = '\0';
}

namespace FileUtil {

inline bool IsDirSeperator(char c)
{
    return c == '/' || c == '\\';
}

inline const char* GetOnlyFileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (IsDirSeperator(*p))
            name = p + 1;
    return name;
}

}  // namespace FileUtil
}  // namespace boo

#endif
