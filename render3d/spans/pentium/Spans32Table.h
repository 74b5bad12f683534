// The sixteen spans of a 24- and a 32-bit family generated from the frame, found by caps and key.
#pragma once
#include "render3d/spans/pentium/SpanFrame32.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace raster::span32
{
struct Entry
{
    uint32_t caps;
    RasterRoutine span24;
    RasterRoutine span32;
};

template <class Setup, size_t... I>
constexpr std::array<Entry, sizeof...(I)> MakeEntries(std::index_sequence<I...>)
{
    return {{Entry{CapsOf(int(I)), &Span<Setup, CapsOf(int(I)), 3>::Draw, &Span<Setup, CapsOf(int(I)), 4>::Draw}...}};
}

// The span of caps on the target byte of key (TARGET_24 or TARGET_32).
template <class Setup>
RasterRoutine Find(uint32_t caps, uint32_t key)
{
    static constexpr auto kEntries = MakeEntries<Setup>(std::make_index_sequence<16>());
    const uint32_t target = (key >> 8) & 0xFF;
    if (target != TARGET_24 && target != TARGET_32)
        return nullptr;
    caps &= ~uint32_t(CAPS_SPLIT_NARROW);
    for (const Entry& e : kEntries)
        if (e.caps == caps)
            return target == TARGET_24 ? e.span24 : e.span32;
    return nullptr;
}
} // namespace raster::span32
