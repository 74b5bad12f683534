// The panorama of a view scene, as far as level files create it.
#pragma once
#include "scene/Item.h"

#include <cstdint>

#include <string>

class CCamera;
class CInputRecorder;

// The record of a "CWarpItem" item: two strings in the level file.
struct WarpItemRecord
{
    std::string m_Name;
    std::string m_PanoramaFile;
};

class CWarpItem : public CItem
{
public:
    CWarpItem() : CItem(KIND_WARP) {}

    static bool RegisterLoader();
    static bool Loader(int file, void** data);
    static CItem* Creater(void* data, CScene* scene);
    static void Destroyer(void* data, CScene* scene);
    // The type data of a record, as the Loader reads it.
    static std::string WriteData(const WarpItemRecord& record);

    // Process-wide panorama settings, rectangles as screen fractions x0, x1, y0, y1.
    // The camera screen: the view is drawn and turned by the mouse only inside it.
    static void SetCameraScreen(float x0, float x1, float y0, float y1);
    static void GetCameraScreen(float rect[4]);
    // The dead screen (and its saved copy): inside it the mouse does not turn the view.
    static void SetCameraDeadScreen(float x0, float x1, float y0, float y1);
    static void GetCameraDeadScreen(float rect[4]);
    // Releases the six shared face buffers and the shared warp renderer.
    static void ReleaseFaces();

    // The panorama's shared perspective camera; its frame is the camera frame.
    static CCamera& GetWarpCamera();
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
};
