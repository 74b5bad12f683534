// The core's start-up and shut-down: the constructor, Create, Destroy, the window and display
// set-up, the re-creation of a lost display, the subclassed window procedure, Alt+F4, the
// display-lost listener, the data-disc prompt and the item loaders.
#include "core/Core.h"

#include "core/Cpu.h"
#include "engine/CoreParts.h"
#include "core/Entry.h"
#include "core/InputRecorder.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "display/DeviceSelection.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectInput.h"
#include "display/DirectXException.h"
#include "display/Input.h"
#include "display/ScreenHooks.h"
#include "display/Transition.h"
#include "movie/MovieItem.h"
#include "platform/system/Clock.h"
#include "platform/system/Debug.h"
#include "platform/system/Process.h"
#include "platform/system/Random.h"
#include "platform/files/Files.h"
#include "render3d/direct3d/ColorFilterQuad.h"
#include "render3d/direct3d/RenderContext.h"
#include "scene/Interface.h"
#include "scene/Item.h"
#include "scene/MsgBox.h"
#include "scene/SaveManager.h"
#include "scene/Scene.h"
#include "scene/Screen.h"
#include "scene/SprLib.h"
#include "scene/TgaItem.h"
#include "sound/SoundHooks.h"
#include "sound/SoundManager.h"
#include "views/SpwItem.h"
#include "views/ViewItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <set>
#include <vector>

namespace
{
// Engine time saved when the application was deactivated.
double g_savedEngineTime = 0.0;
// The display was created once; cleared by the display-lost listener so that the next
// re-creation keeps the window as it is.
bool g_displayCreated = false;
// A disc prompt is running frames.
bool g_discPromptRunning = false;

// The display's screen effects see the screen of the singleton as it stands and post their
// notifications to its script manager.
bool DescribeScreen(CScreenInfo& screen)
{
    CCore* core = CCore::GetCore();
    if (!core)
        return false;
    screen.width = core->GetScreenWidth();
    screen.height = core->GetScreenHeight();
    screen.format = core->GetScreenFormat();
    screen.direct3D = core->IsHardware();
    return true;
}

void NotifyScript(int32_t script, const char* item, const char* action)
{
    CCore* core = CCore::GetCore();
    if (CScriptHost* scripts = core ? core->GetScriptHost() : nullptr)
        scripts->PostActionNotify(script, item, action, nullptr, 0);
}

// The sound managers hear from the current scene's camera, find the sound attachments in its
// sprite warps and tell the current page's script of sound ends.
CFrame* ListenerFrame()
{
    CCore* core = CCore::GetCore();
    CScene* scene = core ? core->PeekCurScene() : nullptr;
    return scene ? &scene->GetCameraFrame() : nullptr;
}

Sound3DParams* FindSoundEntry(const char* sprite, const char* entry)
{
    CCore* core = CCore::GetCore();
    CScene* scene = core ? core->PeekCurScene() : nullptr;
    return scene ? scene->FindSpwEntry(sprite, entry) : nullptr;
}

bool CurrentPageScript(int32_t& script)
{
    CCore* core = CCore::GetCore();
    CInterface* page = core ? core->GetCurrentInterface() : nullptr;
    if (!page)
        return false;
    script = page->GetScript();
    return true;
}

constexpr float CAMERA_FIELD_OF_VIEW = 3.14159265358979f * 0.42222222f;
constexpr uint32_t ZBUFFER_FORMAT = PF_D16;
} // namespace

double GetSavedEngineTime() { return g_savedEngineTime; }
bool IsDisplayCreated() { return g_displayCreated; }

void ResetFrameStateForTest();

void ResetCoreProcessStateForTest()
{
    ResetFrameStateForTest();
    g_savedEngineTime = 0.0;
    g_displayCreated = false;
    g_discPromptRunning = false;
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

CCore::CCore()
    : m_pParts(new CCoreParts(this)), m_ScreenCamera(m_pParts->m_ScreenCamera),
      m_PageCamera(m_pParts->m_PageCamera), m_ScreenFormat(m_pParts->m_ScreenFormat),
      m_TextureFormat(m_pParts->m_TextureFormat), m_TextureFormat2(m_pParts->m_TextureFormat2),
      m_TextureBuffers(m_pParts->m_TextureBuffers), m_Window(m_pParts->m_Window),
      m_FontManager(m_pParts->m_FontManager), m_PendingOrientation(m_pParts->m_PendingOrientation),
      m_PendingPosition(m_pParts->m_PendingPosition), m_pScriptHost(m_pParts->m_pScriptHost.get()),
      m_pDataBase(m_pParts->m_pDataBase.get()), m_StringManager(m_pParts->m_StringManager),
      m_FileManager(m_pParts->m_FileManager)
{
    SetScreenHooks({&DescribeScreen, &DrawColorFilterQuad, &NotifyScript});
    SetSoundHooks({&ListenerFrame, &FindSoundEntry, &CurrentPageScript});
    m_CurLevel = m_Levels.end();
    m_StringManager.SetFileManager(&m_FileManager);
    ReadConfiguration();
    m_cCdRomLetter = GetCdRomLetter();
    CrtSrand(timeGetTime());
    m_pAttachedItem = nullptr;
    m_fFrameRate = 60.0f;
    m_fSubTitleBaseTime = 100.0f;
    m_bDrawCursor = true;
}

CCore::~CCore()
{
    Destroy();
    // Pages posted and never opened were handed to the core with their commands.
    std::set<CScriptObject*> posted;
    for (auto& entry : m_PostedPages)
        if (entry.second && entry.second != m_pPage)
            posted.insert(entry.second);
    m_PostedPages.clear();
    for (CScriptObject* page : posted)
        delete page;
    // The listeners installed by Create must not outlive the core.
    SetInputListener(KeyUpListener, nullptr);
    SetWindowListener(ActivationListener, nullptr);
    m_FrameTask.Stop();
    // Members that still log while they go find this core, with the log off.
    m_bLog = false;
}

char CCore::GetCdRomLetter()
{
    for (char letter = 'C'; letter <= 'Z'; ++letter)
    {
        const char root[4] = {letter, ':', '\\', 0};
        if (GetDriveTypeA(root) == DRIVE_CDROM)
            return letter;
    }
    return 'C';
}

void CCore::SetCamera(CCamera& camera, float width, float height)
{
    camera.SetCenter(width * 0.5f, height * 0.5f);
    camera.SetViewport(CScreenRect(0, 0, int32_t(width) - 1, int32_t(height) - 1));
    camera.SetProjection(CAMERA_FIELD_OF_VIEW, int32_t(width), int32_t(height), int32_t(width), int32_t(height));
    camera.SetNear(1.5f);
    camera.SetFar(100000.0f);
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool CCore::Create(const CCoreCreateInfo& info)
{
    if (m_bCreated)
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur l'objet Core ne peut être instancié qu'une fois !\n");
        return false;
    }
    if (!info.m_pInterface)
    {
        LogPrintf("Erreur( CCore \\ Create ) : le pointeur sur interface est nul !\n");
        return false;
    }
    m_pCurInterface = info.m_pInterface;
    m_pMainInterface = info.m_pInterface;
    // The save manager is the core's from here on, so that a start-up that fails part-way
    // still releases it.
    m_pSaveManager = info.m_pSaveManager;
    InitialisalizeLoader();

    std::string value;
    GetOption("LOG", value);
    m_bLog = value == "1";
    if (!OpenLog(GetLogPathFor(GetModuleFileNameA()).c_str(), true, true))
        LogPrintf("Erreur( Aldane \\ OnInitialize ) : Création log impossible.\n");

    ApplyLanguage();

    // Data quality: "0" (or missing) low, "1" medium, "2" high; anything else low.
    GetOption("dataset", value);
    int dataset = std::atoi(value.c_str());
    m_FileManager.SetQuality(dataset >= 0 && dataset <= 2 ? dataset + 1 : 1);

    m_FileManager.SetDiscCallback(&CCore::OnDiscRequest, this);
    // A damaged or missing data file is named in the log as it is met, before the line of the
    // step that then fails.
    m_FileManager.SetProblemCallback([](const char* line, void*) { LogPrintf("%s\n", line); }, nullptr);
    m_FileManager.SetDataFolder("datas");
    m_FileManager.SetDevMode(m_bDevMode);
    bool listed;
    if (m_bDevMode)
    {
        m_FileManager.SetRootPath(info.m_DataFolder ? info.m_DataFolder : "");
        listed = m_FileManager.ReadFileList(nullptr);
    }
    else
    {
        m_FileManager.SetRootPath(m_InstallPath.c_str());
        listed = m_FileManager.ReadFileList("INS\\Install.ins");
    }
    if (!listed)
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur création file manager !\n");
        return false;
    }

    if (!info.m_StringFile || !m_StringManager.Load(info.m_StringFile))
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur creation gestionnaire de string !\n");
        return false;
    }

    AllocTabCursor();
    GetOption("bCenterMouse", value);
    m_bCenterMouseOption = value == "1";

    if (!CanCreateWindow())
        return false;
    if (!CreateWindow())
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur creation fenetre !\n");
        return false;
    }

    InitializeSprLib();
    m_bCenterMouse = m_bCenterMouseOption;

    CTaskLambda tick([this](CTimedTask* task) { FrameTask(task); });
    m_FrameTask.SetTickCallback(&tick);
    m_FrameTask.Start();

    CInputListenerLambda keyUp([this](CInputEvent*) { OnKey(); });
    SetInputListener(KeyUpListener, &keyUp);

    m_FontManager.SetScreenSize(m_nScreenWidth, m_nScreenHeight);
    if (info.m_nFontCount < 0 || info.m_nFontCount > 255 ||
        !m_FontManager.CreateFonts(static_cast<uint8_t>(info.m_nFontCount), info.m_pFonts, m_nCharSet))
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur creation gestionnaire de font. !\n");
        return false;
    }

    if (!InitSoundLibrary(m_hWindow))
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur initialisation SoundManager( static ) !\n");
        return false;
    }
    m_pSoundManager = new CSoundManagerEx();
    RegisterSoundManager(m_pSoundManager);

    bool thumbnail = false;
    if (m_pSaveManager)
    {
        if (info.m_nThumbnailWidth != 0 && info.m_nThumbnailHeight != 0)
            thumbnail = m_pSaveManager->CreateThumbnail(20, info.m_nThumbnailWidth, info.m_nThumbnailHeight);
        else
            thumbnail = m_pSaveManager->SetThumbnailScale(20, 0.25f);
    }
    if (!thumbnail)
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur creation sauvegarde !\n");
        return false;
    }

    if (!m_pScriptHost || !m_pScriptHost->Create("Scp\\Global.scp"))
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur creation script manager. !\n");
        return false;
    }

    CWarpItem::SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);
    CWarpItem::SetCameraDeadScreen(0.1f, 0.9f, 0.1f, 0.9f);

    CInterface* page = m_pMainInterface;
    if (!page->PreCreate("Scp\\Interface.scp"))
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur precreate interface !\n");
        return false;
    }
    if (!page->Create("Scp\\Interface.scp"))
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur allocation interface !\n");
        return false;
    }
    if (!page->PostCreate("Scp\\Interface.scp"))
    {
        LogPrintf("Erreur( CCore \\ Create ) : Erreur postcreate interface !\n");
        return false;
    }

    m_bCreated = true;
    m_pInputRecorder = new CInputRecorder();
    if (m_b3D)
        CreateTextureBuffers();
    m_pRenderContext = new CRenderContext();
    m_pRenderContext->Init();

    SetCamera(m_PageCamera, float(page->GetScreenWidth()), float(page->GetScreenHeight()));
    SetCamera(m_ScreenCamera, float(m_nScreenWidth), float(m_nScreenHeight));
    m_nCpuSpeed = GetCpuSpeed();
    RecreateDisplay();

    CWindowListenerLambda lost([this](CDirectDrawWindow* window) { OnDisplayLost(window); });
    SetWindowListener(ActivationListener, &lost);
    return true;
}

bool CCore::InitialisalizeLoader()
{
    struct Loader
    {
        const char* type;
        bool (*registerLoader)();
        const char* line;
    };
    static const Loader loaders[] = {
        {"CFixedViewItem", &CFixedViewItem::RegisterLoader,
         "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CFixedView. !\n"},
        {"CWarpItem", &CWarpItem::RegisterLoader,
         "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CWarpItem. !\n"},
        {"CSpwItem", &CSpwItem::RegisterLoader,
         "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CSpwItem. !\n"},
        {"CZoneItem", &CZoneItem::RegisterLoader,
         "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CZoneItem. !\n"},
        {"CViewItem", &CViewItem::RegisterLoader,
         "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CViewItem. !\n"},
    };
    for (const Loader& loader : loaders)
    {
        // The registry is process-wide: a loader registered by an earlier core stays.
        if (CItem::HasLoader(loader.type))
            continue;
        if (!loader.registerLoader())
        {
            LogPrintf("%s", loader.line);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Window and display

bool CCore::CreateWindow()
{
    m_bActive = false;

    std::string value;
    GetOption("bScreenResolution", value);
    m_bHighResolution = true;
    switch (std::atoi(value.c_str()))
    {
    case 1: m_nScreenWidth = 800, m_nScreenHeight = 600; break;
    case 2: m_nScreenWidth = 1024, m_nScreenHeight = 768; break;
    case 3: m_nScreenWidth = 1280, m_nScreenHeight = 1024; break;
    default:
        m_nScreenWidth = 640, m_nScreenHeight = 480;
        m_bHighResolution = false;
        break;
    }
    GetOption("bUseHardware", value);
    m_b3D = value == "1";
    GetOption("bSoftBilinear", value);
    m_bSoftBilinear = value == "1";
    GetOption("bUse32BitsSprites", value);
    m_b32BitsSprites = value == "1";
    GetOption("bUse32BitsScreen", value);
    m_ScreenFormat = CPixelFormat::FromId(value == "1" ? PF_X8R8G8B8 : PF_R5G6B5);

    m_WindowTitle = GetWindowTitle();
    const uint32_t width = m_nScreenWidth, height = m_nScreenHeight;
    try
    {
        if (SelectDisplayDevice("display", "Direct3D HAL") && m_b3D)
        {
            m_Window.Open(width, height, m_ScreenFormat, m_bFullScreen ? WINDOW_FULLSCREEN | WINDOW_DIRECT3D
                                                                        : WINDOW_DIRECT3D,
                          CPixelFormat::FromId(ZBUFFER_FORMAT), m_WindowTitle.c_str());
            m_ScreenFormat = GetBackBuffer().format;
            SetDeviceStates();
        }
        else
        {
            m_b3D = false;
            if (!ReportScreenFormat("display", width, height))
            {
                LogPrintf("Erreur( CCore \\ CreateWindow ) : Erreur initialisation Direct Draw.\n");
                // Without a display the program cannot go on; it ends as a failure.
                ExitApplication(1);
                return false;
            }
            m_Window.Open(width, height, m_ScreenFormat, m_bFullScreen ? WINDOW_FULLSCREEN | WINDOW_BLIT_MODE : 0,
                          CPixelFormat(), m_WindowTitle.c_str());
            if (!m_bFullScreen)
                m_ScreenFormat = GetBackBuffer().format;
        }
    }
    catch (const std::exception& e)
    {
        LogPrintf("%s", e.what());
        return false;
    }

    m_hWindow = static_cast<HWND>(m_Window.window);
    m_hInstance = GetInstanceHandle();
    if (!m_pOldWindowProc && m_hWindow)
    {
        m_pOldWindowProc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrA(m_hWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
        SetWindowLongA(m_hWindow, GWL_STYLE, GetWindowLongA(m_hWindow, GWL_STYLE) | static_cast<LONG>(WS_SYSMENU));
        if (!m_bFullScreen)
            SetClassLongPtrA(m_hWindow, GCLP_HCURSOR, reinterpret_cast<uintptr_t>(LoadCursorA(nullptr, IDC_ARROW)));
        m_hIcon = LoadIconA(m_hInstance, 101);
        SetClassLongPtrA(m_hWindow, GCLP_HICON, reinterpret_cast<uintptr_t>(m_hIcon));
        SetClassLongPtrA(m_hWindow, GCLP_HICONSM, reinterpret_cast<uintptr_t>(m_hIcon));
    }
    if (m_bFullScreen)
        ShowCursor(false);

    try
    {
        m_Window.Clear(0, 0);
    }
    catch (const std::exception& e)
    {
        LogPrintf("%s", e.what());
        return false;
    }
    m_bActive = true;

    if (!m_bFullScreen)
    {
        int bits = GetDesktopBitsPerPixel();
        if (bits == 15 || bits == 16)
            SetOption("bUse32BitsScreen", "0");
        else if (bits == 32)
            SetOption("bUse32BitsScreen", "1");
    }
    m_TextureFormat = m_b3D ? CPixelFormat::FromId(PF_A8R8G8B8) : m_ScreenFormat;
    m_TextureFormat2 = m_TextureFormat;
    return true;
}

bool CCore::RecreateDisplay()
{
    // (The sprite items' shared map of loaded sprite files is emptied here once the sprite
    // library loads sheets.)
    PreRefreshItems();
    if (m_pTransition)
        m_pTransition->ReleaseSurfaces();
    if (m_pRenderContext)
        m_pRenderContext->ReleaseTextures();
    if (m_b3D)
        ReleaseTextureBuffers();

    // The game is carried across in memory: the player's quick save is his own.
    CScene* scene = PeekCurScene();
    std::vector<unsigned char> carried;
    bool gameKept = false;
    auto putGameBack = [&] {
        if (m_pSaveManager && gameKept && !m_pSaveManager->PutGameBack(carried))
            LogPrintf("Erreur( CCore \\ RecreateDisplay ) : la partie n'a pas pu être reprise !\n");
    };
    if (IsCurLevel())
    {
        if (m_pSaveManager)
            gameKept = m_pSaveManager->KeepGame(carried);
        CWarpItem::ReleaseFaces();
        if (scene)
            scene->UnActivate();
    }

    if (m_pPage)
        m_pPage->PreRefresh();
    for (CScriptObject* entry : m_PageStack)
        if (entry)
            entry->PreRefresh();
    if (m_pSaveManager)
        m_pSaveManager->ReleaseThumbnail();
    if (m_pDialog)
        m_pDialog->PreRefresh();
    if (m_pCurInterface)
        m_pCurInterface->PreRefresh();
    CMsgBox::PreRefresh();
    ReleaseSprLib();

    if (g_displayCreated)
    {
        if (!CreateWindow())
        {
            LogPrintf("Erreur( CCore \\ Create ) : Erreur creation fenetre !\n");
            // Without a display the game carried across is not lost: it is put back as it was
            // (whatever leaving the scene changed), and the display opened later carries it on.
            putGameBack();
            return false;
        }
    }
    g_displayCreated = true;
    // Texts laid out without a width reach the screen's edge: the display may have changed size.
    m_FontManager.SetScreenSize(m_nScreenWidth, m_nScreenHeight);

    InitializeSprLib();
    CMsgBox::Refresh();
    if (m_pCurInterface)
        m_pCurInterface->Refresh();
    if (m_pPage)
        m_pPage->Refresh();
    for (CScriptObject* entry : m_PageStack)
        if (entry)
            entry->Refresh();
    if (m_pDialog)
        m_pDialog->Refresh();
    if (m_pSaveManager)
        m_pSaveManager->RecreateThumbnail();

    if (IsCurLevel())
    {
        if (scene && scene == PeekCurScene())
            scene->Activate();
        putGameBack();
    }

    if (m_b3D)
        CreateTextureBuffers();
    SetCamera(m_ScreenCamera, float(m_nScreenWidth), float(m_nScreenHeight));
    if (m_pRenderContext)
        m_pRenderContext->RestoreTextures();
    if (m_pTransition)
        m_pTransition->RecreateSurfaces();
    RefreshItems();
    return true;
}

LRESULT CCore::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CCore* core = PeekCore();
    if (!core)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message)
    {
    case WM_ACTIVATEAPP:
        if (wParam)
        {
            core->m_EngineTimeOffset = g_savedEngineTime;
            core->m_ActivationTime = GetClockSeconds();
            core->m_bActive = true;
        }
        else
        {
            g_savedEngineTime = GetClockSeconds() - core->m_ActivationTime + core->m_EngineTimeOffset;
            core->m_bActive = false;
        }
        break;
    case WM_SETCURSOR:
        if (core->m_bFullScreen)
            return 0;
        break;
    case WM_COPYDATA:
        // The Lua debugger link's messages, then passed on as every message.
        if (CScriptHost* host = core->GetScriptHost())
            host->OnDebuggerMessage(reinterpret_cast<void*>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU)
            return 0;
        break;
    default: break;
    }
    if (!core->m_pOldWindowProc)
        return DefWindowProcA(window, message, wParam, lParam);
    return CallWindowProcA(core->m_pOldWindowProc, window, message, wParam, lParam);
}

void CCore::OnKey()
{
    if (KeyCodes && LastScanCode == KeyCodes[62] && IsKeyDown(122))
        ExitApplication(0);
}

void CCore::OnDisplayLost(CDirectDrawWindow* window)
{
    // Full screen in software keeps only the blit-mode flag in the window: the core's own
    // full-screen option tells.
    CDirectDrawWindow* display = window ? window : &m_Window;
    if (!display->active && m_bFullScreen)
    {
        g_displayCreated = false;
        PostRecreateDisplay();
    }
}

// ---------------------------------------------------------------------------------------------
// The data-disc prompt

bool CCore::OnDiscRequest(int location, void* user)
{
    CCore* core = static_cast<CCore*>(user);
    if (!core)
        return false;
    int32_t disc = location + 1;
    if (core->m_bDevMode)
        return false;
    int32_t drive = core->FindDiscDrive(disc);
    if (drive)
    {
        core->m_FileManager.SetDiscDrive(disc, drive);
        return true;
    }
    if (g_discPromptRunning)
    {
        // A request from a frame that the prompt runs: the prompt now waits for this disc;
        // the request itself has no disc.
        core->m_nRequestedDisc = disc;
        return false;
    }
    return core->RunDiscPrompt(disc) != 0;
}

int32_t CCore::RunDiscPrompt(int32_t disc)
{
    g_discPromptRunning = true;
    m_Flags.SetInverse(false);
    EnableCursor(true);
    m_nCurCursor = 14;
    m_bCursorReEnabled = false;

    int32_t drive = 0;
    int32_t found = disc;
    if (m_Window.window)
    {
        try
        {
            Clear(GetBackBuffer(), 0);
        }
        catch (const std::exception& e)
        {
            LogPrintf("Erreur( CCore \\ RunDiscPrompt ) : Erreur effacement de l'ecran impossible : %s", e.what());
        }
        UpdateSoundAndFlip();
        m_bNoActionFlush = true;
        m_nRequestedDisc = disc;
        ShowMessageTBox(nullptr, GetDiscPromptText(disc).c_str(), 0, 0, -1);
        m_bDiscPromptRunning = true;
        bool shown = m_Flags.m_bCursorShown != 0;
        EnableCursor(false);
        m_nFoundDisc = -1;
        const uint32_t start = timeGetTime();
        while (m_nFoundDisc != m_nRequestedDisc)
        {
            if (timeGetTime() - start >= DISC_PROMPT_TIMEOUT_MS)
                break;
            // Window messages still arrive, so that the player can end the program.
            DXDispatch();
            FrameTask(&m_FrameTask);
            drive = FindDiscDrive(m_nRequestedDisc);
            if (drive)
                m_nFoundDisc = m_nRequestedDisc;
            else
                Sleep(DISC_PROMPT_PASS_MS);
        }
        found = m_nRequestedDisc;
        if (drive)
            Sleep(1000);
        CloseMessageBox();
        m_bNoActionFlush = false;
        m_bDiscPromptRunning = false;
        EnableCursor(shown);
    }
    else
    {
        const std::string text = GetDiscPromptText(disc);
        const std::string caption = GetWindowTitle();
        for (int ask = 0; ask < DISC_PROMPT_MAX_ASKS && !drive; ++ask)
        {
            if (MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL)
            {
                ExitGame();
                g_discPromptRunning = false;
                return 0;
            }
            drive = FindDiscDrive(disc);
        }
    }
    g_discPromptRunning = false;
    if (!drive)
        return 0;
    m_FileManager.SetDiscDrive(found, drive);
    // A nested request may have made another disc the awaited one: this request has its disc
    // only when that is the one found.
    return found == disc ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Shut-down

void CCore::Destroy()
{
    if (m_pVideo)
    {
        m_pVideo->Stop();
        if (m_pScriptHost)
            m_pScriptHost->PostActionNotify(m_pVideo->GetScript(), m_pVideo->GetName().c_str(), "End", nullptr, 0);
        delete m_pVideo;
        m_pVideo = nullptr;
    }
    m_bVideoPlaying = false;

    m_bLevelStateSaved = false;
    // Each close ends the open page and gives back the one stacked under it (two entries of the
    // stack a close): every page goes, the bottom one too, before the interfaces they own are
    // deleted below. The bound, counted once from the stack as it stands, keeps a page that
    // would not close from holding the shut-down.
    const size_t closes = m_PageStack.size() / 2 + 1;
    for (size_t close = 0; m_pPage && close < closes; ++close)
        ClosePage();
    m_PageStack.clear();

    CWarpItem::ReleaseFaces();

    m_LevelToDestroy.clear();
    DestroyPendingLevel();

    for (CItem* item : m_Items)
        delete item;
    m_Items.clear();
    m_pAttachedItem = nullptr;
    m_pLastCursorSprite = nullptr;
    if (m_pCursors)
        for (int32_t slot = 0; slot < m_nCursorCount; ++slot)
            m_pCursors[slot].m_pSprite = nullptr;

    delete m_pDialog;
    m_pDialog = nullptr;
    delete m_pSaveManager;
    m_pSaveManager = nullptr;

    DestroyMask();
    ReleaseTabCursor();

    // The interfaces go while the script manager still holds their scripts: each one ends its
    // own script, and no script is asked for after the manager is gone.
    if (m_pCurInterface != m_pMainInterface)
        delete m_pCurInterface;
    delete m_pMainInterface;
    m_pCurInterface = nullptr;
    m_pMainInterface = nullptr;

    if (m_pDataBase)
        GetGameParts()->DestroyDataBase(m_pDataBase);
    m_StringManager.Clear();
    if (m_pScriptHost)
        m_pScriptHost->Destroy();
    m_FontManager.DestroyFonts();
    m_FileManager.CloseAll();

    DestroyPrintManager();

    if (m_b3D)
        ReleaseTextureBuffers();

    if (m_pSoundManager)
    {
        m_SoundManagers.erase(m_pSoundManager);
        delete m_pSoundManager;
        m_pSoundManager = nullptr;
    }
    delete m_pInputRecorder;
    m_pInputRecorder = nullptr;
    delete m_pRenderContext;
    m_pRenderContext = nullptr;

    ReleaseSprLib();
    m_bCreated = false;
}

void CCore::SetDeviceStates()
{
    IDirect3DDevice3* device = GetD3DDevice();
    if (!device)
        return;
    device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_MIRROR);
}
