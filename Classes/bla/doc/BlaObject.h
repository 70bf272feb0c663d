#ifndef BLA_OBJECT_H
#define BLA_OBJECT_H

// Engine objects are small and short-lived in large numbers (records, entries,
// tree items), so they come from one small-block pool instead of the C heap.
#include <cstddef>
#include <new>

namespace bla {

// Requests up to this many bytes are served by the pool; larger ones by malloc.
enum { kPoolMaxRequest = 636 };

void* Allocate(size_t size);
void Free(void* p);

// Base of every engine object whose memory comes from Allocate/Free.
class BlaObject {
public:
    static void* operator new(size_t size) { return Checked(Allocate(size)); }
    static void* operator new[](size_t size) { return Checked(Allocate(size)); }
    static void operator delete(void* p) { Free(p); }
    static void operator delete[](void* p) { Free(p); }

private:
    static void* Checked(void* p) { return p ? p : OutOfMemory(); }
    // Throws std::bad_alloc; in a build without C++ exceptions it aborts.
    [[noreturn]] static void* OutOfMemory();
};

}  // namespace bla

#endif
