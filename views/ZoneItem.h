// Clickable zones, as far as level files create them.
#pragma once
#include "scene/Item.h"

#include <cstdint>
#include <string>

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

    static bool RegisterLoader();
    static bool Loader(int file, void** data);
    static CItem* Creater(void* data, CScene* scene);
    static void Destroyer(void* data, CScene* scene);
    // Process-wide switch of the zones' hover and click handling (on at start).
    static void EnableZones(bool on);
    static bool IsZonesEnabled();
    static std::string WriteData(const ZoneItemRecord& record);
};
