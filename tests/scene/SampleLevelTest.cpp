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

TEST(SampleLevel, LoadsFromTheDataFolderWithItsCameraFrames)
{
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(RegisterItemLoaders());
    for (bool devMode : {false, true})
    {
        // Archives through the core's own file manager, loose files through another one.
        SCOPED_TRACE(devMode ? "loose files" : "archives");
        CFileManager local;
        local.SetDevMode(devMode);
        CFileManager& fm = devMode ? local : *CCore::GetCore()->GetFileManager();
        fm.SetDataFolder("datas");
        fm.SetDiscCallback([](int, void*) { return false; }, nullptr);
        fm.SetRootPath(data);
        ASSERT_TRUE(fm.ReadFileList(devMode ? nullptr : "INS\\Install.ins"));
        SetDataFileManager(devMode ? &local : nullptr);
        test::DebugCapture capture;
        CCore::GetCore()->m_bLog = true;

        std::string name;
        CLevel* raw = nullptr;
        bool ok = CLevel::Load("Lvl\\Level1.lvl", name, raw);
        std::unique_ptr<CLevel> level(raw);
        CCore::GetCore()->m_bLog = false;
        SetDataFileManager(nullptr);
        ASSERT_TRUE(ok);
        EXPECT_EQ(capture.Text(), "");

        EXPECT_EQ(name, "Level1");
        ASSERT_EQ(level->GetDecors().size(), 1u);
        CDecor& decor = *level->GetDecors().at("Level1");
        ASSERT_EQ(decor.GetScenes().size(), 2u);
        for (const char* scene : {"Warp_1", "Warp_2"})
        {
            const CScene& s = *decor.GetScenes().at(scene);
            EXPECT_EQ(s.GetType(), 0);
            EXPECT_EQ(s.GetItemRecords().front()->m_TypeName, "CWarpItem");
            EXPECT_NE(decor.FindCamera(scene), nullptr) << scene;
        }
        // Each scene's zone leads to the other scene.
        auto* zone = static_cast<ZoneItemRecord*>((*++decor.GetScenes().at("Warp_1")->GetItemRecords().begin())->m_pData);
        EXPECT_EQ(zone->m_Scene, "Warp_2");
        CFrame frame;
        EXPECT_TRUE(decor.FindFrame("warp001", frame));
        EXPECT_TRUE(decor.FindFrame("warp002", frame));
    }
}
