// Arrays that start on a 64-byte boundary, for the mesh records and the mesh renderers' scratch
// arrays: the processor-specific geometry routines load whole 16-byte entries and whole four-wide
// blocks, and no entry straddles a cache line.
//
// A block of n elements is taken from the general allocator with room for k more, k the smallest
// number of elements covering 72 bytes (63 bytes of rounding and the 8 bytes of the raw address).
// The start is the raw address rounded up to a multiple of 64, and the raw address is kept in the
// 8 bytes right after the n-th element, where Deallocate finds it again; so Deallocate must be
// given the capacity the block was allocated with (std::vector does so).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

constexpr size_t ALIGNED_ARRAY_ALIGNMENT = 64;

template <typename T> class CAlignedAllocator
{
public:
    using value_type = T;

    // Elements of spare room for a block of this element type.
    static constexpr size_t kSpare = (72 + sizeof(T) - 1) / sizeof(T);

    CAlignedAllocator() noexcept = default;
    template <typename U> CAlignedAllocator(const CAlignedAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return Allocate(n); }
    void deallocate(T* p, size_t n) noexcept { Deallocate(p, n); }

    static T* Allocate(size_t n)
    {
        if (n > (SIZE_MAX / sizeof(T)) - kSpare)
            throw std::bad_alloc();
        unsigned char* raw = static_cast<unsigned char*>(::operator new((n + kSpare) * sizeof(T)));
        const uintptr_t start =
            (reinterpret_cast<uintptr_t>(raw) + ALIGNED_ARRAY_ALIGNMENT - 1) & ~uintptr_t(ALIGNED_ARRAY_ALIGNMENT - 1);
        unsigned char* aligned = raw + (start - reinterpret_cast<uintptr_t>(raw));
        const uint64_t stored = reinterpret_cast<uintptr_t>(raw);
        std::memcpy(aligned + n * sizeof(T), &stored, sizeof stored);
        return reinterpret_cast<T*>(aligned);
    }

    static void Deallocate(T* p, size_t n) noexcept
    {
        if (!p)
            return;
        uint64_t stored = 0;
        std::memcpy(&stored, reinterpret_cast<unsigned char*>(p) + n * sizeof(T), sizeof stored);
        ::operator delete(reinterpret_cast<void*>(static_cast<uintptr_t>(stored)));
    }

    // The raw address kept after the n-th element of a block (for tests).
    static uintptr_t StoredAddress(const T* p, size_t n)
    {
        uint64_t stored = 0;
        std::memcpy(&stored, reinterpret_cast<const unsigned char*>(p) + n * sizeof(T), sizeof stored);
        return static_cast<uintptr_t>(stored);
    }

    template <typename U> bool operator==(const CAlignedAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const CAlignedAllocator<U>&) const noexcept { return false; }
};

// A growable array over the aligned allocator.
template <typename T> using AlignedArray = std::vector<T, CAlignedAllocator<T>>;

// Replaces the array by a new one of n copies of the fill value: the new array is built first and
// then assigned, so the array is either the old one or a complete new one.
template <typename T> void RecreateAlignedArray(AlignedArray<T>& array, size_t n, const T& fill)
{
    AlignedArray<T> fresh(n, fill);
    array.swap(fresh);
}
