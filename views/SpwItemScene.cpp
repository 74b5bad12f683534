// What scenes use of a sprite warp: its creation from the level record, its animation table with
// the current animation, the saved states that a decor keeps for the next scene, the sound sets of
// its animations, and its frame.
#include "views/SpwItem.h"

#include "core/Core.h"
#include "core/ScriptHost.h"
#include "scene/Decor.h"
#include "display/DirectXException.h"
#include "scene/Scene.h"
#include "scene3d/DbScene.h"
#include "sound/SoundManager.h"
#include "views/SpwAnimState.h"
#include "views/WarpItem.h"

#include <cctype>
#include <new>

namespace
{
// The frame rate shared by every sprite warp. Creater turns it into the frame duration it passes
// to Create, so SetSpwFPS takes effect for items as they are created.
int8_t g_spwFps = 15;

// The first phase an animation has, PHASE_NONE without one.
int32_t FirstPhase(const SpwAnimation& anim)
{
    // Start wins over loop, and loop over end, so an animation flagged with all three phases
    // begins with its start phase.
    if (anim.m_bHasStart)
        return PHASE_START;
    if (anim.m_bHasLoop)
        return PHASE_LOOP;
    if (anim.m_bHasEnd)
        return PHASE_END;
    return PHASE_NONE;
}

// Writes the inclusive frame bounds of a phase. For PHASE_NONE or any other value, both bounds are
// the animation's current frame, so the range is that single frame.
void PhaseRange(const SpwAnimation& anim, int32_t phase, int32_t& first, int32_t& last)
{
    switch (phase)
    {
    case PHASE_START: first = anim.m_StartFirst, last = anim.m_StartLast; break;
    case PHASE_LOOP: first = anim.m_LoopFirst, last = anim.m_LoopLast; break;
    case PHASE_END: first = anim.m_EndFirst, last = anim.m_EndLast; break;
    default: first = last = anim.m_Frame; break;
    }
}

// The core's time, passed to the sound sets' Stop calls; 0 when there is no core.
int32_t Now()
{
    CCore* core = CCore::PeekCore();
    return core ? core->ComputeTime() : 0;
}

// The sprite file's name without folder and extension.
std::string BaseName(const std::string& file)
{
    // Either kind of slash ends the folder part. The dot is then searched only in the name, so
    // "dir.x/AB1C.spw" gives "AB1C".
    size_t slash = file.find_last_of("\\/");
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}
} // namespace

// Zero or a negative rate is refused, because Creater divides by it; g_spwFps then keeps its
// value.
bool CSpwItem::SetSpwFPS(int8_t fps)
{
    // The frame duration is 1000 / fps.
    if (fps <= 0)
        return false;
    g_spwFps = fps;
    return true;
}

// Only the listed single behaviour values have a cursor. 0, a combination of them or any other
// value gives -1.
int32_t CSpwItem::CursorForBehaviour(int32_t behaviour)
{
    switch (behaviour)
    {
    case 1: return 10;
    case 2: return 11;
    case 4: return 12;
    case 8: return 13;
    case 16: return 9;
    default: return -1;
    }
}

// Forces one phase: all three phase flags are cleared and only the one for phase is set, so
// FirstPhase later returns that phase. PHASE_NONE instead flags the animation as a default, the
// kind SelectDefault picks. Returns the phase held before, or 0 for no table or an unknown name.
int32_t CSpwItem::SetAnimMode(const char* animation, int32_t phase)
{
    if (!m_pAnimations || !animation)
        return 0;
    auto found = m_pAnimations->find(animation);
    if (found == m_pAnimations->end())
        return 0;
    SpwAnimation& anim = found->second;
    const int32_t previous = anim.m_Phase;
    anim.m_Phase = phase;
    anim.m_bHasStart = anim.m_bHasLoop = anim.m_bHasEnd = false;
    switch (phase)
    {
    case PHASE_NONE: anim.m_bDefault = true; break;
    case PHASE_START: anim.m_bHasStart = true; break;
    case PHASE_LOOP: anim.m_bHasLoop = true; break;
    case PHASE_END: anim.m_bHasEnd = true; break;
    default: break;
    }
    return previous;
}

// The frame is checked against the item's whole frame count, not the animation's phase range. The
// current animation is left as it is.
bool CSpwItem::SetAnimFrame(const char* animation, int32_t frame)
{
    if (!m_pAnimations || !animation)
        return false;
    auto found = m_pAnimations->find(animation);
    if (found == m_pAnimations->end() || frame < 0 || frame >= m_FrameCount)
        return false;
    found->second.m_Frame = frame;
    return true;
}
int8_t CSpwItem::GetSpwFPS() { return g_spwFps; }

CSpwItem::~CSpwItem() { CSpwItem::Release(); }

// data must point to a SpwItemRecord. The warp and scene are set before Create so the sprite has
// its panorama. SetRecord comes after the load because it reaches the decor's sound manager and
// track through the scene. A failed Create deletes the item and yields null.
CItem* CSpwItem::Creater(void* data, CScene* scene)
{
    auto* record = static_cast<SpwItemRecord*>(data);
    // A sprite warp is seen through its scene's view.
    if (!record || !scene || !scene->GetWarpItem())
        return nullptr;
    auto* item = new (std::nothrow) CSpwItem;
    if (!item)
        return nullptr;
    item->SetWarp(scene->GetWarpItem());
    item->SetScene(scene);
    // Example: at 15 fps, 1.0 / 15 * 1000 = 66.67, truncated to 66 ms.
    const int32_t duration = static_cast<int32_t>(1.0 / g_spwFps * 1000.0);
    if (!item->Create(record->m_Name.c_str(), record->m_SpriteFile.c_str(), duration))
    {
        delete item;
        return nullptr;
    }
    item->SetScript(scene->GetScript());
    item->SetRecord(record);
    // Only items with a behaviour ask for notification, passing the scene's address as the value.
    if (item->m_Behaviour != 0)
        item->SetNotify(true, reinterpret_cast<uintptr_t>(scene));
    return item;
}

// The kind of sprite follows the extension. Only ".SPW", in any case, loads the warp object
// painted onto the cube faces. Any other extension, or none, loads a flat sheet.
bool CSpwItem::Create(const char* name, const char* file, int32_t duration)
{
    if (!file || !*file)
        return false;
    m_SpriteFile = file;
    std::string extension;
    size_t dot = m_SpriteFile.find_last_of('.');
    // A dot followed by a slash belongs to a folder, so "a.b/sprite" has no extension and loads as
    // a sheet.
    if (dot != std::string::npos && m_SpriteFile.find_first_of("\\/", dot) == std::string::npos)
        extension = m_SpriteFile.substr(dot);
    for (char& c : extension)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    m_bSheet = extension != ".SPW";
    const bool loaded = m_bSheet ? m_Sheet.Load(file) : m_WarpObject.Load(file);
    if (!loaded)
        return false;
    // The clock needs the loaded file's frame count, so it is set after the load.
    SetClock(m_bSheet ? m_Sheet.GetFrameCount() : m_WarpObject.GetFrameCount(), duration);
    return CItem::Init(name, m_X, m_Y, m_Width, m_Height);
}

void CSpwItem::SetWarp(CItem* viewItem)
{
    // A view that is not a CWarpItem leaves m_pWarp null. HitTest then answers false, and the warp
    // object neither draws nor marks.
    m_pWarp = dynamic_cast<CWarpItem*>(viewItem);
    m_WarpObject.SetWarp(m_pWarp);
}

void CSpwItem::SetRecord(SpwItemRecord* record)
{
    // The record must outlive the item, since only pointers into its animation and event tables
    // are kept.
    m_pAnimations = &record->m_Animations;
    m_pEvents = &record->m_Events;
    m_bHasAnimation = false;
    ++m_AnimSerial;
    m_CurrentAnimation.clear();
    // The record's default animation becomes current, at the first frame of its first phase. An
    // unknown name leaves no current animation.
    auto found = m_pAnimations->find(record->m_DefaultAnimation);
    if (found != m_pAnimations->end())
    {
        m_CurrentAnimation = found->first;
        m_bHasAnimation = true;
        ++m_AnimSerial;
        found->second.m_Phase = FirstPhase(found->second);
        found->second.m_Frame = GetPhaseFirstFrame(found->first.c_str(), found->second.m_Phase);
    }
    m_bInteractive = record->m_bInteractive;
    m_Behaviour = record->m_Behaviour;
    CSoundManagerEx* manager = DecorSoundManager();
    // Every sound set is attached to the decor's sound manager, which is null when the scene has
    // no decor.
    for (auto& [name, anim] : *m_pAnimations)
    {
        if (!anim.m_pSoundSet)
            continue;
        anim.m_pSoundSet->Attach(manager, m_pScene);
        anim.m_pSoundSet->InitParams();
    }
    // The track is loaded first because ApplyTrack samples it at the current animation's frame.
    LoadAnimationTrack();
    ApplyTrack();
}

void CSpwItem::LoadAnimationTrack()
{
    // Frame and track are cleared first, so a scene without a decor leaves the item with an empty
    // frame and no track.
    m_Frame = CFrame();
    m_Track = CAnimation();
    CDecor* decor = m_pScene ? m_pScene->GetDecor() : nullptr;
    if (!decor)
        return;
    const std::string key = GetFullKey();
    // A camera frame of the decor places the item for good.
    if (decor->FindFrame(key, m_Frame))
        return;
    // FindFrame was given m_Frame to fill, so it is cleared again before the file is tried.
    m_Frame = CFrame();
    CCore* core = CCore::PeekCore();
    CDbScene db;
    bool loaded = false;
    try
    {
        // The scene file's name is the item's full key followed by the decor's scene file name.
        // Only its first animation, if any, becomes the track.
        loaded = LoadDbFile(core ? core->GetFileManager() : nullptr, (key + decor->GetSceneFile()).c_str(), db);
    }
    catch (const Aldane::CException&)
    {
        // A damaged file leaves the track empty, as a missing one does.
        loaded = false;
    }
    if (loaded && !db.m_Animations.empty())
        CAnimation::Create(db.m_Animations.begin()->second, m_Track);
}

void CSpwItem::SelectDefault()
{
    // The first animation flagged as default, in the table's order, becomes current. It restarts
    // at its first phase with the first frame held. Without such an animation, there is no current
    // animation.
    if (m_pAnimations)
        for (auto& [name, anim] : *m_pAnimations)
            if (anim.m_bDefault)
            {
                m_CurrentAnimation = name;
                m_bHasAnimation = true;
                ++m_AnimSerial;
                anim.m_Phase = FirstPhase(anim);
                anim.m_Frame = GetPhaseFirstFrame(name.c_str(), anim.m_Phase);
                m_bHoldFirstFrame = true;
                ApplyTrack();
                return;
            }
    m_bHasAnimation = false;
    ++m_AnimSerial;
    m_CurrentAnimation.clear();
}

void CSpwItem::ApplyTrack()
{
    SpwAnimation* anim = CurrentAnimation();
    // With no key in any of the three tracks, m_Frame keeps what LoadAnimationTrack found.
    // Otherwise the track is sampled at the current frame number (0 without an animation), so the
    // frame number is also the track time.
    const bool hasTrack = !m_Track.m_PositionTrack.empty() || !m_Track.m_RotationTrack.empty() ||
                          !m_Track.m_ScaleTrack.empty();
    if (hasTrack)
        CAnimation::Apply(m_Track, float(anim ? anim->m_Frame : 0), m_Frame, ANIM_ALL);
    m_WorldPosition = GetWorldPosition();
}

void CSpwItem::Release()
{
    // Sound sets are destroyed while the table is still reachable, before its pointer is dropped.
    // The table itself belongs to the record and is not freed here.
    if (m_pAnimations)
    {
        CSoundManagerEx* manager = DecorSoundManager();
        for (auto& [name, anim] : *m_pAnimations)
            if (anim.m_pSoundSet)
                anim.m_pSoundSet->Destroy(manager);
    }
    m_pAnimations = nullptr;
    m_pEvents = nullptr;
    m_bHasAnimation = false;
    ++m_AnimSerial;
    m_CurrentAnimation.clear();
    m_WarpObject.Release();
    m_Sheet.Release();
    CItem::Release();
}

CSoundManagerEx* CSpwItem::DecorSoundManager() const
{
    CDecor* decor = m_pScene ? m_pScene->GetDecor() : nullptr;
    return decor ? decor->GetSoundManager() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Keys and saved states

void CSpwItem::GetNameKeys(std::string& firstTwo, std::string& fourth) const
{
    // Example: "ABXC.spw" gives "AB" and "C". A name of three characters or fewer gives no fourth
    // key, and one shorter than two gives the whole name.
    std::string base = BaseName(m_SpriteFile);
    firstTwo = base.substr(0, 2);
    fourth = base.size() >= 4 ? base.substr(3, 1) : std::string();
}

std::string CSpwItem::GetFullKey() const
{
    std::string firstTwo, fourth;
    GetNameKeys(firstTwo, fourth);
    // The key of the item's saved state and of its track file. For "ABXC.spw" it is "ABC", so
    // names differing only in the third character share it.
    return firstTwo + fourth;
}

void CSpwItem::SaveAnimState(CDecor* decor)
{
    if (!decor)
        return;
    std::string firstTwo, fourth;
    GetNameKeys(firstTwo, fourth);
    auto& states = decor->GetSpriteStates();
    // Without a current animation nothing is added; only the visibility of states already saved is
    // written.
    if (SpwAnimation* anim = CurrentAnimation())
    {
        SpwAnimState& state = states[firstTwo + fourth];
        state.m_Animation = m_CurrentAnimation;
        // Example: frame 14 of a loop starting at 10 is saved as offset 4. With PHASE_NONE, the
        // offset is 0.
        state.m_FrameOffset =
            anim->m_Phase == PHASE_NONE ? 0 : anim->m_Frame - GetPhaseFirstFrame(m_CurrentAnimation.c_str(), anim->m_Phase);
        state.m_LoopPasses = anim->m_LoopPasses;
        state.m_Phase = anim->m_Phase;
    }
    // The visibility goes into every saved state whose key starts with the same first two
    // characters, not only the item's own.
    for (auto& [key, state] : states)
        if (key.compare(0, firstTwo.size(), firstTwo) == 0)
            state.m_bVisible = m_bVisible;
}

bool CSpwItem::RestoreAnimState(CDecor* decor, int32_t& frame)
{
    // Leaves the item untouched when no state is saved under the full key or its animation is no
    // longer in the table.
    if (!decor || !m_pAnimations)
        return false;
    auto& states = decor->GetSpriteStates();
    auto found = states.find(GetFullKey());
    if (found == states.end())
        return false;
    const SpwAnimState& state = found->second;
    auto anim = m_pAnimations->find(state.m_Animation);
    if (anim == m_pAnimations->end())
        return false;
    m_CurrentAnimation = anim->first;
    m_bHasAnimation = true;
    ++m_AnimSerial;
    anim->second.m_LoopPasses = state.m_LoopPasses;
    anim->second.m_Phase = state.m_Phase;
    // The visibility comes from the state, that is, from the last SaveAnimState that reached this
    // key.
    m_bVisible = state.m_bVisible;
    int32_t first = state.m_Phase == PHASE_NONE ? 0 : GetPhaseFirstFrame(anim->first.c_str(), state.m_Phase);
    // The frame is rebuilt from the phase's current first frame plus the saved offset. Example:
    // offset 4 in a loop starting at 10 gives 14. With PHASE_NONE, the frame is the saved offset,
    // which SaveAnimState wrote as 0.
    anim->second.m_Frame = first + state.m_FrameOffset;
    frame = anim->second.m_Frame;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Animations

SpwAnimation* CSpwItem::CurrentAnimation() const
{
    // The name is looked up on every call. The result is null when the flag is off, there is no
    // table, or the name is missing from it.
    if (!m_pAnimations || !m_bHasAnimation)
        return nullptr;
    auto found = m_pAnimations->find(m_CurrentAnimation);
    return found == m_pAnimations->end() ? nullptr : &found->second;
}

const char* CSpwItem::GetCurrentAnimName() const { return CurrentAnimation() ? m_CurrentAnimation.c_str() : nullptr; }

int32_t CSpwItem::GetDrawnFrame() const
{
    const SpwAnimation* anim = CurrentAnimation();
    return anim ? anim->m_Frame : -1;
}

int32_t CSpwItem::GetPhaseFirstFrame(const char* animation, int32_t phase) const
{
    if (!m_pAnimations || !animation)
        return 0;
    auto found = m_pAnimations->find(animation);
    if (found == m_pAnimations->end())
        return 0;
    int32_t first = 0, last = 0;
    PhaseRange(found->second, phase, first, last);
    return first;
}

int32_t CSpwItem::GetCurrentAnimFrame() const
{
    SpwAnimation* anim = CurrentAnimation();
    if (!anim || anim->m_Phase == PHASE_NONE)
        return -1;
    // Example: frame 14 of a loop starting at 10 gives 4.
    return anim->m_Frame - GetPhaseFirstFrame(m_CurrentAnimation.c_str(), anim->m_Phase);
}

Sound3DParams* CSpwItem::GetAnimSoundSet(const char* animation)
{
    if (!m_pAnimations || !animation)
        return nullptr;
    auto found = m_pAnimations->find(animation);
    if (found == m_pAnimations->end() || !found->second.m_pSoundSet)
        return nullptr;
    return found->second.m_pSoundSet->GetParams();
}

C3DVector CSpwItem::GetWorldPosition() const
{
    C3DVector position;
    // The position relative to the root frame is taken from a copy of m_Frame.
    CFrame frame = m_Frame;
    frame.GetPosition(position, RootFrame);
    return position;
}

bool CSpwItem::SelectAnimation(const char* animation, int32_t start, bool resetLoops)
{
    if (!m_pAnimations)
        return false;
    SpwAnimation* current = CurrentAnimation();
    // The old sound stops only when another animation, or none, is asked for, so replaying the
    // current one keeps its sound running.
    if (current && current->m_pSoundSet && (!animation || m_CurrentAnimation != animation))
        current->m_pSoundSet->Stop(DecorSoundManager(), Now());
    auto found = animation ? m_pAnimations->find(animation) : m_pAnimations->end();
    // A null or unknown name clears the current animation.
    if (found == m_pAnimations->end())
    {
        m_bHasAnimation = false;
        ++m_AnimSerial;
        m_CurrentAnimation.clear();
        return false;
    }
    m_CurrentAnimation = found->first;
    m_bHasAnimation = true;
    ++m_AnimSerial;
    SpwAnimation& anim = found->second;
    anim.m_Phase = FirstPhase(anim);
    // An animation with no phase still becomes current, but the call fails and its frame, loop
    // passes and track stay as they were.
    if (anim.m_Phase == PHASE_NONE)
        return false;
    int32_t first = 0, last = 0;
    PhaseRange(anim, anim.m_Phase, first, last);
    // start is kept only inside the first phase's range. For a loop of 10 to 19, start 12 stays
    // 12, while 25 or -1 gives 10.
    anim.m_Frame = start >= 0 && start >= first && start <= last ? start : first;
    if (resetLoops)
        anim.m_LoopPasses = 0;
    ApplyTrack();
    // A sound set that plays once per start is rearmed, so that this start plays it again.
    if (anim.m_pSoundSet && anim.m_pSoundSet->IsOncePerStart())
        anim.m_pSoundSet->Reset();
    m_bHoldFirstFrame = true;
    return true;
}

bool CSpwItem::PlayAnim(const char* animation, int32_t start, bool resetLoops)
{
    if (!SelectAnimation(animation, start, resetLoops))
        return false;
    // The frame time is reset only after a successful selection. PlayAnimNoTimeReset leaves the
    // running frame's time as it is.
    m_FrameTimeLeft = -1;
    return true;
}

bool CSpwItem::PlayAnimNoTimeReset(const char* animation, int32_t start, bool resetLoops)
{
    return SelectAnimation(animation, start, resetLoops);
}

int32_t CSpwItem::EndAnimation(bool notify)
{
    SpwAnimation* anim = CurrentAnimation();
    if (!anim)
        return 0;
    if (anim->m_pSoundSet)
        anim->m_pSoundSet->Stop(DecorSoundManager(), Now());
    if (notify)
    {
        const std::string name = m_CurrentAnimation;
        const bool flags[3] = {anim->m_bNotifyStart, anim->m_bNotifyLoop, anim->m_bNotifyEnd};
        // One notification is sent per enabled flag, in the order start, loop, end.
        for (int i = 0; i < 3; ++i)
            if (flags[i])
                SendAnimNotify(name, i == 0, i == 1, i == 2);
    }
    // This is read before the current animation is cleared. Afterwards CurrentAnimation would be
    // null and this would give -1.
    int32_t frame = GetCurrentAnimFrame();
    m_bHasAnimation = false;
    ++m_AnimSerial;
    m_CurrentAnimation.clear();
    m_bHoldFirstFrame = true;
    return frame;
}

int32_t CSpwItem::StopAnim() { return EndAnimation(true); }

// Ends without notifications, as SetVisible does when hiding.
int32_t CSpwItem::ResetAnim() { return EndAnimation(false); }
