// The sample's first level, as the build lays it into the data folder.
#include "core/Core.h"
#include "resources/FileManager.h"
#include "scene/Decor.h"
#include "scene/Level.h"
#include "scene/LevelFile.h"
#include "scene/Scene.h"
#include "support/TestSupport.h"
#include "views/ItemLoaders.h"
#include "views/ZoneItem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Loads the same level twice, once from the install archives and once from loose files, and checks
// its scenes, zones and camera frames each time.
TEST(SampleLevel, LoadsFromTheDataFolderWithItsCameraFrames)
{
    // The data root comes only from this environment variable; when it is unset the test fails
    // instead of being skipped.
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(RegisterItemLoaders());
    for (bool devMode : {false, true})
    {
        // Archives through the core's own file manager, loose files through another one.
        SCOPED_TRACE(devMode ? "loose files" : "archives");
        // The local manager only takes part in the loose-file pass; in the archive pass the core's
        // own manager is configured and used.
        CFileManager local;
        local.SetDevMode(devMode);
        CFileManager& fm = devMode ? local : *CCore::GetCore()->GetFileManager();
        fm.SetDataFolder("datas");
        fm.SetDiscCallback([](int, void*) { return false; }, nullptr);
        fm.SetRootPath(data);
        // The archive pass reads its file list from the install list, while the loose-file pass
        // passes nullptr.
        ASSERT_TRUE(fm.ReadFileList(devMode ? nullptr : "INS\\Install.ins"));
        // Set back to nullptr right after loading, so no pointer to this loop-local manager
        // outlives its iteration.
        SetDataFileManager(devMode ? &local : nullptr);
        // Everything logged during the load is captured, and the capture must stay empty, so any
        // error the loader logs fails the test even when the load succeeds.
        test::DebugCapture capture;
        CCore::GetCore()->SetLog(true);

        std::string name;
        CLevel* raw = nullptr;
        bool ok = CLevel::Load("Lvl\\Level1.lvl", name, raw);
        // Wrapped before any assertion, so the level is freed even when an assertion below ends
        // the test early.
        std::unique_ptr<CLevel> level(raw);
        // Logging and the file-manager override are undone before asserting, so a failed ASSERT
        // does not leave them set for later tests.
        CCore::GetCore()->SetLog(false);
        SetDataFileManager(nullptr);
        ASSERT_TRUE(ok);
        EXPECT_EQ(capture.Text(), "");

        EXPECT_EQ(name, "Level1");
        ASSERT_EQ(level->GetDecors().size(), 1u);
        CDecor& decor = *level->GetDecors().at("Level1");
        // Three panoramas, the desk's, the cabinet's and the bench's fixed views and a close-up
        // without a view.
        ASSERT_EQ(decor.GetScenes().size(), 7u);
        for (const char* scene : {"Warp_1", "Warp_2", "Warp_3"})
        {
            const CScene& s = *decor.GetScenes().at(scene);
            // Each warp scene has type 0 and a CWarpItem as its first record, while the fixed-view
            // scenes below have type 2.
            EXPECT_EQ(s.GetType(), 0);
            EXPECT_EQ(s.GetItemRecords().front()->m_TypeName, "CWarpItem");
            EXPECT_NE(decor.FindCamera(scene), nullptr) << scene;
        }
        EXPECT_EQ(decor.GetScenes().at("Desk")->GetType(), 2);
        EXPECT_EQ(decor.GetScenes().at("Desk")->GetItemRecords().front()->m_TypeName, "CFixedViewItem");
        EXPECT_EQ(decor.GetScenes().at("Closeup")->GetType(), 1);
        EXPECT_EQ(decor.GetScenes().at("Cabinet")->GetType(), 2);
        EXPECT_EQ(decor.GetScenes().at("Cabinet")->GetItemRecords().front()->m_TypeName, "CFixedViewItem");
        EXPECT_EQ(decor.GetScenes().at("Bench")->GetType(), 2);
        EXPECT_EQ(decor.GetScenes().at("Bench")->GetItemRecords().front()->m_TypeName, "CFixedViewItem");
        // The hall's zones: the door to the workshop, and the stairs, staged with a view change.
        auto records = decor.GetScenes().at("Warp_1")->GetItemRecords().begin();
        // The pre-increment skips the first record, the warp item, so the door is the second
        // record and the stairs the third; the casts rely on those records carrying ZoneItemRecord
        // data.
        auto* door = static_cast<ZoneItemRecord*>((*++records)->m_pData);
        EXPECT_EQ(door->m_Scene, "Warp_2");
        EXPECT_EQ(door->m_Staged, 0);
        auto* stairs = static_cast<ZoneItemRecord*>((*++records)->m_pData);
        EXPECT_EQ(stairs->m_Scene, "Warp_3");
        // The door is not staged (0), while the stairs are staged (non-zero) and name the view
        // they change to.
        EXPECT_NE(stairs->m_Staged, 0);
        EXPECT_EQ(stairs->m_View, "Right");
        CFrame frame;
        EXPECT_TRUE(decor.FindFrame("warp001", frame));
        EXPECT_TRUE(decor.FindFrame("warp003", frame));
        EXPECT_TRUE(decor.FindFrame("warp002", frame));
    }
}
