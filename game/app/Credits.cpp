/*
 * Runs the credits screen. CCredits::Init keeps the current page, then builds CCreditsInterface
 * and makes it current. Creating the page starts the clock and the looping music; its script feeds
 * records through SendCommand's "AddCredit". Each page Update passes the Escape and Space keys and
 * the first click latch to the clock. It then either shows the chosen record under a cross-fade or
 * stops the puzzle. OnFrameEnd keeps the clock waiting while a transition runs, and
 * CCredits::Release puts the kept page back.
 */
#include "game/app/Credits.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/app/MusicManager.h"
#include "game/hud/GameInterface.h"
#include "resources/StringManager.h"
#include "scene/JpegItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"

#include <new>
#include <strings.h>

namespace
{
constexpr const char* MODULE_SCRIPT = "scp\\Interface\\Credits.scp";
constexpr const char* PAGE_SCRIPT = "scp\\Interface\\CreditsInterface.scp";
constexpr const char* MUSIC = "WAV\\M_Credits.WAV";
constexpr int32_t MUSIC_VOLUME = 100;
constexpr int32_t MUSIC_FADE_IN = 3000;
constexpr int32_t MUSIC_FADE_OUT = 2000;
// Used both for each credit's cross-fade and for the closing one in Release.
constexpr int32_t CROSS_FADE = 25;
constexpr uint8_t KEY_ESCAPE = 1;
constexpr uint8_t KEY_SPACE = 57;
constexpr uint8_t TEXT_FONT = 5;
constexpr uint32_t TEXT_COLOUR = 0xFFFFFFFFu;
constexpr uint32_t SHADOW_COLOUR = 0xFF404040u;
constexpr const char* SCORE_PROFILE = "Profile1";
constexpr const char* SCORE_FILE = "score.dat";

struct TextPlace
{
    float x, y, w, h;
};
// The score page's text lies across the top; the others fill one half of the screen.
constexpr TextPlace SCORE_PLACE = {0.1f, 0.039f, 0.8f, 0.3f};
// Fractions of the screen: right half spans 0.53 to 0.97 and left half 0.03 to 0.47, leaving equal
// margins.
constexpr TextPlace RIGHT_PLACE = {0.53f, 0.039f, 0.44f, 0.922f};
constexpr TextPlace LEFT_PLACE = {0.03f, 0.039f, 0.44f, 0.922f};

// Null when there is no core or the core is not a CGameApp; every caller checks.
CGameApp* Game() { return dynamic_cast<CGameApp*>(CCore::PeekCore()); }

std::string LocalText(int32_t id)
{
    const char* text = CCore::GetCore()->GetStringManager()->GetString(uint32_t(id));
    // A missing string shows as empty text.
    return text ? text : "";
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The page

CCreditsInterface::CCreditsInterface(int32_t width, int32_t height) : CInterface(width, height)
{
}

// Qualified call, so this class's Release runs from the destructor.
CCreditsInterface::~CCreditsInterface() { CCreditsInterface::Release(); }

bool CCreditsInterface::Create(const char* scriptFile)
{
    if (!CInterface::Create(scriptFile))
        return false;
    PostCreate(scriptFile);
    CCore* core = CCore::GetCore();
    // The core flag is cleared here and set back in Release.
    core->GetFlags().Set(false);
    m_Credits.clear();
    float displayScore = 0.0f;
    CScriptFunction::GetGlobalNumber("bDisplayScore", displayScore);
    // Only exactly 1 shows the score page; any other value of "bDisplayScore" starts the clock at
    // record 1.
    m_Clock.Start(displayScore == 1.0f);
    if (CGameApp* game = Game())
        if (CMusicManager* music = game->GetMusicManager())
        {
            music->SetFadeIn(MUSIC_FADE_IN);
            music->SetFadeOut(MUSIC_FADE_OUT);
            music->SetLoopDelay(0);
            music->Playmusic(MUSIC, MUSIC_VOLUME);
        }
    return true;
}

void CCreditsInterface::Release()
{
    // With no root there is nothing to release, so a second call does nothing.
    if (!m_pRoot)
        return;
    if (CCore* core = CCore::PeekCore())
    {
        core->StartTransition(CROSS_FADE);
        core->GetFlags().Set(true);
    }
    // The root deletes its item (the background) and its children (the text widget and its item).
    m_pBackground = nullptr;
    m_pCreditText = nullptr;
    m_pTextWidget = nullptr;
    CInterface::Release();
}

void CCreditsInterface::Update(int32_t ms)
{
    CInterface::Update(ms);
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ScriptUpdate(m_nScript, uint32_t(ms));
    CCore* core = CCore::GetCore();
    CCreditClock::Input input;
    input.m_bEscape = KeyState[KEY_ESCAPE] != 0;
    input.m_bSpace = KeyState[KEY_SPACE] != 0;
    input.m_bButton = core->GetClickLatches()[0] != 0;
    // The clock checks indices against this same vector, so m_nShow below is always in range.
    const CCreditClock::Step step = m_Clock.Update(ms, input, m_Credits);
    if (step.m_bClose)
        CScriptFunction::StopPuzzle();
    if (step.m_nShow >= 0)
    {
        ShowCredit(m_Credits[size_t(step.m_nShow)]);
        // Started after the new picture and text are in place, so the fade goes from the old
        // credit to the new one.
        core->StartTransition(CROSS_FADE);
    }
}

void CCreditsInterface::OnFrameEnd(bool)
{
    if (CCore* core = CCore::PeekCore())
        m_Clock.SetWaiting(core->IsTransitionRunning());
}

void CCreditsInterface::ShowCredit(const CreditRecord& record)
{
    if (!m_pRoot)
        return;
    CCore* core = CCore::GetCore();
    // The picture behind the page; one that cannot be read leaves the page without one.
    m_pRoot->DeleteItem();
    m_pBackground = nullptr;
    auto* background = new (std::nothrow) CJpegItem();
    if (background && background->Create("FondUsers", record.m_Picture.c_str(), core->GetWindow(), 0.0f, 0.0f))
    {
        background->SetVisible(true);
        m_pRoot->AttachItem(background);
        m_pBackground = background;
    }
    else
        delete background;

    if (m_pTextWidget)
    {
        // The widget is detached before deletion; its text item goes with it, so both pointers are
        // reset.
        m_pRoot->RemoveChild(m_pTextWidget);
        delete m_pTextWidget; // and its item
    }
    m_pTextWidget = nullptr;
    m_pCreditText = nullptr;

    std::string text;
    TextPlace widgetPlace, textPlace;
    // The score page's text sits at the origin of its own widget, with the widget's size. Other
    // pages use their half's fractions for both the widget and the text.
    if (record.m_nTextId == CREDIT_SCORE_TEXT)
    {
        int32_t score = 0;
        // The score is 0 when the main page is not the in-game interface.
        if (auto* hud = dynamic_cast<CGameInterface*>(core->GetMainInterface()))
            score = hud->GetQI();
        text = FormatScoreText(LocalText(CREDIT_SCORE_TEXT), score);
        widgetPlace = SCORE_PLACE;
        textPlace = {0.0f, 0.0f, SCORE_PLACE.w, SCORE_PLACE.h};
    }
    else
    {
        text = LocalText(record.m_nTextId);
        widgetPlace = textPlace = record.m_nSide == 1 ? RIGHT_PLACE : LEFT_PLACE;
    }
    m_pTextWidget = new (std::nothrow)
        CWidget("wTxtCredits", widgetPlace.x, widgetPlace.y, widgetPlace.w, widgetPlace.h, ANCHOR_RELATIVE, HINT_NONE,
                false, false);
    if (!m_pTextWidget)
        return;
    auto* item = new (std::nothrow) CTxtItem();
    const uint32_t colour = TEXT_COLOUR;
    if (item && item->Create("TxtCredits", text.c_str(), TEXT_FONT, colour, textPlace.x, textPlace.y, ALIGN_CENTRE,
                             VALIGN_CENTRE, textPlace.w, textPlace.h))
    {
        item->m_bShadow = true;
        item->m_nShadowColour = SHADOW_COLOUR;
        m_pTextWidget->AttachItem(item);
        m_pCreditText = item;
    }
    else
        delete item;
    // The widget is added even when its text item failed, leaving an empty text area.
    m_pRoot->AddChild(m_pTextWidget, false);
}

std::string CCreditsInterface::GetScorePath()
{
    CGameApp* game = Game();
    // Empty when there is no game application; "SaveScore" then writes nothing.
    return game ? game->GetProfileFolder(SCORE_PROFILE) + SCORE_FILE : std::string();
}

const char* CCreditsInterface::SendCommand(const char* name, const char* arguments)
{
    if (!name)
        return nullptr;
    if (strcasecmp(name, "AddCredit") == 0)
    {
        CreditRecord record;
        // Records are kept in the order the script adds them, so the first accepted one is index
        // 0, the score page. A rejected line is only logged.
        if (ParseCreditArguments(arguments, record))
            m_Credits.push_back(record);
        else
            LogPrintf("Erreur( CCreditsInterface \\ AddCredit ) : crédit refusé : %s\n", arguments ? arguments : "");
    }
    else if (strcasecmp(name, "QuitCredits") == 0)
        CScriptFunction::StopPuzzle();
    else if (strcasecmp(name, "SaveScore") == 0)
    {
        // A score file that cannot be written is not reported to the script.
        const std::string path = GetScorePath();
        if (!path.empty())
            WriteScoreFile(path);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The module

CCredits::~CCredits() { CCredits::Release(); }

bool CCredits::Init()
{
    if (!CScriptObject::Create("Credits", MODULE_SCRIPT, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    // Kept before the credits page replaces it, for Release to restore.
    m_pPrevious = core->GetCurrentInterface();
    m_pPage = new (std::nothrow) CCreditsInterface(core->GetScreenWidth(), core->GetScreenHeight());
    if (!m_pPage)
        return false;
    // On failure the current page has not been changed yet, so nothing needs restoring.
    if (!m_pPage->Create(PAGE_SCRIPT))
    {
        delete m_pPage;
        m_pPage = nullptr;
        return false;
    }
    core->SetCurrentInterface(m_pPage);
    // The module script is initialised only after the page is current.
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->InitializeScript(m_nScript);
    return true;
}

void CCredits::Release()
{
    if (m_pPage)
    {
        delete m_pPage;
        m_pPage = nullptr;
        // The kept page is restored only when a credits page existed, so a repeated Release
        // changes nothing.
        if (CCore* core = CCore::PeekCore())
            core->SetCurrentInterface(m_pPrevious);
    }
    m_pPrevious = nullptr;
    CScriptObject::Release();
}
