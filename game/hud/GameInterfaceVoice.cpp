// Voice-overs, dialogue lines with their subtitles, the subject and option lists, and skipping.
//
// A line is a string-table entry: its text is the subtitle and its sound name names the voice
// file ("OGG\<name>.ogg", or the stand-in voice). The voice plays under the decimal text of the
// line's id in the sound manager the caller gives; its end reaches the scripts through that
// manager's notification, and the scripts step the dialogue on. While a line plays the view is
// locked and the cursor is off; the first mouse button or Space cuts the voice.
#include "game/hud/GameInterface.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectInput.h"
#include "display/Input.h"
#include "game/DialogSystem.h"
#include "game/hud/GameWidgets.h"
#include "game/hud/VoiceLines.h"
#include "resources/StringManager.h"
#include "scene/ItemInput.h"
#include "scene/TxtItem.h"
#include "script/ScriptFunction.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "sound/library/SoundManager.h"

#include <cstdio>
#include <string>

namespace
{
// Engine key index of Space.
constexpr int KEY_SPACE = 57;
// Layout codes of a spoken line's subtitle, and of the subject and option lists.
constexpr int32_t SUBTITLE_LAYOUT = 2;
constexpr uint32_t DEFAULT_TEXT_COLOUR = 0x00FFFFFFu;

// The string-table entry of a line: false when there is none.
bool GetLineEntry(int32_t textId, std::string& text, std::string& soundName)
{
    CCore* core = CCore::PeekCore();
    return core && core->GetStringManager()->GetEntry(static_cast<uint32_t>(textId), text, soundName);
}

const char* GetText(int32_t textId)
{
    CCore* core = CCore::PeekCore();
    return core ? core->GetStringManager()->GetString(static_cast<uint32_t>(textId)) : "";
}

// A script global number truncated to an integer; 0 when it is not set.
int32_t GlobalInteger(const char* name)
{
    float value = 0.0f;
    return CScriptFunction::GetGlobalNumber(name, value) ? static_cast<int32_t>(value) : 0;
}

CTxtItem* AreaText(CWidget* area)
{
    return area && area->m_pItem && area->m_pItem->GetKind() == KIND_TEXT ? static_cast<CTxtItem*>(area->m_pItem)
                                                                               : nullptr;
}

CLinkTextItem* AreaLinks(CWidget* area)
{
    return area && area->m_pItem && area->m_pItem->GetKind() == KIND_LINK_TEXT
               ? static_cast<CLinkTextItem*>(area->m_pItem)
               : nullptr;
}

// The active area shows a spoken line's subtitle, or is hidden when the speaker's subtitle is
// not shown.
void ShowSubtitle(CGameInterface& page, const char* speaker, int32_t textId, const uint32_t& colour)
{
    CWidget* area = page.m_pActiveInfoArea;
    if (!area)
        return;
    if (!page.MustShowSubtitle(speaker, textId))
    {
        area->SetVisible(false);
        return;
    }
    page.m_nTimedTextStart = -1;
    page.m_nTimedTextDuration = -1;
    if (CTxtItem* item = AreaText(area))
    {
        item->m_nColour = colour;
        item->m_nHAlign = SUBTITLE_LAYOUT;
        item->m_nVAlign = SUBTITLE_LAYOUT;
        item->SetText(page.FormatSpeakerText(textId, speaker).c_str());
        item->SetVisible(true);
    }
    area->SetVisible(true);
}

// The conversation's list comes or goes: what the player sees changes.
void NoteChoices(CGameInterface& page, bool shown)
{
    if (page.m_bMultipleChoiceShown != shown)
        if (CCore* core = CCore::PeekCore())
            core->NoteSightChange();
    page.m_bMultipleChoiceShown = shown;
}

// What a dialogue line and a list both do first: the page stops taking events and the lists go.
void LeaveLists(CGameInterface& page)
{
    page.SetRootEnabled(false);
    NoteChoices(page, false);
    if (page.m_nInfoMode == INFO_MODE_CHOICES)
        page.SetInfoMode(INFO_MODE_DIALOGUE);
}

// The subject or option list opens: the page stops taking events, the list area becomes the
// active one, the pointer shows and the view is locked.
void OpenList(CGameInterface& page)
{
    page.SetRootEnabled(false);
    page.m_bSubjectsProposed = true;
    NoteChoices(page, true);
    page.SetInfoMode(INFO_MODE_CHOICES);
    CScriptFunction::ChangeCursor(8);
    if (CCore* core = CCore::PeekCore())
        core->SetCenterMouse(false);
}

// Gives the list to the multiple-choice area and shows it.
void ShowList(CGameInterface& page, const voice::CLinkList& list, int32_t hAlign, int32_t vAlign)
{
    if (CLinkTextItem* links = AreaLinks(page.m_pDialogue3))
    {
        links->SetText(list.GetText().c_str(), hAlign, vAlign);
        links->SetVisible(true);
    }
    if (page.m_pDialogue3)
        page.m_pDialogue3->SetVisible(true);
}
} // namespace

bool CGameInterface::PlayVoiceOver(const char*, int32_t, int32_t textId, const uint32_t&, CSoundManagerEx* sounds)
{
    m_bDialoguePlaying = true;
    // A line comes: what the player sees changes.
    if (CCore* core = CCore::PeekCore())
        core->NoteSightChange();
    std::string text, soundName;
    if (!GetLineEntry(textId, text, soundName))
    {
        LogPrintf("Erreur ( CGameInterface \\ PlayVoiceOver ) : Pas de texte pour la réplique %d !\n", textId);
        return false;
    }
    if (!sounds)
    {
        LogPrintf("Erreur ( CGameInterface \\ PlayVoiceOver ) : Pas de gestionnaire de sons pour la réplique %d !\n",
                  textId);
        return false;
    }
    std::snprintf(m_DialogueSound, sizeof m_DialogueSound, "%d", textId);
    const std::string file = voice::GetVoiceFile(soundName);
    if (!sounds->CreateSound(m_DialogueSound, file.c_str(), SOUND_VOICE, true, true) &&
        !sounds->CreateSound(m_DialogueSound, voice::FALLBACK_VOICE_FILE, SOUND_VOICE, true, true))
    {
        LogPrintf("Erreur ( CGameInterface \\ PlayVoiceOver ) : Erreur création son %s pour réplique %d !\n",
                  file.c_str(), textId);
        return false;
    }
    if (!sounds->PlaySound(m_DialogueSound, 1, false))
    {
        LogPrintf("Erreur ( CGameInterface \\ PlayVoiceOver ) : Erreur lecture son %s pour réplique %d !\n",
                  file.c_str(), textId);
        return false;
    }
    m_bVoiceStopping = false;
    return true;
}

bool CGameInterface::MustShowSubtitle(const char* speaker, int32_t textId)
{
    std::string text, soundName;
    if (textId != -1)
        GetLineEntry(textId, text, soundName);
    return voice::MustShowSubtitle(speaker, soundName, m_bSubTitles);
}

std::string CGameInterface::FormatSpeakerText(int32_t textId, const char* speaker)
{
    std::string text = GetText(textId);
    auto price = m_RetortPrices.find(textId);
    if (price != m_RetortPrices.end())
        text = voice::FormatPrice(text, price->second);
    const voice::SpeakerKind kind = voice::GetSpeakerKind(speaker);
    if (kind != voice::SpeakerKind::Other &&
        voice::MustScramble(kind, GlobalInteger("bAvatarSelenite"), GlobalInteger("bAvatarConque")))
        text = ScrambleText(text);
    return text;
}

std::string CGameInterface::ScrambleText(const std::string& text) { return voice::ScrambleText(text); }

bool CGameInterface::PlayDialog(const char* speaker, int32_t kind, int32_t textId, uint32_t colour,
                                CSoundManagerEx* sounds)
{
    m_pVoiceSoundManager = sounds;
    m_bVoiceSoundsGone = false;
    m_SavedMouse[0] = MouseX;
    m_SavedMouse[1] = MouseY;
    m_bMouseSaved = true;
    if (CCore* core = CCore::PeekCore())
        core->EnableCursor(false);
    if (!m_bViewLocked)
        LockView();
    if (kind < -1)
    {
        const bool played = PlayDialogLine(speaker, kind, textId, colour, sounds);
        if (played)
            m_bDialoguePlaying = true;
        return played;
    }
    if (kind >= 0)
        return PlayDialogLine(speaker, kind, textId, colour, sounds);
    const bool played = PlayDialogLine(speaker, kind, textId, colour, sounds);
    if (played)
        ShowSubtitle(*this, speaker, textId, colour);
    else if (m_pActiveInfoArea)
        m_pActiveInfoArea->SetVisible(false);
    m_bDialoguePlaying = true;
    return played;
}

bool CGameInterface::PlayDialogLine(const char* speaker, int32_t kind, int32_t textId, const uint32_t& colour,
                                    CSoundManagerEx* sounds)
{
    LeaveLists(*this);
    const bool played = PlayVoiceOver("", kind, textId, colour, sounds);
    if (!played || kind < 0)
        return played;
    ShowSubtitle(*this, speaker, textId, colour);
    return true;
}

bool CGameInterface::PlayDialogText(const char* speaker, int32_t kind, int32_t text1, int32_t text2, int32_t text3,
                                    int32_t text4, uint32_t colour, uint32_t extra)
{
    if (CCore* core = CCore::PeekCore())
        core->EnableCursor(true);
    CScriptFunction::ChangeCursor(8);
    RestoreSavedMouse();
    return ShowOptions(speaker, kind, text1, text2, text3, text4, colour, extra);
}

bool CGameInterface::ShowOptions(const char* speaker, int32_t kind, int32_t text1, int32_t text2, int32_t text3,
                                 int32_t text4, uint32_t colour, uint32_t extra)
{
    OpenList(*this);
    if (!m_bViewLocked)
        LockView();
    if (!CInterface::PlayDialogText(speaker, kind, text1, text2, text3, text4, colour, extra))
        return false;
    voice::CLinkList list;
    for (int32_t id : {text1, text2, text3, text4})
    {
        if (id == -1)
            break;
        list.Append(id, GetText(id));
    }
    ShowList(*this, list, 2, 0);
    return true;
}

void CGameInterface::ShowSubjects()
{
    OpenList(*this);
    CScriptFunction::StopMouseDelay();
    CScriptFunction::StopMouseEcho();
    if (!m_bViewLocked)
        LockView();
    if (CCore* core = CCore::PeekCore())
        core->EnableCursor(true);
    CScriptFunction::CenterMouse();
    voice::CLinkList list;
    for (const CDialogSubject& subject : GetGameDialogSystem().GetSubjects())
        if (!(subject.m_nFlags & SUBJECT_SKIPPED))
            list.Append(subject.m_nId, GetText(subject.m_nId));
    ShowList(*this, list, 0, 2);
}

void CGameInterface::PlayCurrentRetort()
{
    LeaveLists(*this);
    CGameDialogSystem& dialogs = GetGameDialogSystem();
    const CDialogRetort* retort = dialogs.GetCurrentRetort();
    if (!retort)
        return;
    const std::string speaker = retort->m_Speaker;
    const int32_t textId = retort->m_nLineId;
    const CDialogSpeaker* record = dialogs.FindSpeaker(speaker.c_str());
    const uint32_t colour = record ? record->m_nColour : DEFAULT_TEXT_COLOUR;
    CCore* core = CCore::PeekCore();
    CSoundManagerEx* sounds = core ? core->GetSoundManager() : nullptr;
    m_pVoiceSoundManager = sounds;
    m_bVoiceSoundsGone = false;
    if (!PlayVoiceOver("", 0, textId, colour, sounds))
        return;
    ShowSubtitle(*this, speaker.c_str(), textId, colour);
}

// A dialogue that was not opened by PlayDialog (a subject picked from the list, a retort) saved
// no position: the mouse stays where the player left it.
void CGameInterface::RestoreSavedMouse()
{
    if (!m_bMouseSaved)
        return;
    SetMousePosition(m_SavedMouse[0], m_SavedMouse[1]);
}

void CGameInterface::StopDialog()
{
    CInterface::StopDialog();
    if (m_pActiveInfoArea)
        m_pActiveInfoArea->SetVisible(false);
    if (m_bViewLocked)
        UnlockView();
    CCore* core = CCore::PeekCore();
    if (core)
        core->EnableCursor(true);
    RestoreSavedMouse();
    m_bMouseSaved = false;
    if (m_bSubjectsProposed)
    {
        CScriptFunction::CenterMouse();
        if (core)
            core->SetCenterMouse(true);
    }
    NoteChoices(*this, false);
    m_bSubjectsProposed = false;
    m_bDialoguePlaying = false;
    SetRootEnabled(true);
    if (core)
        core->LockCursor();
}

bool CGameInterface::CheckSkip()
{
    // A line whose screen closed while it was spoken went with the screen's sounds, and no end
    // of it will come: its dialogue is over, and the cursor and the view come back.
    if (m_bDialoguePlaying && !VoiceSounds() && m_bVoiceSoundsGone)
    {
        m_bVoiceSoundsGone = false;
        StopDialog();
    }
    // A click on a message box answers the box alone.
    CCore* core = CCore::PeekCore();
    CInterface* current = core ? core->GetCurrentInterface() : nullptr;
    const bool boxShown = current && current->IsMessageBoxShown();
    const bool held = ((MouseButtons & 1u) != 0 && !boxShown) || IsKeyDown(KEY_SPACE);
    if (held && !m_bSkipHeld)
        SkipVoiceOver();
    m_bSkipHeld = held;
    return held;
}

bool CGameInterface::IsLineOver(CInterface& screen, bool& screenSpeaks) const
{
    CCore* core = CCore::PeekCore();
    screenSpeaks = &screen != this && screen.IsDialogPlaying();
    return core && (screenSpeaks || m_bDialoguePlaying) && !iteminput::CursorOn(core);
}

bool CGameInterface::TakeClosePressDuringLine(CInterface& screen)
{
    CCore* core = CCore::PeekCore();
    CWidget* back = m_pBackToGame;
    CWidgetGroup* root = screen.GetRoot();
    bool screenSpeaks = false;
    if (!IsLineOver(screen, screenSpeaks) || !back || !root || !back->m_bVisible || !iteminput::LeftClick(core))
        return false;
    if (root->HitTest(iteminput::MouseFx(core), iteminput::MouseFy(core)) != back)
        return false;
    iteminput::TakeLeft(core);
    CutLineForLeaving(screen, screenSpeaks);
    return true;
}

bool CGameInterface::TakeRightPressDuringLine(CInterface& screen)
{
    CCore* core = CCore::PeekCore();
    bool screenSpeaks = false;
    if (!IsLineOver(screen, screenSpeaks) || !iteminput::Pressed(core, iteminput::RIGHT, iteminput::RIGHT_BEFORE))
        return false;
    iteminput::TakeRight(core);
    CutLineForLeaving(screen, screenSpeaks);
    return true;
}

void CGameInterface::CutLineForLeaving(CInterface& screen, bool screenSpeaks)
{
    // The line goes with the screen, and the cursor comes back.
    if (screenSpeaks)
        screen.StopDialog();
    SkipVoiceOver();
    // The screen's sounds go with it unheard: its scripts hear the line end now, while they are
    // there, as its own end would tell them.
    CSoundManagerEx* sounds = VoiceSounds();
    if (sounds && sounds->IsSndExist(m_DialogueSound))
        sounds->StopSound(m_DialogueSound);
}

bool CGameInterface::LeaveScreenDuringLine(CInterface& screen)
{
    if (!TakeClosePressDuringLine(screen))
        return false;
    screen.OnEvent(m_pBackToGame, WIDGET_CLIC, 1);
    screen.OnEvent(m_pBackToGame, WIDGET_RELEASE, 1);
    return true;
}

void CGameInterface::SkipVoiceOver()
{
    if (m_bDialoguePlaying && !m_bMultipleChoiceShown)
        StopVoiceOver();
}

CSoundManagerEx* CGameInterface::VoiceSounds()
{
    CCore* core = CCore::PeekCore();
    if (m_pVoiceSoundManager && (!core || !core->IsSoundManagerRegistered(m_pVoiceSoundManager)))
    {
        m_pVoiceSoundManager = nullptr;
        m_bVoiceSoundsGone = true;
    }
    return m_pVoiceSoundManager;
}

void CGameInterface::StopVoiceOver()
{
    if (m_bVoiceStopping || m_bCursorEnabled)
        return;
    m_bVoiceStopping = true;
    CSoundManagerEx* sounds = VoiceSounds();
    CSound* sound = sounds && sounds->IsSndExist(m_DialogueSound) ? sounds->GetNameSnd(m_DialogueSound) : nullptr;
    CSoundManager* library = sound ? sound->GetLibrary() : nullptr;
    if (!library)
    {
        m_bVoiceStopping = false;
        return;
    }
    // Only the playback stops here: the sound manager's next update finds the voice ended, tells
    // the scripts and lets the sound go with its stream.
    if (sound->IsStreamed())
    {
        if (!sound->GetStream() || !library->StopSound(sound->GetStream()))
        {
            m_bVoiceStopping = false;
            return;
        }
    }
    else if (!library->StopInstances(sound->GetLoadedSound()))
    {
        m_bVoiceStopping = false;
        return;
    }
    if (m_pActiveInfoArea)
        m_pActiveInfoArea->SetVisible(false);
}
