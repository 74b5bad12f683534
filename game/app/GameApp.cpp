#include "game/app/GameApp.h"

#include "core/Entry.h"
#include "core/Log.h"
#include "display/ColorFilter.h"
#include "display/DirectInput.h"
#include "display/FontManager.h"
#include "display/Input.h"
#include "display/Transition.h"
#include "game/DialogSystem.h"
#include "game/SaveFile.h"
#include "game/app/Journal.h"
#include "game/app/MusicManager.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/IdeogramBook.h"
#include "game/puzzles/DistribRegistry.h"
#include "platform/files/Files.h"
#include "platform/system/Clock.h"
#include "platform/system/Debug.h"
#include "platform/system/Process.h"
#include "platform/window/Window.h"
#include "display/BitmapFont.h"
#include "display/DirectDrawSurface.h"
#include "resources/StringManager.h"
#include "scene/Level.h"
#include "scene/MsgBox.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "script/ScriptManager.h"
#include "sound/Sound.h"
#include "scene/Interface.h"
#include "scene/ItemInput.h"
#include "scene/SaveManager.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <strings.h>

namespace
{
constexpr int32_t PAGE_WIDTH = 1024;
constexpr int32_t PAGE_HEIGHT = 768;
constexpr int32_t THUMBNAIL_WIDTH = 280;
constexpr int32_t THUMBNAIL_HEIGHT = 208;
constexpr uint32_t TEXT_WINDOW_TITLE = 1300;
constexpr uint32_t TEXT_DISC_PROMPT = 4986;
constexpr uint32_t TEXT_DISC_LABEL = 4987;
// Engine key index of the space bar.
constexpr int KEY_SPACE = 57;
// Engine key index of S: held, it shows the development overlay.
constexpr int KEY_S = 31;
// The popup of the engine's message box and its buttons' captions.
constexpr const char* MSGBOX_BACKGROUND = "spr\\I_popup_H.SPR";
constexpr const char* MSGBOX_LEFT_BUTTON = "spr\\I_popup_H_boutonG.SPR";
constexpr const char* MSGBOX_RIGHT_BUTTON = "spr\\I_popup_H_boutonD.SPR";
constexpr int32_t TEXT_MSGBOX_FIRST = 185;
constexpr int32_t TEXT_MSGBOX_OTHER = 186;
// The caption of a box's only button, which acknowledges rather than answers.
constexpr int32_t TEXT_MSGBOX_ALONE = 7030;
// The voice detection of the speakers' sounds (faces move while they speak).
constexpr int8_t VOICE_THRESHOLD_8 = 4;
constexpr int16_t VOICE_THRESHOLD_16 = 8000;
constexpr int32_t VOICE_QUIET_RUN = 800;
// The cursor slot shown while the core's cursor override is on.
constexpr int32_t FORCED_CURSOR_SLOT = 14;

// Why the core could not be built, in the player's words, naming the file or folder at fault.
std::string DescribeStartupFailure(const CCore& core, const std::string& devDataFolder)
{
    namespace fs = std::filesystem;
    const std::string& config = core.GetConfigPath();
    std::error_code error;
    if (!fs::exists(config, error))
        return "the configuration file " + config + " is missing";
    if (!fs::is_regular_file(config, error) || !std::ifstream(config))
        return "the configuration file " + config + " cannot be read";
    const std::string data =
        fs::path(core.IsDevMode() ? devDataFolder : core.GetInstallPath()).lexically_normal().string();
    if (data.empty())
        return "the configuration file " + config + " names no data folder ([INSTALL] PATH)";
    if (!fs::is_directory(data, error))
        return "the data folder " + data + " is missing";
    return "the start-up stopped with the data folder " + data + " (the log " + GetLogPathFor(GetModuleFileNameA()) +
           " says why)";
}

// Whether a file can be made in the folder (a probe, removed at once).
bool CanWriteIn(const std::string& folder)
{
    const std::string probe = folder + "/.write-probe";
    bool written = static_cast<bool>(std::ofstream(probe) << "");
    std::error_code error;
    written = std::filesystem::remove(probe, error) && written;
    return written;
}

// Standard error and a message box, one line each. The box is a real one on a display (the
// player who started the game from a desktop sees no standard error) and waits for the player;
// headless, it is only logged. A stop signal while it waits ends the program at once: nothing is
// left to save.
void ReportStartupFailure(const std::string& why)
{
    const std::string line = "game: cannot start: " + why;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    StartWindowSystem();
    MessageBoxA(nullptr, line.c_str(), "Aldane", MB_OK | MB_ICONERROR);
}

const FontRecord GAME_FONTS[] = {
    {"Arial", 16, 700, 0}, {"Arial", 20, 700, 0}, {"Arial", 30, 700, 0}, {"Arial", 12, 700, 0},
    {"Arial", 14, 700, 0}, {"Arial", 25, 700, 0}, {"Arial", 37, 700, 0}, {"Arial", 15, 700, 0},
    {"Arial", 20, 700, 0}, {"Arial", 16, 700, 0},
};
} // namespace

CGameApp::CGameApp() : m_pColorFilter(std::make_unique<CColorFilter>()) {}

CGameApp::~CGameApp() { CGameApp::Destroy(); }

std::string CGameApp::GetDataFolder() { return GetProgramFolder() + "../../Datas/"; }

bool CGameApp::Startup()
{
    CGameApp* game = new (std::nothrow) CGameApp();
    if (!game)
        return false;
    CCore::SetCore(game);

    // The in-game interface page lives for the whole run.
    CInterface* page = new (std::nothrow) CGameInterface(PAGE_WIDTH, PAGE_HEIGHT);
    if (!page)
        return false;
    CGameSaveManager* saves = new (std::nothrow) CGameSaveManager();
    if (!saves)
    {
        delete page;
        return false;
    }

    const std::string dataFolder = GetDataFolder();
    CCoreCreateInfo info;
    info.m_DataFolder = dataFolder.c_str();
    info.m_pInterface = page;
    info.m_pSaveManager = saves;
    info.m_StringFile = "Txt\\ZP3.bin";
    info.m_nFontCount = static_cast<int32_t>(sizeof(GAME_FONTS) / sizeof(GAME_FONTS[0]));
    info.m_pFonts = GAME_FONTS;
    info.m_nThumbnailWidth = THUMBNAIL_WIDTH;
    info.m_nThumbnailHeight = THUMBNAIL_HEIGHT;
    // The core owns the page and the save manager from here on, also when it fails.
    if (!game->Create(info))
    {
        // Asked to end while it started (a stop signal broke off its scripts): not a failure.
        if (!StopRequestPending())
            ReportStartupFailure(DescribeStartupFailure(*game, dataFolder));
        return false;
    }
    // Asked to end while the core was built: the rest of the start-up is not waited for.
    if (StopRequestPending())
        return false;

    // Saved games go into the players' own profile folders.
    std::string users = game->GetUsersFolder();
    if (!users.empty() && users.back() == '/')
        users.pop_back();
    saves->SetUsersFolder(users);
    // The journal and the vending machine keep their parts of a saved game.
    saves->SetJournal(&GetJournal());
    saves->SetChunkOwner(SavePart::Vending, &DistribSaveOwner());

    // The first profile exists from the first start on; an existing one is the usual case.
    game->CreateProfile("Profile1");
    // Without it the options, the profiles and the saved games would be lost without a word.
    if (!CanWriteIn(users))
    {
        ReportStartupFailure("the users folder " + users + " cannot be written");
        return false;
    }
    game->m_pColorFilter->SetColor(game->m_nColorFilterColor);
    game->BuildMenu();
    ConfigureMessageBox();
    game->SetForcedCursor(FORCED_CURSOR_SLOT);
    game->SetCursorsLooping();
    SetWindowTextA(game->GetWindowHandle(), game->GetWindowTitle().c_str());

    std::string loadAndSet;
    game->GetOption("sLoadAndSet", loadAndSet);
    game->SendCommand("SetProfile", "Profile1");
    if (loadAndSet.empty())
        game->CreateScreen("Menus");
    // The pages' pictures are scaled from the in-game page's design size to the screen. Not the
    // screen's size now: applying the profile above re-creates the display at the next frame,
    // perhaps at another size, and the pictures would keep the ratio of the size left behind.
    page->SetViewportSize(PAGE_WIDTH, PAGE_HEIGHT);
    // A sprite warp under the mouse shows its own cursor also while a page drags an item; the
    // pages paint the cursor themselves.
    game->SetGameSpwFlag(true);
    game->SetDrawCursor(false);
    game->CreateMusicManager();
    CSound::SetVoiceDetection(VOICE_THRESHOLD_8, VOICE_THRESHOLD_16, VOICE_QUIET_RUN);
    return true;
}

void CGameApp::ConfigureMessageBox()
{
    CMsgBox::SetBackground(MSGBOX_BACKGROUND, "");
    CMsgBox::SetButton(MSGBOX_SLOT_A, TEXT_MSGBOX_FIRST, MSGBOX_LEFT_BUTTON);
    CMsgBox::SetButton(MSGBOX_SLOT_B, TEXT_MSGBOX_OTHER, MSGBOX_RIGHT_BUTTON);
    CMsgBox::SetButton(MSGBOX_SLOT_C, TEXT_MSGBOX_OTHER, MSGBOX_RIGHT_BUTTON);
    CMsgBox::SetButton(MSGBOX_SLOT_D, TEXT_MSGBOX_FIRST, MSGBOX_LEFT_BUTTON);
    CMsgBox::SetButton(MSGBOX_SLOT_E, TEXT_MSGBOX_ALONE, MSGBOX_LEFT_BUTTON);
}

void CGameApp::SetCursorsLooping()
{
    if (!GetCursors())
        return;
    for (int32_t slot = 0; slot + 1 < GetCursorCount(); ++slot)
        if (GetCursors()[slot].m_pSprite)
            GetCursors()[slot].m_pSprite->m_bLoop = true;
}

void CGameApp::RefreshItems()
{
    m_pColorFilter->SetColor(m_nColorFilterColor);
    if (m_pTransitionEffect)
        m_pTransitionEffect->RecreateSurfaces();
    CCore::RefreshItems();
    SetCursorsLooping();
}

void CGameApp::PreRefreshItems()
{
    m_pColorFilter->Release();
    if (m_pTransitionEffect)
        m_pTransitionEffect->ReleaseSurfaces();
    CCore::PreRefreshItems();
}

void CGameApp::ResetGame()
{
    if (CLevel* level = GetCurLevel())
        level->UnActivate();
    SetCursorsLooping();
    ClearJournal();
    ResetIdeogramBook();
    ClearCombiHistory();
    // The conversations live for the whole program: a new game has had none.
    GetGameDialogSystem().Forget();
}

int32_t CGameApp::DrawFps(CFrameRateRecord* record)
{
    CCore::DrawFps(record);
    if (IsKeyDown(KEY_S))
        DrawDevelopmentOverlay();
    m_Shooter.Update(0);
    return 0;
}

void CGameApp::DrawDevelopmentOverlay()
{
    CDirectDrawSurface& back = GetBackBuffer();
    if (!back.surface)
        return;
    try
    {
        CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
        CScene* scene = IsDevMode() ? PeekCurScene() : nullptr;
        if (!scene)
            return;
        const int32_t x = GetScreenWidth();
        // Each line in black one pixel lower and to the right, then in white.
        auto line = [&](int32_t y, const std::string& text) {
            DrawBitmapText(back, CIntPoint(x - 130, y + 2), text.c_str(), 0xFF000000u);
            DrawBitmapText(back, CIntPoint(x - 132, y), text.c_str(), 0xFFFFFFFFu);
        };
        const char* name = GetCurSceneName();
        line(8, name ? name : "");
        int kind = SCRIPT_VALUE_NIL;
        CScriptValue value{};
        if (GetScriptManager()->GetValueWithName("nQI", &kind, &value) && kind == SCRIPT_VALUE_NUMBER)
            line(23, "QI: " + std::to_string(int32_t(value.m_fNumber)));
        char mouse[32];
        std::snprintf(mouse, sizeof mouse, "%4d %4d", MouseX, MouseY);
        line(38, mouse);
    }
    catch (const std::exception& e)
    {
        LogPrintf("%s", e.what());
    }
}

void CGameApp::OnStart(void*)
{
    if (!Startup())
        // A start-up that failed is a failure of the process; one broken off by a stop signal
        // is the end that was asked for.
        ExitApplication(StopRequestPending() ? 0 : 1);
}

void CGameApp::OnEnd(void*) { CCore::SetCore(nullptr); }

void CGameApp::OnException(const std::exception& e) { LogPrintf("%s", e.what()); }

void CGameApp::Destroy()
{
    m_pColorFilter->Release();
    // The music streams go before the core's sound manager.
    delete m_pMusicManager;
    m_pMusicManager = nullptr;
    CCore::Destroy();
    // After the core: a screen closed by the core's shut-down may still ask for its closing
    // effect.
    delete m_pTransitionEffect;
    m_pTransitionEffect = nullptr;
}

void CGameApp::PreFrame()
{
    CCore::PreFrame();
    // What the last latching showed counts once that frame offered it to someone; a frame that
    // ended before the pages and the scene leaves it to be shown again.
    const bool settle = m_bShownPending && AreClickLatchesHeard();
    const bool transition = IsTransitionRunning();
    const uint32_t sight = GetSightSerial();
    int32_t x = 0, y = 0;
    GetPlayerPointer(x, y);
    const uint32_t since = m_nLastReadMs;
    m_nLastReadMs = timeGetTime();
    for (int button = 0; button < 3; ++button)
    {
        if (settle)
        {
            const bool released = m_PrevButtons[button] && !m_ShownButtons[button];
            m_PrevButtons[button] = m_ShownButtons[button];
            if (m_PressShown[button])
            {
                m_PressWaiting[button] = 0;
                m_DoubleClicks[button].Heard(m_nShownSight);
            }
            // The frame that showed the release has done what it does, and the commands it left
            // have run: the click's change, if it makes one, is made.
            else if (released)
                m_DoubleClicks[button].Released(sight);
        }
        const uint32_t bit = 1u << button;
        uint8_t down = (MouseButtons & bit) ? 1 : 0;
        if (down && !m_ReadButtons[button])
        {
            m_PressWaiting[button] = 1;
            m_DoubleClicks[button].Read(since, m_nLastReadMs, x, y);
        }
        m_ReadButtons[button] = down;
        // The second press of a double click whose first click changed what the player sees is
        // dropped before anyone hears it; the button reads up for everyone until it is let go.
        if (m_bDoubleClickIsOneClick && m_PressWaiting[button] && m_DoubleClicks[button].IsRepeat(sight))
        {
            m_PressWaiting[button] = 0;
            m_PressDropped[button] = 1;
        }
        m_PressDropped[button] = m_PressDropped[button] && down;
        if (m_PressDropped[button])
        {
            MouseButtons &= ~bit;
            down = 0;
        }
        // While a transition runs the latches hold still: no press, no release.
        if (transition)
        {
            m_ClickLatches[iteminput::LEFT_BEFORE + button] = m_ClickLatches[button];
            continue;
        }
        // The left, right and middle buttons of this frame, and of the previous one; a press that
        // waits is shown as one, even when the button is already up again.
        const uint8_t waiting = m_PressWaiting[button];
        m_ClickLatches[iteminput::LEFT_BEFORE + button] = waiting ? 0 : m_PrevButtons[button];
        m_ClickLatches[button] = down || waiting ? 1 : 0;
        m_ShownButtons[button] = m_ClickLatches[button];
        m_PressShown[button] = waiting;
    }
    m_bShownPending = !transition;
    if (!transition)
        m_nShownSight = sight;
}

bool CGameApp::IsSkipRequested(const char*, int32_t)
{
    const bool buttonDown = m_ClickLatches[iteminput::LEFT] != 0;
    const bool spaceDown = IsKeyDown(KEY_SPACE);
    if (!m_bSkipLatch)
    {
        const bool answer = (buttonDown || spaceDown) && !m_ClickLatches[iteminput::LEFT_BEFORE];
        m_bSkipLatch = answer;
        return answer;
    }
    if (!buttonDown && !spaceDown)
        m_bSkipLatch = false;
    // The held press reaches no other handler.
    m_ClickLatches[iteminput::LEFT] = 0;
    return false;
}

void CGameApp::OnFrameEnd(bool completed)
{
    CCore::OnFrameEnd(completed);
    if (completed && m_bColorFilterOn)
        m_pColorFilter->Draw();
    // Frames run during the core's creation come before the music manager.
    if (m_pMusicManager)
        m_pMusicManager->Update();
}

std::string CGameApp::GetWindowTitle()
{
    const char* text = GetStringManager()->GetString(TEXT_WINDOW_TITLE);
    return text ? text : "";
}

std::string CGameApp::GetDiscPromptText(int32_t)
{
    const char* text = GetStringManager()->GetString(TEXT_DISC_PROMPT);
    return text ? text : "";
}

int32_t CGameApp::FindDiscDrive(int32_t disc)
{
    const char* format = GetStringManager()->GetString(TEXT_DISC_LABEL);
    if (!format)
        return 0;
    // The label text takes the disc number in place of its "%d"; the text comes from the data
    // files, so it is never used as a format of its own.
    std::string expected = format;
    const size_t at = expected.find("%d");
    if (at != std::string::npos)
        expected.replace(at, 2, std::to_string(disc));
    // Drives C to Z; the labels compare without regard to case.
    for (char letter = 'c'; letter <= 'z'; ++letter)
    {
        std::string label;
        if (GetVolumeLabel(std::string(1, letter) + ":\\", label) && strcasecmp(label.c_str(), expected.c_str()) == 0)
            return letter - 'a';
    }
    return 0;
}
