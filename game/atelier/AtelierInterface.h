// The workshop page: the tab strip, the grid of the shown tab, the arrival pile, the marks and
// storing every arrival at once, with what the inventory store asks of it (the cursor index,
// the timed message, the info scroll and the start of a drag).
#pragma once
#include "game/hud/GameInterface.h"
#include "game/inventory/AtelierPage.h"
#include "game/inventory/InventoryObject.h"
#include "scene/Interface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CAtelier;
class CCombiManager;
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

// An object on its way across the page: the item that shows it (owned by the record) moves
// towards the destination widget; with store set, the object enters the arrival queue on landing.
struct FlyingObject
{
    CInventoryObject object;
    CItem* item = nullptr;
    CWidget* destination = nullptr;
    bool store = false;
};

// The first result of the pending combination, when all its inputs are placed, of which the
// player already holds more than two copies; the empty text when there is none.
std::string FindExcessResult(int32_t pendingId);
// True unless the name is "NULL", which stands for nothing in a rule.
bool IsRealObjectName(const std::string& name);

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
    // Enables Up and Down by the shown combination's place among the pending ones.
    void UpdateCycleButtons();
    // Performs the shown combination: results made, bookkeeping, effects; the page waits.
    void PerformCombination();
    // The first performance of a rule: history row, QI key, performed set.
    void RegisterPerformedCombination();
    // The rule's own effects; answers the next combination state (4, or 9 for a voice-over).
    int32_t ApplyCombinationEffects(const std::string& ruleId);
    // The object flies from (x, y), in screen fractions, shown by the item (now owned by the
    // flight; null shows nothing) to the destination widget.
    void LaunchObject(const CInventoryObject& object, CItem* item, float x, float y, CWidget* destination,
                      bool store);
    // The object flies from the centre of the widget with the widget's item, which the widget loses.
    void LaunchObjectFromWidget(const CInventoryObject& object, CWidget* widget, CWidget* destination, bool store);
    // One step (in screen fractions) of one flight; false once it has arrived.
    bool MoveFlyingObject(FlyingObject& flight, float step);
    // Moves the flying objects and lands the arrived ones.
    void UpdateFlyingObjects();
    // Draws the flying objects' items, in launch order, over the page.
    void DrawFlyingObjects();
    // The page is going away: objects still flying to the arrival pile are stored there.
    void StoreFlyingObjects();
    // An object arrives: the avatar hears of its objects, the pile gets the stored ones.
    void Land(FlyingObject& flight);
    // Every flying object arrives at once.
    void LandFlyingObjects();
    // A combination whose voice-over the player cut short by leaving: its course runs to its end
    // at once (the wait over, the flights landed), so that it leaves what its own end leaves.
    void FinishCombination();
    // Whether a combination runs its course: the objects flying into the formula, the voice-over
    // of a performed one, the steps after it, the wait for the results and their flights. The page
    // takes no events meanwhile.
    bool IsCombinationUnderWay() const;
    // The press that leaves the workshop while it takes no events (a line spoken over it, a
    // combination under way): the close button's, or the second button's anywhere. Taken, so
    // that nothing else hears it; a line spoken ends as its own end would.
    enum class LeavingPress
    {
        NONE,
        CLOSE_BUTTON,
        RIGHT_BUTTON,
    };
    LeavingPress TakeLeavingPress();
    // The reports shown after a combination and after a dismantling.
    std::string BuildCombinationReport();
    std::string BuildDismantlingReport();
    // The four sign widgets lose their items.
    void ClearSigns();
    // Opens the comic a combination asked for, if any.
    void OpenPendingComic();
    // "Combi003" hands over to the zoom of the hat's letter.
    void CheckZoomRule(const std::string& ruleId);
    // Marks the pending dismantling's results made and starts its wait (no caller in the game).
    void StartDismantlingTimer();
    // Whether a combination or a dismantling is running.
    bool IsBusy() const;
    // Where results fly to: the top of the arrival pile.
    CWidget* ArrivalTop() const;

    int32_t m_nCombiState = 0;
    int32_t m_nDecombiState = 0;
    // timeGetTime of the end of the last performance and of the dismantling's start; none when
    // empty. Compared by unsigned difference, so they hold across the clock's wrap.
    std::optional<uint32_t> m_CombiTime;
    std::optional<uint32_t> m_DecombiTime;
    // The flying objects, in launch order; the page draws their items last.
    std::vector<FlyingObject> m_FlyingObjects;
    // timeGetTime of the last flight step, for frames whose rate the core does not know.
    std::optional<uint32_t> m_LastFlightTime;
    // A voice-over that Update starts on the in-game interface; -1 for none.
    int32_t m_nVoiceTextId = -1;
    std::string m_sVoiceSpeaker;
    // Script file of a comic to open after a combination.
    std::string m_sPendingComic;

    int32_t m_nCursorIndex = 8;
    // The avatar's frame (0 to 4), the levels of the marks WMark1 to WMark4, and the first shown
    // line and line count of the carried object's info text in the in-game interface's text area.
    int32_t m_nAvatarFrame = 0;
    int32_t m_nMarkLevels[4] = {};
    int32_t m_nInfoScroll = 0;
    int32_t m_nInfoLineCount = 0;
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
    // Create got past locking the panorama: Release has the page to take down.
    bool m_bPageMade = false;

private:
    // Clears the rows of the tab table and the store's widget maps that name this page's widgets.
    void ForgetTabs();
};
