// The engine core: one object that owns the engine's services (window and display, files,
// strings, scripts, fonts, database, the sound-manager registry, levels, pages, cursors,
// items, the frame task and its command queue) and runs the frame. It is a singleton reached
// through CCore::GetCore; the game's object derives from it and installs itself with
// CCore::SetCore before CCore::Create. Every virtual operation has a working base behaviour,
// so a plain CCore is a complete core.
//
// This declaration belongs to the core's base, the lowest engine library: it names the classes
// of the other subsystems only by forward declarations. The services the core owns (the file,
// string, script and font managers, the window, the cameras, ...) are made with it by the engine
// library (engine/) and reached through reference members of their usual names; a file
// that uses one includes that service's own header. The script manager and the database belong
// to libraries above the engine: the core makes them through the makers those libraries install
// (core/ScriptHost.h, core/GameParts.h) and holds them by pointer, null without those
// libraries. The operations that drive the subsystems above (start-up, the frame, levels, pages,
// cursors, commands, the zone transition) and the constructor live in engine/; the singleton's
// storage and the configuration live here.
#pragma once
#include "core/CoreCommand.h"
#include "core/Scheduler.h"
#include "platform/system/Types.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class C3DVector;
class CCamera;
class CCursorItem;
class CDataBase;
class CDecor;
class CDirectDrawSurface;
class CDirectDrawWindow;
class CFileManager;
class CFontManager;
class CInputRecorder;
class CInterface;
class CItem;
class CLevel;
class CMovieItem;
class CPanoramaFace;
class CPrintManager;
class CQuaternion;
class CRenderContext;
class CSaveManager;
class CScene;
class CScreen;
class CScriptHost;
class CScriptManager;
class CScriptObject;
class CSoundManagerEx;
class CStringManager;
class CSurface;
class CTgaItem;
class CTransition;
struct CCoreParts;
struct CPixelFormat;
struct CScreenRect;
struct CTextureBuffer;
struct FontRecord;

// The record the game gives to CCore::Create.
struct CCoreCreateInfo
{
    const char* m_DataFolder = nullptr;     // root folder of the data in development mode
    CInterface* m_pInterface = nullptr;     // the main interface page, owned by the core from then on
    CSaveManager* m_pSaveManager = nullptr; // owned by the core from then on
    const char* m_StringFile = nullptr;     // the localised string table
    int32_t m_nFontCount = 0;
    const FontRecord* m_pFonts = nullptr;
    int32_t m_nThumbnailWidth = 0; // either 0: a quarter of the screen
    int32_t m_nThumbnailHeight = 0;
};

// Flags of the cursor's state; the frame driver clears the changed mark every frame.
class CCoreFlags
{
public:
    virtual ~CCoreFlags() = default;
    void Set(bool shown)
    {
        m_bChanged = 1;
        m_bCursorShown = shown ? 1 : 0;
    }
    void SetInverse(bool inverse) { m_bInverse = inverse ? 1 : 0; }
    void ClearChanged() { m_bChanged = 0; }

    uint8_t m_bChanged = 0;
    uint8_t m_bCursorShown = 1;
    uint8_t m_bInverse = 0;
};

// One slot of the cursor table.
struct CCursorEntry
{
    CCursorItem* m_pSprite = nullptr; // not owned: the item lives in the core item list
    std::string m_File;
};

// The frame-rate record: last clock reading, accumulated time, correction term.
struct CFrameRateRecord
{
    double m_LastClock = 0.0;
    double m_Accumulated = 0.0;
    double m_Correction = 0.0;
};

// Keeps the singleton pointing at a core until every member of that core is gone, so that a
// member that logs while it is destroyed finds the core it belongs to.
class CCoreSingletonGuard
{
protected:
    CCoreSingletonGuard() = default;
    ~CCoreSingletonGuard();
};

class CCore : public CCoreSingletonGuard
{
public:
    CCore();
    CCore(const CCore&) = delete;
    CCore& operator=(const CCore&) = delete;

    // The singleton; a plain core is built and installed when there is none yet (null when the
    // allocation fails, and once the process-wide release has run).
    static CCore* GetCore();
    // Deletes the present singleton and installs the object.
    static void SetCore(CCore* core);
    // The singleton when there is one; never builds one.
    static CCore* PeekCore();
    // Installs the maker of the plain core that GetCore builds; the engine installs it beside the
    // constructor.
    static void SetPlainCoreMaker(CCore* (*make)());

    // ---- The virtual operations, in their slot order.
    virtual ~CCore();
    virtual void OnFrameEnd(bool completed);
    virtual void PreFrame();
    virtual void OnVideoEnd();
    virtual void OnVideoStart();
    virtual void OnAfterSceneDraw();
    virtual void OnBeforeSceneDraw();
    virtual void OnAfterInterfaceDraw();
    virtual void OnBeforeInterfaceDraw();
    virtual void RefreshItems();
    virtual void PreRefreshItems();
    virtual bool Create(const CCoreCreateInfo& info);
    virtual void Destroy();
    virtual bool CanCreateWindow();
    virtual void ResetGame();
    virtual bool IsSkipRequested(const char* text, int32_t flag);
    virtual std::string GetDiscPromptText(int32_t disc);
    virtual std::string GetWindowTitle();
    // The drive index (2 for C: to 25 for Z:) of the disc, 0 when not found.
    virtual int32_t FindDiscDrive(int32_t disc);
    virtual bool PostLoadLevel(const char* file);
    virtual void PostSetCurLevel(const char* level, const char* decor, const char* scene, const char* camera);
    virtual void SetPendingDecorScene(const char* decor, const char* scene, const char* camera);
    virtual void PostOpenPage(CScriptObject* page);
    virtual bool CreateScreen(const char* name);
    virtual void PostClosePage();
    virtual void SuspendPage();
    virtual void ResumePage();
    virtual void PushPage();
    virtual void ClosePage();
    virtual CTransition* CreateTransition(int32_t code);
    virtual void ReleaseTransition(CTransition* transition);
    virtual bool PresentFrame();
    virtual void PostRecreateDisplay();
    // Action hook, called by the script manager for every queued action before the action
    // reaches its script; the action "SetCursor" selects the cursor slot of the value.
    virtual void OnCommand(int32_t script, const char* item, const char* action, void* userData, int32_t value);
    virtual const char* SendCommand(const char* name, const char* arguments);
    virtual int32_t UpdateVideo();
    virtual int32_t MainLoop();
    virtual int32_t UpdatePage();
    virtual int32_t UpdateDialog();
    virtual int32_t UpdateLevel();
    virtual int32_t UpdateCursor();
    virtual int32_t DrawFps(CFrameRateRecord* record);
    virtual int32_t UpdateTransition();
    virtual int32_t UpdateSoundAndFlip();
    virtual int32_t EndFrame();
    virtual int32_t UpdateZoneTransition();
    virtual int32_t Render();

    // ---- Configuration: config.ini beside the program. A value that could not be written (a
    // full disc, a read-only folder) is kept for the rest of the run and read back in place of
    // the file's, so that the run goes on with it; the write answers false all the same.
    bool ReadIniString(const char* section, const char* key, std::string& value);
    bool WriteIniString(const char* section, const char* key, const char* value);
    bool GetOption(const char* key, std::string& value);
    bool SetOption(const char* key, const char* value);
    const std::string& GetConfigPath() const { return m_ConfigPath; }
    const std::string& GetInstallPath() const { return m_InstallPath; }
    // The character set of the fonts chosen by option "LOC".
    int32_t GetCharSet() const { return m_nCharSet; }
    int32_t GetLanguage() const { return m_nLanguage; }

    // ---- Start-up and shut-down.
    bool CreateWindow();
    bool RecreateDisplay();
    bool InitialisalizeLoader();
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The key-up listener: Alt+F4 ends the program.
    void OnKey();
    // The display-lost listener: a full-screen display lost while inactive is re-created by
    // the next frame.
    void OnDisplayLost(CDirectDrawWindow* window);
    // The file manager's disc callback (location 0 to 2); true once the disc can be read.
    static bool OnDiscRequest(int location, void* core);
    static char GetCdRomLetter();

    // ---- Sound managers.
    void RegisterSoundManager(CSoundManagerEx* manager);
    bool UnRegisterSoundManager(CSoundManagerEx* manager);
    void SetVolumeSfx(float volume);
    void SetVolumeVoice(float volume);
    void SetVolumeAmbient(float volume);
    void SetVolumeSfx3d(float volume);
    void StopAllSounds();
    bool IsSoundManagerRegistered(CSoundManagerEx* manager) const { return m_SoundManagers.count(manager) != 0; }

    // ---- Print manager and texture buffers.
    bool BuildPrintManager();
    void DestroyPrintManager();
    // The buffer of 16, 32, 64 or 128 pixels for those sizes, the 256-pixel one otherwise.
    CPanoramaFace* GetTextureBuffer(int32_t size);

    // ---- Engine time: (clock - activation time + offset) x 1000, in whole ms.
    int32_t ComputeTime();
    int32_t GetTime() const { return m_nTime; }
    // The game's time in ms (unsigned, wrapping): the engine time less the time the game spent
    // paused, that is with the menu dialogue shown in place of the level. It stands still while
    // the game is paused and while the application is inactive; what ages in play reads it.
    uint32_t GetGameTime() const;

    // ---- The frame and the command queue (CoreFrame.cpp, CoreCommands.cpp).
    void FrameTask(CTimedTask* task);
    // Runs the page command at that position of the queue.
    bool OpenPage(int32_t commandIndex);
    bool PostDestroyLevel(const char* name);
    void PostDestroyAllLevel();
    // The in-game interface's one-line wrapper of the cursor phase.
    int32_t DrawCursor() { return UpdateCursor(); }
    // Halves the colours of the rectangle (right column and bottom row excluded) towards the
    // colour: a translucent panel. On the 3D path one blended quad through the render context.
    void DrawAlphaRect(CSurface& surface, const RECT& rect, uint32_t colour);
    // Fills the rectangle (inclusive, clamped to the display) with the colour; unlockFirst
    // ends the caller's lock around the fill and takes it again afterwards.
    void FillScreenRect(const CScreenRect& rect, uint32_t colour, CDirectDrawSurface& surface, bool unlockFirst);

    // ---- Levels, decors, scenes and the camera (CoreLevels.cpp).
    void DestroyPendingLevel();
    bool SetCurLevel(const char* name);
    bool SetCurDecor(const char* name);
    bool SetCurScene(const char* name);
    bool SetCameraView(const char* view, bool noTransition);
    void SetCameraPose(const CQuaternion& orientation, const C3DVector& position, float fieldOfView);
    const char* GetCurLevelName();
    const char* GetCurLevelFileName();
    const char* GetCurDecorName();
    const char* GetCurSceneName();
    CDecor* GetCurDecorPtr();
    CScene* GetCurScenePtr();
    bool IsCurLevel() const { return m_bHasLevel && m_CurLevel != m_Levels.end(); }
    CLevel* GetCurLevel() const { return IsCurLevel() ? m_CurLevel->second : nullptr; }
    // The current scene without a logged line when there is none.
    CScene* PeekCurScene() const;

    // ---- The staged zone transition, the transition effects and the videos
    //      (CoreZoneTransition.cpp).
    void SetZoneTransition(const char* decor, const char* scene, const char* camera, const char* video,
                           const char* view);
    bool StartVideo(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, const char* subTitles);
    void StopVideo();
    void StartTransition(int32_t code);
    void EndTransition();
    bool SetStateTransition(bool state);
    bool IsTransitionRunning() const { return m_pTransition != nullptr; }
    bool IsVideoPlaying() const { return m_bVideoPlaying; }

    // ---- Pages, the menu dialogue and message boxes (CorePages.cpp).
    // Gives the mouse to the page. A page that takes it from another did not see the presses of
    // the buttons held now: their releases reach nothing on it.
    void SetCurrentInterface(CInterface* page);
    bool BuildMenu();
    void CloseMenu();
    void SetDialog(CScreen* dialog) { m_pDialog = dialog; }
    CScreen* GetDialog() const { return m_pDialog; }
    CScriptObject* GetOpenPage() const { return m_pPage; }
    bool ShowMessageHBox(const char* context, int32_t textId, int32_t flagA, int32_t flagB, int32_t script);
    bool ShowMessageTBox(const char* context, const char* text, int32_t flagA, int32_t flagB, int32_t script);
    void CloseMessageBox();
    void ExitGame();

    // ---- Cursors, core items, ignored items and the mask (CoreCursors.cpp).
    bool AllocTabCursor();
    void ReleaseTabCursor();
    bool Cursor(int32_t slot, const char* file);
    bool SetCurCursor(int32_t slot);
    void LockCursor() { m_bCursorLockOpen = true; }
    void SetLockedCursor(CCursorItem* item);
    CCursorItem* FindCursorItem(const char* name) const;
    CCursorItem* GetCurCursorItem() const;
    void EnableCursor(bool on);
    void SetCenterMouse(bool on);
    void AttachCursorItem(CItem* item, float offsetX, float offsetY);
    void DetachCursorItem();
    void AddItem(CItem* item);
    bool RemoveItem(CItem* item);
    bool DestroyItemByName(const char* name);
    CItem* FindItem(const char* name) const;
    CItem* FindItemAnywhere(const char* name) const;
    bool IsIgnoredItem(const char* name) const;
    void ResetIgnoredItems() { m_IgnoredItems.clear(); }
    void AddIgnoredItem(const char* name);
    void RemoveIgnoredItem(const char* name);
    bool CreateMask(const char* file);
    void DestroyMask();

    // ---- Accessors used across the engine.
    uint16_t GetScreenWidth() const { return m_nScreenWidth; }
    uint16_t GetScreenHeight() const { return m_nScreenHeight; }
    const std::string& GetFocusName() const { return m_FocusName; }
    const std::string& GetPrevFocusName() const { return m_PrevFocusName; }
    bool IsCreated() const { return m_bCreated; }
    bool IsDevMode() const { return m_bDevMode; }
    bool IsHardware() const { return m_b3D; }
    // The script host: the script manager as the engine below the scripts sees it; null when no
    // script library installed its maker (core/ScriptHost.h).
    CScriptHost* GetScriptHost() const { return m_pScriptHost; }
    // The script manager, for the scripts and the game; defined by the script library.
    CScriptManager* GetScriptManager();
    CFileManager* GetFileManager() { return &m_FileManager; }
    CStringManager* GetStringManager() { return &m_StringManager; }
    CFontManager* GetFontManager() { return &m_FontManager; }
    CDirectDrawWindow* GetWindow() { return &m_Window; }
    CInterface* GetCurrentInterface() const { return m_pCurInterface; }
    CInterface* GetMainInterface() const { return m_pMainInterface; }
    CRenderContext* GetRenderContext() const { return m_pRenderContext; }
    CSaveManager* GetSaveManager() const { return m_pSaveManager; }

    // The data's version (major, minor, build), written by the file list and a script command.
    void SetGameVersion(int major, int minor, int build)
    {
        m_nGameVersion[0] = major;
        m_nGameVersion[1] = minor;
        m_nGameVersion[2] = build;
    }
    const int* GetGameVersion() const { return m_nGameVersion; }

    // ---- The core's state as the other folders read and write it.
    // The display: the formats, the cameras, the render context and the window.
    const CPixelFormat& GetScreenFormat() const { return m_ScreenFormat; }
    void SetScreenFormat(const CPixelFormat& format);
    const CPixelFormat& GetTextureFormat() const { return m_TextureFormat; }
    void SetTextureFormat(const CPixelFormat& format);
    const CPixelFormat& GetTextureFormat2() const { return m_TextureFormat2; }
    void SetTextureFormat2(const CPixelFormat& format);
    void SetScreenWidth(uint16_t width) { m_nScreenWidth = width; }
    void SetScreenHeight(uint16_t height) { m_nScreenHeight = height; }
    void SetHardware(bool hardware) { m_b3D = hardware; }
    bool Is32BitsSprites() const { return m_b32BitsSprites; }
    bool IsSoftBilinear() const { return m_bSoftBilinear; }
    bool IsHighResolution() const { return m_bHighResolution; }
    bool IsFullScreen() const { return m_bFullScreen; }
    bool IsActive() const { return m_bActive; }
    void SetActive(bool active) { m_bActive = active; }
    CCamera& GetScreenCamera() { return m_ScreenCamera; }
    CCamera& GetPageCamera() { return m_PageCamera; }
    // The five texture buffers: 256, 128, 64, 32 and 16 pixels.
    CTextureBuffer (&GetTextureBuffers())[5] { return m_TextureBuffers; }
    // The render context is the core's; the caller that replaces it deletes the one it takes out.
    void SetRenderContext(CRenderContext* context) { m_pRenderContext = context; }
    HWND GetWindowHandle() const { return m_hWindow; }
    WNDPROC GetOldWindowProc() const { return m_pOldWindowProc; }
    // The tint of the Direct3D path's sprite quads.
    bool IsTint() const { return m_bTint; }
    uint32_t GetTintColor() const { return m_nTintColor; }
    void SetTint(bool on) { m_bTint = on; }
    void SetTintColor(uint32_t colour) { m_nTintColor = colour; }

    // Options, the log and the engine clock.
    bool IsLog() const { return m_bLog; }
    void SetLog(bool on) { m_bLog = on; }
    void SetDevMode(bool on) { m_bDevMode = on; }
    bool IsDebugger() const { return m_bDebugger; }
    bool IsCenterMouseOption() const { return m_bCenterMouseOption; }
    void SetCenterMouseOption(bool on) { m_bCenterMouseOption = on; }
    void SetConfigPath(const std::string& path)
    {
        m_ConfigPath = path;
        m_UnwrittenConfig.clear();
    }
    double GetActivationTime() const { return m_ActivationTime; }
    double GetEngineTimeOffset() const { return m_EngineTimeOffset; }
    float GetFrameRate() const { return m_fFrameRate; }
    void SetFrameRate(float rate) { m_fFrameRate = rate; }
    // The frames run so far: FrameTask counts each frame of the created, active core (tests count
    // their own). Something updated in a frame and not in the one before has just come back.
    uint32_t GetFrameNumber() const { return m_nFrameNumber; }
    void CountFrame() { ++m_nFrameNumber; }
    CTimedTask& GetFrameTask() { return m_FrameTask; }
    // Presents skip their flip while the count is above zero; each skipped flip counts one down.
    int32_t GetSkipFlips() const { return m_nSkipFlips; }
    void SetSkipFlips(int32_t count) { m_nSkipFlips = count; }
    bool IsDiscPromptRunning() const { return m_bDiscPromptRunning; }
    bool IsNoActionFlush() const { return m_bNoActionFlush; }
    int32_t GetFoundDisc() const { return m_nFoundDisc; }

    // Services and managers the core holds.
    CDataBase* GetDataBase() const { return m_pDataBase; }
    CSoundManagerEx* GetSoundManager() const { return m_pSoundManager; }
    void SetSoundManager(CSoundManagerEx* manager) { m_pSoundManager = manager; }
    const std::map<CSoundManagerEx*, int32_t>& GetSoundManagers() const { return m_SoundManagers; }
    CPrintManager* GetPrintManager() const { return m_pPrintManager; }
    CInputRecorder* GetInputRecorder() const { return m_pInputRecorder; }
    // The core's Destroy deletes the recorder it holds.
    void SetInputRecorder(CInputRecorder* recorder) { m_pInputRecorder = recorder; }
    void SetMainInterface(CInterface* page) { m_pMainInterface = page; }
    void SetSaveManager(CSaveManager* saves) { m_pSaveManager = saves; }
    CMovieItem* GetVideo() const { return m_pVideo; }
    CTgaItem* GetMask() const { return m_pMask; }
    const std::vector<CCoreCommand>& GetCommands() const { return m_Commands; }
    void ClearCommands() { m_Commands.clear(); }

    // The mouse: the cursor's flags and position, the click latches, the cursor table.
    CCoreFlags& GetFlags() { return m_Flags; }
    const CCoreFlags& GetFlags() const { return m_Flags; }
    // The button latches of the frame: this frame's left, right and middle, then the previous
    // frame's (scene/ItemInput.h names them).
    uint8_t* GetClickLatches() { return m_ClickLatches; }
    const uint8_t* GetClickLatches() const { return m_ClickLatches; }
    // Whether the last frame offered its latches to anyone (a playing video's skip, the pages,
    // the scene): one that ended in the level phase, applying a change, offered them to no one.
    bool AreClickLatchesHeard() const { return m_bClickLatchesHeard; }
    // What the player sees, as a serial that moves whenever it changes: a scene or a view, a page,
    // the menu, a transition, a movie, a message box built (CMsgBox's serial), and what the pages
    // and the game tell (NoteSightChange): a box closed, a load or a save, a line, a conversation,
    // the object in hand. The game's click path drops the second press of a double click when the
    // first click moved it.
    uint32_t GetSightSerial() const;
    void NoteSightChange() { ++m_nSightChanges; }
    float GetCursorX() const { return m_fCursorX; }
    float GetCursorY() const { return m_fCursorY; }
    CCursorEntry* GetCursors() const { return m_pCursors; }
    int32_t GetCursorCount() const { return m_nCursorCount; }
    int32_t GetCurCursor() const { return m_nCurCursor; }
    bool IsCenterMouse() const { return m_bCenterMouse; }
    bool IsDrawCursor() const { return m_bDrawCursor; }
    void SetDrawCursor(bool on) { m_bDrawCursor = on; }
    // A forced cursor replaces the current slot by its own slot while it is enabled.
    int32_t GetForcedCursor() const { return m_nForcedCursor; }
    void SetForcedCursor(int32_t slot) { m_nForcedCursor = slot; }
    bool IsForcedCursorEnabled() const { return m_bForcedCursor; }
    void EnableForcedCursor(bool on) { m_bForcedCursor = on; }
    CItem* GetAttachedItem() const { return m_pAttachedItem; }
    float GetAttachedOffsetX() const { return m_fAttachedOffsetX; }
    float GetAttachedOffsetY() const { return m_fAttachedOffsetY; }
    void SetDrawCursorAfterItem(bool on) { m_bDrawCursorAfterItem = on; }
    const std::vector<CItem*>& GetItems() const { return m_Items; }
    // Forgets every core item without deleting it: for the owner that deleted them itself.
    void ForgetItems() { m_Items.clear(); }

    // The focus: the item under the mouse this frame and the previous one.
    void SetFocusName(const std::string& name) { m_FocusName = name; }
    void SetPrevFocusName(const std::string& name) { m_PrevFocusName = name; }
    bool IsFocusTaken() const { return m_bFocusTaken; }
    void SetFocusTaken(bool taken) { m_bFocusTaken = taken; }
    bool IsResetFocus() const { return m_bResetFocus; }
    void SetResetFocus(bool reset) { m_bResetFocus = reset; }
    bool GetGameSpwFlag() const { return m_bGameSpwFlag; }
    void SetGameSpwFlag(bool on) { m_bGameSpwFlag = on; }
    bool IsRebuildSceneItems() const { return m_bRebuildSceneItems; }
    void SetRebuildSceneItems(bool rebuild) { m_bRebuildSceneItems = rebuild; }

    // Pages and the dialogue mode.
    bool IsDialogMode() const { return m_bDialogMode; }
    // The menu dialogue over the current page, or the page back from under it: a button held as
    // it comes or goes was pressed for the other one, and its release reaches nothing on the page.
    void SetDialogMode(bool on);
    bool IsPageShown() const { return m_bPageShown; }
    bool IsPageSuspended() const { return m_bPageSuspended; }
    const std::vector<CScriptObject*>& GetPageStack() const { return m_PageStack; }
    // Makes the page the open one without opening it; the core owns its open page.
    void SetOpenPage(CScriptObject* page) { m_pPage = page; }

    // Levels, the pending level change, the zone transition and the videos' settings.
    const std::map<std::string, CLevel*>& GetLevels() const { return m_Levels; }
    // Puts the level in the level table under that name and makes it current, as a loaded
    // level is; ForgetLevels empties the table without deleting the levels, for a caller that
    // keeps them.
    void AdoptLevel(const std::string& name, CLevel* level)
    {
        m_Levels[name] = level;
        m_CurLevel = m_Levels.find(name);
        m_bHasLevel = true;
    }
    void ForgetLevels()
    {
        m_bHasLevel = false;
        m_Levels.clear();
    }
    bool IsLevelStateSaved() const { return m_bLevelStateSaved; }
    bool IsLevelChangePending() const { return m_bLevelChangePending; }
    void SetLevelChangePending(bool pending) { m_bLevelChangePending = pending; }
    const std::string& GetPendingDecor() const { return m_PendingDecor; }
    const std::string& GetPendingScene() const { return m_PendingScene; }
    const std::string& GetPendingCamera() const { return m_PendingCamera; }
    const std::string& GetPrevDecor() const { return m_PrevDecor; }
    const std::string& GetPrevScene() const { return m_PrevScene; }
    bool IsCameraPosePending() const { return m_bCameraPosePending; }
    float GetPendingFov() const { return m_fPendingFov; }
    bool IsRestoreOrientation() const { return m_bRestoreOrientation; }
    void SetRestoreOrientation(bool restore) { m_bRestoreOrientation = restore; }
    bool IsZoneTransition() const { return m_bZoneTransition; }
    const std::string& GetZoneDecor() const { return m_ZoneDecor; }
    const std::string& GetZoneScene() const { return m_ZoneScene; }
    const std::string& GetZoneCamera() const { return m_ZoneCamera; }
    const std::string& GetZoneVideo() const { return m_ZoneVideo; }
    const std::string& GetZoneView() const { return m_ZoneView; }
    float GetSubTitleBaseTime() const { return m_fSubTitleBaseTime; }
    void SetSubTitleBaseTime(float base) { m_fSubTitleBaseTime = base; }
    bool IsAmbianceDuringVideo() const { return m_bAmbianceDuringVideo; }
    void SetAmbianceDuringVideo(bool on) { m_bAmbianceDuringVideo = on; }

    // ---- Members, in declaration order.
private:
    // The owned services behind the reference members below (engine/CoreParts.h); made
    // first and destroyed last.
    std::unique_ptr<CCoreParts> m_pParts;

    CSoundManagerEx* m_pSoundManager = nullptr;            // the core's own, owned
    std::map<CScriptObject*, uint8_t> m_PageCenterMouse;   // centre-mouse mode when each page was pushed
    bool m_b3D = false;                                    // the display is driven through Direct3D
    bool m_b32BitsSprites = false;
    bool m_bSoftBilinear = false;
    CCamera& m_ScreenCamera;
    CCamera& m_PageCamera;
    CPixelFormat& m_ScreenFormat;
    CPixelFormat& m_TextureFormat;
    CPixelFormat& m_TextureFormat2;
    CTextureBuffer (&m_TextureBuffers)[5]; // 256, 128, 64, 32 and 16 pixels
    double m_ActivationTime = 0.0;
    double m_EngineTimeOffset = 0.0;
    double m_PausedTime = 0.0; // seconds of engine time the game spent paused before the current pause
    double m_PauseStart = 0.0; // engine time in seconds when the current pause began
    CDirectDrawWindow& m_Window;
    bool m_bLog = false; // option "LOG" is "1"
    bool m_bAmbianceDuringVideo = true;
    float m_fSubTitleBaseTime = 100.0f;
    uint16_t m_nScreenWidth = 640;
    uint16_t m_nScreenHeight = 480;
    std::map<CSoundManagerEx*, int32_t> m_SoundManagers; // every live sound manager
    bool m_bDiscPromptRunning = false;
    bool m_bFullScreen = false;
    bool m_bActive = false;
    bool m_bDebugger = false; // option "DEBUGGER": the Lua debugger link is wanted
    bool m_bDevMode = false;  // option "DEVMODE" is "1": loose data files, development keys, no disc prompt
    int32_t m_nTime = 0;
    float m_fFrameRate = 60.0f;
    uint32_t m_nFrameNumber = 0;
    CCoreFlags m_Flags;
    bool m_bDestroying = false;
    std::string m_LevelToDestroy;
    bool m_bCreated = false;
    bool m_bCursorReEnabled = false;
    bool m_bLevelStateSaved = false;
    bool m_bPageShown = false;
    bool m_bPageSuspended = false;
    bool m_bNoActionFlush = false;
    int32_t m_nFoundDisc = -1;
    int32_t m_nRequestedDisc = -1;
    bool m_bVideoFinished = false;
    bool m_bPageOpening = false;
    CTimedTask m_FrameTask;
    bool m_bHighResolution = false;
    WNDPROC m_pOldWindowProc = nullptr;
    HWND m_hWindow = nullptr;
    HINSTANCE m_hInstance = nullptr;
    HICON m_hIcon = nullptr;
    bool m_bForcedCursor = false;
    bool m_bForcedCursorAnimates = false;
    int32_t m_nForcedCursor = 14;
    bool m_bMusicPausedByVideo = false;
    CFontManager& m_FontManager;
    CCursorEntry* m_pCursors = nullptr;
    int32_t m_nCursorCount = 0;
    int32_t m_nCurCursor = 8;
    bool m_bCenterMouse = false;
    bool m_bFocusTaken = false;
    bool m_bCursorLockOpen = false;
    CMovieItem* m_pVideo = nullptr;
    bool m_bVideoPlaying = false;
    CTransition* m_pTransition = nullptr; // not owned
    CTgaItem* m_pMask = nullptr;
    CInterface* m_pCurInterface = nullptr;
    CInterface* m_pMainInterface = nullptr; // owned
    CScriptObject* m_pPage = nullptr;       // owned
    std::vector<CScriptObject*> m_PageStack;
    CScreen* m_pDialog = nullptr;
    bool m_bDialogMode = false;
    CSaveManager* m_pSaveManager = nullptr;
    CPrintManager* m_pPrintManager = nullptr;
    CInputRecorder* m_pInputRecorder = nullptr;
    std::map<std::string, CLevel*> m_Levels; // owned
    std::map<std::string, CLevel*>::iterator m_CurLevel;
    bool m_bHasLevel = false;
    bool m_bZoneTransition = false;
    std::string m_ZoneVideo, m_ZoneView, m_ZoneDecor, m_ZoneScene, m_ZoneCamera;
    bool m_bLevelChangePending = false;
    std::string m_PendingDecor, m_PendingScene, m_PendingCamera, m_PrevDecor, m_PrevScene;
    bool m_bCameraPosePending = false;
    bool m_bRestoreOrientation = false;
    CQuaternion& m_PendingOrientation;
    C3DVector& m_PendingPosition;
    float m_fPendingFov = 0.0f;
    std::string m_InstallPath;
    std::string m_ConfigPath;
    std::map<std::string, std::string> m_UnwrittenConfig; // "section\nkey" in lower case: the value
    CScriptHost* const m_pScriptHost; // owned by m_pParts; null without the scripts
    CDataBase* const m_pDataBase;     // owned by m_pParts; null without the game
    CStringManager& m_StringManager;
    CFileManager& m_FileManager;
    int32_t m_nLanguage = 0;
    std::vector<CItem*> m_Items; // owned
    CRenderContext* m_pRenderContext = nullptr;
    float m_fCursorX = 0.0f, m_fCursorY = 0.0f;

protected:
    // The game's frame latches the buttons itself.
    uint8_t m_ClickLatches[6] = {};
    bool m_bClickLatchesHeard = true;

private:
    // The changes of what the player sees counted by the core and told by the others.
    uint32_t m_nSightChanges = 0;

    // Engine time in seconds, read from the clock now.
    double GetEngineSeconds() const;
    // Dialogue mode on or off: the game's time stops with the pause and goes on after it.
    void SwitchDialogMode(bool on);

private:
    CLevel* m_pLevelToDeactivate = nullptr;
    CItem* m_pAttachedItem = nullptr;
    float m_fAttachedOffsetX = 0.0f, m_fAttachedOffsetY = 0.0f;
    bool m_bDrawCursorAfterItem = false;
    bool m_bDrawItemWithoutCursor = false;
    std::string m_PrevFocusName, m_FocusName;
    bool m_bResetFocus = false;
    bool m_bGameSpwFlag = false;
    bool m_bDrawCursor = true;
    std::set<std::string> m_IgnoredItems;
    std::vector<CCoreCommand> m_Commands;
    int m_nGameVersion[3] = {0, 0, 0};
    int32_t m_nSkipFlips = 0;
    bool m_bRebuildSceneItems = false;

    // Kept beside the members above: the first CD-ROM drive, the fonts' character set, the
    // measured processor speed and the window title the window keeps a pointer to.
    char m_cCdRomLetter = 'C';
    // The page of each posted open-page command, by the handle the command carries; a handle
    // leaves the table when its command runs.
    std::map<uint32_t, CScriptObject*> m_PostedPages;
    uint32_t m_nLastPageHandle = 0;
    // The current slot's sprite drawn by the previous cursor phase.
    CCursorItem* m_pLastCursorSprite = nullptr;
    bool m_bCenterMouseOption = false; // option "bCenterMouse" is "1"
    // The tint of the Direct3D path's sprite quads: on/off and a 0xAARRGGBB colour.
    bool m_bTint = false;
    uint32_t m_nTintColor = 0;
    int32_t m_nCharSet = 0;
    uint32_t m_nCpuSpeed = 0;
    std::string m_WindowTitle;

private:
    // Builds the singleton with make when there is none yet (not while one is being built, nor
    // after the process-wide release); GetCore passes the plain core's maker.
    static CCore* MakeSingleton(CCore* (*make)());
    // The command loop of a frame.
    void RunCommands();
    // The position in m_Commands of the next command to run; it survives from frame to frame.
    size_t m_nCommandIndex = 0;
    // The queue: one command by its kind; true when it ends the command loop of this frame.
    bool RunCommand(const CCoreCommand& command, size_t position);
    bool PlayVideo(const CCoreCommand& command);
    void EndVideo();
    void LoadLevel(const CCoreCommand& command);
    void SelectLevel(const CCoreCommand& command);
    void DestroyLevels(const CCoreCommand& command);
    // The development keys of the input recorder (Alt+F10, Alt+F11, Alt+F12).
    void InputRecorderKeys();
    // Whether Escape was pressed since the last frame looked: a press read from the keyboard's
    // buffer, or the key down now and up at the last frame (a replayed key). Held, it is one press.
    bool TakeEscapePress();
    // Gives the Escape key, as ("Keyboard", "Esc") at the end of the frame, to the script of the
    // page the player is looking at: the menu's current page while the menu is shown, else the
    // current interface page (the in-game page, or a module's: a close-up, a puzzle, the main
    // menu). A message box waiting for its answer keeps it from the page under it.
    void PostEscapeKey();
    bool m_bEscapeDown = false; // Escape as the last frame read it
    // Forgets every reference of the cursor table and the attached item to an item that goes.
    void ForgetItem(CItem* item);
    void ReadConfiguration();
    // The Direct3D device's states for drawing the display on the 3D path.
    void SetDeviceStates();
    void ApplyLanguage();
    void SetCamera(CCamera& camera, float width, float height);
    void ReleaseTextureBuffers();
    bool CreateTextureBuffers();
    int32_t RunDiscPrompt(int32_t disc);
};

// An integer from 0 to n - 1 drawn from the C library's generator: trunc(rand x c x n) with c
// the float nearest to 1 / 32767.
int32_t GetRandom(int32_t n);

// Process-wide state of the window procedure: the engine time saved at deactivation and the
// display-created mark (cleared by the display-lost listener).
double GetSavedEngineTime();
bool IsDisplayCreated();
// Test support: back to the start values.
void ResetCoreProcessStateForTest();

// Bounds of the disc prompt: how long the window form waits for the disc and how many times
// the window-less form asks, before the request fails.
constexpr uint32_t DISC_PROMPT_TIMEOUT_MS = 10u * 60u * 1000u;
constexpr uint32_t DISC_PROMPT_PASS_MS = 10;
constexpr int DISC_PROMPT_MAX_ASKS = 100;
