// Running a hot path in each of its forms: the portable one and one per vector set the processor
// has (see platform/cpu/Simd.h).
#pragma once
#include "platform/cpu/Simd.h"

#include <cstdint>
#include <vector>

namespace test
{
// The levels of kSimdLevels this processor has, the portable one (0) first.
inline std::vector<uint32_t> AvailableSimdLevels()
{
    std::vector<uint32_t> levels;
    for (uint32_t level : kSimdLevels)
        if ((GetProcessorSimdFeatures() & level) == level)
            levels.push_back(level);
    return levels;
}

// Calls body(level) with the features limited to each available level in turn.
template <typename Body>
void ForEachSimdLevel(Body&& body)
{
    for (uint32_t level : AvailableSimdLevels())
    {
        CSimdFeatureScope scope(level);
        body(level);
    }
}
} // namespace test
