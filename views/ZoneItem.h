// Clickable zones: invisible quadrilaterals of a view scene that notify the scene's script when the
// mouse enters, leaves or clicks them, and move the player to their destination when clicked.
#pragma once
#include "scene/Item.h"

#include <cstdint>
#include <string>

class CScene;

// The record of a "CZoneItem" item. In the level file: name, 12 floats (corners 0 to 3, x, y, z
// each), decor, scene, camera, a staged byte, and only when it is not 0 the movie and the view.
struct ZoneItemRecord
{
    std::string m_Name;
    float m_Corners[12] = {};
    std::string m_Decor;
    std::string m_Scene;
    std::string m_Camera;
    uint8_t m_Staged = 0;
    std::string m_Movie;
    std::string m_View;
};

class CZoneItem : public CItem
{
public:
    CZoneItem() : CItem(KIND_ZONE) {}

    // Forgets the corners.
    void Release() override;
    void Update(int32_t time) override;
    // The texts and corners stay with the caller (the scene's loader record).
    virtual bool Create(const char* name, const float* corners, const char* decor, const char* scene,
                        const char* camera, const uint8_t* staged, const char* movie, const char* view);
    // Whether the screen point (pixels) lies on the zone: a ray from the panorama's centre through
    // the point against the zone's two triangles, or on a fixed view the even-odd rule over the
    // corners taken as four screen points.
    virtual bool HitTest(int32_t x, int32_t y);
    // The scene's view item (panorama or fixed view) that the corners refer to; false for null.
    bool SetWarp(CItem* viewItem);
    // The twelve floats of the corners (corner 0 to 3, x, y, z each); null after Release.
    const float* GetCorners() const { return m_pCorners; }

    static bool RegisterLoader();
    static bool Loader(int file, void** data);
    static CItem* Creater(void* data, CScene* scene);
    static void Destroyer(void* data, CScene* scene);
    // Process-wide switch of the zones' hover and click handling (on at start).
    static void EnableZones(bool on);
    static bool IsZonesEnabled();
    // Process-wide: with it on, a zone without a destination (scene "unknow") shows the neutral
    // cursor instead of the destination cursor.
    static void SetHandleIsolatedZone(bool on);
    static bool IsHandleIsolatedZone();
    static std::string WriteData(const ZoneItemRecord& record);

    // The even-odd test of (x, y) against the quadrilateral of four integer screen points (x, y
    // pairs): left and top edges are in, right and bottom edges out.
    static bool InsideQuad(const int32_t (&points)[8], int32_t x, int32_t y);

private:
    // The cursor number the zone shows under the mouse.
    int32_t CursorNumber() const;
    // Sends the leaving notification of the zone when the previous frame's focus was it.
    void LeaveIfFocused();
    void MoveToDestination();

    const float* m_pCorners = nullptr;
    CItem* m_pViewItem = nullptr;
    const char* m_pDecor = "";
    const char* m_pScene = "";
    const char* m_pCamera = "";
    const uint8_t* m_pStaged = nullptr;
    const char* m_pMovie = "";
    const char* m_pView = "";
    CScene* m_pSceneObject = nullptr;
};
