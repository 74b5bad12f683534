// The panorama of a view scene, as far as level files create it.
#pragma once
#include "scene/Item.h"

#include <string>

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
};
