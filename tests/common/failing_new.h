#pragma once
// The test program's own operator new, which a test can make fail from a given size on, so that
// a command runs out of memory at the allocations that grow with its input and at no other.

#include <atomic>
#include <cstddef>
#include <cstdint>

// SIZE_MAX (the default): every allocation is served.
extern std::atomic<size_t> g_nFailAllocationsFrom;
