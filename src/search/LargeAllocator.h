#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace search {

// An allocator for the index's large arrays. An array of MappedBytes or more gets a
// mapping of its own, so that freeing it gives the memory back to the system at once,
// whichever thread allocated it, instead of leaving it resident in an allocator arena.
// Elements are default-initialised, not zeroed: the index writes every one before it
// reads it, and fresh pages are zero anyway. (Huge pages are not asked for: under memory
// pressure the kernel compacts memory for them while the build waits.)
template <typename T> class LargeAllocator {
public:
    using value_type = T;
    static constexpr std::size_t MappedBytes = std::size_t{1} << 20;

    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        const std::size_t bytes = n * sizeof(T);
        if (bytes < MappedBytes) {
            return static_cast<T*>(::operator new(bytes));
        }
        void* mapped =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(mapped);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < MappedBytes) {
            ::operator delete(p);
        } else {
            ::munmap(p, bytes);
        }
    }

    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

} // namespace search
