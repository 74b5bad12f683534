// What the picture items share: the largest picture they take, the screen and interface sizes they scale by,
// the target they draw on, the clipped stretch of a whole picture into a rectangle, and the 32 x 32
// checkerboard that stands in for a picture that cannot be read.
#pragma once
#include "display/ScreenRect.h"

#include <cstdint>

class CDirectDrawSurface;
class CItem;
struct CPixelFormat;

// The largest side of a picture an item takes, checked before any buffer is made for it. The
// largest display mode is 1280 x 1024 and a picture is drawn stretched by the ratio of the screen
// to the page's design size, so a picture drawn whole never needs more than a few times the
// screen; 4096 is also the largest surface the Direct3D device takes and the largest movie
// picture. At that size a picture's buffers (24-bit rows, then the display's surface) hold at
// most 112 MB; a header alone cannot ask for more.
constexpr uint32_t PICTURE_MAX_SIDE = 4096;

struct PictureScale
{
    float screenWidth = 640.0f, screenHeight = 480.0f;    // SW, SH: the core's screen in pixels
    uint32_t pageWidth = 640, pageHeight = 480;           // RW, RH: the interface camera's viewport
};
PictureScale GetPictureScale();

// The item's target when it is a display surface, else the back buffer.
CDirectDrawSurface& GetPictureTarget(CItem& item);

// Blits the whole picture stretched into the rectangle clipped to the target; nothing when the
// rectangle lies wholly outside it.
void DrawPictureInRect(CDirectDrawSurface& target, CDirectDrawSurface& picture, CScreenRect rect);

// Makes the picture a 32 x 32 checkerboard of 2-pixel squares in the format.
void MakeCheckerboardPicture(CDirectDrawSurface& picture, const CPixelFormat& format, uint32_t creationFlags);
