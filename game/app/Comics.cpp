/*
 * Plays a comic-strip story. The module CComics collects, from the comics script, each panel's
 * time, end time and line, and its page CComicsInterface shows the frames of one sprite sheet in
 * turn, each new panel fading in over the earlier ones. Update drives the story: it waits while a
 * screen transition runs, then starts the story sound. It advances a panel on a left click, at
 * once on the first running frame, or when the panel's time has passed, plays that panel's line,
 * and ends the story once past the last frame with no line holding it. Release gives back the HUD,
 * cursor and warp lock and starts the closing transition, while dialog and commands are passed on
 * to the interface that was current before.
 */
#include "game/app/Comics.h"

#include "core/Core.h"
#include "core/ScriptHost.h"
#include "game/hud/GameWidgets.h"
#include "display/DirectDrawSurface.h"
#include "scene/Decor.h"
#include "scene/ItemInput.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "sound/SoundManager.h"
#include "views/WarpItem.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <strings.h>

namespace
{
constexpr const char* MODULE_SCRIPT = "scp\\Interface\\Comics.scp";
constexpr const char* PAGE_SCRIPT = "scp\\Interface\\ComicsInterface.scp";
constexpr const char* SPRITE_NAME = "Comics";
// The speaker of the story's lines and the colour of their subtitles.
constexpr const char* SPEAKER = "Player";
constexpr uint32_t LINE_COLOUR = 0xFFC0C0C0u;
constexpr uint32_t CLEAR_COLOUR = 0x00FFFFFFu;
constexpr uint32_t BLACK = 0xFF000000u;
constexpr int32_t MESSAGE_LAYOUT = 2;
// Screen transitions: the cross-fade back to the game, and the fade to black behind the story.
constexpr int32_t TRANSITION_CLOSE = 25;
constexpr int32_t TRANSITION_CLEARED = 32000;
// The fade-in of a panel steps every 62 ms; its clock runs 32 levels over 2 s.
constexpr int32_t FADE_STEP_MS = 62;
// This is 0.016 levels per millisecond. For example, 2000 ms reach 32 levels, and the result is
// capped at OPAQUE.
constexpr double FADE_LEVELS_PER_MS = 0.0005 * 32;

void Show(CWidget* widget, bool on)
{
    if (widget)
        widget->SetVisible(on);
}

// The file name of a path, without its folder and extension.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A panel's end time as a sound position: the sound's end at most.
int32_t SoundPosition(int64_t ms)
{
    return int32_t(std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The page

CComicsInterface::CComicsInterface(CComics* module, CInterface* previous)
    : CInterface(PAGE_WIDTH, PAGE_HEIGHT), m_pModule(module), m_pPrevious(previous)
{
}

CComicsInterface::~CComicsInterface() { CComicsInterface::Release(); }

// Gives zero when no sheet was loaded, which makes Update end the story at once.
int32_t CComicsInterface::GetFrameCount() const
{
    return m_pSprite && m_pSprite->HasSprite() ? m_pSprite->GetFrameCount() : 0;
}

const std::string& CComicsInterface::GetStorySound() const
{
    // A static empty string keeps the returned reference valid when there is no module.
    static const std::string none;
    return m_pModule ? m_pModule->m_SoundName : none;
}

// Sheets whose name starts with "bdi", in any case, keep the in-game parts in dialogue mode. Every
// other sheet hides them and uses the wide info mode.
bool CComicsInterface::KeepsParts() const
{
    const std::string name = m_pModule ? BaseName(m_pModule->m_SpriteName) : std::string();
    return name.size() >= 3 && strncasecmp(name.c_str(), "bdi", 3) == 0;
}

bool CComicsInterface::Create(const char* scriptFile)
{
    CWarpItem::LockWarp();
    if (!CInterface::Create(scriptFile))
    {
        CWarpItem::UnlockWarp();
        return false;
    }
    // m_bCreated tells Release that the HUD, cursor and warp lock must be given back.
    m_bCreated = true;
    PostCreate(scriptFile);

    CCore* core = CCore::GetCore();
    if ((m_pGameInterface = dynamic_cast<CGameInterface*>(core->GetMainInterface())))
    {
        m_pGameInterface->Draw();
        m_pGameInterface->HideHud(m_pRoot, m_Hud);
        if (KeepsParts())
            m_pGameInterface->SetInfoMode(INFO_MODE_DIALOGUE);
        else
        {
            m_pGameInterface->HideAllParts();
            m_pGameInterface->SetInfoMode(INFO_MODE_WIDE);
        }
    }

    // A sheet that cannot be loaded leaves no panel: the story ends at once.
    const std::string sheet = m_pModule ? m_pModule->m_SpriteName : std::string();
    m_pSprite = new (std::nothrow) CSprItem();
    // The sheet is centred at 0.5, 0.5. A failed load deletes the item, so GetFrameCount gives
    // zero.
    if (m_pSprite && !m_pSprite->Create(SPRITE_NAME, sheet.c_str(), -1, 0.5f, 0.5f, core->GetScreenWidth(),
                                        core->GetScreenHeight(), false))
    {
        delete m_pSprite;
        m_pSprite = nullptr;
    }
    const std::string& sound = GetStorySound();
    if (!sound.empty() && m_pSoundManager)
        m_pSoundManager->CreateSound(sound.c_str(), sound.c_str(), 0, true, true);

    core->EnableCursor(false);
    m_bStarted = m_bRunning = false;
    // Starting in the waiting state means the first Update only checks the transition before the
    // story begins.
    m_bWaiting = true;
    if (m_pGameInterface)
        m_pGameInterface->SkipVoiceOver();
    return true;
}

void CComicsInterface::Release()
{
    // Without a successful Create there is nothing to give back except the base interface.
    if (!m_bCreated)
    {
        CInterface::Release();
        return;
    }
    m_bCreated = false;
    if (m_pGameInterface)
    {
        // A line of the story still speaking goes with the page's sounds: the interface ends it
        // and keeps no hold on them.
        if (m_pSoundManager && m_pGameInterface->m_pVoiceSoundManager == m_pSoundManager)
        {
            if (m_pGameInterface->IsDialogPlaying())
                m_pGameInterface->StopDialog();
            m_pGameInterface->m_pVoiceSoundManager = nullptr;
        }
        if (!KeepsParts())
        {
            Show(m_pGameInterface->m_pInHand, true);
            Show(m_pGameInterface->m_pTaken, true);
        }
        m_pGameInterface->RestoreHud(m_pRoot, m_Hud, true);
    }
    CCore* core = CCore::PeekCore();
    if (core)
    {
        core->StartTransition(TRANSITION_CLOSE);
        core->EnableCursor(true);
    }
    delete m_pSprite;
    m_pSprite = nullptr;
    CInterface::Release();
    if (core)
        CScriptFunction::CenterMouse();
    CWarpItem::UnlockWarp();
    // This makes the next Update start the cleared transition when the module clears the screen.
    m_bReleased = true;
}

// m_bWaiting follows the core's transition. When a transition has just stopped (it ran on the
// previous call but not now) and the module clears the screen, the back buffer is filled black
// once.
void CComicsInterface::CheckTransition()
{
    CCore* core = CCore::GetCore();
    const bool running = core->IsTransitionRunning();
    m_bWaiting = running;
    if (m_pModule && m_pModule->m_bClear && !running && m_bTransitionBefore)
        Clear(GetBackBuffer(), BLACK);
    m_bTransitionBefore = running;
}

void CComicsInterface::Update(int32_t time)
{
    CCore* core = CCore::GetCore();
    if (m_bReleased)
    {
        m_bReleased = false;
        if (m_pModule && m_pModule->m_bClear)
            core->StartTransition(TRANSITION_CLEARED);
    }
    // The ambience of the place behind the story goes on.
    if (CDecor* decor = core->GetCurDecorPtr())
    {
        decor->UpdateSound();
        if (CScene* scene = decor->PeekCurScene())
            scene->UpdateSound();
    }
    CInterface::Update(time);

    CheckTransition();
    if (m_bWaiting)
    {
        m_bRunning = false;
        return;
    }
    const std::string& sound = GetStorySound();
    bool soundJustStarted = false;
    // On the first running frame the panel is -1. soundJustStarted then advances to panel 0 in the
    // same frame.
    if (!m_bStarted)
    {
        m_bStarted = true;
        m_nPanelStart = time;
        m_nPanel = -1;
        m_nFade = 0;
        m_nFadeStepTime = time;
        m_nFadeClock = 0;
        if (!sound.empty() && m_pSoundManager)
            m_pSoundManager->PlaySound(sound.c_str(), 1, false);
        soundJustStarted = true;
    }
    m_bRunning = true;

    // The newest panel fades in. The interval since the last step counts at every frame until a
    // step is taken.
    const int64_t sinceStep = int64_t(time) - m_nFadeStepTime;
    // For example, with frames 20 ms apart, sinceStep grows 20, 40, 60, 80 and the clock sums to
    // 20, 60, 120, 200. At 80 > 62 the step is taken, and the fade becomes 200 * 0.016, which
    // truncates to 3.
    m_nFadeClock += sinceStep;
    if (sinceStep > FADE_STEP_MS)
    {
        m_nFade = int32_t(std::min<double>(double(m_nFadeClock) * FADE_LEVELS_PER_MS, OPAQUE));
        m_nFadeStepTime = time;
    }

    const int32_t frames = GetFrameCount();
    if (frames == 0)
    {
        EndStory();
        return;
    }

    bool advance = false;
    if (iteminput::LeftClick(core))
    {
        advance = true;
        // The story's sound moves on to the end of the panel left; once it has played to its end
        // it is gone.
        if (m_nPanel != -1 && !sound.empty() && m_pSoundManager && m_pSoundManager->IsSndExist(sound.c_str()))
        {
            const auto end = m_pModule->m_FrameEndTimes.find(m_nPanel);
            m_pSoundManager->SetPlayPositionSnd(sound.c_str(),
                                                end == m_pModule->m_FrameEndTimes.end() ? -1 : SoundPosition(end->second));
        }
    }
    else if (soundJustStarted)
        advance = true;
    else
    {
        // A panel without a time, or with a negative one, waits for a click.
        const auto panelTime = m_pModule->m_FrameTimes.find(m_nPanel);
        advance = panelTime != m_pModule->m_FrameTimes.end() && panelTime->second >= 0 &&
                  int64_t(time) - m_nPanelStart > panelTime->second;
    }
    if (advance)
    {
        // A caption does not hold the story back, so it is dropped on advance. A voice line stays
        // in m_nCurrentLine until EndVoixOff names it.
        if (m_nCurrentLine == CAPTION_SHOWN)
            m_nCurrentLine = NO_LINE;
        Advance(time);
    }

    // Index frames means past the last panel. The story also waits for the last line to be
    // released.
    if (m_nPanel >= frames && m_nCurrentLine == NO_LINE)
        EndStory();
}

void CComicsInterface::Advance(int32_t time)
{
    // A new panel: what the player sees changes.
    if (CCore* core = CCore::PeekCore())
        core->NoteSightChange();
    m_nPanelStart = m_nFadeStepTime = time;
    m_nFade = 0;
    m_nFadeClock = 0;
    ++m_nPanel;
    // The line is looked up by the new panel number, after the increment.
    const auto line = m_pModule->m_FrameTexts.find(m_nPanel);
    if (line == m_pModule->m_FrameTexts.end())
        PlayLine(-1, COMICS_NO_LINE);
    else
        PlayLine(line->second.first, line->second.second);
}

void CComicsInterface::PlayLine(int32_t textId, int32_t kind)
{
    if (!m_pGameInterface)
        return;
    switch (kind)
    {
    // Both kinds hold the story with the line id until EndVoixOff. A voice-over is played with
    // display -1 and a spoken line with display 0.
    case COMICS_VOICE_OVER:
        m_nCurrentLine = textId;
        m_pGameInterface->PlayDialog(SPEAKER, -1, textId, LINE_COLOUR, m_pSoundManager);
        break;
    case COMICS_SPOKEN:
        m_nCurrentLine = textId;
        m_pGameInterface->PlayDialog(SPEAKER, 0, textId, LINE_COLOUR, m_pSoundManager);
        break;
    case COMICS_CAPTION:
        m_nCurrentLine = CAPTION_SHOWN;
        // The story moves on whether or not the caption is shown. The caption appears only when
        // the game interface says subtitles are due.
        if (m_pGameInterface->MustShowSubtitle(SPEAKER, -1))
        {
            m_pGameInterface->DisplayTimedMessageById(textId, m_pModule->m_nCaptionColour, MESSAGE_LAYOUT);
            Show(m_pGameInterface->m_pActiveInfoArea, true);
        }
        break;
    default: break;
    }
}

void CComicsInterface::EndStory()
{
    m_bStarted = false;
    m_nFade = OPAQUE;
    CScriptFunction::StopPuzzle();
    const char* name = m_pModule ? m_pModule->m_ComicsName.c_str() : "";
    if (m_pScriptManager)
    {
        // "ComicsEnd" goes to the page's script and, when there is a current scene, to that
        // scene's script too.
        m_pScriptManager->ActionNotifyScript(m_nScript, name, "ComicsEnd", nullptr, 0);
        if (CScene* scene = CCore::GetCore()->PeekCurScene())
            m_pScriptManager->ActionNotifyScript(scene->GetScript(), name, "ComicsEnd", nullptr, 0);
    }
}

void CComicsInterface::Draw()
{
    // A clearing story draws over black, otherwise over the previous interface.
    if (m_pModule && m_pModule->m_bClear)
        Clear(GetBackBuffer(), BLACK);
    else if (m_pPrevious)
        m_pPrevious->Draw();
    if (m_pGameInterface)
        m_pGameInterface->Draw();
    if (m_bRunning)
    {
        // The panels pile up, the newest fading in.
        if (m_pSprite)
            for (int32_t panel = 0; panel <= m_nPanel; ++panel)
            {
                // Panels from 0 up to the current one are drawn in order, only the newest at
                // m_nFade. Past the sheet's last frame, the frame last set is drawn again.
                if (panel < m_pSprite->GetFrameCount())
                    m_pSprite->m_nCurrentFrame = panel;
                m_pSprite->SetTransparency(panel == m_nPanel ? m_nFade : OPAQUE);
                m_pSprite->Draw();
            }
        // While no line holds, the message is emptied and the info area hidden on every frame.
        if (m_nCurrentLine == NO_LINE && m_pGameInterface)
        {
            m_pGameInterface->DisplayTimedMessage("", CLEAR_COLOUR, MESSAGE_LAYOUT);
            Show(m_pGameInterface->m_pActiveInfoArea, false);
        }
    }
    CInterface::Draw();
}

bool CComicsInterface::PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                                  CSoundManagerEx* sounds)
{
    // Gives false when there is no previous interface.
    return m_pPrevious && m_pPrevious->PlayDialog(speaker, display, lineId, colour, sounds);
}

void CComicsInterface::StopDialog()
{
    if (m_pPrevious)
        m_pPrevious->StopDialog();
}

const char* CComicsInterface::SendCommand(const char* name, const char* arguments)
{
    if (!name)
        return nullptr;
    const char* text = arguments ? arguments : "";
    // This command goes only to the current scene's script and is not passed on.
    if (strcasecmp(name, "ExitPuzzleComics") == 0)
    {
        if (CScene* scene = CCore::GetCore()->PeekCurScene(); scene && m_pScriptManager)
            m_pScriptManager->ActionNotifyScript(scene->GetScript(), "ExitPuzzleComics", "ExitPuzzleComics", nullptr,
                                                 0);
        return nullptr;
    }
    if (strcasecmp(name, "EndVoixOff") == 0)
    {
        int id = NO_LINE;
        // The voice line ends only when the id given matches the line being played. Captions and
        // an empty state are never ended this way. The command is passed on either way.
        if (std::sscanf(text, "%d", &id) == 1 && m_nCurrentLine != NO_LINE && m_nCurrentLine != CAPTION_SHOWN &&
            id == m_nCurrentLine)
        {
            if (m_pGameInterface)
                m_pGameInterface->StopDialog();
            m_nCurrentLine = NO_LINE;
        }
    }
    return m_pPrevious ? m_pPrevious->SendCommand(name, text) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The module

CComics::~CComics() { CComics::Release(); }

// End times are cumulative. For example, panel 0 at 1500 ms ends at 1500, and panel 1 at 2000 ms
// then ends at 3500. A panel whose predecessor has no end time starts from 0, and setting a panel
// again does not move the ends of later panels.
void CComics::SetFrameTime(int32_t panel, int32_t ms)
{
    m_FrameTimes[panel] = ms;
    const auto previous = m_FrameEndTimes.find(panel - 1);
    const int64_t start = panel == 0 || previous == m_FrameEndTimes.end() ? 0 : previous->second;
    m_FrameEndTimes[panel] = start + ms;
}

// A later call for the same panel replaces its line.
void CComics::SetFrameText(int32_t panel, int32_t textId, int32_t kind) { m_FrameTexts[panel] = {textId, kind}; }

bool CComics::Init()
{
    if (!CScriptObject::Create("Comics", MODULE_SCRIPT, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    m_pPrevious = core->GetCurrentInterface();
    m_pPage = new (std::nothrow) CComicsInterface(this, m_pPrevious);
    if (!m_pPage)
        return false;
    // The comics script describes the story through the comics commands; a name outside the data
    // folders runs nothing.
    core->SendCommand("include", m_ComicsName.c_str());
    // The story data from the included script must be in place first, because Create reads the
    // sheet and sound names. Unlike the history module, the page becomes current only after a
    // successful Create.
    if (!m_pPage->Create(PAGE_SCRIPT))
    {
        delete m_pPage;
        m_pPage = nullptr;
        return false;
    }
    core->SetCurrentInterface(m_pPage);
    return true;
}

void CComics::Release()
{
    if (m_pPage)
    {
        CCore* core = CCore::PeekCore();
        if (CGameInterface* hud = core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr)
        {
            // The story's message is emptied and the info area hidden before the previous
            // interface comes back.
            hud->DisplayTimedMessage("", CLEAR_COLOUR, MESSAGE_LAYOUT);
            Show(hud->m_pActiveInfoArea, false);
        }
        if (core && core->GetCurrentInterface() == m_pPage)
            core->SetCurrentInterface(m_pPrevious);
        delete m_pPage;
        m_pPage = nullptr;
        m_pPrevious = nullptr;
    }
    CScriptObject::Release();
}
