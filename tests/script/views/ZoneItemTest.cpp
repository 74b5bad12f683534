// Clickable zones: the hit test by table (the ray through the panorama, the even-odd rule on a
// fixed view), and the focus chain of entering, leaving and clicking through the scene's update.
#include "WalkFixture.h"

#include <cmath>

namespace
{
using namespace walktest;

class ZoneTest : public WalkTest
{
};

TEST_F(ZoneTest, TheEvenOddRuleTakesLeftAndTopEdgesAndLeavesRightAndBottomOnes)
{
    const int32_t square[8] = {100, 100, 200, 100, 200, 200, 100, 200};
    // A dart: the notch right of the corner (150, 150) is outside.
    const int32_t dart[8] = {100, 100, 200, 100, 150, 150, 100, 200};
    const int32_t flat[8] = {100, 100, 200, 100, 200, 100, 100, 100};
    struct Case
    {
        const int32_t (*quad)[8];
        int32_t x, y;
        bool inside;
    } cases[] = {
        {&square, 100, 100, true},  {&square, 150, 199, true},  {&square, 200, 150, false},
        {&square, 150, 200, false}, {&square, 199, 100, true},  {&square, 99, 150, false},
        {&square, 150, 99, false},  {&dart, 110, 150, true},    {&dart, 180, 150, false},
        {&dart, 170, 110, true},    {&flat, 150, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZoneItem::InsideQuad(*c.quad, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(ZoneTest, AZoneOnAFixedViewTestsItsCornersAsScreenPoints)
{
    CFixedViewItem view;
    const float corners[12] = {100.9f, 100.2f, 7, 200, 100, 7, 200, 200.7f, 7, 100, 200, 7};
    const uint8_t staged = 0;
    CZoneItem zone;
    ASSERT_TRUE(zone.SetWarp(&view));
    ASSERT_TRUE(zone.Create("Desk", corners, "Level1", "Warp_2", "Warp_2", &staged, "", ""));
    EXPECT_TRUE(zone.HitTest(100, 100)); // corners truncated toward zero
    EXPECT_FALSE(zone.HitTest(200, 150));
    zone.Enable(false);
    EXPECT_FALSE(zone.HitTest(150, 150));

    // Corners far beyond the integers: no undefined conversion, a quadrilateral still.
    const float huge[12] = {-1e30f, -1e30f, 0, 1e30f, -1e30f, 0, 1e30f, 1e30f, 0, -1e30f, 1e30f, 0};
    CZoneItem everywhere;
    everywhere.SetWarp(&view);
    everywhere.Create("All", huge, "", "", "", &staged, "", "");
    EXPECT_TRUE(everywhere.HitTest(0, 0));
    EXPECT_FALSE(everywhere.SetWarp(nullptr));
}

TEST_F(ZoneTest, ARayFromTheCubeCentreHitsTheZonesTrianglesOnBothFaces)
{
    AddPanorama();
    ZoneItemRecord front = FrontZone("Front", 0.2f);
    // The same square wound the other way, and one on the back face.
    ZoneItemRecord reversed = front;
    reversed.m_Name = "Reversed";
    const float backwards[12] = {-0.2f, 0.2f, 1, 0.2f, 0.2f, 1, 0.2f, -0.2f, 1, -0.2f, -0.2f, 1};
    std::copy(backwards, backwards + 12, reversed.m_Corners);
    ZoneItemRecord back = front;
    back.m_Name = "Back";
    for (int k = 2; k < 12; k += 3)
        back.m_Corners[k] = -1.0f;
    AddZone(front);
    AddZone(reversed);
    AddZone(back);
    Build();
    ASSERT_NE(Panorama(), nullptr);

    // The 76-degree camera over 320 pixels: 0.2 at depth 1 is about 41 pixels from the centre.
    struct Case
    {
        const char* zone;
        float yaw; // degrees
        int32_t x, y;
        bool hit;
    } cases[] = {
        {"Front", 0, 160, 120, true},  {"Front", 0, 198, 120, true},  {"Front", 0, 204, 120, false},
        {"Front", 0, 160, 82, true},   {"Front", 0, 160, 76, false},  {"Front", 0, 122, 158, true},
        {"Front", 180, 160, 120, false}, {"Reversed", 0, 160, 120, true}, {"Reversed", 0, 100, 120, false},
        {"Back", 0, 160, 120, false},  {"Back", 180, 160, 120, true},
    };
    for (const Case& c : cases)
    {
        CWarpItem::GetWarpCamera().m_Frame.SetOrientation(
            RootFrame, CQuaternion(C3DVector(0, 1, 0), c.yaw * 3.14159265f / 180.0f));
        EXPECT_EQ(Zone(c.zone)->HitTest(c.x, c.y), c.hit) << c.zone << " " << c.yaw << " " << c.x << "," << c.y;
    }
}

TEST_F(ZoneTest, ACreaterWithoutAViewItemMakesNoZone)
{
    AddZone(FrontZone("Lost", 0.2f));
    capture.Clear();
    Build();
    EXPECT_EQ(Zone("Lost"), nullptr);
    EXPECT_EQ(capture.Text(), "Erreur ( CSpwItem \\ Creater ) : Erreur pointeur de warp invalide  !\n");
}

TEST_F(ZoneTest, EnteringStayingLeavingAndClickingNotifyTheSceneScriptAndMoveThePlayer)
{
    AddPanorama();
    AddZone(FrontZone("Door", 0.2f));
    Build();
    Frame(0, 10, 10);
    EXPECT_EQ(Notes(), "Update 0;");
    Frame(10, 160, 120);
    EXPECT_EQ(Notes(), "Zone Door 1 0;Update 10;");
    EXPECT_EQ(core->GetPrevFocusName(), "ZCNDoor");
    Frame(20, 165, 120);
    EXPECT_EQ(Notes(), "Update 10;");
    Frame(30, 10, 10);
    EXPECT_EQ(Notes(), "Zone Door 0 0;Update 10;");
    EXPECT_EQ(core->GetPrevFocusName(), "");

    // The click: notified, the move queued for the next frame, the click consumed.
    Frame(40, 160, 120, true);
    EXPECT_EQ(Notes(), "Zone Door 1 1;Update 10;");
    EXPECT_TRUE(core->IsLevelChangePending());
    EXPECT_EQ(core->GetPendingDecor(), "Level1");
    EXPECT_EQ(core->GetPendingScene(), "Warp_2");
    EXPECT_EQ(core->GetPendingCamera(), "Warp_2");
    EXPECT_EQ(core->GetClickLatches()[0], 0);
    // Holding the button is no new click.
    core->SetLevelChangePending(false);
    core->GetClickLatches()[0] = 1;
    core->GetClickLatches()[3] = 1;
    MouseX = 160;
    MouseY = 120;
    scene.Update(50);
    EXPECT_EQ(Notes(), "Update 10;");
    EXPECT_FALSE(core->IsLevelChangePending());
}

TEST_F(ZoneTest, AHandlerThatAnswersNothingCancelsTheMoveButTakesTheClick)
{
    AddPanorama();
    AddZone(FrontZone("Door", 0.2f));
    ZoneItemRecord staged = FrontZone("Stairs", 0.2f, "Warp_3");
    staged.m_Staged = 1;
    staged.m_Movie = "vid\\stairs.ix";
    staged.m_View = "Back";
    AddZone(staged);
    Build();
    manager->ExecuteString("ZONE_ANSWER = nil");
    Frame(0, 160, 120, true);
    EXPECT_EQ(Notes(), "Zone Door 1 1;Update 0;");
    EXPECT_FALSE(core->IsLevelChangePending());
    EXPECT_FALSE(core->IsZoneTransition());
    EXPECT_EQ(core->GetClickLatches()[0], 0);

    // The staged zone, alone under the mouse, hands its five names over in order.
    Zone("Door")->SetVisible(false);
    manager->ExecuteString("ZONE_ANSWER = 1");
    Frame(10, 10, 10);
    Notes();
    Frame(20, 160, 120, true);
    EXPECT_EQ(Notes(), "Zone Stairs 1 1;Update 10;");
    EXPECT_TRUE(core->IsZoneTransition());
    EXPECT_FALSE(core->IsLevelChangePending());
    EXPECT_EQ(core->GetZoneDecor() + "|" + core->GetZoneScene() + "|" + core->GetZoneCamera() + "|" +
                  core->GetZoneVideo() + "|" + core->GetZoneView(),
              "Level1|Warp_3|Warp_3|vid\\stairs.ix|Back");
}

TEST_F(ZoneTest, TheFirstZoneUpdatedTakesTheFocusTheCursorAndTheClick)
{
    AddPanorama();
    ZoneItemRecord left = FrontZone("Left", 0.2f), right = FrontZone("Right", 0.2f);
    for (int k = 0; k < 12; k += 3)
    {
        left.m_Corners[k] -= 0.2f;
        right.m_Corners[k] += 0.2f;
    }
    ZoneItemRecord over = FrontZone("Over", 0.3f, "UNKNOW");
    AddZone(left);
    AddZone(right);
    AddZone(over);
    Build();
    Cursors();

    // Straight from one zone into the next: the one left hears it first, through the same script.
    Frame(0, 130, 120);
    EXPECT_EQ(Notes(), "Zone Left 1 0;Update 0;");
    Frame(10, 190, 120);
    EXPECT_EQ(Notes(), "Zone Left 0 0;Zone Right 1 0;Update 10;");
    // The panorama shows its cursor first, then one zone a frame replaces it.
    EXPECT_EQ(Cursors(), (std::vector<int32_t>{8, 9, 8, 9}));

    // The overlapping zone gets nothing while the first one holds the mouse, and takes the click
    // only where it is alone.
    Frame(20, 190, 120, true);
    EXPECT_EQ(Notes(), "Zone Right 1 1;Update 10;");
    Frame(30, 160, 175);
    EXPECT_EQ(Notes(), "Zone Right 0 0;Zone Over 1 0;Update 10;");

    // With isolated zones handled, a zone without a destination (its scene "unknow" in any case)
    // shows the neutral cursor.
    Cursors();
    CZoneItem::SetHandleIsolatedZone(true);
    Frame(40, 160, 175);
    EXPECT_EQ(Cursors(true), (std::vector<int32_t>{8}));
    Frame(50, 130, 120);
    EXPECT_EQ(Cursors(true), (std::vector<int32_t>{9}));
}

TEST_F(ZoneTest, HidingDisablingAndResettingTheFocusSendTheLeavingNotificationOnce)
{
    AddPanorama();
    const std::string longName(300, 'z');
    AddZone(FrontZone(longName, 0.2f));
    AddZone(FrontZone("Door", 0.3f));
    Build();
    CZoneItem* zone = Zone(longName.c_str());
    ASSERT_NE(zone, nullptr);

    Frame(0, 160, 120);
    EXPECT_EQ(Notes(), "Zone " + longName + " 1 0;Update 0;");
    // The game forgets the item under the mouse: it hears that it left, and enters again.
    core->SetResetFocus(true);
    Frame(10, 160, 120);
    EXPECT_EQ(Notes(), "Zone " + longName + " 0 0;Zone " + longName + " 1 0;Update 10;");
    EXPECT_FALSE(core->IsResetFocus());

    zone->SetVisible(false);
    Frame(20, 160, 120);
    EXPECT_EQ(Notes(), "Zone " + longName + " 0 0;Zone Door 1 0;Update 10;");
    zone->SetVisible(true);
    Zone("Door")->SetVisible(false);
    Frame(30, 10, 10);
    Notes();

    // Zones switched off while the mouse is on one: one leaving notification, no cursor, no click.
    Frame(40, 160, 120);
    EXPECT_EQ(Notes(), "Zone " + longName + " 1 0;Update 10;");
    Cursors();
    CZoneItem::EnableZones(false);
    Frame(50, 160, 120, true);
    EXPECT_EQ(Notes(), "Zone " + longName + " 0 0;Update 10;");
    Frame(60, 160, 120);
    EXPECT_EQ(Notes(), "Update 10;");
    EXPECT_TRUE(Cursors(true).empty());
    EXPECT_FALSE(core->IsLevelChangePending());

    // With the flag set and no previous focus nothing is sent and the flag is cleared.
    core->SetResetFocus(true);
    Frame(70, 10, 10);
    EXPECT_EQ(Notes(), "Update 10;");
    EXPECT_FALSE(core->IsResetFocus());
}

TEST_F(ZoneTest, TheSpriteWarpTheMouseComesFromHearsThatItLeft)
{
    AddPanorama();
    AddZone(FrontZone("Door", 0.2f));
    Build();
    Frame(0, 10, 10);
    Notes();
    core->SetPrevFocusName("SPWBird");
    MouseX = 160;
    MouseY = 120;
    core->SetFocusName("");
    Zone("Door")->Update(10);
    EXPECT_EQ(Notes(), "Sprite Bird 0 0;Zone Door 1 0;");
    EXPECT_EQ(core->GetFocusName(), "ZCNDoor");
}
} // namespace
