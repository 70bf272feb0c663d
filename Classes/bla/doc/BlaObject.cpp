#include "BlaObject.h"

#include <box2d/b2_block_allocator.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "BooTypes.h"

namespace bla {

namespace {

// Pool blocks carry the tag word (n + 4) | kPoolTag just before the pointer.
const DWORD kPoolTag = 0xCFCF0000u;
// Tag of heap blocks: any value that lacks some bit of kPoolTag.
const DWORD kHeapTag = 0x48454150u;

// Offset from the start of a block to the pointer handed out. The tag word
// sits just before the pointer either way; eight bytes keep the object 8-byte
// aligned (the pool's blocks are 16-byte aligned). Requests of 633 to 636
// bytes cannot take eight and still fit the pool's 640-byte block, and no
// object that needs 8-byte alignment has such a size.
inline size_t PoolOffset(size_t n)
{
    return n + 8 <= kPoolMaxRequest + 4 ? 8 : 4;
}

// Heap blocks get a 16-byte header so that Free can read the word before the
// pointer without stepping outside the block, and the alignment of malloc is kept.
const size_t kHeapHeader = 16;

// Never destroyed: engine objects held by static objects of other units are
// freed during process exit, possibly after this unit's statics are gone.
b2BlockAllocator& Pool()
{
    static b2BlockAllocator* pool = new b2BlockAllocator();
    return *pool;
}

inline DWORD ReadTag(const unsigned char* p)
{
    DWORD word;
    __builtin_memcpy(&word, p - 4, 4);
    return word;
}

inline void WriteTag(unsigned char* p, DWORD word)
{
    __builtin_memcpy(p - 4, &word, 4);
}

}  // namespace

void* Allocate(size_t size)
{
    if (size > kPoolMaxRequest) {
        if (size > SIZE_MAX - kHeapHeader)
            return nullptr;
        unsigned char* block = static_cast<unsigned char*>(std::malloc(size + kHeapHeader));
        if (!block)
            return nullptr;
        unsigned char* p = block + kHeapHeader;
        WriteTag(p, kHeapTag);
        return p;
    }
    const size_t offset = PoolOffset(size);
    unsigned char* block = static_cast<unsigned char*>(Pool().Allocate(static_cast<int32>(size + offset)));
    if (!block)
        return nullptr;
    unsigned char* p = block + offset;
    WriteTag(p, static_cast<DWORD>(size + 4) | kPoolTag);
    return p;
}

void Free(void* ptr)
{
    if (!ptr)
        return;
    unsigned char* p = static_cast<unsigned char*>(ptr);
    const DWORD word = ReadTag(p);
    if ((word & kPoolTag) == kPoolTag) {
        const size_t size = (word & 0xFFFFu) - 4;
        const size_t offset = PoolOffset(size);
        Pool().Free(p - offset, static_cast<int32>(size + offset));
        return;
    }
    std::free(p - kHeapHeader);
}

void* BlaObject::OutOfMemory()
{
#if defined(__cpp_exceptions)
    throw std::bad_alloc();
#else
    abort();
#endif
}

}  // namespace bla
