/*
 * Hands out zero-filled buffers: those below LARGE_MEMORY_MIN come from the heap, larger ones from
 * anonymous mappings aligned to a huge page and hinted for transparent huge pages. mapLarge and
 * unmapLarge must be given the same size, since both round it with mappedSize.
 */
#include "os/large_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace velnora::os {

namespace {

// 2 MiB, the page size that the alignment and the rounding below assume.
constexpr size_t HUGE_PAGE = size_t(2) << 20;

size_t mappedSize(size_t size)
{
    // Rounds up to a whole number of huge pages: 3 MiB becomes 4 MiB.
    return (size + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
}

} // namespace

bool fillsLargePages(size_t size)
{
    // The upper bound keeps the rounding from overflowing. The waste test refuses 3 MiB (1 MiB
    // left over of 4, more than 3/8 MiB) but passes 15 MiB (1 MiB of 16, under 15/8 MiB).
    return size >= LARGE_MEMORY_MIN && size <= SIZE_MAX - 2 * HUGE_PAGE && mappedSize(size) - size <= size / 8;
}

void* mapLarge(size_t size)
{
    if (size == 0 || size > SIZE_MAX - 2 * HUGE_PAGE)
        return nullptr;
    const size_t length = mappedSize(size);
    // Over-map by one huge page to align the start, then hand the slack back.
    void* mapped = mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + HUGE_PAGE - 1) & ~(uintptr_t(HUGE_PAGE) - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    // After trimming, exactly length bytes from aligned stay mapped: with start 1 MiB past a
    // boundary, 1 MiB is freed in front and 1 MiB at the end.
    if (const size_t tail = start + length + HUGE_PAGE - (aligned + length); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* memory = reinterpret_cast<void*>(aligned);
    (void)madvise(memory, length, MADV_HUGEPAGE); // a hint; plain pages serve as well
    return memory;
}

void unmapLarge(void* memory, size_t size)
{
    if (memory)
        munmap(memory, mappedSize(size));
}

std::shared_ptr<uint8_t> allocateLarge(size_t size)
{
    if (size < LARGE_MEMORY_MIN) {
        // A zero size still gets one byte, so a valid owning pointer comes back; the parentheses
        // zero the bytes.
        uint8_t* bytes = new (std::nothrow) uint8_t[size ? size : 1]();
        return bytes ? std::shared_ptr<uint8_t>(bytes, std::default_delete<uint8_t[]>()) : nullptr;
    }
    void* memory = mapLarge(size);
    if (!memory)
        return nullptr;
    // Anonymous mappings start zeroed, and the deleter captures size so that the unmap covers the
    // same rounded length.
    return std::shared_ptr<uint8_t>(static_cast<uint8_t*>(memory), [size](uint8_t* bytes) { unmapLarge(bytes, size); });
}

} // namespace velnora::os
