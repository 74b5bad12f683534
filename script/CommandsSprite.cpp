// Sprite-warp, sprite and behaviour commands: the animations of the sprite warps of a scene (the
// scene that owns the calling script, or the core's current scene), the frames of plain sprite
// items, the mouse against an item, and the behaviour bits that say whether a sprite warp can be
// taken, examined, used or talked to. They act at once.
#include "script/ScriptFunction.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/Input.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "script/Script.h"
#include "views/SpwItem.h"
#include "views/ZoneItem.h"

#include <string>

namespace
{
// The scene that owns the script; null for a null script or an owner that is not a scene.
CScene* OwningScene(CScript* script) { return script ? dynamic_cast<CScene*>(script->GetOwner()) : nullptr; }

CScene* CurrentScene()
{
    CCore* core = CCore::PeekCore();
    return core ? core->PeekCurScene() : nullptr;
}

CSpwItem* SpriteWarpIn(CScene* scene, const char* name)
{
    if (!scene || !name)
        return nullptr;
    CItem* item = scene->FindItem(name);
    return item && item->GetKind() == KIND_SPW ? static_cast<CSpwItem*>(item) : nullptr;
}

// The named item of the core's list (then of the current scene) when it is a sprite item.
CSprItem* PlainSprite(const char* name)
{
    CCore* core = CCore::PeekCore();
    if (!core || !name)
        return nullptr;
    CItem* item = core->FindItem(name);
    if (!item)
        item = core->FindItemAnywhere(name);
    return item && item->GetKind() == KIND_SPRITE ? static_cast<CSprItem*>(item) : nullptr;
}

// PlayAnimStart, PlayAnimLoop, PlayAnimEnd: the animation keeps only that phase and plays it.
int PlayPhase(CScript* script, const char* sprite, const char* animation, int32_t phase)
{
    if (!script || !sprite || !animation)
        return -1;
    CSpwItem* item = SpriteWarpIn(OwningScene(script), sprite);
    if (!item)
        return -1;
    item->SetAnimMode(animation, phase);
    item->PlayAnim(animation, -1, true);
    return 0;
}

// The behaviour commands: the current scene's sprite warp, or -1 with the command's messages.
CSpwItem* BehaviourTarget(const char* command, const char* sprite)
{
    CScene* scene = CurrentScene();
    if (!scene)
    {
        LogPrintf("Erreur ( CScriptFunction \\ %s ) : la scene est invalide !", command);
        return nullptr;
    }
    CSpwItem* item = SpriteWarpIn(scene, sprite);
    if (!item)
        LogPrintf("Erreur ( CScriptFunction \\ %s ) : le sprite est invalide !", command);
    return item;
}

int ReplaceBehaviour(const char* command, const char* sprite, int32_t bits)
{
    CSpwItem* item = BehaviourTarget(command, sprite);
    if (!item)
        return -1;
    item->SetBehaviour(bits);
    return 0;
}

int SwitchBehaviour(const char* command, const char* sprite, int on, int32_t bit)
{
    CSpwItem* item = BehaviourTarget(command, sprite);
    if (!item)
        return -1;
    item->SetBehaviour(on != 0 ? item->GetBehaviour() | bit : item->GetBehaviour() & ~bit);
    return 0;
}

enum Behaviour : int32_t
{
    BEHAVIOUR_TAKABLE = 1,
    BEHAVIOUR_EXAMINABLE = 2,
    BEHAVIOUR_ACTIONABLE = 4,
    BEHAVIOUR_TALKABLE = 8,
};
} // namespace

int CScriptFunction::GetAnimStartIndex(CSpwItem* item, const char* animation)
{
    const auto* animations = item ? item->GetAnimations() : nullptr;
    if (!animations || !animation)
        return -1;
    auto found = animations->find(animation);
    if (found == animations->end())
        return -1;
    const SpwAnimation& anim = found->second;
    if (int(anim.m_bHasStart) + int(anim.m_bHasLoop) + int(anim.m_bHasEnd) >= 2)
    {
        LogPrintf("Problème dans GetAnimStartIndex() anim : plusieurs sequence actives sur %s", animation);
        return -1;
    }
    if (anim.m_bHasStart)
        return anim.m_StartFirst;
    if (anim.m_bHasLoop)
        return anim.m_LoopFirst;
    if (anim.m_bHasEnd)
        return anim.m_EndFirst;
    return -1;
}

namespace
{
// PlayAnimSprite and PlayAnimSpriteNoTimeReset: a frame other than -1 counts from the first frame
// of the animation's active phase.
int PlayAnimation(CScript* script, const char* sprite, const char* animation, int frame, bool resetTime)
{
    if (!script || !sprite || !animation)
        return -1;
    CScene* scene = OwningScene(script);
    if (frame != -1)
    {
        if (!scene)
        {
            LogPrintf("Erreur ( CScriptFunction \\ PlayAnimSprite ) :  scene est invalide !");
            return -1;
        }
        CSpwItem* item = SpriteWarpIn(scene, sprite);
        if (!item)
            return -1;
        frame += CScriptFunction::GetAnimStartIndex(item, animation);
    }
    // Without an owning scene nobody can play it.
    if (!scene)
        return -1;
    const bool found = resetTime ? scene->PlayAnimSprite(sprite, animation, frame)
                                 : scene->PlayAnimSpriteNoTimeReset(sprite, animation, frame);
    return found ? 0 : -1;
}
} // namespace

int CScriptFunction::PlayAnimSprite(CScript* script, const char* sprite, const char* animation, int frame)
{
    return PlayAnimation(script, sprite, animation, frame, true);
}

int CScriptFunction::PlayAnimSpriteNoTimeReset(CScript* script, const char* sprite, const char* animation, int frame)
{
    return PlayAnimation(script, sprite, animation, frame, false);
}

int CScriptFunction::StopAnimSprite(CScript* script, const char* sprite)
{
    CScene* scene = OwningScene(script);
    if (!script || !sprite || !scene)
        return -1;
    return scene->StopAnimSprite(sprite);
}

int CScriptFunction::PauseAnimSprite(CScript* script, const char* sprite, int pause)
{
    CScene* scene = OwningScene(script);
    if (!script || !sprite || !scene)
        return -1;
    return scene->PauseAnimSprite(sprite, pause != 0) ? 0 : -1;
}

int CScriptFunction::PlayAnimStart(CScript* script, const char* sprite, const char* animation)
{
    return PlayPhase(script, sprite, animation, PHASE_START);
}

int CScriptFunction::PlayAnimLoop(CScript* script, const char* sprite, const char* animation)
{
    return PlayPhase(script, sprite, animation, PHASE_LOOP);
}

int CScriptFunction::PlayAnimEnd(CScript* script, const char* sprite, const char* animation)
{
    return PlayPhase(script, sprite, animation, PHASE_END);
}

const char* CScriptFunction::GetEntityCurrentAnim(const char* sprite)
{
    CScene* scene = CurrentScene();
    if (!scene)
    {
        LogPrintf("Erreur ( CScriptFunction \\ GetEntityCurrentAnim ) : la scene est invalide !");
        return "failed";
    }
    CSpwItem* item = SpriteWarpIn(scene, sprite);
    const char* name = item ? item->GetCurrentAnimName() : nullptr;
    return name ? name : "failed";
}

int CScriptFunction::GetEntityCurrentAnimFrame(const char* sprite)
{
    CScene* scene = CurrentScene();
    if (!scene)
    {
        LogPrintf("Erreur ( CScriptFunction \\ GetEntityCurrentAnim ) : la scene est invalide !");
        return -1;
    }
    CSpwItem* item = SpriteWarpIn(scene, sprite);
    return item ? item->GetCurrentAnimFrame() : -1;
}

void CScriptFunction::SetSpwFPS(BYTE fps) { CSpwItem::SetSpwFPS(static_cast<int8_t>(fps)); }

int CScriptFunction::SetFPS(CScript* script, const char* sprite, BYTE fps)
{
    CScene* scene = OwningScene(script);
    if (!scene)
        return -1;
    // The rate is a signed byte: 0 and 128 to 255 give no usable frame duration.
    const int8_t rate = static_cast<int8_t>(fps);
    if (rate <= 0)
        return -1;
    if (CSpwItem* item = SpriteWarpIn(scene, sprite))
        item->SetFrameDuration(1000 / rate);
    return 0;
}

int CScriptFunction::AnimSprite(const char* name, int animate)
{
    CSprItem* sprite = PlainSprite(name);
    if (!sprite)
        return -1;
    if (sprite->GetFrameCount() > 0)
        sprite->Animate((animate & 0xFF) != 0);
    return 0;
}

int CScriptFunction::AnimPos(const char* name, int frame)
{
    CSprItem* sprite = PlainSprite(name);
    if (!sprite)
        return -1;
    // Only a frame of the sheet is shown.
    if (frame >= 0 && frame < sprite->GetFrameCount())
        sprite->m_nCurrentFrame = frame;
    return 0;
}

int CScriptFunction::GetAnimPos(const char* name)
{
    CSprItem* sprite = PlainSprite(name);
    return sprite ? sprite->GetCurrentFrame() : -1;
}

int CScriptFunction::GetAnimNbFrames(const char* name)
{
    CSprItem* sprite = PlainSprite(name);
    return sprite ? sprite->GetFrameCount() : -1;
}

int CScriptFunction::IsMouseCollision(const char* name)
{
    CScene* scene = CurrentScene();
    CItem* item = scene && name ? scene->FindItem(name) : nullptr;
    if (!item)
        return -1;
    // Only sprite warps and zones have a hit test; any other item is never under the mouse.
    switch (item->GetKind())
    {
    case KIND_SPW: return static_cast<CSpwItem*>(item)->HitTest(MouseX, MouseY) ? 1 : 0;
    case KIND_ZONE: return static_cast<CZoneItem*>(item)->HitTest(MouseX, MouseY) ? 1 : 0;
    default: return 0;
    }
}

int CScriptFunction::IsSpwInScene(const char* name)
{
    CScene* scene = CurrentScene();
    if (!scene)
        return -1;
    return name && scene->FindItem(name) ? 1 : 0;
}

int CScriptFunction::SetNotifyZone(const char* name, int on)
{
    CScene* scene = CurrentScene();
    CItem* item = scene && name ? scene->FindItem(name) : nullptr;
    if (!item)
        return -1;
    item->SetNotify(on != 0, reinterpret_cast<uintptr_t>(scene));
    item->Enable(on != 0);
    return 0;
}

int CScriptFunction::SetNoBehaviour(const char* sprite) { return ReplaceBehaviour("SetNoBehaviour", sprite, 0); }

int CScriptFunction::SetExaminable(const char* sprite)
{
    return ReplaceBehaviour("SetExaminable", sprite, BEHAVIOUR_EXAMINABLE);
}

int CScriptFunction::SetActionable(const char* sprite)
{
    return ReplaceBehaviour("SetActionable", sprite, BEHAVIOUR_ACTIONABLE);
}

int CScriptFunction::TalkableBehaviour(const char* sprite, int on)
{
    return SwitchBehaviour("TalkableBehaviour", sprite, on, BEHAVIOUR_TALKABLE);
}

int CScriptFunction::TakableBehaviour(const char* sprite, int on)
{
    return SwitchBehaviour("TakableBehaviour", sprite, on, BEHAVIOUR_TAKABLE);
}

int CScriptFunction::ExaminableBehaviour(const char* sprite, int on)
{
    return SwitchBehaviour("TalkableBehaviour", sprite, on, BEHAVIOUR_EXAMINABLE);
}

int CScriptFunction::ActionableBehaviour(const char* sprite, int on)
{
    return SwitchBehaviour("TalkableBehaviour", sprite, on, BEHAVIOUR_ACTIONABLE);
}
