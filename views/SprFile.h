// One ".SPR" sprite sheet in memory, drawn frame by frame: into a surface on the software path,
// or as textured quads through the render context on the Direct3D path. Interface sprites, the
// mouse cursors and the sprite warps whose file is a sheet own one.
#pragma once
#include "platform/spr/Spr.h"

#include <cstdint>

class CSurface;

class CSprFile
{
public:
    CSprFile() = default;
    // Frees the sheet (Release).
    virtual ~CSprFile();
    CSprFile(const CSprFile&) = delete;
    CSprFile& operator=(const CSprFile&) = delete;

    // Frees the sheet memory, empties the path and sets the frame count to 0.
    virtual void Release();

    // Reads the sheet through the file manager and the sprite library. False (the record then
    // empty, or keeping only the path) on a null path, a missing or empty file, an allocation
    // failure or a sheet the library refuses.
    bool Load(const char* path);
    // The same for a ".SPW" sprite warp (its frames are painted into the panorama's faces).
    bool LoadWarp(const char* path);
    // Why the last Load or LoadWarp failed, as the words that follow the file's name in a log
    // line ("introuvable", "endommage ou d'un autre format" ...); empty after one that succeeded.
    const char* GetLoadFailure() const { return m_pLoadFailure; }

    // Levels 0 to 31 (31 opaque); any other value is ignored.
    void SetTransparency(int32_t level);
    int32_t GetTransparency() const { return m_nTransparency; }

    // Draws a frame with its drawing origin at target pixel (x, y). Unless the caller says the
    // target is already locked, it is locked for writing here. Nothing with no sheet, no target
    // or a frame outside the sheet.
    void Draw(CSurface* target, int32_t x, int32_t y, int32_t frame, bool locked);
    // Draw at the middle of the target (halves rounded down).
    void DrawCentred(CSurface* target, int32_t frame, bool locked);
    // Draws straight onto the display's primary surface (software drawing); 0, or the error of
    // a failed lock. A display that is neither 16 nor 32 bits per pixel draws nothing.
    int32_t DrawToPrimary(int32_t x, int32_t y, int32_t frame);

    // The rectangle the frame covers when drawn at (x, y), never cut by the target's edges (the
    // clip is the target grown by the frame's size on every side; no clip without a target).
    // False, with a zero zone, when there is nothing to answer.
    bool GetZone(CSurface* target, int32_t x, int32_t y, int32_t frame, SprZone& zone) const;
    // True when the point (x, y) lies on a drawn pixel of the frame drawn at (x0, y0).
    bool Collision(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t frame) const;

    // A frame is valid when it is 0 or more and below the frame count, with a sheet loaded.
    bool IsValidFrame(int32_t frame) const { return m_pSheet && frame >= 0 && frame < m_nFrameCount; }
    void* GetSheet() const { return m_pSheet; }
    int32_t GetFrameCount() const { return m_nFrameCount; }
    const char* GetPath() const { return m_Path; }

    // ---- Members, in declared order.
    uint8_t* m_pSheet = nullptr; // the sheet memory (the file's size), owned; null when empty
    char m_Path[260] = {};
    int32_t m_nFrameCount = 0;
    int32_t m_nTransparency = 31;
    // Drawing limits in target pixels; -1 = the target's own edge (width, height, 0, 0).
    int32_t m_nClipRight = -1, m_nClipBottom = -1, m_nClipLeft = -1, m_nClipTop = -1;

private:
    bool LoadBlock(const char* path, int32_t (*load)(const char*, void*));
    bool FailLoad(const char* cause);

    const char* m_pLoadFailure = "";
    SprTarget ClipFor(int32_t width, int32_t height) const;
    void DrawSoftware(CSurface& target, int32_t x, int32_t y, int32_t frame, bool locked);
    void DrawDirect3D(CSurface& target, int32_t x, int32_t y, int32_t frame);
};

// The Direct3D path's texture buffer size for a zone whose larger side is size: 16, 32, 64 or
// 128 below 128; 0 from 128 up (the zone is then drawn in tiles of 128).
int32_t SpriteTextureSize(int32_t size);
