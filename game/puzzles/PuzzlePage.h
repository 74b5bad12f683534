// What every puzzle and zoom page does the same way: it stops the view behind it, borrows the
// in-game interface's parts (of them only "BackToGame" stays shown), leaves on "BackToGame",
// keeps the location's ambience playing, hands every text command on to the in-game interface,
// and on closing gives the parts back, puts the mouse at the centre and frees the view. A page
// of its own adds its controls in Build and its rules in UpdateRules, OnControl and OnCommand.
#pragma once
#include "game/hud/GameInterface.h"
#include "scene/Interface.h"

#include <cstdint>

class CItem;
class CJpegItem;
class CSprItem;
class CWidget;

// Cursor shapes handed to the in-game interface every frame.
constexpr int32_t PUZZLE_CURSOR_NORMAL = 8;
constexpr int32_t PUZZLE_CURSOR_ACTIVE = 12;

// The in-game interface page of the running game, or null.
CGameInterface* GetGameHud();

class CPuzzlePage : public CInterface
{
public:
    // Puzzle pages are laid out for 1024 x 768, zoom pages for 640 x 480.
    CPuzzlePage(int32_t width = 1024, int32_t height = 768);
    // Runs the page's Release.
    ~CPuzzlePage() override;

    // Locks the view, makes the base page, then the background, the controls (Build) and the
    // borrowed in-game parts, and runs the page script's Initialize, whose answer it returns.
    // False at once, with nothing built, when the base page cannot be made.
    bool Create(const char* scriptFile) override;
    // Gives the in-game parts back (clearing the text), deletes the background, releases the
    // base page, centres the mouse, switches the cursor back on when the page switched it off,
    // and unlocks the view. Runs once, whatever calls it.
    void Release() override;
    // Mouse events, the ambience, the in-game timers, the page's rules, the cursor shape and,
    // on pages whose script runs on the clock, the script's Update. A press on the close button
    // while a line is spoken leaves the page at once.
    void Update(int32_t time) override;
    // The background, the text backdrop, then the widget tree.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    // The page's own commands first (OnCommand), then the in-game interface's answer.
    const char* SendCommand(const char* name, const char* arguments) override;
    // "BackToGame": its click plays the back sound, its release closes the screen without success.
    // Every other event goes to OnControl.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // An item the page owns outside its widget tree, by name (the background, and the sprites
    // a page draws itself); null for none.
    virtual CItem* FindOwnItem(const char* name) const;

    CGameInterface* GetHud() const { return m_hud; }
    CJpegItem* GetBackground() const { return m_background; }
    int32_t GetCursorShape() const { return m_cursorShape; }
    bool IsCursorHeldOff() const { return m_cursorOff; }

    // The sprite item of a widget, or null.
    static CSprItem* SpriteOf(CWidget* widget);
    // Shows the frame when the sprite has it (0 <= frame < count); false otherwise.
    static bool SetFrame(CSprItem* sprite, int32_t frame);
    static bool SetFrame(CWidget* widget, int32_t frame) { return SetFrame(SpriteOf(widget), frame); }

protected:
    // The background picture ("JPGBackground"), null for none.
    virtual const char* BackgroundFile() { return nullptr; }
    // The page's controls, after the background and before the in-game parts are borrowed.
    virtual void Build() {}
    // The page's rules and timers, each frame after the in-game timers.
    virtual void UpdateRules(int32_t) {}
    // A widget event other than those of "BackToGame".
    virtual void OnControl(CWidget*, int32_t, uintptr_t) {}
    // A text command the page acts on before the in-game interface answers it.
    virtual void OnCommand(const char*, const char*) {}
    // The page's own items' display re-creation, before and after.
    virtual void PreRefreshItems() {}
    virtual void RefreshItems() {}

    // A control: a widget (screen fractions) carrying a sprite of the file, visible, enabled and
    // added behind the root's children. The sprite keeps the place its file gives it unless the
    // widget centres it: then its point is the widget's middle and the sprite is drawn around it,
    // as every sprite is. Null (nothing added) when the widget cannot be made.
    CWidget* AddControl(const char* widget, float x, float y, float w, float h, const char* spriteName,
                        const char* spriteFile, bool centred = false, int32_t frameTime = -1);
    // A sprite of the page's own, outside the widget tree, at the place its file gives it on the
    // 1024 x 768 design (frameTime < 1: not animated); null when the file cannot be read.
    static CSprItem* NewSprite(const char* name, const char* file, int32_t frameTime = -1);
    // Releases and deletes an item of the page's own, and forgets it.
    template <class Item> static void FreeItem(Item*& item)
    {
        if (!item)
            return;
        item->Release();
        delete item;
        item = nullptr;
    }
    // The screen closes (StopPuzzle).
    void Stop();
    // A sound event for the in-game interface's script.
    void SoundEvent(const char* name);
    // The in-game interface's back sound ("MI_SndBack").
    void PlayBackSound();
    // A voice line through the in-game interface, and its end (nothing without it).
    bool HudPlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour, CSoundManagerEx* sounds);
    void HudStopDialog();
    // A text command to the in-game interface alone.
    void HudCommand(const char* name, const char* arguments);
    // Success: "EndPuzzle" with the screen's name for the current scene's script, then the screen
    // closes. With no current scene the notification is skipped with a logged line.
    void Succeed(const char* screen);
    // The answer check's wait: the cursor off (the page gets no mouse events), then on again.
    void HoldCursorOff();
    void ReleaseCursor();
    // Whether a widget is the in-game interface's part of that name.
    bool IsHudPart(const CWidget* widget, const char* name) const;
    // While a line is spoken the page gets no mouse events; a press on the close button leaves all
    // the same, as a click at rest would (the line goes with the page).
    void LeaveOnCloseDuringLine();

    CGameInterface* m_hud = nullptr;
    HudVisibility m_hudState;
    CJpegItem* m_background = nullptr;
    int32_t m_cursorShape = PUZZLE_CURSOR_NORMAL;
    // Page kinds: whether the cursor shape is handed on every frame, whether the text backdrop is
    // drawn, whether the page script gets an Update on the clock.
    bool m_keepsCursorShape = true;
    bool m_drawsBackdrop = true;
    bool m_scriptOnClock = false;
    // Whether the in-game parts are borrowed before the background and the controls are built.
    bool m_borrowsHudFirst = false;

    // The background picture of BackgroundFile, once.
    void MakeBackground();
    // Borrows the in-game parts once: of them only "BackToGame" stays shown.
    void BorrowHud();
    // Gives the borrowed parts back with their saved visibility and clears the in-game text.
    void ReturnHud();

private:
    bool m_viewLocked = false;
    bool m_cursorOff = false;
};
