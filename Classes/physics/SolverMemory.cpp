#include "SolverMemory.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include <box2d/box2d.h>

namespace physics {

namespace {

struct Kept {
    void* block;
    size_t bytes;  // what the heap says the block holds
};

// Worlds live on the engine's thread, but nothing in Box2D says so; the lock
// is only taken for large blocks, a few times a step.
std::mutex s_lock;
Kept s_kept[SolverMemory::kKept];
size_t s_keptCount = 0;
size_t s_heapTakes = 0;

size_t UsableBytes(void* block)
{
    return malloc_usable_size(block);
}

}  // namespace

void* SolverMemory::Allocate(size_t size)
{
    if (size < kLarge)
        return std::malloc(size);
    {
        std::lock_guard<std::mutex> hold(s_lock);
        // The smallest kept block that is big enough.
        size_t best = kKept;
        for (size_t i = 0; i < s_keptCount; ++i) {
            if (s_kept[i].bytes >= size && (best == kKept || s_kept[i].bytes < s_kept[best].bytes))
                best = i;
        }
        if (best != kKept) {
            void* block = s_kept[best].block;
            s_kept[best] = s_kept[--s_keptCount];
            return block;
        }
        ++s_heapTakes;
    }
    // A pile's contact count moves a little from step to step: a quarter more
    // lets the next steps' arrays fit the same block.
    const size_t rounded = size + size / 4;
    if (void* block = std::malloc(rounded))
        return block;
    return std::malloc(size);
}

void SolverMemory::Free(void* block)
{
    if (!block)
        return;
    const size_t bytes = UsableBytes(block);
    if (bytes >= kLarge) {
        std::lock_guard<std::mutex> hold(s_lock);
        if (s_keptCount < kKept) {
            s_kept[s_keptCount++] = Kept {block, bytes};
            return;
        }
        // Full: the smallest of them all goes.
        size_t smallest = 0;
        for (size_t i = 1; i < s_keptCount; ++i) {
            if (s_kept[i].bytes < s_kept[smallest].bytes)
                smallest = i;
        }
        if (s_kept[smallest].bytes < bytes) {
            void* dropped = s_kept[smallest].block;
            s_kept[smallest] = Kept {block, bytes};
            block = dropped;
        }
    }
    std::free(block);
}

void SolverMemory::Release()
{
    Kept dropped[kKept];
    size_t count = 0;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        count = s_keptCount;
        for (size_t i = 0; i < count; ++i)
            dropped[i] = s_kept[i];
        s_keptCount = 0;
    }
    for (size_t i = 0; i < count; ++i)
        std::free(dropped[i].block);
}

size_t SolverMemory::GetKeptCount()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return s_keptCount;
}

size_t SolverMemory::GetHeapTakes()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return s_heapTakes;
}

}  // namespace physics

#if defined(VELMORA_BOX2D_SHARED)
// Box2D's allocation functions, which its shared library calls through the
// dynamic linker.
void* b2Alloc_Default(int32 size)
{
    return physics::SolverMemory::Allocate(size > 0 ? size_t(size) : 1);
}

void b2Free_Default(void* mem)
{
    physics::SolverMemory::Free(mem);
}
#endif
