#include "game/app/GameApp.h"

#include "core/Entry.h"
#include "core/Log.h"
#include "display/ColorFilter.h"
#include "display/DirectInput.h"
#include "display/FontManager.h"
#include "display/Input.h"
#include "display/Transition.h"
#include "game/app/MusicManager.h"
#include "game/hud/GameInterface.h"
#include "platform/files/Files.h"
#include "platform/system/Process.h"
#include "platform/window/Window.h"
#include "resources/StringManager.h"
#include "scene/Interface.h"
#include "scene/SaveManager.h"

#include <cstdio>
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
// The cursor slot shown while the core's cursor override is on.
constexpr int32_t FORCED_CURSOR_SLOT = 14;

const FontRecord GAME_FONTS[] = {
    {"Arial", 16, 700, 0}, {"Arial", 20, 700, 0}, {"Arial", 30, 700, 0}, {"Arial", 12, 700, 0},
    {"Arial", 14, 700, 0}, {"Arial", 25, 700, 0}, {"Arial", 37, 700, 0}, {"Arial", 15, 700, 0},
    {"Arial", 20, 700, 0}, {"Arial", 16, 700, 0},
};

// Clicks and skips: the core's current latches are 0 to 2, the previous frame's 3 to 5.
constexpr int PREVIOUS_LATCH = 3;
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
    CSaveManager* saves = new (std::nothrow) CSaveManager();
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
        return false;

    // Saved games go into the players' own profile folders.
    std::string users = game->GetUsersFolder();
    if (!users.empty() && users.back() == '/')
        users.pop_back();
    saves->SetUsersFolder(users);

    // The first profile exists from the first start on; an existing one is the usual case.
    game->CreateProfile("Profile1");
    game->m_pColorFilter->SetColor(game->m_nColorFilterColor);
    game->BuildMenu();
    game->m_nForcedCursor = FORCED_CURSOR_SLOT;
    SetWindowTextA(game->m_hWindow, game->GetWindowTitle().c_str());

    std::string loadAndSet;
    game->GetOption("sLoadAndSet", loadAndSet);
    game->SendCommand("SetProfile", "Profile1");
    if (loadAndSet.empty())
        game->CreateScreen("Menus");
    game->CreateMusicManager();
    return true;
}

void CGameApp::OnStart(void*)
{
    if (!Startup())
        // A start-up that failed is a failure of the process.
        ExitApplication(1);
}

void CGameApp::OnEnd(void*) { CCore::SetCore(nullptr); }

void CGameApp::OnException(const std::exception& e) { LogPrintf("%s", e.what()); }

void CGameApp::Destroy()
{
    delete m_pTransitionEffect;
    m_pTransitionEffect = nullptr;
    m_pColorFilter->Release();
    // The music streams go before the core's sound manager.
    delete m_pMusicManager;
    m_pMusicManager = nullptr;
    CCore::Destroy();
}

void CGameApp::PreFrame()
{
    CCore::PreFrame();
    // The click latches stay as they are for the whole of a transition.
    if (IsTransitionRunning())
        return;
    for (int button = 0; button < 3; ++button)
    {
        m_ClickLatches[PREVIOUS_LATCH + button] = m_PrevButtons[button];
        const uint8_t down = (MouseButtons >> button) & 1u;
        m_ClickLatches[button] = down;
        m_PrevButtons[button] = down;
    }
}

bool CGameApp::IsSkipRequested(const char*, int32_t)
{
    const bool buttonDown = m_ClickLatches[0] != 0;
    const bool spaceDown = IsKeyDown(KEY_SPACE);
    if (!m_bSkipLatch)
    {
        const bool answer = (buttonDown || spaceDown) && !m_ClickLatches[PREVIOUS_LATCH];
        m_bSkipLatch = answer;
        return answer;
    }
    if (!buttonDown && !spaceDown)
        m_bSkipLatch = false;
    // The held press reaches no other handler.
    m_ClickLatches[0] = 0;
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
