// One-time set-up and release of the sprite library for the engine: the screen pixel format
// and the file-manager callbacks through which sprite files are read.
#pragma once

// A second call does nothing.
void InitializeSprLib();
// Releases the library once when it was set up.
void ReleaseSprLib();
bool IsSprLibInitialized();
