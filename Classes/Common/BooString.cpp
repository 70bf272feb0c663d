/*
 * Compares two terminated strings without regard to ASCII case.
 */
#include "BooString.h"

int stricmp(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    for (;; ++pa, ++pb) {
        unsigned int ca = *pa, cb = *pb;
        if (ca >= 'A' && ca <= 'Z')
            ca += 32;
        if (cb >= 'A' && cb <= 'Z')
            cb += 32;
        // Equal zero bytes end the loop with 0; "abc" against "ABD" gives -1. Unsigned bytes sort
        // above ASCII from 0x80 up.
        if (ca != cb || ca == 0)
            return static_cast<int>(ca) - static_cast<int>(cb);
    }
}
