#ifndef LAS_BLOCK_POOL_H
#define LAS_BLOCK_POOL_H

#include <cstddef>

namespace las {

// The small blocks of one script state: tables, their parts, short strings,
// closures. Scripts make and drop them by the thousand a frame (a physics
// vector is a new table, a number turned into text a new string), and the C
// heap's malloc and free cost several times what the interpreter does with
// the block. Blocks of up to kLargest bytes are cut from one region the pool
// owns, in classes 16 bytes apart up to 256 bytes and 256 bytes apart above
// (a table's key array, which a table whose keys come and go is given anew
// now and then), each class with a list of freed blocks; bigger blocks, and
// every block once the region is used up, are the C heap's. A
// block's home is told by its address alone, so a heap block that shrinks
// stays on the heap, and a region block that outgrows kLargest moves there.
//
// The region is reserved in one piece when the first block is asked for and
// only given back when the pool goes: the pages a script touched stay with
// the state. The pool knows nothing of budgets: the state's allocator counts
// the sizes the interpreter asks for, exactly as before.
class BlockPool {
public:
    static const size_t kLargest = 4096;

    BlockPool();
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A block of `size` (> 0) bytes, or null when there is no memory.
    void* Allocate(size_t size);
    // `size` is the size the block was last given or resized to.
    void Free(void* block, size_t size);
    // realloc for a block of `oldSize` bytes to `newSize` (> 0) bytes: null
    // (the block unchanged) when there is no memory. Shrinking a region block
    // never fails; shrinking a heap block fails only when the heap's realloc
    // does.
    void* Resize(void* block, size_t oldSize, size_t newSize);

    bool Owns(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return p >= base_ && p < base_ + reserved_;
    }
    // Bytes of the region handed out so far (freed blocks included).
    size_t GetRegionUsed() const { return used_; }
    static size_t GetRegionSize();

private:
    static const size_t kGranule = 16;
    static const size_t kSmall = 256;  // the 16-byte classes end here
    static const size_t kWide = 256;   // the step of the classes above
    static const size_t kSmallClasses = kSmall / kGranule;
    static const size_t kClasses = kSmallClasses + (kLargest - kSmall) / kWide;
    struct FreeBlock {
        FreeBlock* next;
    };

    static size_t ClassOf(size_t size)
    {
        return size <= kSmall ? (size - 1) / kGranule : kSmallClasses + (size - kSmall - 1) / kWide;
    }
    static size_t ClassBytes(size_t cls)
    {
        return cls < kSmallClasses ? (cls + 1) * kGranule : kSmall + (cls - kSmallClasses + 1) * kWide;
    }

    FreeBlock* free_[kClasses];
    char* raw_;   // the region as the heap gave it
    char* base_;  // its first 16-byte boundary
    size_t reserved_;
    size_t used_;
    bool reserveTried_;
};

}  // namespace las

#endif
