/*
 * Replaces the array forms of operator new and delete for the whole program, sending each request
 * through Allocate, which keeps the largest size seen since Reset.
 */
#include "AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t g_largest = 0;

void* Allocate(std::size_t size)
{
    // Noted before the limit applies, so refused requests show too.
    if (size > g_largest)
        g_largest = size;
    if (size > allocation_probe::kRefusedAbove)
        return nullptr;
    // malloc(0) may return null, which the throwing form would take for failure.
    return std::malloc(size ? size : 1);
}

}  // namespace

namespace allocation_probe {

void Reset()
{
    g_largest = 0;
}

std::size_t LargestArrayRequest()
{
    return g_largest;
}

}  // namespace allocation_probe

// All array forms go to malloc/free together, so the sanitizer still sees
// matching pairs.
void* operator new[](std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
