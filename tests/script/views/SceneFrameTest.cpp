// The scene's frame: the fixed update order with sprite warps nearest first, the script's update
// times, the draw passes (the software path paints sprite warps into the faces and gives the
// faces their pixels back), the scenes that never draw, and the view operations.
#include "WalkFixture.h"

#include "scene/Decor.h"
#include "scene/SceneSprite.h"

#include <cstring>

namespace
{
using namespace walktest;

// A sprite warp that notes its calls; its Draw paints face 0 white where PrepareDraw marked it.
class NotingSprite : public CItem, public CSceneSpriteWarp
{
public:
    NotingSprite(const char* name, float distance, bool sheet, std::string& notes)
        : CItem(KIND_SPW), m_bSheet(sheet), m_Notes(notes)
    {
        Init(name, 0, 0, 0, 0);
        m_Frame.SetPosition(RootFrame, C3DVector(0, 0, distance));
    }
    CFrame& GetFrame() override { return m_Frame; }
    bool IsSheet() const override { return m_bSheet; }
    void Update(int32_t) override { m_Notes += "update " + m_Name + ";"; }
    void PrepareDraw() override
    {
        m_Notes += "prepare " + m_Name + ";";
        if (!m_bPaint)
            return;
        auto* panorama = dynamic_cast<CWarpItem*>(m_pScene->GetWarpItem());
        panorama->m_FaceMasks[0].AddRect(CScreenRect(0, 0, 15, 15));
    }
    void Draw() override
    {
        m_Notes += "draw " + m_Name + ";";
        if (!m_bPaint)
            return;
        CSurface* face = GetPanoramaState().faceTable[0];
        CSurfaceLock lock(*face, SURFACE_LOCK_WRITE);
        for (uint32_t y = 0; y < face->height; ++y)
            for (uint32_t x = 0; x < face->width; ++x)
                std::memset(face->PixelAddress(int32_t(x), int32_t(y)), 0xFF, face->format.bitsPerPixel / 8);
    }

    bool m_bSheet;
    bool m_bPaint = false;
    CScene* m_pScene = nullptr;
    CFrame m_Frame;
    std::string& m_Notes;
};

class SceneFrameTest : public WalkTest
{
protected:
    NotingSprite* AddSprite(const char* name, float distance, bool sheet)
    {
        auto* sprite = new NotingSprite(name, distance, sheet, notes);
        sprite->m_pScene = &scene;
        sprites.emplace_back(sprite);
        scene.m_SpriteWarps.push_back(sprite);
        return sprite;
    }
    void TearDown() override
    {
        scene.m_SpriteWarps.clear();
        WalkTest::TearDown();
    }

    std::string notes;
    std::vector<std::unique_ptr<NotingSprite>> sprites;
};

TEST_F(SceneFrameTest, SpriteWarpsAreUpdatedNearestFirstAndDrawnFarthestFirst)
{
    AddPanorama();
    Build();
    AddSprite("Far", 50, false);
    AddSprite("Sheet", 5, true);
    AddSprite("Near", 10, false);
    Frame(0, 10, 10);
    EXPECT_EQ(notes, "update Near;update Far;update Sheet;");
    EXPECT_EQ(Notes(), "Update 0;");
    Frame(25, 10, 10);
    EXPECT_EQ(Notes(), "Update 25;");

    // The software draw: every sprite warp prepares nearest first, the ordinary ones paint
    // farthest first before the panorama, the sheets after it.
    notes.clear();
    scene.Draw();
    EXPECT_EQ(notes, "prepare Sheet;prepare Near;prepare Far;draw Far;draw Near;draw Sheet;");

    // The Direct3D order: the panorama, then the sprite warps and the sheets farthest first.
    notes.clear();
    core->SetHardware(true);
    Panorama()->m_DrawWords[3] = 7;
    scene.Draw();
    core->SetHardware(false);
    EXPECT_EQ(notes, "draw Far;draw Near;draw Sheet;");
    EXPECT_EQ(Panorama()->m_DrawWords[3], 0);
}

TEST_F(SceneFrameTest, SpriteWarpsPaintIntoTheFacesForOneFrameOnly)
{
    AddPanorama();
    Build();
    NotingSprite* sprite = AddSprite("Paint", 10, false);
    sprite->m_bPaint = true;
    CSurface& face = *GetPanoramaState().faceTable[0];
    const std::vector<uint8_t> before(face.pixels, face.pixels + size_t(face.pitch) * face.height);

    Clear(GetBackBuffer(), 0xFF000000u);
    scene.Draw();
    // The view looks at face 0 and shows the paint; the face has its own pixels back and the
    // masks are clean for the next frame.
    EXPECT_TRUE(Near(BackPixel(kWidth / 2, kHeight / 2), Rgb{255, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(face.pixels, face.pixels + size_t(face.pitch) * face.height), before);
    for (const CFaceMask& mask : Panorama()->m_FaceMasks)
        EXPECT_FALSE(mask.IsDirty());
    // The face regions tell what the camera sees of each face: the front face's middle.
    const FaceRegion& front = Panorama()->m_FaceRegions[0];
    EXPECT_TRUE(front.m_bVisible);
    const int32_t middle = int32_t(GetPanoramaState().geometry->GetSize() / 2);
    EXPECT_LT(front.m_Rect.left, middle);
    EXPECT_GT(front.m_Rect.right, middle);
    EXPECT_LT(front.m_Rect.top, middle);
    EXPECT_GT(front.m_Rect.bottom, middle);

    sprite->m_bPaint = false;
    scene.Draw();
    EXPECT_FALSE(Near(BackPixel(kWidth / 2, kHeight / 2), Rgb{255, 255, 255}));
}

TEST_F(SceneFrameTest, AnUnmarkedSceneTypeIsUpdatedButNeverDrawn)
{
    AddPanorama();
    Build();
    AddSprite("Near", 10, false);
    scene.m_Type = 1;
    core->SetRebuildSceneItems(true);
    Clear(GetBackBuffer(), 0xFF000000u);
    scene.Draw();
    EXPECT_EQ(notes, "");
    EXPECT_TRUE(core->IsRebuildSceneItems()); // not even rebuilt
    EXPECT_TRUE(Near(BackPixel(kWidth / 2, kHeight / 2), Rgb{0, 0, 0}));
    Frame(0, 10, 10);
    EXPECT_EQ(notes, "update Near;");
    EXPECT_EQ(Notes(), "Update 0;");

    scene.m_Type = 0;
    scene.Draw();
    EXPECT_FALSE(core->IsRebuildSceneItems());
    EXPECT_FALSE(Near(BackPixel(kWidth / 2, kHeight / 2), Rgb{0, 0, 0}));
}

TEST_F(SceneFrameTest, AFixedViewSceneDrawsItsSpriteWarpsInTheUpdatesOrderWithoutACamera)
{
    CFixedViewScene fixed;
    std::string order;
    NotingSprite near("Near", 10, false, order), far("Far", 50, false, order);
    fixed.m_SpriteWarps = {&far, &near};
    fixed.Update(0);
    order.clear();
    fixed.Draw();
    EXPECT_EQ(order, "prepare Far;draw Far;prepare Near;draw Near;");
    EXPECT_TRUE(fixed.View("Anything", true));
    EXPECT_TRUE(fixed.IsViewReady());
    EXPECT_EQ(fixed.GetFov(), 0.0f);
    fixed.m_SpriteWarps.clear();
}

TEST_F(SceneFrameTest, ViewsTurnThePanoramaAndMissingOnesAreLogged)
{
    AddPanorama();
    ViewItemRecord side;
    side.m_Name = "Side";
    side.m_Orientation = CQuaternion(C3DVector(0, 1, 0), 1.0f);
    side.m_Fov = 1.2f;
    Add("CViewItem", CViewItem::Creater, side);
    Build();

    capture.Clear();
    EXPECT_FALSE(scene.View("Nowhere", false));
    EXPECT_EQ(capture.Text(), "Erreur( CScene \\ View ):Erreur view introuvable !\n");
    CQuaternion q;
    CWarpItem::GetWarpCamera().m_Frame.GetOrientation(q, RootFrame);
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);

    // The scene has no decor frame: the view is shown, and the frame's absence logged.
    capture.Clear();
    EXPECT_TRUE(scene.View("Side", false));
    EXPECT_EQ(capture.Text(), "Erreur( CScene \\ SetView ):frame du warp introuvable !\n");
    CWarpItem::GetWarpCamera().m_Frame.GetOrientation(q, RootFrame);
    EXPECT_NEAR(std::fabs(q.y), std::sin(0.5f), 1e-5f);

    // With the decor's frame the camera stands there; a scene name without a number after
    // "Warp_" has no frame, whatever frame numbers the decor holds.
    CDecor decor;
    CFrame frame;
    frame.SetPosition(RootFrame, C3DVector(0, 0, 400));
    decor.m_CameraFrames["WARP001"] = frame;
    decor.m_CameraFrames["WARP000"] = frame;
    scene.m_pDecor = &decor;
    capture.Clear();
    EXPECT_TRUE(scene.View("Side", false));
    EXPECT_EQ(capture.Text(), "");
    C3DVector position;
    CWarpItem::GetWarpCamera().m_Frame.GetPosition(position, RootFrame);
    EXPECT_EQ(position.z, 400.0f);
    CWarpItem::GetWarpCamera().m_Frame.SetPosition(RootFrame, C3DVector(0, 0, 0));
    for (const char* name : {"Warp_", "Warp_x", "Desk"})
    {
        scene.m_Name = name;
        capture.Clear();
        EXPECT_TRUE(scene.View("Side", false)) << name;
        EXPECT_EQ(capture.Text(), "Erreur( CScene \\ SetView ):frame du warp introuvable !\n") << name;
        CWarpItem::GetWarpCamera().m_Frame.GetPosition(position, RootFrame);
        EXPECT_EQ(position.z, 0.0f) << name;
    }
    scene.m_Name = "Warp_1";
    scene.m_pDecor = nullptr;

    // A smooth view keeps the scene busy until the turn ends.
    side.m_Orientation = CQuaternion();
    EXPECT_TRUE(scene.View("Side", true));
    EXPECT_FALSE(scene.IsViewReady());
    Frame(0, 160, 120);
    Frame(2000, 160, 120);
    EXPECT_TRUE(scene.IsViewReady());

    // The camera set by the level phase, read back as the view state.
    CQuaternion orientation(C3DVector(1, 0, 0), 0.3f), read;
    C3DVector origin(0, 0, 0), readPosition(9, 9, 9);
    scene.SetCamera(orientation, origin, 1.1f);
    float fov = 0;
    scene.GetViewState(read, readPosition, fov);
    EXPECT_NEAR(fov, 1.1f, 1e-6f);
    EXPECT_NEAR(std::fabs(read.x), std::sin(0.15f), 1e-5f);
    EXPECT_NEAR(readPosition.z, 0.0f, 1e-6f);
}

TEST_F(SceneFrameTest, RefreshReachesEveryItemAndLogsRecordsWithout)
{
    AddPanorama();
    AddZone(FrontZone("Door", 0.2f));
    ITEM* empty = new ITEM();
    empty->m_Name = "Ghost";
    scene.AddItem(empty);
    Build();
    capture.Clear();
    scene.Refresh();
    EXPECT_EQ(capture.Text(), "Erreur( CScene \\ Refresh ):Erreur pointeur de warp invalide !\n");
    EXPECT_EQ(Panorama()->m_pTarget, &GetBackBuffer());
}
} // namespace
