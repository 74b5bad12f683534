#include "views/PanoramaFace.h"
#include "views/WarpItem.h"

#include <cstring>

namespace
{
float g_cameraScreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
float g_deadScreen[4] = {0.1f, 0.9f, 0.1f, 0.9f};
float g_savedDeadScreen[4] = {0.1f, 0.9f, 0.1f, 0.9f};

// Process-wide and never destroyed: the core releases them at its shut-down, which may come
// from the release of the core at process end.
CPanoramaFace& Faces(int i)
{
    static CPanoramaFace* faces = new CPanoramaFace[6];
    return faces[i];
}
} // namespace

CPanoramaFace* GetPanoramaFaces() { return &Faces(0); }

void CWarpItem::SetCameraScreen(float x0, float x1, float y0, float y1)
{
    const float r[4] = {x0, x1, y0, y1};
    std::memcpy(g_cameraScreen, r, sizeof r);
}

void CWarpItem::GetCameraScreen(float rect[4]) { std::memcpy(rect, g_cameraScreen, sizeof g_cameraScreen); }

void CWarpItem::SetCameraDeadScreen(float x0, float x1, float y0, float y1)
{
    const float r[4] = {x0, x1, y0, y1};
    std::memcpy(g_deadScreen, r, sizeof r);
    std::memcpy(g_savedDeadScreen, r, sizeof r);
}

void CWarpItem::GetCameraDeadScreen(float rect[4]) { std::memcpy(rect, g_deadScreen, sizeof g_deadScreen); }

void CWarpItem::ReleaseFaces()
{
    for (int i = 0; i < 6; ++i)
        Faces(i).Release();
}
