// The workshop page: the tab strip, the grid of the shown tab, the arrival pile, the marks and
// storing every arrival at once, with what the inventory store asks of it (the cursor index,
// the timed message, the info scroll and the start of a drag).
#pragma once
#include "game/hud/GameInterface.h"
#include "game/inventory/AtelierPage.h"
#include "scene/Interface.h"

#include <cstdint>
#include <string>

class CAtelier;
class CInventoryObject;
class CItem;
class CJpegItem;
class CSprItem;
class CWidget;

constexpr int32_t ATELIER_TAB_COUNT = 12;
constexpr int32_t ATELIER_MARK_LEVELS = 9;

// A tab of the strip: its rectangle in pixels of the 1024 x 768 reference, its frames of
// "spr\I_atelier_onglets.spr" and the widget of the page that built the strip last.
struct AtelierTab
{
    int32_t x, y, width, height;
    int32_t shownFrame, otherFrame;
    CWidget* widget;
};

// The tab table, in tab order.
AtelierTab& GetAtelierTab(int32_t tab);

class CAtelierInterface : public CInterface, public IAtelierPage
{
public:
    CAtelierInterface(int32_t viewportWidth, int32_t viewportHeight) : CInterface(viewportWidth, viewportHeight) {}
    ~CAtelierInterface() override;

    // Builds the page: its widgets and sounds, the in-game parts in their workshop look, the shown
    // tab, the combining area, the arrival pile and the shutter; the carried object shows under
    // the mouse again. Nothing more than the base page when that cannot be made.
    bool Create(const char* scriptFile) override;
    // Gives the in-game parts back, destroys the sounds and the shared items, then the base page.
    void Release() override;
    // One frame of the workshop.
    void Update(int32_t time) override;
    // The background, the widget tree, then what flies over it.
    void Draw() override;
    // The in-game page's operation, then this page's.
    void PreRefresh() override;
    void Refresh() override;

    // The inventory store's requests.
    void ShowTimedMessage(const char* text, uint32_t colour) override;
    void UpdateInfoScroll() override;
    void StartDrag() override;
    void SetCursorIndex(int32_t index) override { m_nCursorIndex = index; }

    // Builds the twelve tab widgets once per page, at the end of the root group.
    void BuildTabs();
    // Switches to the tab of that widget; nothing for the shown tab or a widget of no tab.
    void SelectTab(CWidget* tabWidget);
    // Makes the 18 cell widgets of the tab and enters them in the store's cell map.
    void FillTab(int32_t tab);
    // Takes the cell widgets out of the root group and deletes them.
    void ClearTab();
    // Redraws the four arrival slots from the arrival queue.
    void ShowArrivalQueue();
    // Moves the arrivals, front first, into the free cells of the shown tab; shows text 1299
    // when the cursor ran past the last cell.
    void StoreAll();
    // The mark widget shows the sprite of the level (1 to 9), or nothing.
    void SetMarks(CWidget* widget, int32_t level);

    // Widget events while the page is ready: hovers, clicks and releases routed by the widget's
    // name (AtelierEvents.cpp).
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;
    // Click on the top of the arrival pile: the front object is taken into the drag.
    virtual void OnClickArrival(CWidget* widget);
    // Click on a cell holding an object: the object is taken into the drag, the cell emptied.
    virtual void OnClickGridObject(CWidget* widget);
    // Click on an empty cell while carrying: the carried object is stored there.
    virtual void OnClickEmptyCell(CWidget* widget);
    // Click on an empty arrival slot: text 102 while an object is carried.
    virtual void RefuseDrop(CWidget* widget);
    // Hands the carried object to the in-game page and closes the workshop.
    virtual void QuitWorkshop(CWidget* widget);
    // The carried object shows under the mouse with the carrying cursor.
    void AttachDragCursor(CSprItem* sprite);
    // The carried object has been put down.
    void EndDrop();
    // Plays one of the page's sounds once.
    virtual void PlayPageSound(const char* name);

    // Hands over to another screen: the in-game parts go back, the workshop look comes back two
    // updates after the page is current again.
    void LeaveFor(const char* screen);
    // The buttons' screens.
    virtual void GoToMenus(CWidget* widget);
    virtual void GoToJournal(CWidget* widget);
    virtual void GoToCombiHistory(CWidget* widget);
    virtual void GoToIdeograms(CWidget* widget);
    virtual void GoToInvestigation(CWidget* widget);
    // ShowTimedMessage with the localised text of the id.
    virtual void ShowTimedMessageById(int32_t textId, uint32_t colour);
    // The carried object's texts in the in-game text area, with its scroll.
    void ShowDraggedObjectInfo(int32_t time);
    // Opens or closes the shutter over the combining area as combinations come and go.
    void UpdateShutter();
    // Makes the background and the two signs the combining area copies, once.
    void CreateStaticItems();
    // The in-game parts as the workshop shows them.
    void SetWorkshopLook();
    // An object is carried, no timed text shows and no voice-over of a combination runs: the
    // carried object's text is what the text area shows.
    bool IsShowingDraggedObject() const;
    // The widgets of the page's table up to Unmount.
    void BuildWidgets();
    // The five slots of the combining area and the four signs between them.
    void BuildCombiningArea();
    // The four arrival slots, the top one last.
    void BuildArrivalSlots();
    // A widget over the reference rectangle at the end of Root, with its item (placed by the
    // widget or at its own point).
    CWidget* AddWidget(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hint, CItem* item,
                       bool placeItem);

    // Events and commands (AtelierEvents.cpp).
    // The key: the carried container is emptied; a few objects make the player remark instead.
    virtual void EmptyContainer();
    // "Up" and "Down": the previous or next pending combination is shown.
    virtual void CycleCombination(CWidget* widget);
    // "TxtUp" and "TxtDown" of the in-game interface: the info text scrolls by six lines.
    virtual void ScrollHudText(CWidget* widget);
    // The page's text commands: five queries answer "1" or "0" themselves; every other command,
    // known or not, goes on to the in-game interface page, whose answer is the answer.
    const char* SendCommand(const char* name, const char* arguments) override;
    // A line spoken while the workshop is open: the page takes no events until the page script
    // answers the end of the line with "EndVoixOff"; the line is played by the previous page.
    bool PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx* sounds) override;
    void StopDialog() override;

    // Combining and dismantling (AtelierCombining.cpp).
    // The carried object dropped on the target object of that widget: true when both went into a
    // combination, the widget then taking emptyName.
    bool CombineDraggedWith(CInventoryObject& target, CWidget* targetWidget, const char* emptyName);
    // A click on a slot of the combining area.
    virtual void OnClickFormulaSlot(CWidget* slot);
    // Redraws the slots and signs from the pending formula (combining) or dismantling.
    void RedrawFormula(bool combining);
    // One frame of the combining and dismantling machines.
    void UpdateCombination();
    // Moves the flying objects and lands the arrived ones.
    void UpdateFlyingObjects();
    // Enables Up and Down by the shown combination's place among the pending ones.
    void UpdateCycleButtons();
    // Whether a combination or a dismantling is running.
    bool IsBusy() const;
    // The page is going away: objects still flying to the arrival pile are stored there.
    void StoreFlyingObjects();

    int32_t m_nCombiState = 0;
    int32_t m_nDecombiState = 0;
    // A voice-over that Update starts on the in-game interface; -1 for none.
    int32_t m_nVoiceTextId = -1;
    std::string m_sVoiceSpeaker;
    // Script file of a comic to open after a combination.
    std::string m_sPendingComic;

    int32_t m_nCursorIndex = 8;
    // The levels of the marks WMark1 to WMark4.
    int32_t m_nMarkLevels[4] = {};
    bool m_tabsBuilt = false;
    CWidget* m_pFirstArrivalSlot = nullptr;
    bool m_bReady = true;
    CInterface* m_pPreviousPage = nullptr;
    // The module that made the page.
    CAtelier* m_pOwner = nullptr;
    // The in-game interface page whose parts the workshop borrows; null on a plain main page.
    CGameInterface* m_pGame = nullptr;
    HudVisibility m_HudRecord;
    // Items shared by every workshop page: made by the first Create, deleted by Release.
    static CJpegItem* s_pBackground;
    static CSprItem* s_pUnknownSign;
    static CSprItem* s_pPunctSprite;
    static bool s_bStaticItemsMade;
    // The page's named widgets.
    CWidget* m_pAvatar = nullptr;
    CWidget* m_pMarks[4] = {};
    CWidget* m_pMenu = nullptr;
    CWidget* m_pJournal = nullptr;
    CWidget* m_pBricolage = nullptr;
    CWidget* m_pIdeogramme = nullptr;
    CWidget* m_pEnquete = nullptr;
    CWidget* m_pObjectifsCadre = nullptr;
    CWidget* m_pObjectifs = nullptr;
    CWidget* m_pUnmount = nullptr;
    CWidget* m_pStoreAll = nullptr;
    CWidget* m_pUp = nullptr;
    CWidget* m_pDown = nullptr;
    CWidget* m_pVolet = nullptr;
    // 2 when the page has just handed over to another screen; the workshop look comes back when
    // Update counts it down to 0.
    int32_t m_nReturnCountdown = 0;
    std::string m_TargetScreen;
    int32_t m_nShutterState = 0;
    size_t m_nLastPendingCount = 0;
    int32_t m_nAvatarFrame = 0;
    // First shown line and line count of the carried object's text.
    int32_t m_nInfoScroll = 0;
    int32_t m_nInfoLineCount = 0;
    // Create got past locking the panorama: Release has the page to take down.
    bool m_bPageMade = false;

private:
    // Clears the rows of the tab table and the store's widget maps that name this page's widgets.
    void ForgetTabs();
};
