// The game's application object: the core of the program, with the game's creation record, its
// process hooks and the game's parts of the frame (click latches, skip requests, colour filter).
#pragma once
#include "core/Core.h"
#include "core/DoubleClick.h"
#include "game/puzzles/Shooter.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CColorFilter;
class CMusicManager;
class CScriptObject;
class CTransition;

class CGameApp : public CCore
{
public:
    CGameApp();
    ~CGameApp() override;

    // The three process hooks the entry calls.
    static void OnStart(void* argument);
    static void OnEnd(void* argument);
    static void OnException(const std::exception& e);

    // Builds the game object and the core, selects the first profile and opens the first
    // screen. False leaves what was built to the end hook.
    static bool Startup();

    // The program's folder followed by "../../Datas/": where the build lays the data folder.
    static std::string GetDataFolder();

    void CreateMusicManager();
    CMusicManager* GetMusicManager() const { return m_pMusicManager; }
    CShooter& GetShooter() { return m_Shooter; }
    const std::string& GetProfileName() const { return m_ProfileName; }
    int32_t GetIntroCounter() const { return m_nIntroCounter; }
    void SetIntroCounter(int32_t counter) { m_nIntroCounter = counter; }

    // ---- Player profiles: folders under "Users" beside the data folder (GameProfiles.cpp).
    // A name that can name a folder under "Users" and nothing else: not empty, no "..", no
    // folder separator, drive colon or control character, and not ".".
    static bool IsValidProfileName(const std::string& name);
    // The "Users" folder beside the data folder, and the folder of a profile in it, each with
    // its trailing separator.
    std::string GetUsersFolder();
    std::string GetProfileFolder(const std::string& name);
    // Makes the folder and its options with their defaults; false when the folder exists, the
    // name is not valid or the options could not be written (logged).
    bool CreateProfile(const std::string& name);
    // Makes the profile current and applies its options; an absent option keeps the setting.
    void ApplyProfile(const std::string& name);
    // True with the value when the key has a non-empty value; the output is left otherwise.
    bool ReadProfileKey(const std::string& name, const char* key, std::string& value);
    // False (logged) when the options file could not be written (a full disc, a read-only
    // folder); the value is then kept for the rest of the run, and read back in place of the
    // file's, so that the setting holds until the program ends.
    bool WriteProfileKey(const std::string& name, const char* key, const char* value);
    int32_t GetProfileCount();
    // The folders in "Users": the profiles the users folder holds.
    int32_t CountProfileFolders();
    // The entries of "Users", folders and files alike (sorted byte-wise, without "." and ".."),
    // each named without its extension: FindFirstProfile starts a search and answers its first
    // entry, FindNextProfile the next one; false when "Users" cannot be listed or the search has
    // no entry left.
    bool FindFirstProfile(std::string& name);
    bool FindNextProfile(std::string& name);

    // Panorama and mouse speeds of a digit "0" to "4"; any other first character changes nothing.
    static void ApplySpeed(const char* digit);
    // Colour filter: on or off, and its colour.
    bool IsColorFilterOn() const { return m_bColorFilterOn; }
    uint32_t GetColorFilterColor() const { return m_nColorFilterColor; }
    void EnableColorFilter(bool on);
    void SetColorFilterColor(uint32_t colour);

    // The text commands of the scripts (GameCommands.cpp); the answer stays valid until the
    // next command. Unknown names answer null.
    const char* SendCommand(const char* name, const char* arguments) override;
    // Turns every '$' of a text into a blank, in place (null: nothing). The commands take their
    // arguments as sent, '$' included.
    static void UnescapeArgs(char* text);

    // ---- Screens and transitions (ScreenFactory.cpp).
    // The module of a screen name (any letter case), null for an unknown name.
    static CScriptObject* MakeScreen(const char* name);
    static size_t GetScreenCount();
    static const char* GetScreenName(size_t index);
    // Posts the opening of the named screen; false for an unknown name.
    bool CreateScreen(const char* name) override;
    // The effect of a transition code, kept until the next one; null keeps the held effect.
    CTransition* CreateTransition(int32_t code) override;
    CTransition* GetTransitionEffect() const { return m_pTransitionEffect; }
    // Opens a comics screen on the comics of that name.
    void StartComics(const char* name);
    // Opens the message box screen with its text id, the first button's label id, a value the
    // box does not use and the second button's label id (-1: none).
    void OpenMsgBox(int32_t text, int32_t button1, int32_t unused, int32_t button3);

    // ---- Operations of the core the game replaces.
    void OnFrameEnd(bool completed) override;
    // Latches the mouse buttons for the frame. A press is shown to the first frame that offers
    // the latches to the pages and the scene: one made while a transition runs, or shown to a
    // frame that ended before anyone heard it, waits for the next such frame instead of being
    // lost; while a transition runs the latches show nothing new. A press that waits and is the
    // second of a double click whose first click (its press or its release) changed what the
    // player sees is dropped, and its button reads up (in MouseButtons too) until it is let go.
    void PreFrame() override;
    // Whether the second press of a double click can be dropped (on by default). Off, every press
    // is heard, as a replay that drives the frames press by press expects.
    void SetDoubleClickIsOneClick(bool on) { m_bDoubleClickIsOneClick = on; }
    void Destroy() override;
    bool IsSkipRequested(const char* text, int32_t flag) override;
    std::string GetDiscPromptText(int32_t disc) override;
    std::string GetWindowTitle() override;
    // The drive index (C = 2 ... Z = 25) whose volume label is that of data disc n, 0 for none.
    int32_t FindDiscDrive(int32_t disc) override;
    // After the display was re-created: the filter's and the held effect's surfaces, the core's
    // items, the cursors' looping.
    void RefreshItems() override;
    // Before the display is released: the filter's and the held effect's surfaces, the core's.
    void PreRefreshItems() override;
    // The frame rate, the development overlay while S is held, then the shooter's frame.
    int32_t DrawFps(CFrameRateRecord* record) override;
    // The end of "ReInitGame": the level let go, the cursors looping, the journal, the signs
    // learned, the combinations made and the conversations forgotten.
    void ResetGame() override;
    // The looping flag of the sprite of every cursor slot but the last.
    void SetCursorsLooping();
    // The engine's message box: its popup and the buttons of each layout.
    static void ConfigureMessageBox();
    // The current scene's name, the script global "nQI" and the mouse position, top right; only
    // in development mode with a current scene.
    void DrawDevelopmentOverlay();

    // ---- Text commands that reach files (GameCommands.cpp).
    // Runs a script file of the data folder in the scripts' state; a name that could leave the
    // data folder (a ".." part, an absolute path, a drive) or a file that does not open does
    // nothing. False when nothing ran.
    bool IncludeScript(const std::string& name);
    // Adds the line to the current profile's "Media.ini" unless a line equals it; false when
    // the file could not be read or written.
    bool AddMediaLine(const std::string& line);

protected:
    int32_t m_nIntroCounter = 2;
    CTransition* m_pTransitionEffect = nullptr;
    CScriptObject* m_pLastScreen = nullptr; // the module the factory made last
    std::string m_ProfileName;
    std::vector<std::string> m_ProfileSearch; // the entries of the profile search
    size_t m_nProfileSearch = 0;               // the next one
    // The buttons as the last frame that was heard showed them.
    uint8_t m_PrevButtons[3] = {};
    // What the last frame that latched showed, until it is known whether it was heard.
    uint8_t m_ShownButtons[3] = {};
    bool m_bShownPending = false;
    // The buttons as the input layer gave them at the last latching, a press that came since the
    // last heard frame, and whether the pending showing carried it.
    uint8_t m_ReadButtons[3] = {};
    uint8_t m_PressWaiting[3] = {};
    uint8_t m_PressShown[3] = {};
    // Each button's presses measured against the one heard before (a double click is one click),
    // the clock at the last latching, what the player saw when the pending showing was made, and
    // the presses dropped as the second of a double click, until their buttons are let go.
    CDoubleClick m_DoubleClicks[3];
    uint32_t m_nLastReadMs = 0;
    uint32_t m_nShownSight = 0;
    uint8_t m_PressDropped[3] = {};
    bool m_bDoubleClickIsOneClick = true;
    bool m_bColorFilterOn = false;
    uint32_t m_nColorFilterColor = 0x80000000u;
    bool m_bSkipLatch = false;
    CMusicManager* m_pMusicManager = nullptr;
    std::string m_ProfileVarResult; // the answer of "GetProfileVar"
    // The profile keys that could not be written: "profile\nkey" (the key in lower case), the value.
    std::map<std::string, std::string> m_UnwrittenProfileKeys;
    std::unique_ptr<CColorFilter> m_pColorFilter; // the full-screen tint
    CShooter m_Shooter;
};
