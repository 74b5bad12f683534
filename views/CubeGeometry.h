// The panorama cube seen from its centre: the fixed orientation of each of its six faces, one
// face camera that can be turned towards any face, and picking, which tells for a point of the
// screen which face shows it and at which pixel of that face.
//
// The face camera sees exactly one face picture of n x n pixels: its field of view is a little
// wider than a quarter turn (90.224 degrees), so neighbouring faces overlap along their seams and
// every direction falls on some face. There is one shared geometry, made by the first panorama
// item for its face size.
#pragma once
#include "math3d/Camera.h"
#include "math3d/Math3D.h"

#include <cstdint>

// The face and face pixel that show a screen point; face -1 (and the point unchanged) when none.
struct CubePick
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t face = -1;
};

class CCubeGeometry
{
public:
    static constexpr int32_t kFaceCount = 6;

    // The six face orientations, and the face camera for faces of size x size pixels.
    explicit CCubeGeometry(uint32_t size);
    CCubeGeometry(const CCubeGeometry&) = delete;
    CCubeGeometry& operator=(const CCubeGeometry&) = delete;

    // The face camera turned towards face index (0 to 5); nothing is recomputed when it looks
    // there already.
    CCamera& GetFaceFrame(int32_t face);
    // The face showing the screen point (x, y) of the viewing camera, lowest face first where
    // faces overlap, and its pixel. Leaves the face camera turned towards the last face tried.
    CubePick Pick(CCamera& viewer, int32_t x, int32_t y);

    const CQuaternion& GetFaceOrientation(int32_t face) const { return m_Orientations[face]; }
    int32_t GetCurrentFace() const { return m_nCurrentFace; }
    uint32_t GetSize() const { return m_nSize; }

private:
    void TurnTo(int32_t face);

    CQuaternion m_Orientations[kFaceCount];
    CCamera m_FaceCamera;
    int32_t m_nCurrentFace = -1;
    uint32_t m_nSize = 0;
};
