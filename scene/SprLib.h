// One-time set-up and release of the sprite library for the engine: the screen's pixel layout,
// and the file-manager callbacks through which sprite files are read (from big-file archives or
// loose files alike).
#pragma once
#include <cstdint>

struct CPixelFormat;

// Builds the descriptor from the core's screen pixel format and starts the library; a second
// call does nothing. A library that refuses the descriptor or the callbacks is logged and
// start-up goes on (sprite loads then fail on their own).
void InitializeSprLib();
// Releases the library once when it was set up.
void ReleaseSprLib();
bool IsSprLibInitialized();

// The seven descriptor bytes of a screen format: layout (2 for 32 bits per pixel, else 0 for a
// green mask of exactly 6 bits, else 1), then shift and loss of the red, green and blue masks.
void BuildSprDescriptor(const CPixelFormat& screen, uint8_t descriptor[7]);

// The file callbacks handed to the library; the user pointer is the core's file manager.
class CSpr
{
public:
    // Opens the file for reading ("rb"); 0 with a logged line when it cannot be opened.
    static intptr_t OpenSpriteCB(const char* name, void* fileManager);
    // Reads count bytes (0: the rest of the file) in chunks of at most 256000 bytes, keeping the
    // current decor's ambience playing between chunks; answers the bytes delivered.
    static uint32_t ReadSpriteCB(intptr_t handle, void* buffer, uint32_t count, void* fileManager);
    static void CloseSpriteCB(intptr_t handle, void* fileManager);

    // The largest read handed to the file manager at once.
    static constexpr uint32_t READ_CHUNK = 256000;
};
