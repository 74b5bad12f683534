// The panorama's process-wide state, shared by every panorama item: only the current scene's
// panorama is updated and drawn, so the sharing does not show; a new panorama item sets the
// camera up again and reloads the faces when it is created.
//
// The state outlives the items (a new scene's panorama starts from the orientation the previous
// one left) and is never destroyed: its frames hang under the root frame for the whole run.
#pragma once
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "views/CubeRenderer.h"
#include "views/PanoramaFace.h"
#include "views/WarpCache.h"

#include <cstdint>
#include <memory>

class CCubeGeometry;
class CRenderContext;
class CWarpRenderer;

struct PanoramaSettings
{
    // Screen fractions x0, x1, y0, y1.
    float cameraScreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float deadScreen[4] = {0.1f, 0.9f, 0.1f, 0.9f};
    float savedDeadScreen[4] = {0.1f, 0.9f, 0.1f, 0.9f};
    // How many LockWarp calls are not yet undone: the locks nest, and only the outermost unlock
    // brings the saved dead screen back.
    int32_t warpLocks = 0;
    float centreX = 0.5f;
    float centreY = 0.5f;
    float speed = 1.0f;
    bool cameraLocked = false;
    int32_t smoothTime = 1000; // ms
    float mouseVelocity = 2.0f;
    bool mouseCentred = false;
    bool mouseDelayRunning = false;
};

struct PanoramaState
{
    PanoramaState();
    ~PanoramaState();

    // The panorama's perspective camera; its frame is the camera frame, the orientation drawn.
    CCamera warpCamera;
    // The orientation that the mouse and the scripts steer; the camera frame follows it.
    CFrame viewFrame;
    // The surfaces that hold faces 0 to 5 for drawing: the Direct3D textures or the memory
    // surfaces of the face buffers; null where nothing is loaded.
    CSurface* faceTable[6] = {};
    CPanoramaFace faces[6];
    // Width of the faces now in the face buffers; -1 when none.
    int32_t lastFaceWidth = -1;
    // Counts the loads and releases of the faces' pictures: what the software draw kept is of
    // the pictures of one generation.
    uint32_t facesGeneration = 0;
    std::unique_ptr<CCubeGeometry> geometry;
    std::unique_ptr<CWarpRenderer> warpRenderer;
    CCubeRenderer softwareCube;
    CCubeRenderer direct3DCube;
    // The software draw's polygons of the frame, and what the last software draw left.
    CWarpFrame softwareFrame;
    CWarpCache softwareCache;
    // Z-write-enable and Z-enable, kept while the Direct3D cube draws a face.
    uint32_t savedStates[2] = {};
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    PanoramaSettings settings;

    // The panorama's own vertex batch: a render context's batch, made at its first use.
    CRenderContext& GetBatch();

private:
    std::unique_ptr<CRenderContext> m_pBatch;
};

PanoramaState& GetPanoramaState();
