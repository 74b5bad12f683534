/*
 * Runs random tics. StartTic picks one ready event of the source sprite warp's current animation
 * and finds the first sprite warp in the scene that shares the source's group, has the event's
 * letter and has the named animation. It plays that animation there and records a Tic under group
 * + letter + animation, holding the source's animation to return to. EndTic rebuilds the same key
 * from the item's own current animation, restarts the event's delay and plays the stored return
 * animation. IsHeld and ForgetEvents read and prune the same map.
 */
#include "views/RandomAnimScheduler.h"

#include "core/Core.h"
#include "core/ScriptHost.h"
#include "platform/system/Random.h"
#include "scene/Scene.h"
#include "views/SpwItem.h"

#include <vector>

namespace
{
// CrtRand() % 101 gives 0 to 100, so a chance of 30 passes on 31 of the 101 values.
bool ChancePasses(int32_t chance) { return chance >= CrtRand() % 101; }

// The letter and the animation an event names; false for a name too short to name a letter and
// an animation after the ignored character.
bool ReadEventName(const std::string& name, std::string& letter, std::string& animation)
{
    // For example, "B_idle" gives letter "B" and animation "idle". A two-character name gives an
    // empty animation, which no target is likely to have.
    if (name.size() < 2)
        return false;
    letter = name.substr(0, 1);
    animation = name.substr(2);
    return true;
}
} // namespace

CRandomAnimScheduler& CRandomAnimScheduler::Get()
{
    // A function-local static, built on the first Get and shared by every caller.
    static CRandomAnimScheduler scheduler;
    return scheduler;
}

bool CRandomAnimScheduler::KeyOf(const CSpwItem* item, std::string& key)
{
    const char* current = item ? item->GetCurrentAnimName() : nullptr;
    if (!current)
        return false;
    std::string group, letter;
    item->GetNameKeys(group, letter);
    // For example, group "ab", letter "c" and animation "walk" give the key "abcwalk", the form
    // StartTic stores under.
    key = group + letter + current;
    return true;
}

bool CRandomAnimScheduler::StartTic(CSpwItem* item, int32_t now)
{
    const char* current = item ? item->GetCurrentAnimName() : nullptr;
    std::list<SpwAnimEvent>* events = item ? item->GetEvents() : nullptr;
    if (!current || !events)
        return false;
    const std::string returnAnimation = current;

    // The events of the current animation whose delay is over and whose chance passes.
    std::vector<SpwAnimEvent*> candidates;
    for (SpwAnimEvent& event : *events)
    {
        if (event.m_Animation != returnAnimation)
            continue;
        // An event seen for the first time starts its delay now, so it can never fire on its first
        // check.
        if (event.m_LastStart == -1)
            event.m_LastStart = now;
        // The subtraction runs in 64 bits so that a stamp far from now cannot overflow.
        if (int64_t(now) - event.m_LastStart >= event.m_Delay && ChancePasses(event.m_Chance))
            candidates.push_back(&event);
    }
    if (candidates.empty())
        return false;
    SpwAnimEvent* chosen = candidates[size_t(CrtRand()) % candidates.size()];

    std::string group, unused, letter, animation;
    // The source's own letter is not used: the target's letter comes from the event name.
    item->GetNameKeys(group, unused);
    if (!ReadEventName(chosen->m_Name, letter, animation))
        return false;

    // The item's scene is the current one: only the current scene updates its sprite warps.
    CCore* core = CCore::PeekCore();
    CScene* scene = item->GetScene() ? item->GetScene() : core ? core->PeekCurScene() : nullptr;
    if (!scene)
        return false;
    for (CItem* candidate : scene->GetSpriteWarps())
    {
        auto* target = static_cast<CSpwItem*>(candidate);
        std::string targetGroup, targetLetter;
        target->GetNameKeys(targetGroup, targetLetter);
        if (targetGroup != group || targetLetter != letter || !target->HasAnimation(animation))
            continue;
        // operator[] creates or overwrites, so a new tic on the same key replaces the earlier one.
        Tic& tic = m_Tics[group + letter + animation];
        tic.event = chosen;
        tic.events = events;
        tic.returnAnimation = returnAnimation;
        target->ResetAnim();
        target->PlayAnimNoTimeReset(animation.c_str(), -1, true);
        CScriptHost* scripts = core ? core->GetScriptHost() : nullptr;
        // A script of -1 means the scene has none. The script is told the name as group + letter,
        // a space, then the animation.
        if (scene->GetScript() != -1 && scripts)
        {
            const std::string name = group + letter + " " + animation;
            scripts->ActionNotifyScript(scene->GetScript(), name.c_str(), "StartTic", nullptr, 0);
        }
        // Only the first matching sprite warp plays the tic.
        return true;
    }
    return false;
}

bool CRandomAnimScheduler::EndTic(CSpwItem* item, int32_t now)
{
    std::string key;
    if (!KeyOf(item, key))
        return false;
    auto found = m_Tics.find(key);
    if (found == m_Tics.end())
        return false;
    // The event's delay counts again from the end of its tic.
    found->second.event->m_LastStart = now;
    // The return animation is copied before erase destroys the Tic that holds it.
    const std::string returnAnimation = found->second.returnAnimation;
    m_Tics.erase(found);
    item->ResetAnim();
    item->PlayAnimNoTimeReset(returnAnimation.c_str(), -1, false);
    return true;
}

bool CRandomAnimScheduler::IsHeld(const CSpwItem* item) const
{
    std::string key;
    if (!KeyOf(item, key))
        return false;
    auto found = m_Tics.find(key);
    // The key already contains the current animation, so this holds only when the tic's animation
    // and its return animation are the same name.
    return found != m_Tics.end() && found->second.returnAnimation == item->GetCurrentAnimName();
}

void CRandomAnimScheduler::ForgetEvents(const std::list<SpwAnimEvent>* events)
{
    for (auto it = m_Tics.begin(); it != m_Tics.end();)
        it = it->second.events == events ? m_Tics.erase(it) : std::next(it);
}
