// The inventory store: everything the player carries, kept for the whole run and independent of
// the workshop page. Twelve tabs of 6 x 3 cells, the queue of newly arrived objects (new ones at
// the front), the object carried under the cursor, and the workshop's bookkeeping (flags,
// performed rules, pending ids, its widget maps, the carried object's info text).
//
// The in-game interface fills it when the player takes an object, asks it whether an object is
// held and how many copies, and hands the carried object back to it; the workshop shows it and
// moves objects within it. Two objects age wherever they are kept, every frame: a mushroom
// vanishes after 8 s, a can of fresh paint dries after 3 min. Ages are unsigned differences of
// the game's time (InventoryNow), so they stay right when the clock wraps, and nothing ages while
// the game is paused.
#pragma once
#include "game/inventory/InventoryObject.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>

class IAtelierPage;
class CInterface;
class CItem;
class CSprItem;
class CStringManager;
class CWidget;

constexpr int32_t INVENTORY_TABS = 12;
constexpr int32_t INVENTORY_COLUMNS = 6;
constexpr int32_t INVENTORY_ROWS = 3;
// The workshop shows the first four arrivals.
constexpr int32_t INVENTORY_ARRIVAL_SLOTS = 4;
// The carried object's info text, terminator included.
constexpr size_t INVENTORY_INFO_TEXT_SIZE = 8192;

// A cell of a tab: (x 0 to 5, y 0 to 2).
using InventoryCell = std::pair<int32_t, int32_t>;

struct CInventoryStore
{
    // A tab's cell; looking a cell up creates it empty.
    CInventoryObject& Cell(int32_t tab, int32_t x, int32_t y) { return m_Tabs[tab][InventoryCell(x, y)]; }
    // The info text, cut to what the buffer holds.
    void SetInfoText(const char* text);
    const char* GetInfoText() const { return m_InfoText; }

    std::map<InventoryCell, CInventoryObject> m_Tabs[INVENTORY_TABS];
    std::deque<CInventoryObject> m_Arrivals;
    CInventoryObject m_Carried;
    CSprItem* m_pDragSprite = nullptr; // draws the carried object; none when nothing is carried
    bool m_bReattach = false;          // the next workshop update shows the carried object again
    int32_t m_nCurrentTab = 0;
    std::string m_InHandAtOpening;
    std::map<std::string, int32_t> m_Flags;   // the workshop flags
    std::set<std::string> m_PerformedRules;   // rule ids performed at least once
    int32_t m_nPendingFormula = -1;
    int32_t m_nPendingDismantling = -1;
    std::map<int32_t, CWidget*> m_SlotMap;        // the workshop page's widgets, not owned
    std::map<int32_t, CWidget*> m_SignMap;
    std::map<int32_t, CWidget*> m_ArrivalSlots;   // by arrival position 0 to 3
    std::map<InventoryCell, CWidget*> m_CellMap;  // cells of the current tab
    CStringManager* m_pStrings = nullptr;
    CInterface* m_pGamePage = nullptr;

private:
    char m_InfoText[INVENTORY_INFO_TEXT_SIZE] = {};
};

// The one store of the program.
CInventoryStore& GetInventory();

// Empties the store and remembers the core's string manager and in-game interface page.
void ResetInventory();
// Puts (name, value, now) at the front of the arrival queue, with the extra effects of a few
// objects (a workshop flag, journal news); answers the core item of that name or null.
CItem* AddObjectToInventory(const char* name, int32_t value);
// Removes and answers the front arrival; the empty object when the queue is empty.
CInventoryObject PopArrivedObject();
// Whether the carried object, an arrival or a cell bears the name; with withPending also a
// placed input of a pending combination.
bool HasObject(const char* name, bool withPending);
// Copies of the name: the carried object, the arrivals, the cells and the placed inputs of
// pending combinations.
int32_t CountObject(const char* name);
// The carried object goes back to the front of the arrival queue; the drag ends.
void ReturnDraggedItem();
// The workshop opens on what the in-game page holds in its hand (held: the item its frame shows,
// or null). A carried object that the hand no longer holds (a script gave the hand another, or
// emptied it) stays in the inventory, at the front of the arrival queue; an object of the store
// that bears the held item's name, an arrival from the front or else a cell, leaves its place to
// be carried, drawn by a copy of the core item of its name. Nothing more when the store has no
// such object or the core no such item.
void CarryObjectInHand(const CItem* held);
// The carried object is dropped and gone.
void LeaveDraggedItem();
// As LeaveDraggedItem, and the core's cursor item is deleted and detached in every case.
void DiscardDraggedItem();
// The record becomes (new name, a fresh combination id, now). With a widget: the widget shows a
// copy of the new object's core item named widgetName, and takes that name and the object's
// text id as hint.
void ReplaceObject(const char* widgetName, CInventoryObject& record, const char* newName, CWidget* widget);
// Objects of oldName held for more than age ms become newName (an empty newName: they vanish);
// true when one did. Objects placed in a pending combination do not age.
bool ReplaceAgedObjects(const char* oldName, const char* newName, uint32_t age, IAtelierPage* page);
// Ages the mushroom and the paint can at the game's time (InventoryNow; the time given is not
// read) and tells the in-game page's script.
void UpdateAgingObjects(uint32_t time, IAtelierPage* page);
// The time in ms that the objects are stamped, aged and saved with: the core's game time, which
// stands still while the game is paused (the menu over the level) or the application inactive;
// the millisecond clock without a core.
uint32_t InventoryNow();
// The first, second and third text id of the in-game interface's item of the object's name;
// -1 for a name without an item.
int32_t GetObjectTextId(const CInventoryObject& object);
int32_t GetObjectInfoTextId(const CInventoryObject& object);
int32_t GetObjectThirdTextId(const CInventoryObject& object);

// The workshop flags: 0 for a name never set.
int32_t GetAtelierFlag(const char* name);
void SetAtelierFlag(const char* name, int32_t value);
