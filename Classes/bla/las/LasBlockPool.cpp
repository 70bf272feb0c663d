#include "LasBlockPool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace las {

namespace {

// Enough for the small blocks of any game seen so far; beyond it blocks come
// from the heap, only slower. A 32-bit process keeps its address space for
// other things, and in the browser the region is real memory at once.
#if defined(__EMSCRIPTEN__)
const size_t kRegionSize = 4u * 1024u * 1024u;
#elif UINTPTR_MAX > 0xFFFFFFFFu
const size_t kRegionSize = 32u * 1024u * 1024u;
#else
const size_t kRegionSize = 8u * 1024u * 1024u;
#endif

}  // namespace

BlockPool::BlockPool() : raw_(nullptr), base_(nullptr), reserved_(0), used_(0), reserveTried_(false)
{
    for (FreeBlock*& head : free_)
        head = nullptr;
}

BlockPool::~BlockPool()
{
    // The region comes from the heap, so a leak checker follows the pointers
    // of the blocks inside it to the heap blocks they hold.
    std::free(raw_);
}

size_t BlockPool::GetRegionSize()
{
    return kRegionSize;
}

void* BlockPool::Allocate(size_t size)
{
    if (size > kLargest)
        return std::malloc(size);
    const size_t cls = ClassOf(size);
    if (FreeBlock* block = free_[cls]) {
        free_[cls] = block->next;
        return block;
    }
    if (!reserveTried_) {
        // Untouched pages of a big heap block cost nothing until used.
        // The heap aligns for the largest scalar only (8 bytes on 32-bit
        // hosts and in the browser); the classes start on 16.
        reserveTried_ = true;
        raw_ = static_cast<char*>(std::malloc(kRegionSize + kGranule));
        if (raw_) {
            base_ = raw_ + (kGranule - reinterpret_cast<uintptr_t>(raw_) % kGranule) % kGranule;
            reserved_ = kRegionSize;
        }
    }
    const size_t bytes = ClassBytes(cls);
    if (reserved_ - used_ >= bytes) {
        void* block = base_ + used_;
        used_ += bytes;
        return block;
    }
    return std::malloc(size);
}

void BlockPool::Free(void* block, size_t size)
{
    if (!block)
        return;
    if (!Owns(block)) {
        std::free(block);
        return;
    }
    // A block that shrank in place is longer than its class: it serves the
    // class of its present size.
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    const size_t cls = ClassOf(size);
    freed->next = free_[cls];
    free_[cls] = freed;
}

void* BlockPool::Resize(void* block, size_t oldSize, size_t newSize)
{
    if (!block)
        return Allocate(newSize);
    if (!Owns(block))
        return std::realloc(block, newSize);
    // A region block holds at least its class's bytes.
    if (newSize <= ClassBytes(ClassOf(oldSize)))
        return block;
    void* moved = Allocate(newSize);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, oldSize);
    Free(block, oldSize);
    return moved;
}

}  // namespace las
