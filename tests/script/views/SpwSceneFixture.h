// Sprite warps in a view scene for the tests: the walk fixture's panorama scene whose script
// knows its scene and notes item actions, the sprite library started on the core's screen format,
// and sprite-warp records added with their animations (the sprite files written by the project's
// sprite writer into the loose data folder).
#pragma once
#include "WalkFixture.h"

#include "display/DirectDrawSurface.h"
#include "scene/Decor.h"
#include "scene/SprLib.h"
#include "support/Pixels.h"
#include "support/SpwFiles.h"
#include "views/CubeGeometry.h"
#include "views/PanoramaState.h"
#include "views/RandomAnimScheduler.h"
#include "views/SpwItem.h"

namespace spwtest
{
using namespace walktest;

struct Phases
{
    const char* name;
    int32_t start[2];
    int32_t loop[2];
    int32_t loopCount;
    int32_t end[2];
    bool isDefault = false;
    bool notifyEnd = false;
};

// An animation with the phases whose range is not {-1, -1}.
inline SpwAnimation Animation(const Phases& p)
{
    SpwAnimation a;
    a.m_bDefault = p.isDefault;
    a.m_bHasStart = p.start[0] >= 0;
    a.m_bHasLoop = p.loop[0] >= 0;
    a.m_bHasEnd = p.end[0] >= 0;
    a.m_StartFirst = p.start[0], a.m_StartLast = p.start[1];
    a.m_LoopFirst = p.loop[0], a.m_LoopLast = p.loop[1], a.m_LoopCount = p.loopCount;
    a.m_EndFirst = p.end[0], a.m_EndLast = p.end[1];
    a.m_bNotifyEnd = p.notifyEnd;
    return a;
}

inline bool Same(Rgb a, uint32_t argb) { return a.r == uint8_t(argb >> 16) && a.g == uint8_t(argb >> 8) && a.b == uint8_t(argb); }

class SpwSceneTest : public WalkTest
{
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        core->SetScreenFormat(CPixelFormat::FromId(PF_X8R8G8B8));
        ReleaseSprLib();
        InitializeSprLib();
        test::MakeDirs(dir / "CMN/CMN/Spw");
        test::MakeDirs(dir / "CMN/CMN/Db");
        CSpwItem::EnableSprites(true);
        // The program-wide rate at its start value: the command tests of this program set it.
        CSpwItem::SetSpwFPS(15);
        CRandomAnimScheduler::Get().Clear();
        // The scene's script knows its scene: the commands find the scene through it.
        // The scene's script also notes the item actions it gets.
        test::WriteFile(dir / "CMN/CMN/Scp/Walk.scp",
                        std::string(kSceneScript) +
                            "function WALK.ActionNotify(item, action, data, value)\n"
                            "    NOTES = NOTES .. format('Action %s %s;', item, action)\n"
                            "    return 1\n"
                            "end\n");
        manager->DestroyScript(script);
        ASSERT_TRUE(manager->CreateScript(&scene, script, "Scp\\Walk.scp"));
    }
    void TearDown() override
    {
        scene.DestroyItems();
        scene.Release();
        scene.m_pDecor = nullptr;
        CRandomAnimScheduler::Get().Clear();
        ReleaseSprLib();
        WalkTest::TearDown();
    }

    void WriteSpw(const std::string& name, const std::string& bytes) { test::WriteFile(dir / ("CMN/CMN/Spw/" + name), bytes); }

    // A record for the scene, which owns it from here.
    SpwItemRecord& AddSprite(const std::string& name, const std::string& file, const std::vector<Phases>& anims,
                             const char* defaultAnimation, int32_t behaviour = 0, bool interactive = false)
    {
        auto* record = new SpwItemRecord;
        record->m_Name = name;
        record->m_SpriteFile = file;
        for (const Phases& p : anims)
            record->m_Animations[p.name] = Animation(p);
        record->m_DefaultAnimation = defaultAnimation;
        record->m_Behaviour = behaviour;
        record->m_bInteractive = interactive;
        ITEM* item = new ITEM();
        item->m_Name = name;
        item->m_TypeName = "CSpwItem";
        item->m_Creater = CSpwItem::Creater;
        item->m_pData = record;
        scene.AddItem(item);
        return *record;
    }
    // A decor for the scene, living as long as the scene's items.
    CDecor& UseDecor()
    {
        scene.m_pDecor = &sceneDecor;
        return sceneDecor;
    }
    CDecor sceneDecor;

    CSpwItem* Sprite(const char* name) { return dynamic_cast<CSpwItem*>(scene.FindItem(name)); }

    // A screen point that the panorama shows on a face pixel inside (or outside) the top-left
    // 8 x 8 square of its face, inside the dead screen (where the mouse does not turn the view).
    bool FindPoint(bool inside, int32_t& x, int32_t& y)
    {
        PanoramaState& state = GetPanoramaState();
        for (y = kHeight / 5; y < kHeight * 4 / 5; y += 4)
            for (x = kWidth / 5; x < kWidth * 4 / 5; x += 4)
            {
                const CubePick pick = state.geometry->Pick(state.warpCamera, x, y);
                const bool in = pick.face >= 0 && pick.x < 8 && pick.y < 8;
                if (pick.face >= 0 && in == inside && pick.x > 1 && pick.y > 1 && pick.x != 7 && pick.y != 7)
                    return true;
            }
        return false;
    }

    // A frame of the level phase at time ms, then the draw pass; the colour at the screen's centre.
    Rgb FrameAndDraw(int32_t time)
    {
        Frame(time, 0, 0);
        scene.Draw();
        return BackPixel(kWidth / 2, kHeight / 2);
    }
};
} // namespace spwtest
