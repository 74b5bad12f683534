// A view scene as the level phase runs it, for the zones, the steering and the scene's frame: the
// panorama test display and shared state, a script state whose scene script writes every
// notification into the global NOTES, and a scene whose items come from loader records through
// their Creaters (the panorama read from a small JP6 file in a loose data folder).
#pragma once
#include "views/PanoramaFixture.h"

#include "core/Log.h"
#include "display/Input.h"
#include "resources/FileManager.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "views/ItemLoaders.h"
#include "views/ViewItem.h"
#include "views/WarpEffects.h"
#include "views/ZoneItem.h"

extern "C" {
#include <lua.h>
}

#include <string>

namespace walktest
{
using namespace panoramatest;
using jp6test::Near;
using jp6test::SixFaces;
using jp6test::WrittenJp6;

// The scene script: notifications are noted in order; ZONE_ANSWER is what a click answers.
inline const char* const kSceneScript = R"lua(
WALK = {}
NOTES = ""
ZONE_ANSWER = 1
function WALK.ZoneClicNotify(zone, inside, click)
    NOTES = NOTES .. format("Zone %s %s %s;", zone, inside, click)
    return ZONE_ANSWER
end
function WALK.SpriteNotify(sprite, inside, click)
    NOTES = NOTES .. format("Sprite %s %s %s;", sprite, inside, click)
end
function WALK.Update(ms)
    NOTES = NOTES .. format("Update %s;", ms)
    return 1
end
)lua";

// A zone on the panorama's front face (z = 1), corners in screen order from the top left,
// spanning half-size units of the cube's side.
inline ZoneItemRecord FrontZone(const std::string& name, float half, const std::string& scene = "Warp_2")
{
    ZoneItemRecord record;
    record.m_Name = name;
    const float corners[12] = {-half, -half, 1, half, -half, 1, half, half, 1, -half, half, 1};
    std::copy(corners, corners + 12, record.m_Corners);
    record.m_Decor = "Level1";
    record.m_Scene = scene;
    record.m_Camera = scene;
    return record;
}

class WalkTest : public PanoramaTest
{
protected:
    static constexpr int kWidth = 320, kHeight = 240;

    void SetUp() override
    {
        PanoramaTest::SetUp();
        // The scene frees its records through the registry.
        ASSERT_TRUE(RegisterItemLoaders());
        ResetEffects();
        ResetInputStateForTest();
        CZoneItem::EnableZones(true);
        CZoneItem::SetHandleIsolatedZone(false);
        OpenDisplay(false, kWidth, kHeight);
        test::MakeDirs(dir / "CMN/CMN/Pano");
        test::MakeDirs(dir / "CMN/CMN/Scp");
        const auto bytes = WrittenJp6(16, 16, SixFaces(16, 16));
        test::WriteFile(dir / "CMN/CMN/Pano/Walk.jp6", std::string(bytes.begin(), bytes.end()));
        test::WriteFile(dir / "CMN/CMN/Scp/Walk.scp", kSceneScript);
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath((dir.Path() + "/").c_str());
        manager = core->GetScriptManager();
        ASSERT_TRUE(manager->Create(nullptr));
        manager->ExecuteString("_ALERT = function(message) end");
        script = GetNewScriptHandle();
        ASSERT_TRUE(manager->CreateScript(nullptr, script, "Scp\\Walk.scp"));
        scene.m_nScript = script;
        scene.m_Name = "Warp_1";
        core->GetFlags().m_bCursorShown = 1;
    }

    void TearDown() override
    {
        scene.DestroyItems();
        scene.Release();
        manager->Destroy();
        ResetEffects();
        ResetInputStateForTest();
        CZoneItem::EnableZones(true);
        CZoneItem::SetHandleIsolatedZone(false);
        PanoramaTest::TearDown();
    }

    static void ResetEffects() { GetPanoramaEffects() = PanoramaEffects(); }

    // Adds an item record made by the type's Loader's record type; the scene owns both.
    template <typename Record>
    void Add(const char* type, ItemCreater creater, const Record& record)
    {
        ITEM* item = new ITEM();
        item->m_Name = record.m_Name;
        item->m_TypeName = type;
        item->m_Creater = creater;
        item->m_pData = new Record(record);
        scene.AddItem(item);
    }
    void AddPanorama() { Add("CWarpItem", CWarpItem::Creater, WarpItemRecord{"Pano", "pano\\walk.jp6"}); }
    void AddZone(const ZoneItemRecord& record) { Add("CZoneItem", CZoneItem::Creater, record); }

    void Build()
    {
        ASSERT_TRUE(scene.BuildItems());
        scene.m_bActive = true;
    }

    CWarpItem* Panorama() { return dynamic_cast<CWarpItem*>(scene.GetWarpItem()); }
    CZoneItem* Zone(const char* name) { return dynamic_cast<CZoneItem*>(scene.FindItem(name)); }

    // One frame of the level phase at time ms with the mouse at (x, y), the left button as given;
    // the latches move as the game's pre-frame hook moves them.
    void Frame(int32_t time, int32_t x, int32_t y, bool button = false)
    {
        core->GetClickLatches()[3] = core->GetClickLatches()[0];
        core->GetClickLatches()[0] = button ? 1 : 0;
        MouseX = x;
        MouseY = y;
        core->SetFocusTaken(false);
        scene.Update(time);
    }

    // A pixel of the back buffer.
    static Rgb BackPixel(int32_t x, int32_t y)
    {
        CSurfaceLock lock(GetBackBuffer(), SURFACE_LOCK_READ);
        return Colour32(GetBackBuffer(), x, y);
    }

    std::string Notes()
    {
        lua_State* L = manager->GetLuaState();
        lua_getglobal(L, "NOTES");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        manager->ExecuteString("NOTES = ''");
        return text;
    }

    // The cursor numbers posted as "SetCursor" actions since the last call, in order; with
    // zonesOnly, those of the items other than the panorama (which shows its own first).
    std::vector<int32_t> Cursors(bool zonesOnly = false)
    {
        std::vector<int32_t> cursors;
        for (const CPendingAction& action : manager->GetPendingActions())
            if (action.m_Action == "SetCursor" && !(zonesOnly && action.m_Item == "Pano"))
                cursors.push_back(action.m_nValue);
        manager->FlushActionNotify();
        return cursors;
    }

    test::TempDir dir;
    CScriptManager* manager = nullptr;
    int32_t script = -1;
    CViewScene scene;
};
} // namespace walktest
