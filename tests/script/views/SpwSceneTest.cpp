// Sprite warps in a view scene: created from their records with their ".SPW" or ".SPR" files
// (written by the project's sprite writer into a loose data folder), painted into the panorama's
// faces through the phases of their animation, hit under the mouse with their notifications and
// cursors, hidden and shown through the decor's saved states, placed by their decor frame or the
// track of their ".db" file, and the random ambient animations (tics) that they start.
#include "SpwSceneFixture.h"

#include "engine/CoreParts.h"

#include "scene3d/DbScene.h"

#include <sstream>

namespace
{
using namespace spwtest;

// Start 0-1, one loop pass 2-3, end 4-5; the end is notified, so nothing plays afterwards.
const Phases kSpin = {"Spin", {0, 1}, {2, 3}, 1, {4, 5}, true, true};

TEST_F(SpwSceneTest, TheFramesOfEachPhaseArePaintedIntoTheFacesAndTakenOutAgain)
{
    WriteSpw("Fan1.spw", test::SpwSquares(6));
    AddPanorama();
    AddSprite("Fan", "spw\\Fan1.spw", {kSpin}, "Spin");
    Build();
    CSpwItem* fan = Sprite("Fan");
    ASSERT_NE(fan, nullptr);
    EXPECT_FALSE(fan->IsSheet()) << "the extension is compared without regard to case";
    EXPECT_EQ(fan->GetFrameCount(), 6);
    EXPECT_EQ(fan->GetFrameDuration(), 66) << "15 frames per second";

    // What the faces show without the sprite warp.
    CSurface* face = GetPanoramaState().faceTable[0];
    ASSERT_NE(face, nullptr);
    uint32_t before = 0;
    {
        CSurfaceLock lock(*face, SURFACE_LOCK_READ);
        before = Get(*face, 3, 3);
    }

    // One update every frame duration: the first frame is held once, then each frame shows.
    const int expected[] = {0, 0, 1, 2, 3, 4, 5};
    for (int step = 0; step < 7; ++step)
    {
        const Rgb seen = FrameAndDraw(step * 66);
        EXPECT_TRUE(Same(seen, test::SpwFrameColour(expected[step])))
            << "step " << step << ": " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
    }
    // Past the end phase nothing is current any more; the faces show their own picture.
    const Rgb after = FrameAndDraw(7 * 66);
    EXPECT_EQ(fan->GetCurrentAnimName(), nullptr);
    for (int k = 0; k < 6; ++k)
        EXPECT_FALSE(Same(after, test::SpwFrameColour(k)));
    CSurfaceLock lock(*face, SURFACE_LOCK_READ);
    EXPECT_EQ(Get(*face, 3, 3), before) << "the painted rectangles are restored after every draw";
}

TEST_F(SpwSceneTest, ItemsWithoutTheirFileAreNotMadeAndSheetsDrawFlat)
{
    WriteSpw("Lamp.spr", test::SprSquares(2, 8));
    AddPanorama();
    AddSprite("Missing", "spw\\Nothing.spw", {kSpin}, "Spin");
    AddSprite("Empty", "", {kSpin}, "Spin");
    AddSprite("Lamp", "spw\\Lamp.spr", {{"On", {-1, -1}, {0, 1}, -1, {-1, -1}, true}}, "On", 2, true);
    Build();
    EXPECT_EQ(scene.FindItem("Missing"), nullptr);
    EXPECT_EQ(scene.FindItem("Empty"), nullptr);
    CSpwItem* lamp = Sprite("Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->IsSheet());

    // Without a position the sheet is drawn and hit at (0, 0).
    Frame(0, 0, 0);
    scene.Draw();
    EXPECT_TRUE(Same(BackPixel(2, 2), test::SpwFrameColour(0)));
    EXPECT_TRUE(lamp->HitTest(2, 2));
    EXPECT_FALSE(lamp->HitTest(100, 100));
    // Placed at the screen's middle, it is drawn there and answers there.
    lamp->SetPos(0.5f, 0.5f);
    scene.Draw();
    EXPECT_TRUE(Same(BackPixel(kWidth / 2 + 2, kHeight / 2 + 2), test::SpwFrameColour(0)));
    EXPECT_TRUE(lamp->HitTest(kWidth / 2 + 2, kHeight / 2 + 2));
    EXPECT_FALSE(lamp->HitTest(2, 2));
    lamp->SetPos(-1.0f, -1.0f);
    EXPECT_TRUE(lamp->HitTest(2, 2)) << "(-1, -1) is no position";
}

TEST_F(SpwSceneTest, HoverClickAndTheCursorOfTheBehaviour)
{
    WriteSpw("Fan1.spw", test::SpwSquares(2, 0, 0, 8));
    AddPanorama();
    AddSprite("Fan", "spw\\Fan1.spw", {{"Turn", {-1, -1}, {0, 1}, -1, {-1, -1}, true}}, "Turn", 2, true);
    Build();
    int32_t inX = 0, inY = 0, outX = 0, outY = 0;
    ASSERT_TRUE(FindPoint(true, inX, inY));
    ASSERT_TRUE(FindPoint(false, outX, outY));
    CSpwItem* fan = Sprite("Fan");
    ASSERT_NE(fan, nullptr);
    EXPECT_TRUE(fan->HitTest(inX, inY));
    EXPECT_FALSE(fan->HitTest(outX, outY));
    Notes();
    Cursors();

    Frame(0, outX, outY);
    Frame(10, inX, inY);
    EXPECT_EQ(core->GetFocusName(), "SPWFan");
    Frame(20, inX, inY, true);
    Frame(30, inX, inY);
    Frame(40, outX, outY);
    EXPECT_EQ(Notes(), "Update 0;Sprite Fan 1 0;Update 10;Sprite Fan 1 1;Update 10;Update 10;Sprite Fan 0 0;Update 10;");
    std::vector<int32_t> cursors = Cursors(true);
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.front(), 11) << "examinable";

    // A combination of behaviours changes no cursor; 16 shows the destination cursor.
    fan->SetBehaviour(3);
    Frame(50, inX, inY);
    EXPECT_TRUE(Cursors(true).empty());
    fan->SetBehaviour(16);
    Frame(60, inX, inY);
    EXPECT_EQ(Cursors(true), std::vector<int32_t>{9});

    // With the sprite switch off the item lets go of the mouse and takes no more.
    Notes();
    CSpwItem::EnableSprites(false);
    Frame(70, inX, inY);
    EXPECT_EQ(Notes(), "Sprite Fan 0 0;Update 10;");
    CSpwItem::EnableSprites(true);

    // Hidden, it is not under the mouse.
    fan->SetVisible(false);
    EXPECT_FALSE(fan->HitTest(inX, inY));
}

TEST_F(SpwSceneTest, HidingAndShowingKeepTheAnimationInTheDecor)
{
    CDecor& decor = UseDecor();
    WriteSpw("Fan1.spw", test::SpwSquares(6));
    AddPanorama();
    AddSprite("Fan", "spw\\Fan1.spw", {kSpin, {"Idle", {-1, -1}, {0, 0}, -1, {-1, -1}, true}}, "Spin");
    Build();
    CSpwItem* fan = Sprite("Fan");
    ASSERT_NE(fan, nullptr);
    ASSERT_TRUE(fan->PlayAnim("Spin", 1, true));
    fan->SetVisible(false);
    EXPECT_FALSE(fan->IsVisible());
    EXPECT_EQ(fan->GetCurrentAnimName(), nullptr);
    ASSERT_EQ(decor.GetSpriteStates().count("Fa1"), 1u);
    EXPECT_EQ(decor.GetSpriteStates().at("Fa1").m_Animation, "Spin");
    EXPECT_FALSE(decor.GetSpriteStates().at("Fa1").m_bVisible);
    // A hidden item is not drawn.
    Frame(0, 0, 0);
    scene.Draw();
    for (int k = 0; k < 6; ++k)
        EXPECT_FALSE(Same(BackPixel(kWidth / 2, kHeight / 2), test::SpwFrameColour(k)));

    fan->SetVisible(true);
    EXPECT_TRUE(fan->IsVisible()) << "showing shows the item, whatever the hiding stored";
    ASSERT_NE(fan->GetCurrentAnimName(), nullptr);
    EXPECT_STREQ(fan->GetCurrentAnimName(), "Spin");
    EXPECT_EQ(fan->GetCurrentAnimFrame(), 1);

    // Without a saved state, showing starts the first default animation in name order.
    decor.GetSpriteStates().clear();
    fan->SetVisible(false);
    decor.GetSpriteStates().clear();
    fan->SetVisible(true);
    EXPECT_STREQ(fan->GetCurrentAnimName(), "Idle");
}

TEST_F(SpwSceneTest, TheFrameComesFromTheDecorOrFromTheTrackOfTheDbFile)
{
    CDecor& decor = UseDecor();
    decor.m_SceneFile = "House";
    // The ".db" file of the key "Fa1" and the decor's ".db" name: a track moving along z.
    CDbScene db;
    CDbAnimation& track = db.m_Animations["Move"];
    track.m_Name = "Move";
    track.m_PositionKeys.resize(2);
    track.m_PositionKeys[0].m_Time = 0;
    track.m_PositionKeys[0].m_Position = C3DVector(0, 0, 10);
    track.m_PositionKeys[1].m_Time = 4;
    track.m_PositionKeys[1].m_Position = C3DVector(0, 0, 50);
    std::ostringstream out(std::ios::binary);
    WriteDbScene(out, db);
    test::WriteFile(dir / "CMN/CMN/Db/Fa1House.db", out.str());
    WriteSpw("Fan1.spw", test::SpwSquares(6));
    WriteSpw("Bird.spw", test::SpwSquares(6));
    AddPanorama();
    AddSprite("Fan", "spw\\Fan1.spw", {{"Move", {-1, -1}, {0, 4}, -1, {-1, -1}, true}}, "Move");
    // The decor holds a camera frame for the key "Bid": the bird stands there.
    decor.m_CameraFrames.emplace(std::piecewise_construct, std::forward_as_tuple("BID"),
                                 std::forward_as_tuple(RootFrame, C3DVector(7, 8, 9), CQuaternion(), 1.0f));
    AddSprite("Bird", "spw\\Bird.spw", {{"Fly", {-1, -1}, {0, 4}, -1, {-1, -1}, true}}, "Fly");
    Build();
    CSpwItem* fan = Sprite("Fan");
    CSpwItem* bird = Sprite("Bird");
    ASSERT_NE(fan, nullptr);
    ASSERT_NE(bird, nullptr);
    EXPECT_FLOAT_EQ(fan->GetWorldPosition().z, 10.0f);
    ASSERT_TRUE(fan->PlayAnim("Move", 2, true));
    EXPECT_FLOAT_EQ(fan->GetWorldPosition().z, 30.0f);
    EXPECT_FLOAT_EQ(bird->GetWorldPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(bird->GetWorldPosition().z, 9.0f);
    ASSERT_TRUE(bird->PlayAnim("Fly", 3, true));
    EXPECT_FLOAT_EQ(bird->GetWorldPosition().z, 9.0f) << "a decor frame has no track";

    // The scene orders the sprite warps by their frames: the bird is nearer the camera.
    scene.SortSpriteWarps(CWarpItem::GetWarpCamera().m_Frame);
    ASSERT_EQ(scene.GetSpriteWarps().size(), 2u);
    EXPECT_EQ(scene.GetSpriteWarps().front(), bird);
}

// ---- Random ambient animations

TEST_F(SpwSceneTest, ATicPlaysAtTheEndOfALoopPassAndReturnsToTheFormerAnimation)
{
    WriteSpw("Ck_A.spw", test::SpwSquares(4));
    AddPanorama();
    SpwItemRecord& record = AddSprite("Clock", "spw\\Ck_A.spw",
                                      {{"Tick", {-1, -1}, {0, 1}, -1, {-1, -1}, true}, {"Swing", {2, 3}, {-1, -1}, 0, {-1, -1}}},
                                      "Tick");
    record.m_Events.push_back(SpwAnimEvent{"A_Swing", "Tick", 100, 0, -1});
    Build();
    CSpwItem* clock = Sprite("Clock");
    ASSERT_NE(clock, nullptr);
    manager->FlushActionNotify();

    std::vector<std::string> states;
    for (int step = 0; step < 10; ++step)
    {
        Frame(step * 66, 0, 0);
        const char* name = clock->GetCurrentAnimName();
        states.push_back(std::string(name ? name : "-") + ":" +
                         std::to_string(name ? clock->GetAnimations()->at(name).m_Frame : -1));
    }
    // Tick 0 (held), 0, 1; the pass ends and the tic plays its start phase from its first frame
    // (held once), then Tick again, and the next pass starts the tic anew.
    EXPECT_EQ(states, (std::vector<std::string>{"Tick:0", "Tick:0", "Tick:1", "Swing:2", "Swing:2", "Swing:3", "Tick:0",
                                                "Tick:0", "Tick:1", "Swing:2"}));
    // The scene's script hears of each tic.
    const std::string notes = Notes();
    EXPECT_NE(notes.find("Action CkA Swing StartTic;"), std::string::npos) << notes;
    EXPECT_EQ(record.m_Events.front().m_LastStart, 6 * 66) << "the delay counts from the end of the tic";
}

TEST_F(SpwSceneTest, ShortEventNamesAndUnlikelyChancesStartNoTic)
{
    WriteSpw("Ck_A.spw", test::SpwSquares(4));
    AddPanorama();
    SpwItemRecord& record = AddSprite("Clock", "spw\\Ck_A.spw",
                                      {{"Tick", {-1, -1}, {0, 1}, -1, {-1, -1}, true}, {"Swing", {2, 3}, {-1, -1}, 0, {-1, -1}}},
                                      "Tick");
    // One character names no animation; two name the empty one; a long delay is not over yet.
    record.m_Events.push_back(SpwAnimEvent{"A", "Tick", 100, 0, -1});
    record.m_Events.push_back(SpwAnimEvent{"A_", "Tick", 100, 0, -1});
    record.m_Events.push_back(SpwAnimEvent{"A_Swing", "Tick", 100, 100000, -1});
    Build();
    CSpwItem* clock = Sprite("Clock");
    ASSERT_NE(clock, nullptr);
    for (int step = 0; step < 12; ++step)
    {
        Frame(step * 66, 0, 0);
        EXPECT_STREQ(clock->GetCurrentAnimName(), "Tick") << step;
    }
    EXPECT_EQ(CRandomAnimScheduler::Get().GetTicCount(), 0u);
}

TEST_F(SpwSceneTest, ATicOfAReleasedSceneIsForgottenWithItsRecords)
{
    WriteSpw("Ck_A.spw", test::SpwSquares(4));
    AddPanorama();
    SpwItemRecord& record = AddSprite("Clock", "spw\\Ck_A.spw",
                                      {{"Tick", {-1, -1}, {0, 1}, -1, {-1, -1}, true}, {"Swing", {2, 3}, {-1, -1}, 0, {-1, -1}}},
                                      "Tick");
    record.m_Events.push_back(SpwAnimEvent{"A_Swing", "Tick", 100, 0, -1});
    Build();
    for (int step = 0; step < 4; ++step)
        Frame(step * 66, 0, 0);
    ASSERT_STREQ(Sprite("Clock")->GetCurrentAnimName(), "Swing");
    ASSERT_EQ(CRandomAnimScheduler::Get().GetTicCount(), 1u);

    // The level goes: the scene's items and records are freed, and the tic with them.
    scene.DestroyItems();
    scene.Release();
    EXPECT_EQ(CRandomAnimScheduler::Get().GetTicCount(), 0u);

    // A sprite warp of the same key ending a "Swing" of its own does not reach the freed event.
    AddPanorama();
    SpwItemRecord& again = AddSprite("Clock", "spw\\Ck_A.spw",
                                     {{"Tick", {-1, -1}, {0, 1}, -1, {-1, -1}, true}, {"Swing", {2, 3}, {-1, -1}, 0, {-1, -1}}},
                                     "Tick");
    (void)again;
    Build();
    CSpwItem* clock = Sprite("Clock");
    ASSERT_NE(clock, nullptr);
    ASSERT_TRUE(clock->PlayAnim("Swing", -1, true));
    EXPECT_FALSE(CRandomAnimScheduler::Get().EndTic(clock, 1000));
    for (int step = 0; step < 6; ++step)
        Frame(1000 + step * 66, 0, 0);
    EXPECT_STREQ(clock->GetCurrentAnimName(), "Tick") << "a start phase alone falls back to the default";
}
} // namespace

namespace
{
using namespace spwtest;

// Items whose files share the first two letters form a group: hiding one stores its visibility
// into every saved state of the group, whatever their fourth letter; other groups keep theirs.
TEST_F(SpwSceneTest, HidingOneItemStoresItsVisibilityIntoItsWholeGroup)
{
    CDecor& decor = UseDecor();
    WriteSpw("Fan1.spw", test::SpwSquares(6));
    AddPanorama();
    AddSprite("Fan", "spw\\Fan1.spw", {kSpin}, "Spin");
    Build();
    CSpwItem* fan = Sprite("Fan");
    ASSERT_NE(fan, nullptr);
    auto& states = decor.GetSpriteStates();
    states["Fa2"].m_Animation = "Spin"; // the same group, another fourth letter
    states["Fa"].m_Animation = "Spin";  // the same group, no fourth letter
    states["Ck1"].m_Animation = "Spin"; // another group
    ASSERT_TRUE(fan->PlayAnim("Spin", 0, true));
    fan->SetVisible(false);
    for (const char* key : {"Fa1", "Fa2", "Fa"})
        EXPECT_FALSE(states.at(key).m_bVisible) << key;
    EXPECT_TRUE(states.at("Ck1").m_bVisible);
}

TEST_F(SpwSceneTest, NameKeysNeverReadPastShortFileNames)
{
    struct KeyCase
    {
        const char* file;
        const char* group;
        const char* letter;
    };
    const KeyCase cases[] = {
        {"spw\\Ck_A.spw", "Ck", "A"}, {"spw\\Abc.spw", "Ab", ""}, {"spw\\A.spw", "A", ""},
        {"spw\\.spw", "", ""},        {"spw\\Ck_Ab.x\\Fan.spw", "Fa", ""},
    };
    for (const KeyCase& c : cases)
    {
        CSpwItem item;
        item.Create("Item", c.file, 66); // the file need not exist for its keys
        std::string group, letter;
        item.GetNameKeys(group, letter);
        EXPECT_EQ(group, c.group) << c.file;
        EXPECT_EQ(letter, c.letter) << c.file;
    }
}
} // namespace

namespace
{
using namespace spwtest;

TEST_F(SpwSceneTest, OnTheDirect3DPathTheFrameIsDrawnOnTheCube)
{
    OpenDisplay(true, kWidth, kHeight);
    // The core's square texture buffers, as its display makes them: 256 down to 16 texels.
    uint32_t size = 256;
    for (CTextureBuffer& buffer : core->GetTextureBuffers())
    {
        buffer.m_Surface.texture.Initialize(size, size, core->GetTextureFormat(), DDS_TEXTURE | DDS_MANAGED);
        size /= 2;
    }
    WriteSpw("Fan1.spw", test::SpwSquares(3));
    AddPanorama();
    AddSprite("Fan", "spw\\Fan1.spw", {{"Turn", {-1, -1}, {0, 2}, -1, {-1, -1}, true}}, "Turn");
    Build();
    ASSERT_NE(Sprite("Fan"), nullptr);
    const int expected[] = {0, 0, 1, 2, 0};
    for (int step = 0; step < 5; ++step)
    {
        const Rgb seen = FrameAndDraw(step * 66);
        EXPECT_TRUE(Same(seen, test::SpwFrameColour(expected[step])))
            << "step " << step << ": " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
    }
    // Nothing is marked in the face masks on this path, and the z-buffer states are kept.
    for (const CFaceMask& mask : Panorama()->m_FaceMasks)
        EXPECT_FALSE(mask.IsDirty());
    for (CTextureBuffer& buffer : core->GetTextureBuffers())
        buffer.m_Surface.Release();
}
} // namespace
