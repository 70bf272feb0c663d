/*
 * Reports a broken precondition and ends the process. AssertFailed shortens the source path
 * through AssertSourceName, prints one line to stderr and aborts. The name can point into the
 * caller's buffer, so that buffer has to live until the print is done.
 */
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
    // Going on to the last match skips a parent directory of the same name:
    // "/Classes/src/Classes/Common/A.cpp" is named from the second one.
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
    const char* slash = std::strrchr(start, '/');
    const char* dot = std::strrchr(start, '.');
    // A dot counts as an extension only after the last slash, so a dotted directory name does not
    // cut the path.
    const char* end = (dot && (!slash || dot > slash)) ? dot : start + std::strlen(start);
    // A module keeps its files in rooms ("Classes/bla/tree/BlaPlayer.cpp"), but
    // a diagnostic names the module and the file: "Classes/bla/BlaPlayer".
    const char* module =
        found == start && std::strncmp(start, "Classes/", 8) == 0 ? std::strchr(start + 8, '/') : nullptr;
    unsigned long n = 0;
    auto append = [&](const char* from, const char* to) {
        // Stopping one short of size keeps room for the terminator; longer names are truncated.
        for (const char* p = from; p < to && n + 1 < size; ++p)
            buffer[n++] = *p;
    };
    if (module && slash && slash > module) {
        append(start, module + 1);
        append(slash + 1, end);
    } else {
        append(start, end);
    }
    buffer[n] = '\0';
    return buffer;
}

void AssertFailed(const char* file, int line, const char* function, const char* condition)
{
    char source[512];
    std::fprintf(stderr, "%s:%d: %s: assertion \"%s\" failed\n", AssertSourceName(file, source, sizeof(source)), line,
                 function, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace boo
