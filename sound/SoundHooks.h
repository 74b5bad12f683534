// What the game side of sound asks of the engine that plays it: the frame the sounds are heard
// from, the sound attachments of the sprite warps, and the script of the page on screen. Sound
// lies below the scenes, the pages and the core's top: the engine's core installs these answers
// when it is made (the current scene's camera and sprite warps, the current page), and the sound
// managers ask through them. Without them there is no scene and no page: the listener stays
// where it is, no attachment is found and sound ends reach only a manager's own script.
#pragma once
#include <cstdint>

class CFrame;
struct Sound3DParams;

struct CSoundHooks
{
    // The listener's frame: the camera frame of the current scene; null without one.
    CFrame* (*listenerFrame)() = nullptr;
    // The sound attachment named entry of the current scene's sprite warp whose sprite file is
    // sprite (both names given); null when there is none.
    Sound3DParams* (*findSpwEntry)(const char* sprite, const char* entry) = nullptr;
    // The script handle of the current page; false, leaving the handle, without a page.
    bool (*pageScript)(int32_t& script) = nullptr;
};

// Replaces the hooks (a default-made record removes them).
void SetSoundHooks(const CSoundHooks& hooks);
const CSoundHooks& GetSoundHooks();
