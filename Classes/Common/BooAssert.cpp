#include "BooAssert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace boo {

const char* AssertSourceName(const char* file, char* buffer, unsigned long size)
{
    if (!file || size == 0)
        return "";
    const char* start = file;
    const char* found = nullptr;
    for (const char* p = std::strstr(file, "Classes/"); p; p = std::strstr(p + 1, "Classes/"))
        found = p;
    if (!found) {
        for (const char* root : {"platform/", "apps/", "tools/"}) {
            if ((found = std::strstr(file, root)) != nullptr)
                break;
        }
    }
    if (found)
        start = found;
    unsigned long n = std::strlen(start);
    const char* slash = std::strrchr(start, '/');
    const char* dot = std::strrchr(start, '.');
    if (dot && (!slash || dot > slash))
        n = static_cast<unsigned long>(dot - start);
    if (n >= size)
        n = size - 1;
    std::memcpy(buffer, start, n);
    buffer[n] = '\0';
    return buffer;
}

void AssertFailed(const char* file, int line, const char* function, const char* condition)
{
    char source[512];
    std::fprintf(stderr, "%s:%d: %s: assertion \"%s\" failed\n",
                 AssertSourceName(file, source, sizeof(source)), line, function, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace boo
