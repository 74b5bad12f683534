// The saved animation state of the sprite warps of a decor: what a sprite warp was playing when
// its scene stopped being current or it was hidden, so that the next scene of the decor (or the
// item shown again) takes it up where it was. Kept by the decor under the sprite warp's key (the
// first two and the fourth characters of its sprite file's base name).
#pragma once
#include <cstdint>
#include <string>

struct SpwAnimState
{
    std::string m_Animation;
    int32_t m_FrameOffset = 0; // frame within the phase
    int32_t m_LoopPasses = 0;
    int32_t m_Phase = 0;
    bool m_bVisible = true;
};
