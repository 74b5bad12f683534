// The sprite library: sprite sheets (".SPR") and sprite warps (".SPW") in the formats of this
// engine (README.md beside this file), loaded into a block the caller owns and drawn into
// 16-bit (5-6-5, 5-5-5) and 32-bit pixel buffers, clipped, opaque or translucent, or into the
// locked textures of the Direct3D path.
//
// The library is set up once with the screen's pixel layout (Spr_Init) and the three file
// callbacks through which it reads every file (Spr_FileFonction), and undone by Spr_Release.
// A sheet is a block of exactly the file's size that the caller allocates and frees: Spr_Load
// (or Spw_Load) fills it through the callbacks and checks every offset and count in it; every
// later call takes that block. A block that was not loaded, or whose load failed, is refused by
// every call (queries answer 0, drawing draws nothing).
//
// Frames count from 0; a negative frame, or one not below the frame count, is refused. Faces
// of a sprite warp are 0 to 5 in the cube's order. Results: 0 = done, a nonzero SprResult
// otherwise, except where a call answers a count or a hit.
#pragma once
#include <cstdint>

// The version Spr_Init accepts.
constexpr int32_t SPR_LIBRARY_VERSION = 20100;

enum SprResult : int32_t
{
    SPR_OK = 0,
    SPR_ERR_VERSION = 1,     // Spr_Init with another version
    SPR_ERR_ARGUMENT = 2,    // a null pointer, a bad descriptor, a level or face out of range
    SPR_ERR_NOT_READY = 3,   // Spr_Init or Spr_FileFonction has not run
    SPR_ERR_OPEN = 4,        // the open callback answered 0
    SPR_ERR_READ = 5,        // the file was shorter than its header says
    SPR_ERR_FORMAT = 6,      // the file is not a sheet (or warp) of this library, or is damaged
    SPR_ERR_NOT_LOADED = 7,  // the block was not loaded by Spr_Load / Spw_Load
    SPR_ERR_FRAME = 8,       // frame index out of range
    SPR_ERR_NO_TEXTURE = 9,  // Spr_AffTexture before Spr_TexturePal16 / Spr_TexturePal32
};

// The drawing target: pixels and pitch in pixels, and the clip rectangle (top and left
// inclusive, bottom and right exclusive). The zone queries read only the clip.
struct SprTarget
{
    void* pixels;
    int32_t pitch;
    int32_t clipTop, clipBottom, clipLeft, clipRight;
};

// A rectangle in pixels.
struct SprZone
{
    int32_t x, y, width, height;
};

// The file callbacks. Open answers a handle, 0 on failure; read answers the bytes delivered
// (a count of 0 asks for the rest of the file); each gets the user pointer last.
using SprOpenCallback = intptr_t (*)(const char* name, void* user);
using SprReadCallback = uint32_t (*)(intptr_t handle, void* buffer, uint32_t count, void* user);
using SprCloseCallback = void (*)(intptr_t handle, void* user);

// ---- Set-up.

// The screen's pixel layout, seven bytes: layout (0 = 16 bits 5-6-5, 1 = 16 bits other, 2 = 32
// bits), then shift and loss of red, green and blue. A version other than SPR_LIBRARY_VERSION
// or a layout whose channels do not fit its pixel size is refused. flags: reserved, 0.
int32_t Spr_Init(int32_t version, const uint8_t* descriptor, int32_t flags);
int32_t Spr_FileFonction(SprOpenCallback open, SprReadCallback read, SprCloseCallback close, void* user);
// Forgets the layout and the callbacks; loads fail until the next set-up.
int32_t Spr_Release();

// ---- Sheets (".SPR"). Spr_GetNb and Spr_TexturePal16/32 take sprite warps too.

int32_t Spr_Load(const char* path, void* sheet);
// The frame count; 0 for a block that was not loaded.
int32_t Spr_GetNb(const void* sheet);
// Chooses the texel layout of Spr_AffTexture / Spw_AffTexture for this sheet: 16 bits
// a4r4g4b4 or 32 bits a8r8g8b8, both premultiplied, transparent texels 0.
int32_t Spr_TexturePal16(void* sheet);
int32_t Spr_TexturePal32(void* sheet);
// values[0], values[1]: width and height of the frame; values[2], values[3]: its drawing offset.
int32_t Spr_Gett(const void* sheet, int32_t frame, int32_t* values);
// The rectangle the frame covers when drawn at (x, y), cut to the target's clip; an empty one
// has width and height 0.
int32_t Spr_Getz(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame, SprZone* zone);
// The same in the drawing space of the Direct3D path (the caller scales the point).
int32_t Spr_zonetexture(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame,
                        SprZone* zone);
// Draws the frame with its drawing origin at (x, y): its top-left pixel lands at (x, y) plus
// the frame's offset. Pixels with alpha are blended over the target.
int32_t Spr_Aff(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame);
// The same with translucency level 0 (faintest) to 30: the frame's opacity is (level + 1) / 32.
int32_t Spr_AffTrs(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame, int32_t level);
// Draws into a locked texture: texel (0, 0) is the clip's top-left corner, and every texel of
// the clip rectangle is written (transparent ones as 0).
int32_t Spr_AffTexture(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame);
// 1 when the point (x, y) lies on a drawn pixel of the frame drawn at (x0, y0), else 0.
int32_t Spr_Collision(const void* sheet, int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t frame);
// Sets the frame's drawing offset to (x, y).
int32_t Spr_Modoff(void* sheet, int32_t x, int32_t y, int32_t frame);

// ---- Sprite warps (".SPW"): per frame, the part of the frame on each cube face.

int32_t Spw_Load(const char* path, void* warp);
// Paints the frame's part on the face into the face picture the target describes, clipped.
int32_t Spw_Aff(const void* warp, const SprTarget* target, int32_t frame, int32_t face);
// The rectangle of the face that the frame's part covers, cut to the clip; width or height 0
// when the frame has nothing on that face.
int32_t Spw_Getz(const void* warp, const SprTarget* target, int32_t frame, int32_t face, SprZone* zone);
int32_t Spw_zonetexture(const void* warp, const SprTarget* target, int32_t frame, int32_t face, SprZone* zone);
// Draws the face's part, moved by (x, y), into a locked texture as Spr_AffTexture does.
int32_t Spw_AffTexture(const void* warp, const SprTarget* target, int32_t x, int32_t y, int32_t frame, int32_t face);
// Nonzero when the face point lies on a drawn pixel of the frame; 0 for face -1.
int32_t Spw_Collision(const void* warp, int32_t x, int32_t y, int32_t frame, int32_t face);
// Drops cached frames. Frames are drawn straight from the block, so there is nothing to drop.
int32_t Spw_FlushComp();
