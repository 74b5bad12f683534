// The shooter on the game's current scene: sprite warps by key, scene items by name without regard
// to case, the panoramas' camera, the core's screen size and the scene's script.
#include "game/puzzles/Shooter.h"

#include "core/Core.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "views/SpwItem.h"
#include "views/WarpItem.h"

#include <strings.h>

namespace
{
// Every call looks the scene up again through Scene(), so no scene pointer is kept between calls
// and a scene change between frames is picked up at once. The calls without a null check rely on
// the interface rule that the shooter calls them only while IsSceneCurrent answers true.
class CGameShooterScene : public CShooterScene
{
public:
    bool IsSceneCurrent() override { return Scene() != nullptr; }
    C3DVector GetSpwPosition(const std::string& key) override { return Scene()->GetSpwPosition(key.c_str()); }
    CFrame GetSpwMatrix(const std::string& key) override { return Scene()->GetSpwMatrix(key.c_str()); }
    void SetSpwMatrix(const std::string& key, const CFrame& frame) override
    {
        Scene()->SetSpwMatrix(key.c_str(), frame);
    }
    CCamera& GetViewCamera() override { return CWarpItem::GetWarpCamera(); }
    float GetScreenWidth() override { return float(CCore::GetCore()->GetScreenWidth()); }
    float GetScreenHeight() override { return float(CCore::GetCore()->GetScreenHeight()); }
    bool HasItem(const std::string& name) override { return FindItem(name) != nullptr; }
    void SetItemVisible(const std::string& name, bool visible) override
    {
        if (CItem* item = FindItem(name))
            item->SetVisible(visible);
    }
    void PlayItemAnim(const std::string& name) override
    {
        // Only sprite-warp items can play an animation; the view or any other item found by that
        // name is left unchanged.
        if (CSpwItem* item = dynamic_cast<CSpwItem*>(FindItem(name)))
            item->PlayAnim(name.c_str(), -1, true);
    }
    bool IsItemAnimPlaying(const std::string& name) override
    {
        CSpwItem* item = dynamic_cast<CSpwItem*>(FindItem(name));
        const char* playing = item ? item->GetCurrentAnimName() : nullptr;
        // Unlike FindItem, the name is matched to the playing animation byte for byte: for item
        // "Boom", an animation "boom" counts as not playing, and so does any other animation or
        // none.
        return playing && name == playing;
    }
    void SetItemPos(const std::string& name, float x, float y) override
    {
        if (CItem* item = FindItem(name))
            item->SetPos(x, y);
    }
    void NotifyScene(const std::string& item, const char* action) override
    {
        // Checked again so that a notify sent when no scene is current does nothing rather than
        // reach a null scene.
        if (CScene* scene = Scene())
            CCore::GetCore()->GetScriptManager()->ActionNotifyScript(scene->GetScript(), item.c_str(), action,
                                                                     nullptr, 0);
    }

private:
    // PeekCore can answer null before the core exists, so both steps are checked.
    static CScene* Scene()
    {
        CCore* core = CCore::PeekCore();
        return core ? core->PeekCurScene() : nullptr;
    }
    // The scene's sprite warps, view and other items, the first whose name matches in any case.
    static CItem* FindItem(const std::string& name)
    {
        CScene* scene = Scene();
        if (!scene)
            return nullptr;
        // The search order is sprite warps, then the view, then the other items, so a sprite warp
        // hides any later item of the same name.
        for (CItem* item : scene->GetSpriteWarps())
            if (strcasecmp(item->GetName().c_str(), name.c_str()) == 0)
                return item;
        if (CItem* view = scene->GetWarpItem(); view && strcasecmp(view->GetName().c_str(), name.c_str()) == 0)
            return view;
        for (CItem* item : scene->GetOtherItems())
            if (strcasecmp(item->GetName().c_str(), name.c_str()) == 0)
                return item;
        return nullptr;
    }
};
} // namespace

// The one adapter is made on the first call and shared by every shooter built without its own
// scene; it holds no state of its own.
CShooterScene& GameShooterScene()
{
    static CGameShooterScene scene;
    return scene;
}
