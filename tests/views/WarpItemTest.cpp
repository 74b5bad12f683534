// The panorama item: its creation and camera set-up, the faces loaded into the buffers of each
// path (and kept or made again by their size), its refusals and failures with their log lines,
// the level-file Creater, the views, the turn of the view frame and the settings.
#include "PanoramaFixture.h"

#include "resources/FileManager.h"
#include "views/WarpRenderer.h"

#include <cmath>

using namespace panoramatest;
using jp6test::HandMadeJp6;
using jp6test::kColours;
using jp6test::Near;
using jp6test::SixFaces;
using jp6test::WrittenJp6;

namespace
{
constexpr float kPi = 3.14159265358979f;

class WarpItemTest : public PanoramaTest
{
};

// The centre of face k's buffer, as (r, g, b).
Rgb FaceCentre(int k, uint32_t size)
{
    CSurface* face = GetPanoramaState().faceTable[k];
    CSurfaceLock lock(*face, SURFACE_LOCK_READ);
    return Colour32(*face, int32_t(size / 2), int32_t(size / 2));
}

C3DVector Axis(CFrame& frame, const C3DVector& axis)
{
    CQuaternion q;
    frame.GetOrientation(q, RootFrame);
    C3DVector out;
    RotateVector(out, q, axis);
    return out;
}

void ExpectNear(const C3DVector& a, const C3DVector& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST_F(WarpItemTest, CreateSetsTheSharedCameraUp)
{
    OpenDisplay(false, 640, 480);
    CWarpItem item;
    ASSERT_TRUE(Create(item, WrittenJp6(16, 16, SixFaces(16, 16)), 1024.0f, 768.0f));
    const CCamera& camera = CWarpItem::GetWarpCamera();
    EXPECT_EQ(camera.m_CenterX, 512.0f);
    EXPECT_EQ(camera.m_CenterY, 384.0f);
    EXPECT_EQ(camera.m_Viewport.left, 0);
    EXPECT_EQ(camera.m_Viewport.top, 0);
    EXPECT_EQ(camera.m_Viewport.right, 1023);
    EXPECT_EQ(camera.m_Viewport.bottom, 767);
    EXPECT_EQ(camera.m_Near, 1.5f);
    EXPECT_EQ(camera.m_Far, 100000.0f);
    EXPECT_NEAR(camera.m_FieldOfView, 76.0f * kPi / 180.0f, 1e-6f);
    EXPECT_NEAR(camera.m_FocalX, 1024.0f / (2.0f * std::tan(38.0f * kPi / 180.0f)), 0.01f);
    EXPECT_EQ(camera.m_FocalY, camera.m_FocalX);
    EXPECT_EQ(item.GetKind(), KIND_WARP);
    EXPECT_FALSE(item.IsInside(0.5f, 0.5f));
    PanoramaState& state = GetPanoramaState();
    ASSERT_NE(state.warpRenderer, nullptr);
    EXPECT_EQ(state.softwareCube.GetWarpRenderer(), state.warpRenderer.get());
    EXPECT_EQ(state.direct3DCube.GetBatch(), nullptr); // no batch on the software path
    EXPECT_EQ(state.direct3DCube.GetU(0, 1), 0.748046875f);

    // The settings that follow the screen size.
    CWarpItem::SetPosPlayer(0.5f, 0.25f);
    EXPECT_EQ(camera.m_CenterX, 512.0f);
    EXPECT_EQ(camera.m_CenterY, 192.0f);
    EXPECT_TRUE(CWarpItem::SetFocale(90.0f));
    EXPECT_NEAR(camera.m_FocalX, 512.0f, 0.01f);

    // The release deletes the shared geometry and renderer; the next item makes a geometry
    // again, sized by the data quality.
    item.Release();
    EXPECT_EQ(state.geometry, nullptr);
    EXPECT_EQ(state.warpRenderer, nullptr);
    EXPECT_EQ(state.softwareCube.GetWarpRenderer(), nullptr);
    core->GetFileManager()->SetQuality(2);
    CWarpItem next;
    ASSERT_NE(state.geometry, nullptr);
    EXPECT_EQ(state.geometry->GetSize(), 768u);
}

TEST_F(WarpItemTest, SoftwareFacesAreConvertedIntoTheScreenFormatWithWiderRows)
{
    OpenDisplay(false, 640, 480);
    PanoramaState& state = GetPanoramaState();
    CWarpItem item;
    ASSERT_TRUE(Create(item, WrittenJp6(16, 16, SixFaces(16, 16))));
    for (int k = 0; k < 6; ++k)
    {
        ASSERT_EQ(state.faceTable[k], &state.faces[k].memory);
        const CSurface& face = *state.faceTable[k];
        EXPECT_EQ(face.width, 16u);
        EXPECT_EQ(face.pitch, 16 + 32);
        EXPECT_EQ(face.format, CPixelFormat::FromId(PF_X8R8G8B8));
        EXPECT_TRUE(Near(FaceCentre(k, 16), kColours[kRecordOfCubeFace[k]])) << "cube face " << k;
    }
    EXPECT_EQ(state.lastFaceWidth, 16);
    // Picking and the masks are in pixels of the faces loaded.
    EXPECT_EQ(state.geometry->GetSize(), 16u);
    EXPECT_EQ(item.m_FaceMasks[0].GetLines().size(), 16u);
    EXPECT_EQ(item.m_FaceMasks[5].GetLastColumn(), 15);

    // A second panorama of the same size reuses the buffers; another size makes them again.
    uint8_t* pixels = state.faces[0].memory.pixels;
    CWarpItem second;
    ASSERT_TRUE(Create(second, HandMadeJp6(0x20000, 16, 16, SixFaces(16, 16))));
    EXPECT_EQ(state.faces[0].memory.pixels, pixels);
    CWarpItem third;
    ASSERT_TRUE(Create(third, WrittenJp6(32, 32, SixFaces(32, 32))));
    EXPECT_EQ(state.faces[0].memory.width, 32u);
    EXPECT_EQ(state.faces[0].memory.pitch, 64);
    EXPECT_EQ(state.lastFaceWidth, 32);
    EXPECT_TRUE(Near(FaceCentre(3, 32), kColours[kRecordOfCubeFace[3]]));
}

TEST_F(WarpItemTest, SixteenBitScreensGetDitheredOrFiveBitFaces)
{
    OpenDisplay(false, 640, 480);
    for (uint32_t id : {uint32_t(PF_R5G6B5), uint32_t(PF_R5G5B5)})
    {
        core->SetTextureFormat(CPixelFormat::FromId(id));
        CWarpItem::ReleaseFaces();
        CWarpItem item;
        ASSERT_TRUE(Create(item, WrittenJp6(16, 16, SixFaces(16, 16))));
        const CSurface& face = *GetPanoramaState().faceTable[0];
        EXPECT_EQ(face.format.bitsPerPixel, 16u);
        uint16_t v;
        std::memcpy(&v, face.PixelAddress(8, 8), 2);
        // Cube face 0 shows record 2, blue (16, 16, 240).
        const uint32_t blue = v & 0x1F, red = id == PF_R5G6B5 ? v >> 11 : (v >> 10) & 0x1F;
        EXPECT_GE(blue, 28u) << id;
        EXPECT_LE(red, 3u) << id;
    }
}

TEST_F(WarpItemTest, Direct3DFacesOf768PixelsFillTheCornerOf1024Textures)
{
    OpenDisplay(true, 64, 48);
    PanoramaState& state = GetPanoramaState();
    CWarpItem item;
    ASSERT_TRUE(Create(item, WrittenJp6(768, 768, SixFaces(768, 768)), 64, 48));
    for (int k = 0; k < 6; ++k)
    {
        ASSERT_EQ(state.faceTable[k], &state.faces[k].texture);
        CDirectDrawSurface& texture = state.faces[k].texture;
        ASSERT_NE(texture.texture, nullptr);
        EXPECT_EQ(texture.width, 1024u);
        EXPECT_EQ(texture.height, 1024u);
        CSurfaceLock lock(texture, SURFACE_LOCK_READ);
        EXPECT_TRUE(Near(Colour32(texture, 384, 384), kColours[kRecordOfCubeFace[k]])) << k;
        EXPECT_TRUE(Near(Colour32(texture, 767, 767), kColours[kRecordOfCubeFace[k]])) << k;
        uint32_t outside;
        std::memcpy(&outside, texture.PixelAddress(900, 900), 4);
        EXPECT_EQ(outside, 0u);
    }
    EXPECT_EQ(state.direct3DCube.GetBatch(), &state.GetBatch());
    EXPECT_EQ(state.direct3DCube.GetU(0, 1), 0.748046875f);

    // Faces of another width get textures of their size and the full texture coordinates.
    CWarpItem small;
    ASSERT_TRUE(Create(small, WrittenJp6(16, 16, SixFaces(16, 16)), 64, 48));
    EXPECT_EQ(state.faces[0].texture.width, 16u);
    EXPECT_EQ(state.faces[0].texture.height, 16u);
    EXPECT_EQ(state.direct3DCube.GetU(0, 1), 511.0f / 512.0f);
}

TEST_F(WarpItemTest, FilesThePanoramaCannotShowAreRefused)
{
    OpenDisplay(false, 640, 480);
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Version 0x10000 carries no face size.
    std::vector<unsigned char> v1(40, 0);
    std::memcpy(v1.data(), "JP6", 3);
    jp6test::Put32(v1, 4, 0x10000);
    const auto faces = SixFaces(16, 16);
    std::vector<unsigned char> jpegs;
    for (int k = 0; k < 6; ++k)
    {
        jp6test::Put32(v1, 16 + 4 * k, uint32_t(v1.size() + jpegs.size()));
        jpegs.insert(jpegs.end(), faces[k].begin(), faces[k].end());
    }
    v1.insert(v1.end(), jpegs.begin(), jpegs.end());
    const Case cases[] = {
        {"version 0x10000", v1},
        {"not square", HandMadeJp6(0x20000, 16, 8, SixFaces(16, 8))},
        {"larger than the masks", HandMadeJp6(0x20000, 2048, 2048, SixFaces(16, 16))},
        {"not a JP6 file", std::vector<unsigned char>(200, 'x')},
    };
    for (const Case& c : cases)
    {
        capture.Clear();
        CWarpItem item;
        EXPECT_FALSE(Create(item, c.bytes)) << c.what;
        EXPECT_NE(capture.Text().find("Erreur( CWarpItem \\ Create ) : Lecture panarama impossible !"),
                  std::string::npos)
            << c.what;
    }
    capture.Clear();
    CWarpItem item;
    EXPECT_FALSE(Create(item, HandMadeJp6(0x20000, 16, 8, SixFaces(16, 8))));
    EXPECT_EQ(capture.Text(), "Erreur( CWarpItem \\ Loadpanorama ) : Taille de face invalide ( 16 x 8 ) !\n"
                              "Erreur( CWarpItem \\ Create ) : Lecture panarama impossible !\n");
}

TEST_F(WarpItemTest, AFaceThatCannotBeReadShowsBlackNotThePreviousFace)
{
    OpenDisplay(false, 640, 480);
    // Record 0 (cube face 1, read after cube face 0) is a picture of another size.
    auto faces = SixFaces(16, 16);
    faces[0] = jp6test::SolidJpeg(8, 8, kColours[0]);
    CWarpItem item;
    ASSERT_TRUE(Create(item, HandMadeJp6(0x20001, 16, 16, faces)));
    EXPECT_NE(capture.Text().find("Erreur( CWarpItem \\ Loadpanorama ) : Lecture face 1 impossible !"),
              std::string::npos);
    EXPECT_TRUE(Near(FaceCentre(1, 16), Rgb{0, 0, 0}));
    EXPECT_TRUE(Near(FaceCentre(0, 16), kColours[2]));
    EXPECT_TRUE(Near(FaceCentre(2, 16), kColours[5]));
}

TEST_F(WarpItemTest, TheCreaterReadsThePanoramaThroughTheFileManager)
{
    OpenDisplay(false, 320, 240);
    test::TempDir dir;
    test::MakeDirs(dir / "Datas/CMN/CMN/Pano");
    const auto bytes = WrittenJp6(16, 16, SixFaces(16, 16));
    test::WriteFile(dir / "Datas/CMN/CMN/Pano/Warp_9.jp6", std::string(bytes.begin(), bytes.end()));
    CFileManager* files = core->GetFileManager();
    files->SetDevMode(true);
    files->SetRootPath((dir / "Datas/").c_str());

    WarpItemRecord record{"Pano", "pano\\warp_9.jp6"};
    CItem* created = CWarpItem::Creater(&record, nullptr);
    ASSERT_NE(created, nullptr);
    auto* item = static_cast<CWarpItem*>(created);
    EXPECT_EQ(item->GetName(), "Pano");
    EXPECT_EQ(item->GetWidth(), 320.0f);
    EXPECT_EQ(GetPanoramaState().screenWidth, 320);
    // Up-left, up, up-right, right, down-right, down, down-left, left, neutral.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(item->m_Cursors[i], i);
    EXPECT_TRUE(item->m_bNotify);
    EXPECT_TRUE(Near(FaceCentre(0, 16), kColours[2]));
    delete item;

    // A missing file: three lines, and no item. A long name is printed whole.
    capture.Clear();
    const std::string name = "pano\\" + std::string(400, 'm') + ".jp6";
    WarpItemRecord missing{"Pano", name};
    EXPECT_EQ(CWarpItem::Creater(&missing, nullptr), nullptr);
    EXPECT_EQ(capture.Text(), "Erreur( CWarpItem \\ Loadpanorama ) : Erreur ouverture fichier " + name +
                                  " !\nErreur( CWarpItem \\ Create ) : Lecture panarama impossible !\n"
                                  "Erreur( CWarpItem \\ Creater ) : Erreur création objet  !\n");
}

TEST_F(WarpItemTest, ReleaseFacesEmptiesTheFaceTable)
{
    OpenDisplay(false, 640, 480);
    CWarpItem item;
    ASSERT_TRUE(Create(item, WrittenJp6(16, 16, SixFaces(16, 16))));
    CWarpItem::ReleaseFaces();
    PanoramaState& state = GetPanoramaState();
    EXPECT_EQ(state.lastFaceWidth, -1);
    EXPECT_EQ(state.warpRenderer, nullptr);
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(state.faceTable[k], nullptr);
        EXPECT_EQ(state.faces[k].memory.pixels, nullptr);
    }
    // Drawing then does nothing (no renderer, no faces); a refresh marks the faces for remaking.
    item.Draw();
    ASSERT_TRUE(Create(item, WrittenJp6(16, 16, SixFaces(16, 16))));
    item.Refresh();
    EXPECT_EQ(state.lastFaceWidth, -1);
    EXPECT_EQ(item.m_pTarget, &GetBackBuffer());
}

TEST_F(WarpItemTest, ImmediateAndSmoothViews)
{
    CWarpItem item;
    CFrame& view = CWarpItem::GetViewFrame();
    CFrame& camera = CWarpItem::GetWarpCamera().m_Frame;
    ViewRecord record;
    record.m_Name = "Back";
    record.m_Orientation = CQuaternion(C3DVector(0, 1, 0), kPi);
    record.m_Position = C3DVector(1, 2, 3);
    record.m_Fov = 1.0f;

    // Smooth: only the target and the start are taken.
    camera.SetOrientation(RootFrame, CQuaternion(C3DVector(0, 1, 0), 0.5f));
    EXPECT_TRUE(item.SetView(record, true));
    EXPECT_TRUE(item.m_bSmooth);
    EXPECT_EQ(item.m_SmoothProgress, 0.0f);
    EXPECT_EQ(item.m_TargetView.m_Name, "Back");
    EXPECT_EQ(item.m_TargetView.m_Orientation, record.m_Orientation);
    EXPECT_EQ(item.m_SmoothStart, CQuaternion(C3DVector(0, 1, 0), 0.5f));
    ExpectNear(Axis(view, C3DVector(0, 0, 1)), C3DVector(0, 0, 1));

    // Immediate: both frames turn, the camera takes the field of view, the smooth turn stops.
    EXPECT_TRUE(item.SetView(record, false));
    EXPECT_FALSE(item.m_bSmooth);
    ExpectNear(Axis(view, C3DVector(0, 0, 1)), C3DVector(0, 0, -1));
    ExpectNear(Axis(camera, C3DVector(0, 0, 1)), C3DVector(0, 0, -1));
    C3DVector position;
    view.GetPosition(position, RootFrame);
    EXPECT_EQ(position, C3DVector(1, 2, 3));
    EXPECT_EQ(CWarpItem::GetWarpCamera().m_FieldOfView, 1.0f);
}

TEST_F(WarpItemTest, TurnsRightAndDownAndStopsAtTheVertical)
{
    CFrame& view = CWarpItem::GetViewFrame();
    EXPECT_FALSE(CWarpItem::TurnView(kPi / 2, 0.0f));
    ExpectNear(Axis(view, C3DVector(0, 0, 1)), C3DVector(1, 0, 0));
    // The pitch turns about the view's own x axis: down is +y.
    EXPECT_FALSE(CWarpItem::TurnView(0.0f, kPi / 6));
    ExpectNear(Axis(view, C3DVector(0, 0, 1)), C3DVector(std::cos(kPi / 6), std::sin(kPi / 6), 0));
    // The yaw turns about the vertical of the root, whatever the pitch.
    EXPECT_FALSE(CWarpItem::TurnView(-kPi / 2, 0.0f));
    ExpectNear(Axis(view, C3DVector(0, 0, 1)), C3DVector(0, std::sin(kPi / 6), std::cos(kPi / 6)));

    struct Case
    {
        float pitch; // degrees, from straight ahead
        C3DVector forward;
    };
    for (Case c : {Case{120, {0, 1, 0}}, Case{-150, {0, -1, 0}}, Case{91, {0, 1, 0}}})
    {
        view.SetOrientation(RootFrame, CQuaternion());
        EXPECT_TRUE(CWarpItem::TurnView(0.0f, c.pitch * kPi / 180.0f)) << c.pitch;
        ExpectNear(Axis(view, C3DVector(0, 0, 1)), c.forward);
        // Never upside down: the view's down axis keeps to the forward half.
        EXPECT_GE(Axis(view, C3DVector(0, 1, 0)).z * (c.pitch > 0 ? -1.0f : 1.0f), -1e-4f);
    }
}

TEST_F(WarpItemTest, SettingsTable)
{
    struct Case
    {
        int32_t time;
        bool accepted;
        int32_t stored;
    };
    for (Case c : {Case{6000, true, 1000}, Case{5, true, 0}, Case{12, true, 2}, Case{0, false, 2}, Case{-6, false, 2}})
    {
        capture.Clear();
        EXPECT_EQ(CWarpItem::SetSmoothViewTime(c.time), c.accepted) << c.time;
        EXPECT_EQ(CWarpItem::GetSmoothViewTime(), c.stored) << c.time;
        EXPECT_EQ(capture.Text(), c.accepted ? "" : "Erreur( CWarpItem \\ SetSmoothViewTime ) : Time invalide( > 0 )  !\n");
    }

    float dead[4];
    auto expectDead = [&](float x0, float x1, float y0, float y1) {
        CWarpItem::GetCameraDeadScreen(dead);
        EXPECT_EQ(dead[0], x0);
        EXPECT_EQ(dead[1], x1);
        EXPECT_EQ(dead[2], y0);
        EXPECT_EQ(dead[3], y1);
    };
    CWarpItem::SetCameraDeadScreen(0.2f, 0.8f, 0.15f, 0.85f);
    CWarpItem::LockWarp();
    expectDead(0.0f, 1.0f, 0.0f, 1.0f);
    CWarpItem::UnlockWarp();
    expectDead(0.2f, 0.8f, 0.15f, 0.85f);
    // Locks nest: a second lock keeps what the first one saved, and the view stays still until
    // the outermost unlock.
    CWarpItem::LockWarp();
    CWarpItem::LockWarp();
    CWarpItem::UnlockWarp();
    expectDead(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(CWarpItem::IsWarpLocked());
    CWarpItem::UnlockWarp();
    expectDead(0.2f, 0.8f, 0.15f, 0.85f);
    EXPECT_FALSE(CWarpItem::IsWarpLocked());
    // An unlock too many changes nothing, and the next lock still nests from zero.
    CWarpItem::UnlockWarp();
    expectDead(0.2f, 0.8f, 0.15f, 0.85f);
    CWarpItem::LockWarp();
    expectDead(0.0f, 1.0f, 0.0f, 1.0f);
    CWarpItem::UnlockWarp();
    expectDead(0.2f, 0.8f, 0.15f, 0.85f);
    // A dead screen set while locked is the one the outermost unlock brings back.
    CWarpItem::LockWarp();
    CWarpItem::SetCameraDeadScreen(0.3f, 0.7f, 0.3f, 0.7f);
    expectDead(0.3f, 0.7f, 0.3f, 0.7f);
    CWarpItem::LockWarp();
    CWarpItem::UnlockWarp();
    expectDead(0.0f, 1.0f, 0.0f, 1.0f);
    CWarpItem::UnlockWarp();
    expectDead(0.3f, 0.7f, 0.3f, 0.7f);

    CWarpItem::SetSpeed(2.5f);
    EXPECT_EQ(CWarpItem::GetSpeed(), 2.5f);
    CWarpItem::LockCamera(true);
    EXPECT_TRUE(CWarpItem::IsCameraLocked());
    EXPECT_EQ(CWarpItem::GetMouseVelocity(), 2.0f);
    CWarpItem::SetMouseVelocity(3.0f);
    EXPECT_EQ(CWarpItem::GetMouseVelocity(), 3.0f);
    float x, y;
    CWarpItem::GetPosPlayer(x, y);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
}
