// The spans of one group of records generated from the span frame: for each blend of the group a
// Linear routine and its FastPerspective twin, found by the caps of their records. The thirteen
// blends are those of every 15/16-bit group of the MMX-class families, with either texel size.
#pragma once
#include "render3d/spans/pentium/SpanFrame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace raster::pentium
{
// The blends of the 16-bit-texel spans, with and without the z test: the order of the records.
inline constexpr uint32_t kMmxBlends16[] = {
    0,
    CAPS_OPACITY,
    CAPS_GOURAUD_MONO,
    CAPS_OPACITY | CAPS_GOURAUD_MONO,
    CAPS_ADD_TRANSPARENCY,
    CAPS_ADD_TRANSPARENCY | CAPS_GOURAUD_MONO,
    CAPS_SRC_SUB_DEST,
    CAPS_DEST_SUB_SRC,
    CAPS_VAR_TRANSPARENCY | CAPS_ADD_TRANSPARENCY,
    CAPS_VAR_TRANSPARENCY | CAPS_SRC_SUB_DEST,
    CAPS_VAR_TRANSPARENCY | CAPS_DEST_SUB_SRC,
    CAPS_VAR_TRANSPARENCY | CAPS_GOURAUD_MONO,
    CAPS_VAR_TRANSPARENCY | CAPS_OPACITY | CAPS_GOURAUD_MONO,
};

struct SpanEntry
{
    uint32_t caps;
    RasterRoutine span;
};

template <const auto& kBlends, uint32_t kBase, class Setup, size_t... I>
constexpr std::array<SpanEntry, 2 * sizeof...(I)> MakeSpanEntries(std::index_sequence<I...>)
{
    constexpr uint32_t kLinear = kBase | CAPS_TEXTURED;
    constexpr uint32_t kPerspective = kLinear | CAPS_FAST_PERSPECTIVE | CAPS_INTERPOLATE_W;
    return {{SpanEntry{kLinear | kBlends[I], &MmxSpan<Setup, kLinear | kBlends[I]>::Draw}...,
             SpanEntry{kPerspective | kBlends[I], &MmxSpan<Setup, kPerspective | kBlends[I]>::Draw}...}};
}

// The routines of the blends kBlends (caps bits) over the base caps kBase, with the set-up of the
// family (SetupX87 for the Pentium MMX and II, SetupK6 for the K6-2).
template <const auto& kBlends, uint32_t kBase, class Setup = SetupX87>
struct SpanTable
{
    static constexpr auto kEntries = MakeSpanEntries<kBlends, kBase, Setup>(
        std::make_index_sequence<std::size(kBlends)>());

    static RasterRoutine Find(uint32_t caps)
    {
        caps &= ~uint32_t(CAPS_SPLIT_NARROW);
        for (const SpanEntry& e : kEntries)
            if (e.caps == caps)
                return e.span;
        return nullptr;
    }
};
} // namespace raster::pentium
