// Conversion between the engine's pixel format and the DirectDraw pixel format record.
#pragma once
#include "display/PixelFormat.h"
#include "platform/ddraw/DDrawTypes.h"

// A record of size 32 built from the format's flags (fourCC, RGB, luminance, alpha, depth,
// stencil, paletted, in that order); everything else 0.
DDPIXELFORMAT ToDDPixelFormat(const CPixelFormat& format);
// The engine format of a record reported by DirectDraw or Direct3D.
CPixelFormat FromDDPixelFormat(const DDPIXELFORMAT& record);
