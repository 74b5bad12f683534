// The animation clock of a sprite warp: the frames it passes in an update, the phases they end
// (start, loop passes, end, then the default animation) and the notifications of those ends.
//
// Notifications call into the script, whose handler may stop the animation or start another
// (even the same one again): after each, the step goes on only while the animation it started
// with is still current.
#include "core/Core.h"
#include "core/ScriptHost.h"
#include "scene/Decor.h"
#include "scene/Scene.h"
#include "views/RandomAnimScheduler.h"
#include "views/SpwItem.h"

void CSpwItem::SetClock(int32_t frameCount, int32_t duration)
{
    m_FrameCount = frameCount;
    m_FrameTimeLeft = -1;
    m_FrameDuration = duration != 0 && frameCount > 1 ? duration : 0;
}

void CSpwItem::SendAnimNotify(const std::string& animation, bool start, bool loop, bool end)
{
    if (m_Script == -1)
        return;
    CCore* core = CCore::PeekCore();
    if (CScriptHost* scripts = core ? core->GetScriptHost() : nullptr)
        scripts->SpriteAnimNotifyScript(m_Script, m_Name.c_str(), animation.c_str(), start, loop, end);
}

void CSpwItem::Update(int32_t time)
{
    if (IsHeldByTic())
        return;
    CItem::Update(time);
    if (!m_pAnimations)
        return;
    // With the sprite switch off the item lets go of the mouse.
    if (!IsSpritesEnabled())
        LeaveIfFocused();
    SpwAnimation* anim = CurrentAnimation();
    if (!anim || anim->m_Phase == PHASE_NONE || m_bPaused)
        return;
    m_LastStepAnimation = m_CurrentAnimation;
    StepClock(m_Elapsed);
    if (SpwAnimation* current = CurrentAnimation())
    {
        ApplyTrack();
        if (current->m_pSoundSet)
            current->m_pSoundSet->Update(DecorSoundManager(), m_WorldPosition, time);
    }
    else
    {
        // The animation ended in this update: the sounds of the one the clock's last step began
        // with stop (a fall-back may have made another current before it ended), unless they
        // play once per start.
        auto last = m_pAnimations->find(m_LastStepAnimation);
        if (last != m_pAnimations->end() && last->second.m_pSoundSet && !last->second.m_pSoundSet->IsOncePerStart())
            last->second.m_pSoundSet->Stop(DecorSoundManager(), time);
    }
    UpdateMouse();
}

bool CSpwItem::IsHeldByTic() { return CRandomAnimScheduler::Get().IsHeld(this); }
bool CSpwItem::StartTic() { return CRandomAnimScheduler::Get().StartTic(this, m_LastUpdate); }
bool CSpwItem::EndTic() { return CRandomAnimScheduler::Get().EndTic(this, m_LastUpdate); }

void CSpwItem::StepClock(int32_t elapsed)
{
    m_FrameTimeLeft = m_FrameTimeLeft == -1 ? m_FrameDuration : m_FrameTimeLeft - elapsed;
    while (m_FrameTimeLeft <= 0 && m_FrameDuration != 0)
    {
        SpwAnimation* anim = CurrentAnimation();
        if (!anim)
            break;
        m_LastStepAnimation = m_CurrentAnimation;
        m_FrameTimeLeft += m_FrameDuration;
        // A slow frame passes several sprite frames; ambient animations start only on the step
        // that catches up with the clock.
        const bool mayStartTic = m_FrameTimeLeft >= 0;
        if (m_bHoldFirstFrame)
            m_bHoldFirstFrame = false;
        else
            ++anim->m_Frame;
        StepPhase(mayStartTic);
    }
}

void CSpwItem::ClearAnimation()
{
    m_bHasAnimation = false;
    ++m_AnimSerial;
    m_CurrentAnimation.clear();
}

void CSpwItem::FallBackToDefault()
{
    for (auto& [name, anim] : *m_pAnimations)
        if (anim.m_bDefault)
        {
            const std::string chosen = name; // PlayAnim may change the table's view of the item
            PlayAnim(chosen.c_str(), -1, true);
            return;
        }
    ClearAnimation();
}

void CSpwItem::StepPhase(bool mayStartTic)
{
    SpwAnimation* anim = CurrentAnimation();
    if (!anim)
        return;
    int32_t last = 0;
    switch (anim->m_Phase)
    {
    case PHASE_START: last = anim->m_StartLast; break;
    case PHASE_LOOP: last = anim->m_LoopLast; break;
    case PHASE_END: last = anim->m_EndLast; break;
    default: return;
    }
    // A phase is over past its last frame or at the end of the file's frames.
    if (anim->m_Frame <= last && anim->m_Frame < m_FrameCount)
        return;

    const uint32_t serial = m_AnimSerial;
    // Each notification may run a script handler that stops or replaces the animation.
    auto notify = [&](bool start, bool loop, bool end) {
        SendAnimNotify(m_CurrentAnimation, start, loop, end);
        return IsSameAnimation(serial);
    };
    // After an ambient animation ended, the former animation is current again.
    auto endTicOrStop = [&](bool stopWhenFlagged) {
        if (EndTic())
        {
            if (SpwAnimation* now = CurrentAnimation(); now && now->m_bNotifyLoop)
                SendAnimNotify(m_CurrentAnimation, false, true, false);
            return;
        }
        if (stopWhenFlagged)
            ClearAnimation();
        else
            FallBackToDefault();
    };

    switch (anim->m_Phase)
    {
    case PHASE_START:
        if (anim->m_bNotifyStart && !notify(true, false, false))
            return;
        if (anim->m_bNotifyEnd && !notify(false, false, true))
            return;
        if (anim->m_bHasLoop)
        {
            anim->m_LoopPasses = 0;
            anim->m_Frame = anim->m_LoopFirst;
            anim->m_Phase = PHASE_LOOP;
        }
        else if (anim->m_bHasEnd)
        {
            anim->m_Frame = anim->m_EndFirst;
            anim->m_Phase = PHASE_END;
        }
        else
            endTicOrStop(anim->m_bNotifyStart || anim->m_bNotifyEnd);
        return;
    case PHASE_LOOP:
        if (anim->m_LoopCount == -1)
        {
            if (mayStartTic && StartTic())
                return;
            if (anim->m_bNotifyLoop && !notify(false, true, false))
                return;
            anim->m_Frame = anim->m_LoopFirst;
            return;
        }
        ++anim->m_LoopPasses;
        if (anim->m_LoopPasses < anim->m_LoopCount)
        {
            anim->m_Frame = anim->m_LoopFirst;
            if (anim->m_bNotifyLoop)
                notify(false, true, false);
            return;
        }
        if (anim->m_bHasEnd)
        {
            anim->m_Frame = anim->m_EndFirst;
            anim->m_Phase = PHASE_END;
            return;
        }
        if (anim->m_bNotifyLoop)
        {
            if (notify(false, true, false))
                ClearAnimation();
            return;
        }
        FallBackToDefault();
        return;
    case PHASE_END:
        if (anim->m_bNotifyEnd && !notify(false, false, true))
            return;
        endTicOrStop(anim->m_bNotifyEnd);
        return;
    default: return;
    }
}
