// The in-game interface page: the heads-up display that lies over the panoramic views while the
// player plays. The game application makes it once at start-up (page size 1024 x 768) and the
// core keeps it for the whole run, running its script "Scp\Interface.scp".
//
// The page owns the parts of the display: the gauges (jump, water can, hourglass, altimeter,
// capsule speed), the money and QI counters, three dialogue and text areas, the information line,
// the button back to the game, the frames of the held and of the just-taken object and the text
// scroll arrows. It owns the workshop's combination manager, speaks voice-overs and dialogue lines
// with their subtitles, and answers the text commands scripts send with SendCommandInterface.
// Screens laid over the game (documents, workshop, media viewer, comics, puzzles) borrow its parts
// with HideHud and give them back with RestoreHud.
//
// The code is spread by job:
//   GameInterface.cpp          the page itself: building, the frame, drag, HUD hide/restore
//   GameInterfaceMessages.cpp  timed messages, the information line, gauges and counters
//   GameInterfaceCommands.cpp  the command table (SendCommand) and LookAt
//   GameInterfaceVoice.cpp     voice-overs, dialogue lines, subject and option lists, skipping
//
// Times are milliseconds of timeGetTime; a start of -1 means that a timer is not running.
// Colours are 0xAARRGGBB.
#pragma once
#include "game/inventory/InGamePage.h"
#include "scene/Interface.h"

#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

class CCombiManager;
class CDialogueAreaWidget;
class CHeldObjectWidget;
class CItem;
class CReader;
class CSprItem;
class CWidget;
class CWidgetGroup;
namespace save
{
class COutput;
}

// What a page that borrows the in-game parts keeps of their visibility while it shows them over
// its own screen (HideHud fills it, RestoreHud gives it back). Field order as kept.
struct HudVisibility
{
    uint8_t m_bDialogue1 = 0;
    uint8_t m_bDialogue2 = 0;
    uint8_t m_bDialogue3 = 0;
    uint8_t m_bBackToGame = 0;
    int32_t m_nInfoMode = 0;
    uint8_t m_bTxtUp = 0;
    uint8_t m_bTxtDown = 0;
    uint8_t m_bFondDuTexte = 0;
    uint8_t m_bInHand = 0;
    uint8_t m_bTaken = 0;
    uint8_t m_bBidon = 0;
    uint8_t m_bSablier = 0;
    uint8_t m_bAltimetre = 0;
    uint8_t m_bCapsuleSpeed = 0;
    uint8_t m_bArgent = 0;
    uint8_t m_bQI = 0;
    uint8_t m_bTxtInfo = 0;
    // Which information line was recorded (the count of lines shown or taken down so far): one
    // replaced or taken down while the screen was open does not come back with the others.
    uint32_t m_nInfoLine = 0;
};

// Info modes of SetInfoMode: which dialogue area is active.
enum InfoMode : int32_t
{
    INFO_MODE_NONE = -1,      // before the first SetInfoMode, and once the page is released
    INFO_MODE_DIALOGUE = 0,   // Dialogue1: the ordinary dialogue and message area
    INFO_MODE_WIDE = 1,       // Dialogue2: the low and wide area
    INFO_MODE_CHOICES = 2,    // Dialogue3: the multiple-choice list
};

// The jump gauge: a cursor sliding up and down a bar; scripts ask whether it stopped inside the
// window [lower, upper].
struct JumpGauge
{
    CWidget* m_pBar = nullptr;   // "Jump"
    CWidget* m_pClic = nullptr;  // "JumpClic"
    CSprItem* m_pCursor = nullptr; // "SPR_JumpCursor", owned by the page
    bool m_bShown = false;
    int32_t m_nLower = 40;
    int32_t m_nUpper = 60;
    int32_t m_nPeriod = 5000;
    int32_t m_nLevel = -1;
    bool m_bRising = false;
    int32_t m_nPhaseStart = 0;
};

// A panel with a level (water can, hourglass, altimeter) or a needle (capsule speed).
struct LevelGauge
{
    CWidgetGroup* m_pPanel = nullptr;
    CWidget* m_pLevel = nullptr; // the bar, needle or cursor widget
    CWidget* m_pExtra = nullptr; // the hourglass's sand sprite "SablierItem"
    bool m_bShown = false;
    int32_t m_nLevel = 100;
    int32_t m_nMaximum = 100;
};

// A counter panel of digit sprites whose value changes with a delay (money, QI).
struct CounterPanel
{
    CWidgetGroup* m_pPanel = nullptr;
    CWidget* m_pDigits[4] = {}; // Argent1..Argent4, or QICent, QIDiz, QIUnit
    bool m_bShown = false;
    bool m_bHighlighted = false; // QI only
    int32_t m_nValue = 0;
    int32_t m_nPending = 0;
    int32_t m_nChangeTime = -1;
};

class CGameInterface : public CInterface, public IInGamePage
{
public:
    // Page size of the in-game interface.
    static constexpr int32_t PAGE_WIDTH = 1024;
    static constexpr int32_t PAGE_HEIGHT = 768;

    CGameInterface(int32_t viewportWidth = PAGE_WIDTH, int32_t viewportHeight = PAGE_HEIGHT);
    ~CGameInterface() override;

    // ---- Operations of the page (GameInterface.cpp).
    // Empties the workshop's drag, destroys the combination manager (info mode back to -1) and the
    // jump cursor, removes "MI_SndBack", then releases the base page.
    void Release() override;
    // The frame: base page, timers and gauges, ageing objects, skip input, right click that opens
    // the workshop, then the page script's Update.
    void Update(int32_t time) override;
    // Text backdrop, the base page without its dragged widget, then the jump cursor.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    // The page's Create is its Build.
    bool Create(const char* scriptFile) override;
    // Makes the base page from the script, then every part of the display; false (nothing made)
    // when the base page cannot be created.
    bool Build(const char* scriptFile);
    bool Reload() override;
    // False for null; else appended without limit or name test.
    bool AddItem(CItem* item) override;
    bool SupItem(const char* name) override;
    void ClearItems() override;
    // The item only while the player holds the object of that name.
    CItem* FindItemPtr(const char* name) override;
    // The item becomes the held object, shown in the InHand frame.
    void Drag(CItem* item) override;
    // Gives the dragged object back to the workshop.
    void UndoDrag() override;
    void SetDragEnabled(bool on) override;
    // Events pass only while the page's root is enabled.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // Opens the workshop as a right click does (also the command "OpenInventory").
    void OpenWorkshop();

    // Notifications of the page script.
    void SoundEvent(const char* name, int32_t n) override;
    void StartVoixOffCharacter(int32_t n, const char* name);
    void StartEffectLegerete() override;
    void AddQI(int32_t delta);
    void ChangeQI(const char* name);
    void NotifySaveList();
    void NotifyLoadList();

    // Borrowing the parts: HideHud adds them to the caller's panel and fills the record;
    // RestoreHud gives the recorded visibility back and takes them out of the panel.
    void HideHud(CWidgetGroup* panel, HudVisibility& record);
    void RestoreHud(CWidgetGroup* panel, const HudVisibility& record, bool clearText);
    void HideAllParts();
    void ShowBackToGame(bool on);
    void PlayBackSound();
    void SetInfoMode(int32_t mode);
    // Translucent rectangles behind the information line and behind the active dialogue area.
    void DrawTextBackdrop();
    void DrawInfoBackdrop();
    int32_t GetQI() const { return m_QI.m_nValue; }
    CCombiManager* GetCombiManager() override { return m_pCombiManager; }

    // The eighth chunk of a saved game: the dialogue state, the learned ideograms, the vending
    // registry and the combination history, in that order; false at the first part that fails.
    bool SaveChunk8(save::COutput& out);
    bool LoadChunk8(CReader& in);

    // ---- The command table (GameInterfaceCommands.cpp). The answer stays valid until the next
    // command; unknown names answer null.
    const char* SendCommand(const char* name, const char* arguments) override;
    // Turns the panorama towards a sprite-warp item of the current scene, smoothly or at once.
    void LookAt(const char* itemName, bool smooth);

    // ---- Voice-overs and dialogue lines (GameInterfaceVoice.cpp).
    bool PlayVoiceOver(const char* text, int32_t kind, int32_t textId, const uint32_t& colour,
                       CSoundManagerEx* sounds);
    bool MustShowSubtitle(const char* speaker, int32_t textId);
    std::string FormatSpeakerText(int32_t textId, const char* speaker);
    static std::string ScrambleText(const std::string& text);
    bool PlayDialog(const char* speaker, int32_t kind, int32_t textId, uint32_t colour,
                    CSoundManagerEx* sounds) override;
    bool PlayDialogLine(const char* speaker, int32_t kind, int32_t textId, const uint32_t& colour,
                        CSoundManagerEx* sounds);
    // A choice of up to four lines (text ids ended by -1) in the colour.
    bool PlayDialogText(const char* speaker, int32_t kind, int32_t textId1, int32_t textId2, int32_t textId3,
                        int32_t textId4, uint32_t colour, uint32_t extra) override;
    bool ShowOptions(const char* speaker, int32_t kind, int32_t textId1, int32_t textId2, int32_t textId3,
                     int32_t textId4, uint32_t colour, uint32_t extra);
    void ShowSubjects() override;
    void PlayCurrentRetort() override;
    void StopDialog() override;
    // Whether the skip input (first mouse button or Space) is held; a fresh press skips.
    bool CheckSkip();
    void SkipVoiceOver();
    // While a line is spoken (this page's or the screen page's own) the cursor is off and the
    // screen takes no mouse events: whether this frame's press of the first button lies on the
    // close button (BackToGame) shown in the screen's widget tree. If so the press is taken and
    // the line stopped, and the screen leaves as the button's release would: a click on a close
    // button closes, whatever line is playing.
    bool TakeClosePressDuringLine(CInterface& screen);
    // The same for a press of the second button anywhere on the screen (the workshop's way out).
    bool TakeRightPressDuringLine(CInterface& screen);
    // Takes that press as above, and the screen hears it as a whole click on its close button,
    // the press then the release: it leaves with the sound of a click at rest. True when taken.
    bool LeaveScreenDuringLine(CInterface& screen);
    void StopVoiceOver();
    // Whether a line is spoken over the screen (its own or this page's), the cursor off.
    bool IsLineOver(CInterface& screen, bool& screenSpeaks) const;
    // A press that leaves the screen cuts its line: the line stops, the cursor comes back, and
    // the scripts hear the line end at once, before the screen's sounds go with it.
    void CutLineForLeaving(CInterface& screen, bool screenSpeaks);
    // The sound manager of the current voice-over while it lives; null once the page that owned
    // it has closed (the voice went with it).
    CSoundManagerEx* VoiceSounds();

    // ---- Timed messages, the information line, gauges and counters (GameInterfaceMessages.cpp).
    bool DisplayTimedMessage(const char* text, const uint32_t& colour, int32_t layout);
    bool DisplayTimedMessageById(int32_t textId, const uint32_t& colour, int32_t layout);
    void DisplayTimedText(const char* text, int32_t duration, const uint32_t& colour);
    void DisplayTimedTextById(int32_t textId, int32_t duration, const uint32_t& colour) override;
    void UpdateTimedText(int32_t time);
    // Null or empty hides the line.
    void DisplayInfoText(const char* text, const uint32_t& colour);
    // -1 hides the line.
    void DisplayInfo(int32_t textId, const uint32_t& colour);
    void DisplayTimedInfoText(const char* text, int32_t duration, const uint32_t& colour);
    // An information line that stays while the Taken frame shows its object.
    void DisplayStickyInfo(const char* text, const uint32_t& colour);
    // Hides the line unless it is sticky.
    void ClearInfo();
    void UpdateTimedInfo(int32_t time);
    // Where the information line stands. By default its text ends at the top right, at 1009 of
    // 1024; a page whose own controls lie there gives it a column instead (screen fractions: its
    // left and right edges and its top), in which the text wraps. A shown line moves at once.
    void SetInfoLineColumn(float left, float top, float right);
    void ClearInfoLineColumn();

    void ShowJump(bool on);
    // -1 keeps a value; clips the bar to the window and restarts the cursor.
    void SetJump(int32_t lower, int32_t upper, int32_t period);
    // -1 below the window, 1 above it, 0 inside.
    int32_t IsJumpOK() const;
    void UpdateJumpGauge(int32_t time);

    void ShowBidon(bool on);
    void SetBidonLevel(int32_t level);
    void SetBidonMaxLevel(int32_t maximum);
    void ShowSablier(bool on);
    void SetSablierLevel(int32_t level);
    void SetSablierMaxLevel(int32_t maximum);
    void ShowAltimetre(bool on);
    void SetAltimetreLevel(int32_t level);
    void SetAltimetreMaxLevel(int32_t maximum);
    void ShowCapsuleSpeed(bool on);
    void SetCapsuleSpeed(int32_t speed);

    // Money: AddMoney starts a change that shows after a second; DisplayArgent completes a
    // running change and shows or hides the panel; SetArgent cancels it.
    void AddMoney(int32_t amount);
    void ShowMoney();
    void UpdateMoneyCounter(int32_t time);
    void DisplayArgent(bool on);
    void SetArgent(int32_t value);
    // QI: the same with its blinking sprite.
    void AddQIPoints(int32_t amount);
    void ShowQI();
    void UpdateQICounter(int32_t time);
    void DisplayQI(bool on);
    void SetQI(int32_t value);
    void HighlightQI(bool on);

    // ---- Parts and state, in the order the page keeps them.
    CDialogueAreaWidget* m_pActiveInfoArea = nullptr;
    CDialogueAreaWidget* m_pDialogue1 = nullptr;
    CDialogueAreaWidget* m_pDialogue2 = nullptr;
    CDialogueAreaWidget* m_pDialogue3 = nullptr;
    CWidget* m_pBackToGame = nullptr;
    CHeldObjectWidget* m_pInHand = nullptr;
    CHeldObjectWidget* m_pTaken = nullptr;
    CWidget* m_pTxtUp = nullptr;
    CWidget* m_pTxtDown = nullptr;
    CWidget* m_pFondDuTexte = nullptr;
    CWidget* m_pTxtInfo = nullptr;
    bool m_bDialogueAreaShown = false;
    bool m_bBackToGameShown = false;
    int32_t m_nInfoMode = INFO_MODE_NONE;
    CCombiManager* m_pCombiManager = nullptr; // owned
    bool m_bMultipleChoiceShown = false;
    bool m_bSubjectsProposed = false;
    CItem* m_pHeldObject = nullptr;
    CItem* m_pLastTakenObject = nullptr;
    int32_t m_SavedMouse[2] = {0, 0};
    bool m_bMouseSaved = false; // m_SavedMouse holds the position PlayDialog found
    bool m_bCursorEnabled = true;
    bool m_bViewLocked = false;
    bool m_bVoiceStopping = false;
    bool m_bSkipHeld = false;
    CSoundManagerEx* m_pVoiceSoundManager = nullptr;
    // The voice's sound manager went with its page before the line ended (VoiceSounds).
    bool m_bVoiceSoundsGone = false;
    // How many times the information line has been shown or taken down (HudVisibility).
    uint32_t m_nInfoLineChanges = 0;
    // LookAt's target view: orientation (x, y, z, w), position, field of view in radians.
    float m_LookAtOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_LookAtPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_fLookAtFieldOfView = 0.0f;
    int32_t m_nTimedTextStart = -1;
    int32_t m_nTimedTextDuration = -1;
    int32_t m_nTimedInfoStart = -1;
    int32_t m_nTimedInfoDuration = -1;
    bool m_bStickyInfo = false;
    // The information line's column while a page gives it one (SetInfoLineColumn), and the text
    // and colour it shows, laid out again when it moves.
    bool m_bInfoColumn = false;
    float m_InfoColumn[3] = {0.0f, 0.0f, 0.0f}; // left, top, right
    std::string m_InfoText;
    uint32_t m_nInfoColour = 0;
    std::map<int32_t, int32_t> m_RetortPrices; // retort text id -> price
    JumpGauge m_Jump;
    LevelGauge m_Bidon;
    LevelGauge m_Sablier;
    LevelGauge m_Altimetre;
    LevelGauge m_CapsuleSpeed;
    CounterPanel m_Argent;
    CounterPanel m_QI;

    // The mouse buttons of the previous frame, for the right click that opens the workshop.
    bool m_bLeftWasDown = false;
    bool m_bRightWasDown = false;
    // The answer of the last text command.
    std::string m_CommandResult;
    // One lending of the parts, from HideHud to the RestoreHud of the same panel: the panel, where
    // each part was before (the root, or the panel of a screen that had borrowed them before: a
    // comics opened from the gallery borrows them from the gallery), and the root's children as
    // HideHud found them.
    struct HudLending
    {
        CWidgetGroup* m_pPanel = nullptr;
        std::vector<std::pair<CWidget*, CWidgetGroup*>> m_From;
        std::vector<CWidget*> m_RootOrder;
    };
    // The lendings in force, the latest last.
    std::vector<HudLending> m_Lendings;
    // BackToGame has two faces, the same button drawn twice: on the page itself it is the page
    // script's button ("Spr\I_Quitter.SPR", hint 33: the sample opens the game's menu with it);
    // lent to a screen it closes that screen ("Spr\I_Fermer.SPR", its own hint). The face it does
    // not wear waits here, owned by the page; null when the screen's sheet could not be read.
    CItem* m_pOtherBackButton = nullptr;
    bool m_bBackToGameLent = false;

private:
    // The information line's item made again from its text, where the line stands now.
    void LayOutInfoLine();
    // Building the parts, one group of the table at a time (GameInterface.cpp).
    bool BuildGauges();
    bool BuildCounters();
    bool BuildDialogueAreas();
    bool BuildFramesAndButtons();
    // The parts HideHud lends, in its order.
    int32_t GetHudParts(CWidget** parts, int32_t capacity) const;
    // Locks or unlocks the panorama, the sprite warps and the zones for a dialogue.
    void LockView();
    void UnlockView();
    // Writes back the mouse position a PlayDialog of this dialogue saved, if any.
    void RestoreSavedMouse();
    // An action of the page script (item, action, value).
    void Notify(const char* item, const char* action, int32_t value);
    static void MoveToPanel(CWidget* part, CWidgetGroup* panel);
    // Puts the root's children back in the order HideHud found them.
    // RestoreHud's giving back of the parts lent to the panel.
    void GiveBackParts(CWidgetGroup* panel);
    void RestoreRootOrder(const std::vector<CWidget*>& order);
    // Gives BackToGame the face and hint of where it is now: on the page, or lent to a screen.
    void FitBackToGame();
};
