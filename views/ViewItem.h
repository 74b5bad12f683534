// View items (named camera views of a panorama scene, shown through CScene::View) and fixed views
// (a still picture covering the screen in place of a panorama; zones on it test four screen
// points).
#pragma once
#include "math3d/Math3D.h"
#include "scene/Item.h"
#include "scene/JpegItem.h"
#include "views/SceneItem.h"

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

class CFixedViewItem : public CSceneItem
{
public:
    CFixedViewItem();

    void Release() override {}
    // The picture, while the item is visible.
    void Draw() override;
    // Shows the neutral cursor; the scene's zones, updated later, replace it where they lie.
    void Update(int32_t time) override;
    bool IsInside(float, float) override { return false; }
    void PreRefresh() override {}
    // Decodes the picture again for the new display.
    void Refresh() override;
    // The picture "Background" from file over the rectangle (pixels); a picture that cannot be
    // read leaves the view empty but does not fail it.
    bool Create(const char* name, const char* file, float x, float y, float width, float height) override;

    const std::string& GetPictureName() const { return m_PictureName; }
    CJpegItem& GetPicture() { return m_Picture; }
    // The folder and name of a file without its drive and extension; '\' and '/' both separate.
    static std::string PictureNameOf(const std::string& file);

    static bool RegisterLoader();
    static bool Loader(int file, void** data);
    static CItem* Creater(void* data, CScene* scene);
    static void Destroyer(void* data, CScene* scene);
    static std::string WriteData(const FixedViewItemRecord& record);

private:
    std::string m_PictureName;
    CJpegItem m_Picture;
};
