#pragma once
// Memory for big buffers that are filled at once, such as the index of an
// archive of many entries and the tables built from it. A fresh buffer of
// megabytes otherwise faults in one small page at a time, which costs more
// than reading the archive; these are backed by huge pages where the system
// offers them (plain pages otherwise). Zero-filled when handed out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace velnora::os {

// Below this a buffer comes from the ordinary heap.
inline constexpr size_t LARGE_MEMORY_MIN = size_t(1) << 20;

// Whether `size` is large and fills its huge pages closely (an eighth at most
// left over), so that mapping it as large memory costs no more than the heap.
bool fillsLargePages(size_t size);

// Null when the memory cannot be had.
[[nodiscard]] void* mapLarge(size_t size);
void unmapLarge(void* memory, size_t size);

// `size` zero bytes, owned by the returned pointer; null when the memory
// cannot be had.
[[nodiscard]] std::shared_ptr<uint8_t> allocateLarge(size_t size);

// An allocator for containers that grow to megabytes: large requests are
// mapped as above, small ones go to the heap.
template <class T> class TLargeAllocator {
public:
    using value_type = T;

    TLargeAllocator() = default;
    template <class U> TLargeAllocator(const TLargeAllocator<U>&) noexcept { }

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        const size_t size = count * sizeof(T);
        if (size < LARGE_MEMORY_MIN)
            return std::allocator<T>().allocate(count);
        void* memory = mapLarge(size);
        if (!memory)
            throw std::bad_alloc(); // as any allocator of a standard container must
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t count) noexcept
    {
        const size_t size = count * sizeof(T);
        if (size < LARGE_MEMORY_MIN)
            std::allocator<T>().deallocate(memory, count);
        else
            unmapLarge(memory, size);
    }
    template <class U> bool operator==(const TLargeAllocator<U>&) const noexcept { return true; }
};

} // namespace velnora::os
