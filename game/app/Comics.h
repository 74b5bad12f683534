// The comics screen: a picture story told panel by panel. The panels of the strip are the frames
// of one sprite file; they are shown one after another, piling up over each other with the newest
// fading in, each for its time or until the player clicks, with a voice-over, a spoken line or a
// caption per panel and one sound for the whole story.
//
// "PlayComics" (and the media viewer's comics entries) open it through CGameApp::StartComics,
// which gives the module the comics name: a script that the module runs at Init and whose comics
// text commands (SetComicsName, SetComicsFrameTime, SetComicsFrameText, SetComicsSnd,
// SetComicsColorTxt, SetComicsClear) fill the module's fields. The page borrows the in-game
// interface's parts for the lines and captions; at the end it tells its own script and the
// scene's script "ComicsEnd" and the screen closes.
#pragma once
#include "core/ScriptObject.h"
#include "game/hud/GameInterface.h"
#include "scene/Interface.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CComics;
class CSprItem;

// The kind of a panel's line.
enum ComicsLineKind : int32_t
{
    COMICS_VOICE_OVER = 0, // "off": spoken over the story, subtitled as the options say
    COMICS_SPOKEN = 1,     // "dial": a spoken line with its subtitle
    COMICS_CAPTION = 2,    // any other word: a caption only, no sound
    COMICS_NO_LINE = 3,    // a panel without a line
};

// The story's page, 800 x 600, over the page that was current.
class CComicsInterface : public CInterface
{
public:
    static constexpr int32_t PAGE_WIDTH = 800;
    static constexpr int32_t PAGE_HEIGHT = 600;
    // The current line when none plays, and while a caption is shown; else a line's text id.
    static constexpr int32_t NO_LINE = -1;
    static constexpr int32_t CAPTION_SHOWN = -2;
    // The fade level of a panel fully shown.
    static constexpr int32_t OPAQUE = 31;

    CComicsInterface(CComics* module, CInterface* previous);
    ~CComicsInterface() override;

    // Locks the panorama, makes the base page and runs its script's Initialize, borrows the
    // in-game interface's parts (all hidden unless the sprite's name begins with "bdi"), makes the
    // panels' sprite "Comics" and the story's sound, hides the cursor and cuts a running
    // voice-over. False, with nothing kept, when the base page cannot be made.
    bool Create(const char* scriptFile) override;
    // Gives the parts back, starts the closing cross-fade, shows the cursor, destroys the sprite
    // and the base page, centres the mouse and unlocks the panorama.
    void Release() override;
    // The story's clock: waits for a running transition, starts the story, fades the newest
    // panel in, moves on by time or click, plays the panels' lines and ends the story.
    void Update(int32_t time) override;
    // Black or the previous page, the in-game interface, the panels up to the current one, then
    // the page.
    void Draw() override;
    // Waiting follows the screen transition; when it has just ended over a cleared screen, the
    // back buffer is cleared to black.
    void CheckTransition();
    bool PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx* sounds) override;
    void StopDialog() override;
    // "ExitPuzzleComics" to the scene's script; "EndVoixOff" (text id) ends the line of that id;
    // every command other than the first goes on to the previous page.
    const char* SendCommand(const char* name, const char* arguments) override;
    void OnEvent(CWidget*, int32_t, uintptr_t) override {}

    // The panels of the sprite; 0 when it could not be loaded.
    int32_t GetFrameCount() const;
    CSprItem* GetSprite() const { return m_pSprite; }
    // The sound name of the story (its file name).
    const std::string& GetStorySound() const;

    CComics* m_pModule;
    CInterface* m_pPrevious;
    CSprItem* m_pSprite = nullptr; // owned
    int32_t m_nPanel = -1;
    int32_t m_nPanelStart = 0;
    int32_t m_nFade = 0;
    int32_t m_nFadeStepTime = 0;
    int64_t m_nFadeClock = 0;
    bool m_bStarted = false;
    bool m_bRunning = false;
    bool m_bWaiting = true;
    CGameInterface* m_pGameInterface = nullptr;
    int32_t m_nCurrentLine = NO_LINE;
    bool m_bReleased = false;
    HudVisibility m_Hud;

private:
    // The sprite's file name (without folder) begins with "bdi": the interface's parts stay.
    bool KeepsParts() const;
    // The next panel, with its line.
    void Advance(int32_t time);
    void PlayLine(int32_t textId, int32_t kind);
    // "ComicsEnd" to the page's and the scene's scripts, and the screen closes.
    void EndStory();

    bool m_bCreated = false;
    bool m_bTransitionBefore = false; // a transition ran at the previous CheckTransition
};

class CComics : public CScriptObject
{
public:
    CComics() = default;
    ~CComics() override;

    // The module's script, the previous page kept, the page built, the comics script run (it
    // fills the fields), then the page created and made current.
    bool Init() override;
    // Empties and hides the in-game interface's active area; destroys the page and makes the
    // previous page current again.
    void Release() override;
    void Update(int32_t) override {}
    void Draw() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    // A panel's time in ms; its end time (from the story's start) is the time plus the previous
    // panel's end time now (0 for panel 0 and for a previous panel without one).
    void SetFrameTime(int32_t panel, int32_t ms);
    // A panel's line: text id and kind (ComicsLineKind).
    void SetFrameText(int32_t panel, int32_t textId, int32_t kind);

    CComicsInterface* GetPage() const { return m_pPage; }
    CInterface* GetPrevious() const { return m_pPrevious; }

    std::string m_ComicsName;
    std::string m_SpriteName;
    std::map<int32_t, int32_t> m_FrameTimes;
    // Sums of script values: wider than they are, so that no sum overflows.
    std::map<int32_t, int64_t> m_FrameEndTimes;
    std::string m_SoundName;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_FrameTexts;
    bool m_bClear = true;
    uint32_t m_nCaptionColour = 0xFF000000u;

    CInterface* m_pPrevious = nullptr;
    CComicsInterface* m_pPage = nullptr;
};
