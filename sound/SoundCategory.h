// The categories of sounds, each with a volume factor from 0 to 1 shared by the whole program.
#pragma once
#include <cstdint>

enum SoundCategory : int32_t
{
    SOUND_SFX = 0,     // effects (also music streams)
    SOUND_VOICE = 1,   // voices
    SOUND_AMBIENT = 2, // ambiences
    SOUND_SFX3D = 3,   // positioned effects
};
constexpr int32_t SOUND_CATEGORY_COUNT = 4;
