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
#include <vector>

class CFaceMask;
class CWarpItem;
struct CFaceSet;
struct FaceRegion;
struct WarpPaint;
struct SpwTexturePiece;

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
    // Paints the frame into the panorama's face pictures (software path), or draws its part on
    // each visible face as textured polygons lying on the cube (Direct3D path).
    void Draw(int32_t frame);
    // Whether a face point lies on a drawn pixel of the frame; false for face -1.
    bool Collision(int32_t x, int32_t y, int32_t frame, int32_t face) const;

    int32_t GetFrameCount() const { return m_File.GetFrameCount(); }
    int32_t GetCurrentFrame() const { return m_nCurrentFrame; }
    const void* GetSheet() const { return m_File.GetSheet(); }

private:
    void DrawDirect3D(int32_t frame);
    // One piece of a face's zone: into its texture buffer, then on the face as a polygon.
    void DrawPiece(int32_t frame, int32_t face, const SpwTexturePiece& piece, int32_t faceSize);

    CWarpItem* m_pWarp = nullptr;
    CSprFile m_File;
    int32_t m_nCurrentFrame = 0;
};

// The steps of the software path over any six faces, for a loaded sprite warp: the covered
// rectangle of each visible face, cut to its region, marked in its mask; the frame painted into
// each visible face's picture with its region as the clip. A frame outside the warp does nothing.
void MarkSpwFrame(const void* warp, int32_t frame, const FaceRegion regions[6], CFaceMask masks[6]);
// The rectangles that MarkSpwFrame marks, face by face.
WarpPaint SpwFrameZones(const void* warp, int32_t frame, const FaceRegion regions[6]);
void PaintSpwFrame(const void* warp, int32_t frame, const FaceRegion regions[6], CFaceSet& faces);

// The Direct3D path's pieces of a face zone: below 128 pixels the zone itself through the
// smallest texture buffer that holds it (its clip the zone, no extra texel); from 128 up tiles of
// 127 pixels, columns left to right and rows top to bottom, each through the 128 buffer with a
// clip of 127 pixels and one extra texel to the right and below, so that linear filtering finds
// the neighbouring tile's texels.
struct SpwTexturePiece
{
    SprZone zone;
    SprTarget clip; // only the clip part is used
    int32_t texture = 0;
    int32_t extra = 0;
};
std::vector<SpwTexturePiece> SpwTexturePieces(const SprZone& zone);
// Keeps a piece off the face's edges: the margin is face size / 512 pixels (1 for faces of 512
// and 768, 2 for 1024); the clip moves with the zone. False when nothing is left to draw.
bool ClipFaceZone(SpwTexturePiece& piece, int32_t faceSize);
