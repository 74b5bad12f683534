// The ".SPW" file of a sprite warp and its painting into the panorama's cube faces.
//
// On the software path the scene's draw pass asks each sprite warp to mark the face rectangles
// its current frame covers (UpdateZones), saves them (views/FaceSet.h), lets the sprite warps
// paint (Draw) and restores them after drawing the cube, so the face pictures are clean again.
// Only faces the panorama camera sees this frame are marked or painted, each cut to the part of
// the face that is seen.
#pragma once
#include "views/SprFile.h"

#include <cstdint>

class CFaceMask;
class CWarpItem;
struct CFaceSet;
struct FaceRegion;

class CSpwObject
{
public:
    CSpwObject() = default;
    virtual ~CSpwObject();
    CSpwObject(const CSpwObject&) = delete;
    CSpwObject& operator=(const CSpwObject&) = delete;

    // Frees the file and clears path and frame count.
    virtual void Release();
    // Reads the file through the file manager; false for a file missing or refused.
    bool Load(const char* path);
    // The panorama whose faces are painted; false for none (the object then does nothing).
    bool SetWarp(CWarpItem* warp);
    // Marks the face rectangles the frame covers in the panorama's face masks (software path).
    void UpdateZones(int32_t frame);
    // Paints the frame into the panorama's face pictures (software path).
    void Draw(int32_t frame);
    // Whether a face point lies on a drawn pixel of the frame; false for face -1.
    bool Collision(int32_t x, int32_t y, int32_t frame, int32_t face) const;

    int32_t GetFrameCount() const { return m_File.GetFrameCount(); }
    int32_t GetCurrentFrame() const { return m_nCurrentFrame; }
    const void* GetSheet() const { return m_File.GetSheet(); }

private:
    CWarpItem* m_pWarp = nullptr;
    CSprFile m_File;
    int32_t m_nCurrentFrame = 0;
};

// The steps of the software path over any six faces, for a loaded sprite warp: the covered
// rectangle of each visible face, cut to its region, marked in its mask; the frame painted into
// each visible face's picture with its region as the clip. A frame outside the warp does nothing.
void MarkSpwFrame(const void* warp, int32_t frame, const FaceRegion regions[6], CFaceMask masks[6]);
void PaintSpwFrame(const void* warp, int32_t frame, const FaceRegion regions[6], CFaceSet& faces);
