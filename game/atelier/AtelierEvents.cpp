// The workshop page's answers to the mouse and to text commands.
//
// Events reach the page only while it is ready. Each is routed by the widget's name through the
// tables below, the first matching row acting: hovers give feedback (the cursor, a hint in the
// in-game interface's info area, a frame of the widget's picture), clicks and releases hand over
// to the page's operations. A right click anywhere closes the workshop, unless the page
// underneath is speaking. The commands come from the scripts (SendCommandInterface); the page
// answers five queries itself and passes every other command on to the in-game interface. While
// a line is spoken on the workshop the page takes no event until its script sends "EndVoixOff".
#include "game/atelier/AtelierInterface.h"

#include "game/atelier/AtelierNames.h"
#include "game/hud/CommandArgs.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/InGamePage.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Objectives.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------------------------
// Reading the names back

namespace atelier
{
// Compares only the first n characters, ignoring case, and fails when either string is shorter
// than n. So n may cover just part of the word: a row with "knowncmb" and n 7 takes any name that
// begins "knowncm" in any case.
bool MatchesPrefix(const std::string& name, const char* word, size_t n)
{
    if (name.size() < n || std::strlen(word) < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Accepts a name only when it is exactly the prefix followed by "(object a b)". Example:
// "objinv(Corde 2 3)" with prefix "objinv" gives object "Corde", a 2 and b 3. The object part is
// read with %s, so it ends at the first blank.
bool ReadObjectCell(const std::string& name, const char* prefix, std::string& object, int32_t& a, int32_t& b)
{
    char format[64];
    // The doubled percent signs become single ones, so prefix "objinv" yields the format
    // "objinv(%255s %d %d)%n". The prefix is matched literally and with case, unlike
    // MatchesPrefix.
    std::snprintf(format, sizeof format, "%s(%%255s %%d %%d)%%n", prefix);
    char buffer[OBJECT_NAME_SIZE] = {};
    int end = 0;
    // %n is not counted in sscanf's result and stays 0 if scanning stops early. Comparing it with
    // the length rejects both cut-short names and anything after the closing parenthesis, such as
    // "objinv(Corde 2 3)x".
    if (std::sscanf(name.c_str(), format, buffer, &a, &b, &end) != 3 || size_t(end) != name.size())
        return false;
    object = buffer;
    return true;
}

// Same reading as ReadObjectCell with a single number. Example: "knowncmb(Corde 1)" with prefix
// "knowncmb" gives object "Corde" and n 1.
bool ReadObjectSlot(const std::string& name, const char* prefix, std::string& object, int32_t& n)
{
    char format[64];
    std::snprintf(format, sizeof format, "%s(%%255s %%d)%%n", prefix);
    char buffer[OBJECT_NAME_SIZE] = {};
    int end = 0;
    if (std::sscanf(name.c_str(), format, buffer, &n, &end) != 2 || size_t(end) != name.size())
        return false;
    object = buffer;
    return true;
}

// The prefix is fixed and case-sensitive. "voidinv(3 4)" gives x 3 and y 4. The range is not
// checked here; IsCell does that.
bool ReadCell(const std::string& name, int32_t& x, int32_t& y)
{
    int end = 0;
    return std::sscanf(name.c_str(), "voidinv(%d %d)%n", &x, &y, &end) == 2 && size_t(end) == name.size();
}

// Zero-based, so the last valid column is INVENTORY_COLUMNS - 1 and the last valid row is
// INVENTORY_ROWS - 1.
bool IsCell(int32_t x, int32_t y) { return x >= 0 && x < INVENTORY_COLUMNS && y >= 0 && y < INVENTORY_ROWS; }
} // namespace atelier

namespace
{
using atelier::MatchesPrefix;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
// Used only for the in-game page's timed text in EmptyContainer; the page's own hints use kWhite
// or kRed.
constexpr uint32_t kMessageColour = 0x00FFFFFFu;

// Values stored in the page's m_nCursorIndex, normally through SetCursor.
constexpr int32_t kCursorNormal = 8;
constexpr int32_t kCursorTake = 10;
constexpr int32_t kCursorAvatar = 11;

CCombiManager* Combis()
{
    // Null when there is no in-game page. Every caller tests the result before using it.
    IInGamePage* hud = GetInGamePage();
    return hud ? hud->GetCombiManager() : nullptr;
}

// dynamic_cast yields null when the in-game interface is some other CInterface, and each caller
// tests for that.
CGameInterface* Hud() { return dynamic_cast<CGameInterface*>(GetInGameInterface()); }

// Nothing is carried while there is no drag sprite.
bool Dragging() { return GetInventory().m_pDragSprite != nullptr; }

// The widget's picture shows the frame when it has it.
void ShowItemFrame(CWidget* widget, int32_t frame)
{
    // A null widget, an item that is not a sprite, or a frame past the sprite's count leaves the
    // picture as it is. Callers can therefore pass PageWidget's result without checking it.
    CSprItem* sprite = widget ? dynamic_cast<CSprItem*>(widget->m_pItem) : nullptr;
    if (sprite && frame < sprite->GetFrameCount())
        sprite->m_nCurrentFrame = frame;
}

void SetCursor(CAtelierInterface& page, int32_t cursor)
{
    // While a drag sprite exists the cursor index is left alone, so hovering over widgets never
    // overwrites it during a drag.
    if (!Dragging())
        page.m_nCursorIndex = cursor;
}

// Replaces the hint with a single white space rather than removing the message.
void ClearHint(CAtelierInterface& page) { page.ShowTimedMessage(" ", kWhite); }

// ---- Hover: a row names the widgets it takes and what enter and leave do. A row with no word
// takes the top slot of the arrival pile; a row with n 0 takes the one widget of that name.

using HoverAction = void (*)(CAtelierInterface& page, CWidget* widget, int32_t hint);

// The hint goes to both enter and leave. It is -1 where unused, a text id for Hint rows, and the
// mark number for the WMark rows.
struct HoverRow
{
    const char* word;
    size_t n;
    int32_t hint;
    HoverAction enter;
    HoverAction leave;
};

// Rows using this still end the search, so their widgets get no feedback from any later row.
void Nothing(CAtelierInterface&, CWidget*, int32_t) {}

void Hint(CAtelierInterface& page, CWidget*, int32_t hint) { page.ShowTimedMessageById(hint, kWhite); }

void Unhint(CAtelierInterface& page, CWidget*, int32_t) { ClearHint(page); }

void UnhintAndCursor(CAtelierInterface& page, CWidget*, int32_t)
{
    ClearHint(page);
    SetCursor(page, kCursorNormal);
}

void EnterObject(CAtelierInterface& page, CWidget* widget, int32_t)
{
    SetCursor(page, kCursorTake);
    ShowItemFrame(widget, 2);
}

void LeaveObject(CAtelierInterface& page, CWidget* widget, int32_t)
{
    SetCursor(page, kCursorNormal);
    ShowItemFrame(widget, 0);
}

// A placed object (objcmb) in a valid formula slot gets the take cursor and the hint. A known or
// unknown combination slot gets the hint and the normal cursor. A name that fails to parse, or a
// slot IsFormulaSlot refuses, changes nothing.
void EnterFormulaSlot(CAtelierInterface& page, CWidget* widget, int32_t hint)
{
    std::string object;
    int32_t slot = -1;
    const std::string& name = widget->m_Name;
    if (MatchesPrefix(name, "objcmb", 6))
    {
        if (!atelier::ReadObjectSlot(name, "objcmb", object, slot) || !atelier::IsFormulaSlot(slot))
            return;
        SetCursor(page, kCursorTake);
        page.ShowTimedMessageById(hint, kWhite);
        return;
    }
    // Any name not starting with "knowncmb" is read as "unknowncmb"; a name matching neither then
    // fails to parse and the function returns.
    const char* pattern = MatchesPrefix(name, "knowncmb", 8) ? "knowncmb" : "unknowncmb";
    if (!atelier::ReadObjectSlot(name, pattern, object, slot) || !atelier::IsFormulaSlot(slot))
        return;
    page.ShowTimedMessageById(hint, kWhite);
    SetCursor(page, kCursorNormal);
}

// The object's display name; a result of the shown combination shows in red.
void EnterDismantlingSlot(CAtelierInterface& page, CWidget* widget, int32_t)
{
    std::string object;
    int32_t slot = -1;
    const std::string& name = widget->m_Name;
    // Only "objdecmb" names count as placed; everything else is read with the "knowndecmb" prefix.
    const bool placed = MatchesPrefix(name, "objdecmb", 8);
    if (!atelier::ReadObjectSlot(name, placed ? "objdecmb" : "knowndecmb", object, slot) ||
        !atelier::IsFormulaSlot(slot))
        return;
    // The message is the object's own text id, not the row's hint, which is -1 for both
    // dismantling rows.
    const int32_t textId = GetObjectTextId(CInventoryObject(object.c_str(), -1, 0));
    uint32_t colour = kWhite;
    // Placed objects always show white. A known slot turns red only when the pending formula's
    // element for this object is COMBI_RESULT.
    if (!placed)
        if (CCombiManager* combis = Combis())
        {
            CCombiElement element;
            if (combis->FindElement(GetInventory().m_nPendingFormula, object, element) == COMBI_RESULT)
                colour = kRed;
        }
    page.ShowTimedMessageById(textId, colour);
}

void EnterFirstArrival(CAtelierInterface& page, CWidget*, int32_t hint)
{
    // The hint always shows, but the take cursor appears only when the arrival pile holds
    // something.
    page.ShowTimedMessageById(hint, kWhite);
    if (!GetInventory().m_Arrivals.empty())
        SetCursor(page, kCursorTake);
}

void EnterKey(CAtelierInterface& page, CWidget* widget, int32_t hint)
{
    // Frame 1 while hovered; LeaveKey puts back frame 0.
    ShowItemFrame(widget, 1);
    page.ShowTimedMessageById(hint, kWhite);
}

void LeaveKey(CAtelierInterface& page, CWidget* widget, int32_t)
{
    ShowItemFrame(widget, 0);
    ClearHint(page);
}

void EnterAvatar(CAtelierInterface& page, CWidget*, int32_t hint)
{
    SetCursor(page, kCursorAvatar);
    page.ShowTimedMessageById(hint, kWhite);
}

// The hint column holds the mark's number 1 to 4; levels 1 to 9 have texts 2318 to 2326.
void EnterMark(CAtelierInterface& page, CWidget*, int32_t mark)
{
    // Hover rows pass marks 1 to 4, so the index runs 0 to 3.
    const int32_t level = page.m_nMarkLevels[mark - 1];
    // A level outside 1 to ATELIER_MARK_LEVELS shows no text; for example, level 3 shows text
    // 2320.
    if (level >= 1 && level <= ATELIER_MARK_LEVELS)
        page.ShowTimedMessageById(2317 + level, kWhite);
}

// The first matching row acts, so order matters. Prefix rows compare without case; rows with n 0
// need the exact, case-sensitive name. The row with no word matches by pointer against
// m_pFirstArrivalSlot, so an arrival slot whose name an earlier prefix row takes is handled by
// that row instead.
const HoverRow kHoverRows[] = {
    {"objinv", 6, -1, EnterObject, LeaveObject},
    {"voidinv", 7, -1, Nothing, Nothing},
    {"WOnglet", 7, 76, Hint, Unhint},
    {"objcmb", 6, 80, EnterFormulaSlot, UnhintAndCursor},
    {"knowncmb", 7, 80, EnterFormulaSlot, UnhintAndCursor},
    {"unknowncmb", 10, 80, EnterFormulaSlot, UnhintAndCursor},
    {"objdecmb", 8, -1, EnterDismantlingSlot, Unhint},
    {"knowndecmb", 9, -1, EnterDismantlingSlot, Unhint},
    {nullptr, 0, 74, EnterFirstArrival, UnhintAndCursor},
    {"Unmount", 0, 87, EnterKey, LeaveKey},
    {"Up", 0, 85, Hint, Unhint},
    {"Down", 0, 85, Hint, Unhint},
    {"TxtUp", 0, -1, Nothing, Nothing},
    {"TxtDown", 0, -1, Nothing, Nothing},
    {"StoreAll", 0, 1295, Hint, Unhint},
    {"Journal", 0, 1292, Hint, Unhint},
    {"Bricolage", 0, 2967, Hint, Unhint},
    {"Ideogramme", 0, 2965, Hint, Unhint},
    {"Enquete", 0, 2966, Hint, Unhint},
    {"Avatar", 0, 2964, EnterAvatar, UnhintAndCursor},
    {"WMark1", 0, 1, EnterMark, Unhint},
    {"WMark2", 0, 2, EnterMark, Unhint},
    {"WMark3", 0, 3, EnterMark, Unhint},
    {"WMark4", 0, 4, EnterMark, Unhint},
    {"Objectifs", 0, 3781, Hint, Unhint},
    {"QI", 0, 2968, Hint, Unhint},
    {"Bidon", 0, 2969, Hint, Unhint},
};

bool RowTakes(const char* word, size_t n, const CWidget* widget)
{
    // Example: "WMark1" is taken only by the exact name, while "wonglet3" is taken by {"WOnglet",
    // 7}.
    return n == 0 ? widget->m_Name == word : MatchesPrefix(widget->m_Name, word, n);
}

// ---- Clicks with the left button, by name prefix; releases of the left button, by name.

using Action = void (*)(CAtelierInterface& page, CWidget* widget);

// The word and n are read as in HoverRow, through RowTakes.
struct ActionRow
{
    const char* word;
    size_t n;
    Action action;
};

// Clicks are routed through RowTakes like hovers. "objcaph" and "voidcaph" with n 6 compare only
// "objcap" and "voidca". The Avatar and Objectifs rows take their click and do nothing.
const ActionRow kClickRows[] = {
    {"WOnglet", 7, [](CAtelierInterface& page, CWidget* widget) { page.SelectTab(widget); }},
    {"objinv", 6, [](CAtelierInterface& page, CWidget* widget) { page.OnClickGridObject(widget); }},
    {"voidinv", 7, [](CAtelierInterface& page, CWidget* widget) { page.OnClickEmptyCell(widget); }},
    {"voidcmb", 7, [](CAtelierInterface& page, CWidget* widget) { page.OnClickFormulaSlot(widget); }},
    {"objcmb", 6, [](CAtelierInterface& page, CWidget* widget) { page.OnClickFormulaSlot(widget); }},
    {"knowncmb", 8, [](CAtelierInterface& page, CWidget* widget) { page.OnClickFormulaSlot(widget); }},
    {"unknowncmb", 10, [](CAtelierInterface& page, CWidget* widget) { page.OnClickFormulaSlot(widget); }},
    {"objcaph", 6, [](CAtelierInterface& page, CWidget* widget) { page.OnClickArrival(widget); }},
    {"voidcaph", 6, [](CAtelierInterface& page, CWidget* widget) { page.RefuseDrop(widget); }},
    {"Unmount", 0, [](CAtelierInterface& page, CWidget*) { page.EmptyContainer(); }},
    {"Avatar", 0, [](CAtelierInterface&, CWidget*) {}},
    {"Objectifs", 0, [](CAtelierInterface&, CWidget*) {}},
};

// The page underneath is speaking: the workshop stays open.
bool PreviousPageSpeaks(const CAtelierInterface& page)
{
    // False when there is no previous page.
    return page.m_pPreviousPage && page.m_pPreviousPage->IsDialogPlaying();
}

// Every row has n 0, so a release acts only on the exact name. The menu-type buttons play the
// click sound before their operation.
const ActionRow kReleaseRows[] = {
    {"BackToGame", 0,
     [](CAtelierInterface& page, CWidget* widget) {
         // The same rule as the right click in OnEvent: a speaking page underneath keeps the
         // workshop open.
         if (PreviousPageSpeaks(page))
             return;
         // The back sound is played only when the in-game interface is a CGameInterface; the quit
         // happens either way.
         if (CGameInterface* hud = Hud())
             hud->PlayBackSound();
         page.QuitWorkshop(widget);
     }},
    {"Up", 0, [](CAtelierInterface& page, CWidget* widget) { page.CycleCombination(widget); }},
    {"Down", 0, [](CAtelierInterface& page, CWidget* widget) { page.CycleCombination(widget); }},
    {"TxtUp", 0, [](CAtelierInterface& page, CWidget* widget) { page.ScrollHudText(widget); }},
    {"TxtDown", 0, [](CAtelierInterface& page, CWidget* widget) { page.ScrollHudText(widget); }},
    {"StoreAll", 0,
     [](CAtelierInterface& page, CWidget*) {
         page.PlayPageSound("AT_ClickMenu");
         page.StoreAll();
     }},
    {"Menu", 0,
     [](CAtelierInterface& page, CWidget* widget) {
         page.PlayPageSound("AT_ClickMenu");
         page.GoToMenus(widget);
     }},
    {"Journal", 0,
     [](CAtelierInterface& page, CWidget* widget) {
         page.PlayPageSound("AT_ClickMenu");
         page.GoToJournal(widget);
     }},
    {"Bricolage", 0,
     [](CAtelierInterface& page, CWidget* widget) {
         page.PlayPageSound("AT_ClickMenu");
         page.GoToCombiHistory(widget);
     }},
    {"Ideogramme", 0,
     [](CAtelierInterface& page, CWidget* widget) {
         page.PlayPageSound("AT_ClickMenu");
         page.GoToIdeograms(widget);
     }},
    {"Enquete", 0,
     [](CAtelierInterface& page, CWidget* widget) {
         page.PlayPageSound("AT_ClickMenu");
         page.GoToInvestigation(widget);
     }},
};

// N is deduced from the array, so each table is passed without a size. When no row matches,
// nothing happens.
template <size_t N> void RunFirstRow(const ActionRow (&rows)[N], CAtelierInterface& page, CWidget* widget)
{
    for (const ActionRow& row : rows)
        if (RowTakes(row.word, row.n, widget))
        {
            row.action(page, widget);
            return;
        }
}
} // namespace

// Routes each widget event through the tables above, in three branches: hover rows, the right
// click, and left-button clicks or releases.
void CAtelierInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Any code whose value lies between WIDGET_ENTER and WIDGET_RELEASE passes; everything else,
    // and every event while m_bReady is false, is dropped.
    if (!m_bReady || !widget || code < WIDGET_ENTER || code > WIDGET_RELEASE)
        return;
    if (code == WIDGET_ENTER || code == WIDGET_LEAVE)
    {
        for (const HoverRow& row : kHoverRows)
            if (row.word ? RowTakes(row.word, row.n, widget) : widget == m_pFirstArrivalSlot)
            {
                (code == WIDGET_ENTER ? row.enter : row.leave)(*this, widget, row.hint);
                return;
            }
        return;
    }
    // The argument carries the button, and 2 is the right one. The quit happens whatever the
    // widget's name. Right releases skip this branch and are dropped at the next test.
    if (code == WIDGET_CLIC && argument == 2)
    {
        if (!PreviousPageSpeaks(*this))
            QuitWorkshop(widget);
        return;
    }
    // Only button 1 goes on to the click and release tables.
    if (argument != 1)
        return;
    // Every code in range other than enter, leave and click is dispatched through the release
    // table.
    if (code == WIDGET_CLIC)
        RunFirstRow(kClickRows, *this, widget);
    else
        RunFirstRow(kReleaseRows, *this, widget);
}

// ---------------------------------------------------------------------------------------------
// The key, the pending combinations and the info text's arrows

namespace
{
// Objects that the key cannot empty: the player remarks on them instead.
struct Remark
{
    // Compared exactly, with case, against the carried object's name.
    const char* object;
    int32_t textId;
};

// Both potash containers share text 2972.
const Remark kRemarks[] = {
    {"BidonDePeintureSeche", 2970},
    {"TonneletDePoudre", 2971},
    {"BidonPotasse", 2972},
    {"BidonPotasseEtEntonnoir", 2972},
};

// A container of the class becomes the emptied object.
struct Emptying
{
    // The className is the class name handed to CCombiManager::IsObjectOfClass; the first listed
    // class that contains the carried object decides the result.
    const char* className;
    const char* emptied;
};

const Emptying kEmptyings[] = {
    {"@BidonsVidables", "BidonVide"},
    {"@GlobesPleins", "GlobeDeVerre"},
    {"@VerresPleins", "VerreVide"},
    {"@CasserolesVidables", "Casserole"},
};
} // namespace

// Decides what the key does to the carried object, in a fixed order. Nothing carried plays the
// failure sound. A pending dismantling (not -1) does nothing. A listed object gets a spoken
// remark. A container of a listed class is swapped for its emptied object. Anything else shows
// text 2973 and plays the failure sound.
void CAtelierInterface::EmptyContainer()
{
    CInventoryStore& store = GetInventory();
    // A copy, so the name compared and passed to ChangeDraggedObject is the one read here,
    // whatever the store holds afterwards.
    const std::string carried = store.m_Carried.m_Name;
    if (carried.empty())
    {
        PlayPageSound("AT_MarchePas");
        return;
    }
    if (store.m_nPendingDismantling != -1)
        return;
    // Remarks are checked first, so a listed object is never emptied even if it belongs to one of
    // the classes.
    for (const Remark& remark : kRemarks)
        if (carried == remark.object)
        {
            // Only the speaker and text id are set; the carried object stays as it is.
            m_sVoiceSpeaker = "Player";
            m_nVoiceTextId = remark.textId;
            return;
        }
    // Without a combination manager no class can match, and the key falls through to the failure
    // message.
    if (CCombiManager* combis = Combis())
        for (const Emptying& emptying : kEmptyings)
            if (combis->IsObjectOfClass(emptying.className, carried))
            {
                ChangeDraggedObject(carried.c_str(), emptying.emptied);
                return;
            }
    // The failure sound plays even when there is no in-game page to show the text.
    if (IInGamePage* hud = GetInGamePage())
        hud->DisplayTimedTextById(2973, 4000, kMessageColour);
    PlayPageSound("AT_MarchePas");
}

// Moves the pending-formula selection with the Up and Down arrows.
void CAtelierInterface::CycleCombination(CWidget* widget)
{
    CCombiManager* combis = Combis();
    if (!combis || !widget)
        return;
    // A reference into the inventory store, so the assignment below updates the store directly.
    int32_t& formula = GetInventory().m_nPendingFormula;
    int32_t next = -1;
    if (widget->m_Name == "Up")
        next = combis->PrevPendingId(formula);
    else if (widget->m_Name == "Down")
        next = combis->NextPendingId(formula);
    // A negative id from the manager, or a widget other than Up or Down, leaves the selection
    // unchanged.
    if (next >= 0)
        formula = next;
}

// Scrolls the info text six lines at a time and mirrors the position into the active info area.
void CAtelierInterface::ScrollHudText(CWidget* widget)
{
    if (!widget)
        return;
    // Up stops at 0 and Down stops at m_nInfoLineCount - 2. Example: with 10 lines, Down gives 6
    // and then min(12, 8) = 8.
    if (widget->m_Name == "TxtUp")
        m_nInfoScroll = std::max(m_nInfoScroll - 6, 0);
    else if (widget->m_Name == "TxtDown")
        m_nInfoScroll = std::min(m_nInfoScroll + 6, m_nInfoLineCount - 2);
    else
        return;
    CGameInterface* hud = Hud();
    CWidget* area = hud ? hud->m_pActiveInfoArea : nullptr;
    // The position is copied only into a text item; otherwise m_nInfoScroll changes alone. The
    // kind test is what makes the static_cast valid.
    if (area && area->m_pItem && area->m_pItem->GetKind() == KIND_TEXT)
        static_cast<CTxtItem*>(area->m_pItem)->m_nFirstLine = m_nInfoScroll;
}

// ---------------------------------------------------------------------------------------------
// Text commands

namespace
{
// A command's own work; a query answers its text, every other command null (it then goes on to
// the in-game interface).
using Command = const char* (*)(CAtelierInterface& page, const char* argument);

// A name paired with its handler; kCommands holds the rows.
struct CommandRow
{
    const char* name;
    Command run;
};

// Returns string literals, so the answer stays valid after the call.
const char* Answer(bool yes) { return yes ? "1" : "0"; }

// Equal ignoring case, and only when both strings end together: "quitatelier" matches
// "QuitAtelier", but "QuitAtelierX" does not.
bool SameName(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

CWidget* PageWidget(CAtelierInterface& page, const char* name)
{
    // Null when the page has no root, and whatever FindByName finds otherwise.
    return page.GetRoot() ? page.GetRoot()->FindByName(name) : nullptr;
}

// The widget and its item stop taking the mouse.
void DisableButton(CAtelierInterface& page, const char* name)
{
    // A missing widget or one already disabled is left alone.
    CWidget* widget = PageWidget(page, name);
    if (widget && widget->m_bEnabled)
        widget->Enable(false);
}

// Stores the level from the argument and then shows the mark's widget, hidden when the level is 0.
void SetMark(CAtelierInterface& page, int32_t mark, const char* argument)
{
    // The level is stored before the widget lookup, so EnterMark sees it even when no WMark widget
    // exists.
    const int32_t level = CCommandArgs::Number(argument);
    page.m_nMarkLevels[mark - 1] = level;
    char name[16];
    std::snprintf(name, sizeof name, "WMark%d", mark);
    CWidget* widget = PageWidget(page, name);
    if (!widget)
        return;
    // Level 0 hides the mark and any other level shows it; SetMarks then receives that widget and
    // level.
    widget->SetVisible(level != 0);
    page.SetMarks(widget, level);
}

const char* QuitAtelier(CAtelierInterface& page, const char*)
{
    CGameInterface* hud = Hud();
    // The source widget is the hud's back-to-game button, or null when the in-game interface is
    // not a CGameInterface.
    page.QuitWorkshop(hud ? hud->m_pBackToGame : nullptr);
    return nullptr;
}

const char* IsAtelierBusy(CAtelierInterface& page, const char*) { return Answer(page.IsBusy()); }

const char* EndVoixOff(CAtelierInterface& page, const char*)
{
    // State 8, set by PlayDialog, reopens the page to events and resets the state to 0. State 9
    // moves to 4 but leaves m_bReady false. Any other state is ignored.
    if (page.m_nCombiState == 8)
    {
        page.StopDialog();
        page.m_bReady = true;
        page.m_nCombiState = 0;
    }
    else if (page.m_nCombiState == 9)
    {
        page.StopDialog();
        page.m_nCombiState = 4;
    }
    return nullptr;
}

const char* HasDraggedItem(CAtelierInterface&, const char*) { return Answer(!GetInventory().m_Carried.m_Name.empty()); }

const char* IsDraggedItem(CAtelierInterface&, const char* argument)
{
    // Exact, case-sensitive comparison; a null argument is compared as an empty name.
    return Answer(GetInventory().m_Carried.m_Name == (argument ? argument : ""));
}

const char* IsDraggedItemAObjectOfClass(CAtelierInterface&, const char* argument)
{
    CCombiManager* combis = Combis();
    // Answers "0" when there is no combination manager.
    return Answer(combis && combis->IsObjectOfClass(argument ? argument : "", GetInventory().m_Carried.m_Name));
}

const char* LeaveDragged(CAtelierInterface& page, const char*)
{
    // Written directly rather than through SetCursor, so the normal cursor is set even while the
    // drag sprite still exists; LeaveDraggedItem runs after.
    page.m_nCursorIndex = kCursorNormal;
    ClearHint(page);
    LeaveDraggedItem();
    return nullptr;
}

const char* StartPuzzleEnquete(CAtelierInterface& page, const char*)
{
    // The page is left before the puzzle starts.
    page.LeaveFor("EnqueteViaScript");
    CScriptFunction::StartPuzzle("EnqueteViaInventaire");
    return nullptr;
}

const char* SetAvatar(CAtelierInterface& page, const char* argument)
{
    // Any frame outside 0 to 4 becomes 0; for example, 7 shows frame 0.
    int32_t frame = CCommandArgs::Number(argument);
    if (frame < 0 || frame > 4)
        frame = 0;
    // Stored even when no Avatar widget exists.
    page.m_nAvatarFrame = frame;
    ShowItemFrame(PageWidget(page, "Avatar"), frame);
    return nullptr;
}

const char* SayObjective(CAtelierInterface& page, const char*)
{
    page.m_sVoiceSpeaker = "Player";
    // The priority objective wins, then the current objective, then text 3782. Whichever getter is
    // used is called twice.
    if (GetPriorityObjective() != -1)
        page.m_nVoiceTextId = GetPriorityObjective();
    else if (GetObjective() != -1)
        page.m_nVoiceTextId = GetObjective();
    else
        page.m_nVoiceTextId = 3782;
    return nullptr;
}

const char* DisableMenuButtons(CAtelierInterface& page, const char*)
{
    // StoreAll and the other widgets keep taking the mouse.
    for (const char* name : {"Menu", "Journal", "Bricolage", "Ideogramme", "Enquete"})
        DisableButton(page, name);
    return nullptr;
}

const char* DisableEnquete(CAtelierInterface& page, const char*)
{
    DisableButton(page, "Enquete");
    return nullptr;
}

// Looked up by SameName, ignoring case, and only the first matching row runs. The SetMark rows
// differ only in the mark number they pass.
const CommandRow kCommands[] = {
    {"QuitAtelier", QuitAtelier},
    {"IsInAtelier", [](CAtelierInterface&, const char*) { return Answer(true); }},
    {"IsAtelierBusy", IsAtelierBusy},
    {"EndVoixOff", EndVoixOff},
    {"HasDraggedItem", HasDraggedItem},
    {"IsDraggedItem", IsDraggedItem},
    {"IsDraggedItemAObjectOfClass", IsDraggedItemAObjectOfClass},
    {"LeaveDraggedItem", LeaveDragged},
    {"StartPuzzleEnquete", StartPuzzleEnquete},
    {"SetMark1", [](CAtelierInterface& page, const char* argument) -> const char* {
         SetMark(page, 1, argument);
         return nullptr;
     }},
    {"SetMark2", [](CAtelierInterface& page, const char* argument) -> const char* {
         SetMark(page, 2, argument);
         return nullptr;
     }},
    {"SetMark3", [](CAtelierInterface& page, const char* argument) -> const char* {
         SetMark(page, 3, argument);
         return nullptr;
     }},
    {"SetMark4", [](CAtelierInterface& page, const char* argument) -> const char* {
         SetMark(page, 4, argument);
         return nullptr;
     }},
    {"SetAvatar", SetAvatar},
    {"SayObjective", SayObjective},
    {"DisableMenuButtons", DisableMenuButtons},
    {"DisableEnquete", DisableEnquete},
};
} // namespace

// Runs the page's own command and, unless it answered, passes the command on to the in-game
// interface.
const char* CAtelierInterface::SendCommand(const char* name, const char* arguments)
{
    // A null name is neither run nor passed on.
    if (!name)
        return nullptr;
    for (const CommandRow& row : kCommands)
        if (SameName(name, row.name))
        {
            // A matched command that answers null, like one that matched nothing, still reaches
            // the in-game interface.
            if (const char* answer = row.run(*this, arguments))
                return answer;
            break;
        }
    CInterface* game = GetInGameInterface();
    // The test against this keeps the page from sending a command back to itself.
    return game && game != this ? game->SendCommand(name, arguments) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Lines spoken on the workshop

bool CAtelierInterface::PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                                   CSoundManagerEx* sounds)
{
    // Events stop reaching the page until EndVoixOff runs.
    m_bReady = false;
    // State 9 is kept, so EndVoixOff will later move it to 4 instead of reopening the page.
    if (m_nCombiState != 9)
        m_nCombiState = 8;
    // Sixteen characters hold any int32_t in decimal, including the sign and the terminating zero.
    char line[16];
    std::snprintf(line, sizeof line, "%d", lineId);
    // The script global holds the line id as decimal text.
    CScriptFunction::SetGlobalString("AtelierWaitEndOfVoixOff", line);
    // Returns false when there is no previous page to speak on, with m_bReady already cleared.
    return m_pPreviousPage ? m_pPreviousPage->PlayDialog(speaker, display, lineId, colour, sounds) : false;
}

// Stops the line on the page underneath, the page PlayDialog spoke on; with no previous page it
// does nothing.
void CAtelierInterface::StopDialog()
{
    if (m_pPreviousPage)
        m_pPreviousPage->StopDialog();
}
