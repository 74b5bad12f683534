// A message box over a page has the mouse to itself: the engine's box (over the main menu, the menu
// pages, the game's page, the workshop) and the game's question box (over the game's page and a
// puzzle page). For each page of the sample a box is opened, then the player clicks as a player
// does, at the sample's 1024 x 768: with either button on the box away from its buttons, over
// whatever the page shows there, and beside the box; then with the left button on the box's
// answering button, where it lies over a part of the page when one lies under it, once and then
// twice in a row. Only the box hears the clicks: no script of the page under it or of its scene
// hears anything but the box's answer, and the game stays where it was; so too with a double click
// on the main menu's "About" box, which any click closes, over each of the menu's buttons. The
// buttons are drawn inside the box, clear of its frame, in French and in English.
#include "SampleHall.h"
#include "display/DirectDrawSurface.h"
#include "game/app/Menus.h"
#include "game/app/MsgBoxScreen.h"
#include "scene/ButtonItem.h"
#include "scene/MsgBox.h"
#include "scene/Page.h"
#include "scene/Screen.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Wraps the notifications of every script table present (the pages', the scenes') so that what
// they hear is written down in REACTIONS, "table:name:event;" for each. A box's answer that no
// script of the page closes the box for (a box opened for the test) closes it.
const char* const RECORD_REACTIONS =
    "REACTIONS = ''\n"
    "function RecordReactions(name, t)\n"
    "  if t.RecordedReactions then return end\n"
    "  t.RecordedReactions = 1\n"
    "  if type(t.ActionNotify) == 'function' then\n"
    "    local old = t.ActionNotify\n"
    "    t.ActionNotify = function(i, a, d, v)\n"
    "      REACTIONS = REACTIONS .. %name .. ':' .. (i or 'nil') .. ':' .. (a or 'nil') .. ';'\n"
    "      local answer = %old(i, a, d, v)\n"
    "      if TEST_CLOSES_BOX and a == 'Clic' and strsub((i or 'nil'), 1, 13) == 'MsgBox_Button' then\n"
    "        CloseMessageBox()\n"
    "      end\n"
    "      return answer\n"
    "    end\n"
    "  end\n"
    "  if type(t.WidgetNotify) == 'function' then\n"
    "    local old = t.WidgetNotify\n"
    "    t.WidgetNotify = function(w, e, i, a)\n"
    "      REACTIONS = REACTIONS .. %name .. ':' .. (w or 'nil') .. ':' .. (e or 'nil') .. ';'\n"
    "      return %old(w, e, i, a)\n"
    "    end\n"
    "  end\n"
    "end\n"
    "for k, v in globals() do\n"
    "  if type(v) == 'table' and type(k) == 'string' and strupper(k) == k then RecordReactions(k, v) end\n"
    "end\n";

// Where the game is: a change in any of these is a reaction of the page under the box.
struct Place
{
    CInterface* page = nullptr;
    CScriptObject* screen = nullptr;
    bool dialog = false;
    std::string scene, menuPage;

    bool operator==(const Place& o) const
    {
        return page == o.page && screen == o.screen && dialog == o.dialog && scene == o.scene &&
               menuPage == o.menuPage;
    }
};

struct Rect
{
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom excluded
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Inside(const Rect& o) const
    {
        return left >= o.left && top >= o.top && right <= o.right && bottom <= o.bottom;
    }
};

// Where a sprite (a button's face) was drawn last, in pixels.
bool Drawn(CSprItem* sprite, Rect& rect)
{
    SprZone zone{};
    if (!sprite || !sprite->GetZone(zone) || zone.width <= 0 || zone.height <= 0)
        return false;
    rect = {zone.x, zone.y, zone.x + zone.width, zone.y + zone.height};
    return true;
}

CSprItem* Face(CItem* item)
{
    if (auto* button = dynamic_cast<CButtonBase*>(item))
        return button->m_pSprite;
    return dynamic_cast<CSprItem*>(item);
}

// A box shown over the page: which one, its background, and its buttons in order.
struct ShownBox
{
    CWidgetGroup* tree = nullptr; // what the box's page hit-tests
    CItem* background = nullptr;
    std::vector<CWidget*> buttons;
};

// What one case opens.
struct Case
{
    const char* name;
    // Opens the page from the game in the hall (doing nothing: the hall itself).
    std::function<void()> openPage;
    // Opens the box over it.
    const char* openBox;
    // The box's answer that keeps the game where it is ("no", or the only button).
    const char* answer;
};

class MessageBoxClicks : public gametest::SampleHall
{
protected:
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\nbScreenResolution=2\r\n"; }

    Place Here()
    {
        Place place;
        place.page = game->GetCurrentInterface();
        place.screen = game->GetOpenPage();
        place.dialog = game->IsDialogMode();
        place.scene = game->IsCurLevel() && game->GetCurSceneName() ? game->GetCurSceneName() : "";
        CScreen* menu = game->GetDialog();
        CPage* page = menu ? menu->GetCurrentPage() : nullptr;
        place.menuPage = page && page->IsOpen() ? page->GetName() : "";
        return place;
    }

    // The engine's box while the current page shows it, else the game's question box.
    ShownBox Box()
    {
        ShownBox box;
        CInterface* page = game->GetCurrentInterface();
        if (page && page->IsMessageBoxShown() && CMsgBox::GetBox())
        {
            box.tree = CMsgBox::GetBox();
            box.background = box.tree->m_pItem;
        }
        else if (auto* screen = dynamic_cast<CMsgBoxScreen*>(game->GetOpenPage()))
        {
            box.tree = screen->GetPage()->GetRoot();
            CWidget* panel = box.tree->FindByName("MessageBox");
            box.background = panel ? panel->m_pItem : nullptr;
        }
        if (box.tree)
            for (const char* name : {"MsgBox_Button1", "MsgBox_Button2", "MsgBox_Button3"})
                if (CWidget* button = box.tree->FindByName(name))
                    box.buttons.push_back(button);
        return box;
    }

    // Presses and releases the button at the pixel, a frame apart, and lets the answers come.
    void Click(int x, int y, uint32_t button)
    {
        MouseX = x;
        MouseY = y;
        Step(2);
        MouseButtons = button;
        Step();
        MouseButtons = 0;
        Step(3);
    }

    // Two clicks of the left button at the pixel, the second press two frames (0.2 s) after the
    // first, as an impatient player makes them.
    void DoubleClick(int x, int y)
    {
        MouseX = x;
        MouseY = y;
        Step(2);
        for (int i = 0; i < 2; ++i)
        {
            MouseButtons = 1;
            Step();
            MouseButtons = 0;
            Step();
        }
        Step(2);
    }

    bool MenuShown()
    {
        auto* menu = dynamic_cast<CMenuInterface*>(game->GetCurrentInterface());
        return menu && menu->IsDisplayed();
    }

    // The middle of a top widget of the page, in pixels.
    static int PixelX(const CWidget* widget) { return int((widget->m_X + widget->m_W * 0.5f) * 1024.0f); }
    static int PixelY(const CWidget* widget) { return int((widget->m_Y + widget->m_H * 0.5f) * 768.0f); }

    // A top widget's rectangle, and where two rectangles overlap, in pixels.
    static Rect WidgetRect(const CWidget* widget)
    {
        return {int(widget->m_X * 1024.0f + 0.5f), int(widget->m_Y * 768.0f + 0.5f),
                int((widget->m_X + widget->m_W) * 1024.0f), int((widget->m_Y + widget->m_H) * 768.0f)};
    }
    static Rect Overlap(const Rect& a, const Rect& b)
    {
        return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    }

    // The widget of the page under the box at the pixel (the box left out), or null.
    CWidget* Under(CInterface* page, int x, int y)
    {
        if (!page || !page->GetRoot())
            return nullptr;
        const float fx = float(x) / 1024.0f, fy = float(y) / 768.0f;
        CWidget* found = nullptr;
        for (CWidget* child : page->GetRoot()->m_Children)
            if (child != CMsgBox::GetBox())
                if (CWidget* hit = child->HitTest(fx, fy))
                    found = hit;
        return found;
    }

    // The pixels of the rectangle on a grid, the nearest to its middle first, that the test
    // accepts; the middle when none does.
    static void Pick(const Rect& rect, const std::function<bool(int, int)>& wanted, int& x, int& y)
    {
        x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        int best = -1;
        for (int py = rect.top + 3; py < rect.bottom - 3; py += 4)
            for (int px = rect.left + 3; px < rect.right - 3; px += 4)
            {
                const int d = (px - x) * (px - x) + (py - y) * (py - y);
                if (wanted(px, py) && (best < 0 || d < best))
                    best = d, x = px, y = py;
            }
    }

    // What the page's and the scenes' scripts heard of the mouse ("Clic", "Release", "Drop",
    // "UndoDrag") on anything but the box's own widgets; moves over the page and the events of
    // sounds and movies are no reaction.
    static std::string PageReactions(const std::string& reactions)
    {
        std::string kept;
        size_t start = 0;
        while (start < reactions.size())
        {
            const size_t end = reactions.find(';', start);
            const std::string entry = reactions.substr(start, end - start);
            start = end == std::string::npos ? reactions.size() : end + 1;
            const size_t first = entry.find(':'), second = entry.find(':', first + 1);
            const std::string widget = entry.substr(first + 1, second - first - 1);
            const std::string event = entry.substr(second + 1);
            const bool mouse = event == "Clic" || event == "Release" || event == "Drop" || event == "UndoDrag";
            if (!mouse || widget.rfind("MsgBox", 0) == 0 || widget == "MessageBox")
                continue;
            kept += entry + ";";
        }
        return kept;
    }

    void Run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        if (c.openPage)
            c.openPage();
        for (int i = 0; i < 20 && hud->IsDialogPlaying(); ++i)
            SkipLine();
        Step(5);
        const Place before = Here();
        Lua("TEST_CLOSES_BOX = nil");
        Lua(c.openBox);
        Step(3);
        ShownBox box = Box();
        ASSERT_NE(box.tree, nullptr);
        ASSERT_FALSE(box.buttons.empty());
        CInterface* under = before.page;
        const Place boxed = Here();
        Lua(RECORD_REACTIONS);
        Lua("TEST_CLOSES_BOX = 1");

        // The box and its answer as drawn.
        game->GetCurrentInterface()->Draw();
        CMsgBox::Draw();
        Rect panel;
        ASSERT_TRUE(Drawn(Face(box.background), panel));
        Rect button;
        ASSERT_TRUE(
            Drawn(Face(box.tree->FindByName(c.answer) ? box.tree->FindByName(c.answer)->m_pItem : nullptr), button));
        // Whether the point lies on one of the buttons of the box as it is now: a click may have
        // taken the box away, and nothing of it is kept across the clicks.
        auto onButton = [&](int x, int y) {
            const ShownBox now = Box();
            if (!now.tree)
                return false;
            for (CWidget* b : now.buttons)
                if (now.tree->HitTest(float(x) / 1024.0f, float(y) / 768.0f) == b)
                    return true;
            return false;
        };

        // Away from the buttons: on the box over the page, then beside the box; with either
        // button.
        int x, y;
        Pick(panel, [&](int px, int py) { return !onButton(px, py) && Under(under, px, py); }, x, y);
        const Rect screen{0, 0, 1024, 768};
        int ox, oy;
        Pick(screen, [&](int px, int py) { return !panel.Contains(px, py) && Under(under, px, py); }, ox, oy);
        for (uint32_t mouse : {1u, 2u})
        {
            Click(x, y, mouse);
            Click(ox, oy, mouse);
            // A page change would have taken the pages looked at here with it: the case ends.
            ASSERT_TRUE(Here() == boxed) << "the game moved on with the button " << mouse;
            ASSERT_NE(Box().tree, nullptr) << "a click beside its buttons with the button " << mouse << " closed it";
        }
        EXPECT_EQ(PageReactions(TakeLog("REACTIONS")), "") << "clicks at " << x << ", " << y << " and " << ox << ", "
                                                           << oy;

        // The answer, over what the page shows under it when anything does; then, the box opened
        // again, the answer in a double click: its second press reaches nothing under the box.
        Pick(button, [&](int px, int py) { return onButton(px, py) && Under(under, px, py); }, x, y);
        for (bool twice : {false, true})
        {
            SCOPED_TRACE(twice ? "a double click" : "a click");
            if (twice)
            {
                Lua(c.openBox);
                Step(3);
                ASSERT_NE(Box().tree, nullptr);
                TakeLog("REACTIONS");
                DoubleClick(x, y);
            }
            else
                Click(x, y, 1);
            Step(3);
            EXPECT_EQ(Box().tree, nullptr) << "the box answered at " << x << ", " << y;
            EXPECT_TRUE(Here() == before) << "the game moved on";
            EXPECT_EQ(PageReactions(TakeLog("REACTIONS")), "") << "the answer at " << x << ", " << y;
        }
    }
};

} // namespace

TEST_F(MessageBoxClicks, OnlyTheBoxHearsTheMouse)
{
    const std::vector<Case> cases = {
        {"the game's page with the engine's box", [] {}, "ShowMessageHBox(0, nil, 7004, 1, 1)", "MsgBox_Button2"},
        {"the game's page with the question box", [] {}, "SendCommand('MsgBox', '4600 185 -1 186')",
         "MsgBox_Button3"},
        {"the save page asking", [this] { Lua("SLOTS.OpenPage('Save')"); },
         "SLOTS.Ask('Save', SLOTS.TEXT_OVERWRITE, nil)", "MsgBox_Button2"},
        {"the load page telling", [this] { Lua("SLOTS.OpenPage('Load')"); },
         "SLOTS.Tell('Load', SLOTS.TEXT_LOAD_DAMAGED)", "MsgBox_Button1"},
        {"the workshop", [this] { Lua("StartPuzzle('Atelier')"); }, "ShowMessageHBox(0, nil, 7004, 1, 1)",
         "MsgBox_Button2"},
        {"the scale asking", [this] { Lua("StartPuzzle('Balance')"); },
         "SendCommand('MsgBox', '674 675 -1 676')", "MsgBox_Button3"},
        {"the main menu over the workshop, asked for a new game",
         [this] {
             // The logo movies are over: the menu opens at once.
             game->SetIntroCounter(-1);
             Lua("StartPuzzle('Atelier')");
             Step(5);
             CWidget* button = game->GetCurrentInterface()->GetRoot()->FindByName("Menu");
             ASSERT_NE(button, nullptr);
             Click(PixelX(button), PixelY(button), 1);
             for (int i = 0; i < 50 && !MenuShown(); ++i)
                 Step();
             ASSERT_TRUE(MenuShown());
         },
         "MENUSINTERFACE2.LeaveGame(SLOTS.TEXT_NEW_GAME, MENUSINTERFACE2.NewGame)", "MsgBox_Button2"},
    };
    for (const Case& c : cases)
    {
        Run(c);
        if (HasFatalFailure())
            return;
        // Back in the hall for the next case.
        for (int i = 0; i < 4 && (game->GetOpenPage() || game->IsDialogMode()); ++i)
        {
            Lua("DisplayMenu(0) StopPuzzle()");
            Step(3);
        }
    }
}

TEST_F(MessageBoxClicks, ADoubleClickOnTheAboutBoxOverAMenuButtonOnlyClosesIt)
{
    game->SetIntroCounter(-1);
    Lua("SLOTS.MainMenu()");
    for (int i = 0; i < 50 && !MenuShown(); ++i)
        Step();
    ASSERT_TRUE(MenuShown());
    // Leaving the program is only written down.
    Lua("ExitGame = function() Log('exit asked\\n') end");
    auto* menu = dynamic_cast<CMenuInterface*>(game->GetCurrentInterface());
    const Place before = Here();
    // The buttons the box lies over; the new game last: it would take the menu away.
    for (const char* name : {"Load", "About", "Quit", "Credits", "Bonus", "NewGame"})
    {
        SCOPED_TRACE(name);
        CWidget* about = menu->FindMenuChild("About");
        CWidget* button = menu->FindMenuChild(name);
        ASSERT_TRUE(about && button);
        Click(PixelX(about), PixelY(about), 1);
        Step(3);
        ASSERT_TRUE(menu->IsMessageBoxShown()) << "no box";
        Lua(RECORD_REACTIONS);
        // Where the box lies over the button.
        const Rect over = Overlap(WidgetRect(CMsgBox::GetBox()), WidgetRect(button));
        ASSERT_TRUE(over.left < over.right && over.top < over.bottom) << "the box lies beside the button";
        DoubleClick((over.left + over.right) / 2, (over.top + over.bottom) / 2);
        Step(3);
        EXPECT_FALSE(menu->IsMessageBoxShown()) << "the box is there";
        ASSERT_TRUE(Here() == before) << "the menu went";
        EXPECT_EQ(PageReactions(TakeLog("REACTIONS")), "");
        EXPECT_EQ(menu->GetDraggedItem(), nullptr);
    }
}

// The buttons as the player sees them: inside the box, clear of its frame, which shows under and
// beside each of them; in both languages, for the engine's box with one button and with two, and
// for the question box.
class MessageBoxLook : public MessageBoxClicks, public ::testing::WithParamInterface<const char*>
{
protected:
    std::string Language() const override { return GetParam(); }
};

TEST_P(MessageBoxLook, TheButtonsLieInsideTheBox)
{
    CDirectDrawSurface& back = GetBackBuffer();
    ASSERT_EQ(back.format.bitsPerPixel, 32u);
    auto dark = [&](int x, int y) {
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        const uint32_t p = *reinterpret_cast<const uint32_t*>(back.PixelAddress(x, y));
        return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
    };
    for (const char* open : {"ShowMessageHBox(0, nil, 7004, 1, 1)", "ShowMessageHBox(0, nil, 7000, 0, 0)",
                             "SendCommand('MsgBox', '4600 185 -1 186')"})
    {
        SCOPED_TRACE(open);
        Lua(open);
        Step(3);
        ShownBox box = Box();
        ASSERT_NE(box.tree, nullptr);
        Clear(back, 0xFFFFFFFFu);
        game->GetCurrentInterface()->Draw();
        Rect panel;
        ASSERT_TRUE(Drawn(Face(box.background), panel));
        ASSERT_FALSE(box.buttons.empty());
        for (CWidget* widget : box.buttons)
        {
            Rect button;
            ASSERT_TRUE(Drawn(Face(widget->m_pItem), button)) << widget->m_Name;
            // The button's picture (its sheet, with any clear margin) lies in the box's, and the
            // box's frame shows under the button's middle and beside it, one pixel in from the edge.
            EXPECT_TRUE(button.Inside(panel)) << widget->m_Name << " at " << button.left << ", " << button.top;
            const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
            EXPECT_TRUE(dark(x, panel.bottom - 2)) << widget->m_Name;
            EXPECT_TRUE(dark(button.left < 512 ? panel.left + 1 : panel.right - 2, y)) << widget->m_Name;
            EXPECT_FALSE(dark(button.left + 6, y)) << widget->m_Name;
        }
        // The one button says what it does, and stands in the middle under the text: its widget,
        // its label's and its picture.
        if (box.buttons.size() == 1)
        {
            CWidget* labelWidget = box.tree->FindByName("MsgBox_Txt1");
            auto* label = dynamic_cast<CTxtItem*>(labelWidget->m_pItem);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->GetText(), "OK");
            CWidget* message = box.tree->FindByName("MsgBox_Txt");
            ASSERT_TRUE(message && message->m_pItem);
            // Where the box placed a widget of its own in its last draw, in pixels across; the
            // text, laid out wider than its widget, where it was drawn.
            auto middle = [&](const CWidget* widget) {
                return (widget->m_fPlacedX + widget->m_W * box.tree->m_W * 0.5f) * 1024.0f;
            };
            const float under = (message->m_pItem->GetX() + message->m_pItem->GetWidth() * 0.5f) * 1024.0f;
            EXPECT_NEAR(middle(box.buttons[0]), under, 1.0f);
            EXPECT_NEAR(middle(labelWidget), under, 1.0f);
            Rect button;
            ASSERT_TRUE(Drawn(Face(box.buttons[0]->m_pItem), button));
            EXPECT_NEAR((button.left + button.right) * 0.5f, under, 1.0f);
        }
        Lua("CloseMessageBox()");
        if (game->GetOpenPage())
            Lua("StopPuzzle()");
        Step(3);
        EXPECT_EQ(Box().tree, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, MessageBoxLook, ::testing::Values("FR", "UK"));
