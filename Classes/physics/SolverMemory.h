#ifndef PHYSICS_SOLVER_MEMORY_H
#define PHYSICS_SOLVER_MEMORY_H

// The heap blocks Box2D asks for through b2Alloc_Default and b2Free_Default.
// The island solver works from a fixed 100 KB stack in the world; an island
// that outgrows it (a pile of a few hundred touching bodies) takes its
// contact arrays from the heap and gives them back at the end of every step.
// Large blocks are kept for the next step instead, a few at a time, so a
// steady pile costs no heap calls; small ones (the block allocator's chunks,
// the dynamic tree's nodes) go to the heap and back as before.
//
// The engine's definitions of the two functions serve the library's own
// calls where Box2D is a shared library (its calls go through the dynamic
// linker); where Box2D is linked in from its sources it keeps its own.
#include <cstddef>

namespace physics {

class SolverMemory {
public:
    // Blocks of at least this many bytes are kept; at most kKept of them.
    static constexpr size_t kLarge = 32 * 1024;
    static constexpr size_t kKept = 4;

    // A block of at least `size` bytes, or null when there is no memory.
    static void* Allocate(size_t size);
    static void Free(void* block);
    // Gives every kept block back to the heap (a world went away).
    static void Release();

    // Blocks kept now, and the large blocks taken from the heap so far.
    static size_t GetKeptCount();
    static size_t GetHeapTakes();
};

}  // namespace physics

#endif
