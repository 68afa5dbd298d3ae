// In a file of its own, so that no caller sees the malloc and free behind new and delete. Every
// form the program uses is here, so that no allocation meets a delete of another kind.

#include "failing_new.h"

#include <cstdlib>
#include <new>

std::atomic<size_t> g_nFailAllocationsFrom{SIZE_MAX};

void* operator new(size_t nSize) {
    void* p =
        nSize >= g_nFailAllocationsFrom.load() ? nullptr : std::malloc(nSize == 0 ? 1 : nSize);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](size_t nSize) {
    return operator new(nSize);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void* operator new(size_t nSize, const std::nothrow_t&) noexcept {
    return nSize >= g_nFailAllocationsFrom.load() ? nullptr : std::malloc(nSize == 0 ? 1 : nSize);
}
void* operator new[](size_t nSize, const std::nothrow_t& tag) noexcept {
    return operator new(nSize, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
