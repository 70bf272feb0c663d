#ifndef BOO_ASSERT_H
#define BOO_ASSERT_H

// Preconditions. They stay active in every build: a broken one is a programming
// error, and carrying on would corrupt state that is much harder to trace later.
// The diagnostic names the source the way the engine names it
// ("Classes/Common/HandleMgr"), the line, the function and the condition text.

namespace boo {

// Turns a compiler path such as "/src/Classes/Common/HandleMgr.h" into
// "Classes/Common/HandleMgr". Paths outside Classes/ keep their last
// components after the source root.
const char* AssertSourceName(const char* file, char* buffer, unsigned long size);

[[noreturn]] void AssertFailed(const char* file, int line, const char* function, const char* condition);

}  // namespace boo

#define BOO_ASSERT(cond)                                                                                               \
    ((cond) ? static_cast<void>(0) : ::boo::AssertFailed(__FILE__, __LINE__, __PRETTY_FUNCTION__, #cond))

// For code whose diagnostic names a different source than the file it lives in.
#define BOO_ASSERT_IN(source, cond)                                                                                    \
    ((cond) ? static_cast<void>(0) : ::boo::AssertFailed(source, __LINE__, __PRETTY_FUNCTION__, #cond))

#endif
