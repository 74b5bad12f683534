// What the display's screen effects (the transitions and the colour filter) ask of the engine
// that owns the screen. The display lies below the engine: the engine's core installs these
// answers when it is made, and the effects ask through them. Without them there is no engine
// screen: the effects make no surfaces, draw nothing on the Direct3D path and tell no script.
#pragma once
#include "display/PixelFormat.h"

#include <cstdint>

// The engine's screen: its size, its pixel format, and whether it is drawn through Direct3D.
struct CScreenInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    CPixelFormat format;
    bool direct3D = false;
};

struct CScreenHooks
{
    // Describes the engine's screen; false when there is none.
    bool (*getScreen)(CScreenInfo& screen) = nullptr;
    // Draws the colour over the whole screen, added to what is there, through the engine's 3D
    // render context (the colour filter on the Direct3D path).
    void (*drawColorQuad)(uint32_t colour) = nullptr;
    // Tells a script of an effect's event (the fade to black tells "Fader", "Black").
    void (*notifyScript)(int32_t script, const char* item, const char* action) = nullptr;
};

// Replaces the hooks (a default-made record removes them).
void SetScreenHooks(const CScreenHooks& hooks);
const CScreenHooks& GetScreenHooks();

// The engine's screen through the hook; false, leaving the record as it was, without one.
bool GetEngineScreen(CScreenInfo& screen);
