#ifndef CONTENT_ALLOCATION_PROBE_H
#define CONTENT_ALLOCATION_PROBE_H

#include <cstddef>

// The content loaders allocate their buffers as byte arrays. This test program
// replaces the array forms of operator new, so a test can see the largest
// request made while it ran and so prove that a forged size was refused before
// anything of that size was asked for. Requests above kRefusedAbove fail (as
// a real allocator would for absurd sizes) without touching the heap.
namespace allocation_probe {

const std::size_t kRefusedAbove = 256u << 20;

void Reset();
std::size_t LargestArrayRequest();

}  // namespace allocation_probe

#endif
