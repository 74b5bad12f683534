// The panorama of a view scene: a cube of six face pictures read from a JP6 file and seen from
// the centre of the cube through one shared perspective camera.
//
// The item creates the shared camera set-up, loads the six faces into drawable buffers (the
// Direct3D textures, or system-memory pictures for the software warp renderer, converted once
// into the display's pixel format), draws the cube once a frame through the renderer of the
// current path, and changes the view at once or smoothly. Most of its state is process-wide
// (views/PanoramaState.h); the static operations change the settings that scripts and pages set.
#pragma once
#include "display/ScreenRect.h"
#include "math3d/Math3D.h"
#include "views/FaceMask.h"
#include "views/SceneItem.h"
#include "views/WarpCache.h"

#include <cstdint>
#include <string>
#include <vector>

class CCamera;
class CFrame;
class CInputRecorder;
class CJP6Loader;
class CReadSource;

// The record of a "CWarpItem" item: two strings in the level file.
struct WarpItemRecord
{
    std::string m_Name;
    std::string m_PanoramaFile;
};

// A view handed to the panorama: built by the scene from a view item, or by a script command.
struct ViewRecord
{
    std::string m_Name;
    std::string m_SecondName;
    CQuaternion m_Orientation;
    C3DVector m_Position{0.0f, 0.0f, 0.0f};
    float m_Fov = 0.0f; // radians
    int32_t m_ValueA = 0; // carried, not read
    int32_t m_ValueB = 0;
    int32_t m_Flag = 1;
};

// The part of one face picture (face pixels) that the warp camera sees this frame.
struct FaceRegion
{
    CScreenRect m_Rect;
    bool m_bVisible = false;
};

// Faces larger than this cannot be marked by the face masks, and are refused.
constexpr uint32_t PANORAMA_MAX_FACE_SIZE = 1024;

class CWarpItem : public CSceneItem
{
public:
    CWarpItem();
    ~CWarpItem() override;

    void Release() override;
    void Draw() override;
    // The view steering of the frame.
    void Update(int32_t time) override;
    // The panorama never takes the mouse focus.
    bool IsInside(float, float) override { return false; }
    void Refresh() override;
    // Width and height in pixels (the Creater passes the display size).
    bool Create(const char* name, const char* file, float x, float y, float width, float height) override;
    // The same, with the panorama read from a source of bytes that the caller keeps (the tools
    // read host files so); name stands for it in the log.
    bool Create(const char* name, CReadSource& source, const char* sourceName, float x, float y, float width,
                float height);

    // Loads the six faces of the JP6 file into the face buffers of the current drawing path.
    bool Loadpanorama(const char* file);
    bool Loadpanorama(CReadSource& source, const char* sourceName);
    // Makes a new, initialised JP6 loader in *loader (closing and deleting the one it held).
    static bool AllocJP6Loader(CJP6Loader** loader);

    // Immediate: the view frame and the camera frame take the view's orientation and position,
    // and the camera its field of view; a smooth turn running stops. Smooth: a turn from the
    // camera frame's orientation towards the view's starts. Always true.
    bool SetView(const ViewRecord& view, bool smooth);
    void SetCursors(int32_t neutral, int32_t up, int32_t down, int32_t left, int32_t right, int32_t upLeft,
                    int32_t upRight, int32_t downLeft, int32_t downRight);

    // ---- The level-file loader.
    static bool RegisterLoader();
    static bool Loader(int file, void** data);
    static CItem* Creater(void* data, CScene* scene);
    static void Destroyer(void* data, CScene* scene);
    // The type data of a record, as the Loader reads it.
    static std::string WriteData(const WarpItemRecord& record);

    // ---- Process-wide settings, rectangles as screen fractions x0, x1, y0, y1.
    // The camera screen: the view is turned by the mouse only inside it.
    static void SetCameraScreen(float x0, float x1, float y0, float y1);
    static void GetCameraScreen(float rect[4]);
    // The dead screen (and its saved copy): inside it the mouse does not turn the view.
    static void SetCameraDeadScreen(float x0, float x1, float y0, float y1);
    static void GetCameraDeadScreen(float rect[4]);
    // While a screen or module is open over the scene the dead screen covers the whole screen;
    // the unlock brings back the one saved by the first lock.
    static void LockWarp();
    static void UnlockWarp();
    // Whether a LockWarp is still held.
    static bool IsWarpLocked();
    // The view centre (screen fractions): the warp camera's projection centre follows it.
    static void SetPosPlayer(float x, float y);
    static void GetPosPlayer(float& x, float& y);
    static void SetSpeed(float speed);
    static float GetSpeed();
    // While locked, the mouse neither turns the view nor changes the cursor.
    static void LockCamera(bool on);
    static bool IsCameraLocked();
    // A smooth turn lasts time / 6 ms; a time of 0 or less is refused (logged).
    static bool SetSmoothViewTime(int32_t time);
    static int32_t GetSmoothViewTime();
    // The warp camera's field of view in degrees over the last created screen size.
    static bool SetFocale(float focal);
    static void SetMouseVelocity(float velocity);
    static float GetMouseVelocity();
    // Releases the six shared face buffers and the shared warp renderer (the display goes).
    static void ReleaseFaces();

    // The panorama's shared perspective camera; its frame is the camera frame.
    static CCamera& GetWarpCamera();
    // The frame the mouse and the scripts steer.
    static CFrame& GetViewFrame();
    // Turns the view frame by yaw about the vertical axis of the root frame (positive turns the
    // view right), then by minus pitch about its own x axis (positive turns it down), and keeps
    // it from tipping past straight up or down. Answers whether the pitch had to be limited.
    static bool TurnView(float yaw, float pitch);
    // The cursor phase holds the mouse at the screen centre while this is set.
    static void SetMouseCentred(bool on);
    static bool IsMouseCentred();

    // The mouse delay (mode 0: the mouse acts delay ms late) and echo (mode 1: the movement is
    // repeated delay ms late) effects, on the panorama's own input recorder; a start while one
    // runs does nothing.
    static void StartMouseDelay(int32_t delay, uint8_t mode);
    static void StopMouseDelay();
    static bool IsMouseDelayRunning();
    // The effect's frame: the recorder's update while it runs (the panorama's update calls it).
    static void UpdateMouseDelay();
    static CInputRecorder& GetMouseRecorder();

    // ---- View effects (views/WarpSteering.cpp); a start while the effect runs changes nothing.
    // Shake: the view centre swings up and down by amplitude (screen fraction), period in ms.
    static void StartShake(float amplitude, float period);
    // Puts the centre fractions back to the middle; the picture stays until the next
    // SetPosPlayer or panorama.
    static void StopShake();
    // Roll: the view swings about its axis by amplitude (radians), period in ms.
    static void StartRool(float amplitude, float period);
    // Turns the view back by the angle of the moment.
    static void StopRool();
    static void StartSpaceMovement(int32_t divisor);
    static void StopSpaceMovement();
    // The effects' steps of an update: elapsed ms for shake and roll, engine ms for the others.
    static void UpdateShake(int32_t elapsed);
    static void UpdateRool(int32_t elapsed);
    static void UpdateMouseDelay(int32_t time);
    static void UpdateSpaceMovement(int32_t time);

    // ---- Item state read by the scene, the zones and the sprite warps.
    FaceRegion m_FaceRegions[6];
    CFaceMask m_FaceMasks[6];
    int32_t m_DrawWords[10] = {}; // cleared by the scene's Direct3D draw pass
    // What the sprite warps painted into the faces since the last software draw, in order.
    std::vector<WarpPaint> m_Paints;
    float m_YawOffset = 0.0f, m_PitchOffset = 0.0f;
    float m_YawStep = 0.0f, m_PitchStep = 0.0f;
    float m_FieldOfView = 76.0f; // degrees
    ViewRecord m_TargetView;
    float m_SmoothProgress = 0.0f;
    bool m_bSmooth = false;
    CQuaternion m_SmoothStart;
    // Cursor numbers, in the order up-left, up, up-right, right, down-right, down, down-left,
    // left of the dead screen, and inside it.
    int32_t m_Cursors[9] = {8, 8, 8, 8, 8, 8, 8, 8, 8};

private:
    // Whether the view comes back in this frame, and the hold of an absolute pointer resting where
    // it was when it came back (WarpSteering.cpp).
    void FollowPointerRest();

    // The last frame in which the bands could turn this view (none yet while m_bSteered is false).
    bool m_bSteered = false;
    uint32_t m_SteeredFrame = 0;
    // The view holds still while an absolute pointer rests at (m_HoldX, m_HoldY).
    bool m_bPointerHold = false;
    int32_t m_HoldX = 0, m_HoldY = 0;

    template <typename Open>
    bool CreateWith(const char* name, float x, float y, float width, float height, Open open);
    template <typename Open>
    bool LoadWith(const char* name, Open open);
    // The faces of an open loader into the face buffers.
    bool LoadFaces(CJP6Loader& loader);
};
