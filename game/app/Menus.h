// The main menu: the screen the game opens at start and again from the game (the script global
// "bInGame" then reads above 0). The module `CMenus` keeps the page that was current, puts its
// own page `CMenuInterface` in its place and gives the old one back when it closes.
//
// The page plays the two logo movies before the first menu, starts the menu music, opens its
// buttons with a 500 ms animation, and then hands the widget events to its script ("Clic" once
// a button is released). The menu scripts build everything on it through text commands
// (MenuInterfaceCommands.cpp): buttons, texts, pictures, sprites, save thumbnails, list boxes
// and the volume knob, which sets the mixer's wave volume while it is dragged and is stored in
// the player's profile. Every widget it makes is a `CMenuWidget`.
//
// Its states: intro (the logo movies; the page draws nothing) -> waiting (a transition runs, the
// opening is held) -> opening (the buttons' animation, cursor hidden, events ignored) ->
// displayed (events handled, "bTempMenuDisplayed" = 1).
#pragma once
#include "core/ScriptObject.h"
#include "scene/Interface.h"
#include "scene/Widget.h"

#include <cstdint>
#include <string>

class CButtonItem2;
class CGameApp;
class CItem;
class CSprItem;

// A widget that may draw its picture at a fixed column whatever its own position.
class CMenuWidget : public CWidget
{
public:
    CMenuWidget(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId, bool sizable,
                bool frame);
    ~CMenuWidget() override;

    // The base widget's frame, then the item placed by the menu's rules and drawn.
    bool Draw() override;
    // The item's x becomes 0.076 of the screen for "TVolume" and 0 for any other name.
    void SetFixedPlacement() { m_bFixedPlacement = true; }
    bool HasFixedPlacement() const { return m_bFixedPlacement; }

private:
    bool m_bFixedPlacement = false;
};

class CMenuInterface : public CInterface
{
public:
    // Menu kinds set by SetMenu: 1 starts the menu music, 3 stores the volume on release.
    enum EMenuKind : int32_t
    {
        MENU_MUSIC = 1,
        MENU_VOLUME = 3,
    };
    // What EnableItem asked of the depth button.
    enum EDepthRequest : int32_t
    {
        DEPTH_NONE = 0,
        DEPTH_CLOSE = 1,
        DEPTH_OPEN = 2,
    };
    static constexpr int32_t OPENING_MS = 500;

    CMenuInterface(int32_t width, int32_t height);
    ~CMenuInterface() override;

    void Release() override;
    void Update(int32_t ms) override;
    // The page, and the version in the corner, once the logo movies are over.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    // The page with its script, the menu group, the profile's volume, the fixed cursor, the
    // muted ambience outside the game, the three sounds and the opening cross-fade.
    bool Create(const char* scriptFile) override;
    void OnFrameEnd(bool) override {}
    // The menu's text commands; see MenuInterfaceCommands.cpp.
    const char* SendCommand(const char* name, const char* arguments) override;
    void OnEvent(CWidget* widget, int32_t code, uintptr_t button) override;

    // One step of a second button's opening (closing) animation for the remaining ms.
    static void AnimateButton(CButtonItem2* button, bool closing, int32_t remaining);

    CWidgetGroup* GetMenuGroup() const { return m_pMenuGroup; }
    int32_t GetMenuKind() const { return m_nMenuKind; }
    bool IsDisplayed() const { return m_bDisplayed; }
    bool IsDragging() const { return m_bDragging; }
    bool IsMuted() const { return m_bMuted; }
    bool IsMusicStarted() const { return m_bMusicStarted; }
    float GetVolume() const { return m_fVolume; }
    float GetVolumeRange() const { return m_fVolumeRange; }
    float GetVolumeOrigin() const { return m_fVolumeOrigin; }
    int32_t GetRemainingTime() const { return m_nRemainingTime; }
    int32_t GetDepthRequest() const { return m_nDepthRequest; }
    int32_t GetSelectedAvatar() const { return m_nSelectedAvatar; }

    // The first direct child of the menu group with exactly that name.
    CWidget* FindMenuChild(const char* name) const;

private:
    // The command table's rows reach the page through this.
    friend struct MenuCommandAccess;

    void UpdateIntro(CGameApp* game);
    void UpdateOpening(int32_t ms, bool introOver);
    // The end of the opening: the cursor, the buttons' words and the knob shown, events taken.
    void FinishOpening(int32_t ms);
    void UpdateDepthButton(int32_t ms);
    void UpdateVolumeDrag();
    // The elapsed ms since the last step come off the remaining time; "Ouverture" plays once.
    void StepRemainingTime(int32_t ms);
    // Adds a widget carrying the item at the back of the menu group.
    CMenuWidget* AddMenuWidget(const char* name, float x, float y, float w, float h, int32_t hint, bool sizable,
                               CItem* item);
    // The knob's place on its track for the volume: x = range x volume + origin.
    void PlaceVolumeKnob(CWidget* knob);
    void HighlightAvatars(const char* name, bool blockOthers);

    CWidgetGroup* m_pMenuGroup = nullptr;
    int32_t m_nMenuKind = MENU_MUSIC;
    float m_fVolumeRange = 0.0f;
    float m_fVolumeOrigin = 0.0f;
    bool m_bDisplayed = false;
    bool m_bDragging = false;
    bool m_bOpeningSound = false;
    float m_fVolume = 0.0f;
    int32_t m_nLastTime = 0;
    int32_t m_nRemainingTime = OPENING_MS;
    int32_t m_nDepthRequest = DEPTH_NONE;
    int32_t m_nHeldRow = 0;
    bool m_bMuted = false;
    bool m_bMusicStarted = false;
    int32_t m_nSelectedAvatar = -1;
    // The answers of the two queries stay valid until the next command.
    std::string m_Answer;
};

class CMenus : public CScriptObject
{
public:
    CMenus() = default;
    ~CMenus() override;

    // The module's script, then the page made current over the previous one; the module
    // script's Initialize answers.
    bool Init() override;
    // Gives the previous page back; nothing happens when there was none.
    void Release() override;
    void Update(int32_t) override {}
    // Black under the page.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    CInterface* GetPreviousPage() const { return m_pPreviousPage; }
    CMenuInterface* GetPage() const { return m_pPage; }

private:
    CInterface* m_pPreviousPage = nullptr;
    CMenuInterface* m_pPage = nullptr;
};
