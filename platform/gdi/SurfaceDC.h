// Device contexts over pixel memory: the text services draw into a surface through these.
#pragma once
#include "platform/gdi/GdiTypes.h"

#include <cstdint>

// A device context that draws into width x height pixels of bitsPerPixel bits (15, 16, 24 or
// 32; the masks say where red, green and blue lie, 0 masks meaning 5-6-5 or 8-8-8). The pitch
// is the distance in bytes from one row to the next and may be negative (bottom-up memory,
// pixels pointing at row 0). Bits outside the three masks are kept. Other depths, or null
// pixels, give a device context that measures text but draws nothing. The pixels stay the
// caller's and must outlive the device context.
HDC CreateSurfaceDC(void* pixels, int pitchBytes, int width, int height, int bitsPerPixel, uint32_t rMask,
                    uint32_t gMask, uint32_t bMask);
// Ends a device context made by CreateSurfaceDC; the font selected into it is not deleted.
void ReleaseSurfaceDC(HDC dc);
