// View items (named camera views of a panorama scene) and fixed views (a still picture in place of
// a panorama), as far as level files create them.
#pragma once
#include "scene/Item.h"
#include "math3d/Math3D.h"

#include <string>

// The record of a "CViewItem" item. In the level file: name, orientation (x, y, z, w), position
// (x, y, z), field of view in radians.
struct ViewItemRecord
{
    std::string m_Name;
    CQuaternion m_Orientation; // identity until read
    C3DVector m_Position{0.0f, 0.0f, 0.0f};
    float m_Fov = 0.0f;
};

// The record of a "CFixedViewItem" item: three strings in the level file.
struct FixedViewItemRecord
{
    std::string m_Name;
    std::string m_PictureFile;
    std::string m_Third; // read and kept, not used
};

class CViewItem : public CItem
{
public:
    CViewItem() : CItem(KIND_VIEW) {}

    void Release() override {}
    virtual bool Create(const char* name, ViewItemRecord* record);
    virtual bool HitTest(int32_t, int32_t) { return false; }
    ViewItemRecord* GetRecord() const { return m_pRecord; }

    static bool RegisterLoader();
    static bool Loader(int file, void** data);
    static CItem* Creater(void* data, CScene* scene);
    static void Destroyer(void* data, CScene* scene);
    static std::string WriteData(const ViewItemRecord& record);

private:
    ViewItemRecord* m_pRecord = nullptr; // owned by the scene's item record
};

class CFixedViewItem : public CItem
{
public:
    CFixedViewItem() : CItem(KIND_FIXEDVIEW) {}

    static bool RegisterLoader();
    static bool Loader(int file, void** data);
    static CItem* Creater(void* data, CScene* scene);
    static void Destroyer(void* data, CScene* scene);
    static std::string WriteData(const FixedViewItemRecord& record);
};
