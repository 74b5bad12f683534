/*
 * Keeps the conversation state that the scripts drive: a list of subjects, each holding a list of
 * retorts, and a map of speakers by name. PlaySubject points m_CurSubject and m_RetortSubject at a
 * subject and m_CurRetort at its first retort. StartRetort and EndRetort then move m_CurRetort
 * forward one retort at a time, while the ready, playing and ended flags record the step that
 * WhoHasToTalk reports. The subject iterators are read only while their m_bHas flag is set, so
 * ResetSubjects and RemoveSubject clear those flags before subjects are destroyed.
 * CGameDialogSystem adds scene-script notifications and the in-game page, and records played
 * subject names, which are all that Save and Load carry.
 */
#include "game/DialogSystem.h"

#include "core/Core.h"
#include "game/inventory/InGamePage.h"
#include "platform/files/Reader.h"
#include "scene/Interface.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"

namespace
{
const char* const NO_DIALOG = "NoDial";
}

// Both iterators start at end() of the still-empty list, with their flags false, so nothing
// dereferences them before PlaySubject.
CDialogSystem::CDialogSystem()
    : m_LastSpeaker(NO_DIALOG), m_CurSubject(m_Subjects.end()), m_RetortSubject(m_Subjects.end())
{
}

CDialogSystem::~CDialogSystem() = default;

void CDialogSystem::Clear()
{
    m_Speakers.clear();
    ResetSubjects();
}

void CDialogSystem::ResetSubjects()
{
    m_Subjects.clear();
    m_bHasSubject = false;
    // The same end() value the constructor gives; with the flags false, no accessor dereferences
    // it.
    m_CurSubject = m_Subjects.end();
    m_bHasRetort = false;
    m_RetortSubject = m_Subjects.end();
    m_bRetortPlaying = false;
    m_bRetortReady = false;
    m_bSubjectEnded = false;
    m_LastSpeaker = NO_DIALOG;
}

void CDialogSystem::AddSubject(const char* name, int32_t id, int32_t flag)
{
    // A null name is stored as empty, and any flag other than 1 gives flags 0: flag 2 gives 0, not
    // 2.
    m_Subjects.emplace_back(name ? name : "", id, flag == 1 ? 1u : 0u);
}

void CDialogSystem::AddSpeaker(const char* name, uint32_t colour)
{
    const std::string key = name ? name : "";
    // An existing speaker is updated in place, so a pointer that FindSpeaker returned earlier
    // still refers to it.
    auto found = m_Speakers.find(key);
    if (found != m_Speakers.end())
    {
        found->second.m_Name = key;
        found->second.m_nColour = colour;
        return;
    }
    m_Speakers.emplace(key, CDialogSpeaker(key, colour));
}

CDialogSubject* CDialogSystem::FindSubject(const char* name)
{
    if (!name)
        return nullptr;
    // Linear search returning the first match, so a duplicate name added by AddSubject is never
    // found by name.
    for (CDialogSubject& subject : m_Subjects)
        if (subject.m_Name == name)
            return &subject;
    return nullptr;
}

void CDialogSystem::AddSubjectRetort(const char* subject, const char* speaker, int32_t lineId)
{
    if (CDialogSubject* found = FindSubject(subject))
        found->m_Retorts.emplace_back(speaker ? speaker : "", lineId);
}

void CDialogSystem::SetSubjectFlag(const char* subject, uint32_t bits, bool on)
{
    CDialogSubject* found = FindSubject(subject);
    if (!found)
        return;
    if (on)
        found->m_nFlags |= bits;
    else
        found->m_nFlags &= ~bits;
}

bool CDialogSystem::TestSubjectFlag(const char* subject, uint32_t bits)
{
    const CDialogSubject* found = FindSubject(subject);
    return found && (found->m_nFlags & bits) != 0;
}

void CDialogSystem::RemoveSubject(const char* subject)
{
    CDialogSubject* found = FindSubject(subject);
    if (!found)
        return;
    // erase needs an iterator, so the list is walked again to find the element at the address
    // FindSubject returned.
    for (auto it = m_Subjects.begin(); it != m_Subjects.end(); ++it)
    {
        if (&*it != found)
            continue;
        // The current subject and retort cannot outlive their record.
        if (m_bHasSubject && m_CurSubject == it)
        {
            m_bHasSubject = false;
            m_CurSubject = m_Subjects.end();
        }
        if (m_bHasRetort && m_RetortSubject == it)
        {
            m_bHasRetort = false;
            m_RetortSubject = m_Subjects.end();
        }
        m_Subjects.erase(it);
        return;
    }
}

bool CDialogSystem::PlaySubject(const char* name)
{
    // Any call first drops the current subject, so a missing name leaves none current while the
    // retort state is untouched.
    m_bHasSubject = false;
    m_CurSubject = m_Subjects.end();
    if (!name)
        return false;
    for (auto it = m_Subjects.begin(); it != m_Subjects.end(); ++it)
    {
        if (it->m_Name != name)
            continue;
        m_CurSubject = it;
        m_bHasSubject = true;
        // The retort cursor moves to this subject even when a retort of another subject was
        // playing; m_bRetortPlaying keeps its value.
        m_RetortSubject = it;
        m_CurRetort = it->m_Retorts.begin();
        m_bHasRetort = true;
        m_bRetortReady = false;
        // With an empty retort list the subject is current but already ended, so WhoHasToTalk
        // gives "SubjectEnd" once no retort plays.
        if (m_CurRetort == it->m_Retorts.end())
        {
            m_bSubjectEnded = true;
            return false;
        }
        m_bRetortReady = true;
        m_bSubjectEnded = false;
        return true;
    }
    return false;
}

bool CDialogSystem::PlaySubjectIdIf(int32_t id, const std::function<bool(const CDialogSubject&)>& test)
{
    for (const CDialogSubject& subject : m_Subjects)
    {
        // The test runs only on subjects whose id matches.
        if (subject.m_nId != id || !test(subject))
            continue;
        // A copy: playing may change the list (the game's override notifies the scripts).
        const std::string name = subject.m_Name;
        return PlaySubject(name.c_str());
    }
    return false;
}

bool CDialogSystem::DeselectSubject()
{
    m_bHasSubject = false;
    m_CurSubject = m_Subjects.end();
    return true;
}

// Safe to dereference because m_bHasSubject is set only while m_CurSubject points at a live
// subject.
CDialogSubject* CDialogSystem::GetCurrentSubject() { return m_bHasSubject ? &*m_CurSubject : nullptr; }

CDialogRetort* CDialogSystem::GetCurrentRetort()
{
    // Short-circuit order matters: m_RetortSubject is dereferenced only after m_bHasRetort proves
    // it valid.
    if (!m_bHasRetort || m_CurRetort == m_RetortSubject->m_Retorts.end())
        return nullptr;
    return &*m_CurRetort;
}

bool CDialogSystem::EndRetort(int32_t lineId)
{
    CDialogRetort* retort = GetCurrentRetort();
    // A late EndRetort for an earlier line id, or one sent before StartRetort, is ignored.
    if (!m_bRetortPlaying || !retort || retort->m_nLineId != lineId)
        return false;
    m_LastSpeaker = retort->m_Speaker;
    m_bRetortPlaying = false;
    ++m_CurRetort;
    // After the last retort the subject ends and ready stays false, because StartRetort already
    // cleared it.
    if (m_CurRetort == m_RetortSubject->m_Retorts.end())
        m_bSubjectEnded = true;
    else
        m_bRetortReady = true;
    return true;
}

bool CDialogSystem::CloseDialog()
{
    m_bHasSubject = false;
    m_CurSubject = m_Subjects.end();
    m_bSubjectEnded = false;
    m_LastSpeaker = NO_DIALOG;
    return true;
}

bool CDialogSystem::StartRetort()
{
    // Sets both flags whatever the previous state was.
    m_bRetortReady = false;
    m_bRetortPlaying = true;
    return true;
}

std::string CDialogSystem::WhoHasToTalk()
{
    if (m_bRetortReady)
    {
        // Ready with no retort left only after the subject's record was removed.
        const CDialogRetort* retort = GetCurrentRetort();
        return retort ? retort->m_Speaker : std::string(NO_DIALOG);
    }
    if (m_bRetortPlaying)
        return "Running";
    if (m_bSubjectEnded)
        return "SubjectEnd";
    return NO_DIALOG;
}

CDialogSpeaker* CDialogSystem::FindSpeaker(const char* name)
{
    if (!m_bHasSubject || !(m_bRetortReady || m_bRetortPlaying) || !name)
        return nullptr;
    auto found = m_Speakers.find(name);
    return found == m_Speakers.end() ? nullptr : &found->second;
}

bool CDialogSystem::Save(save::COutput& out) const
{
    // Every name is checked before anything is written, so a failing Save leaves the output
    // untouched.
    for (const std::string& name : m_PlayedSubjects)
        if (name.size() > save::MAX_NAME_LENGTH)
            return false;
    out.I32(int32_t(m_PlayedSubjects.size()));
    for (const std::string& name : m_PlayedSubjects)
        out.String(name);
    return true;
}

bool CDialogSystem::Load(CReader& in)
{
    m_PlayedSubjects.clear();
    const int32_t count = in.I32();
    if (!in.Ok() || count < 0)
    {
        in.Fail();
        return false;
    }
    // Names collect in a local set and replace m_PlayedSubjects only after all are read, so a
    // failure part way leaves it empty, as cleared above; duplicate names in the data collapse
    // into one.
    std::set<std::string> played;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        if (!save::ReadText(in, name, save::MAX_NAME_LENGTH))
            return false;
        played.insert(std::move(name));
    }
    m_PlayedSubjects = std::move(played);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The game's dialogue state

void CGameDialogSystem::NotifyScene(const char* item, const char* action, int32_t value)
{
    CCore* core = CCore::PeekCore();
    CScene* scene = core ? core->PeekCurScene() : nullptr;
    if (!scene)
        return;
    core->GetScriptManager()->ActionNotifyScript(scene->GetScript(), item, action, nullptr, value);
}

bool CGameDialogSystem::PlaySubject(const char* name)
{
    // The name is recorded even when no subject has it, and the result is true whatever the base
    // returns.
    if (name)
        m_PlayedSubjects.insert(name);
    CDialogSystem::PlaySubject(name);
    // Searched again after the base call, so the script hears "StartSubject" only for a name that
    // exists.
    if (FindSubject(name))
        NotifyScene(name, "StartSubject", 0);
    return true;
}

bool CGameDialogSystem::PlaySubjectId(int32_t id)
{
    // The result of PlaySubjectIdIf is dropped; this always returns true.
    PlaySubjectIdIf(id, [](const CDialogSubject& subject) { return (subject.m_nFlags & SUBJECT_SKIPPED) == 0; });
    return true;
}

bool CGameDialogSystem::SetProposing(bool on)
{
    m_bProposing = on;
    if (on)
    {
        CDialogSystem::DeselectSubject();
        if (IInGamePage* page = GetInGamePage())
            page->ShowSubjects();
    }
    return true;
}

void CGameDialogSystem::Forget()
{
    Clear();
    m_bProposing = false;
    m_PlayedSubjects.clear();
}

bool CGameDialogSystem::EndRetort(int32_t lineId)
{
    if (!CDialogSystem::EndRetort(lineId))
        return false;
    // The subject of the retort (the current one, unless the dialogue was closed meanwhile).
    NotifyScene(m_RetortSubject->m_Name.c_str(), "EndRetort", lineId);
    return true;
}

bool CGameDialogSystem::StartRetort()
{
    CDialogSystem::StartRetort();
    // Each side effect happens only when its object exists.
    if (CCore* core = CCore::PeekCore())
        core->EnableCursor(false);
    if (IInGamePage* page = GetInGamePage())
        page->PlayCurrentRetort();
    return true;
}

bool CGameDialogSystem::CloseDialog()
{
    CDialogSystem::CloseDialog();
    if (CInterface* page = GetInGameInterface())
        page->StopDialog();
    return true;
}

CGameDialogSystem& GetGameDialogSystem()
{
    // Built on first call and shared by every caller.
    static CGameDialogSystem system;
    return system;
}
