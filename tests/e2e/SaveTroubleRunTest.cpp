// Saved games when something goes wrong, and the questions asked before a game is lost, end to
// end with the mouse: the game application starts on a copy of the sample data, two damaged files
// lie among the profile's saves and a new game opens the hall. The player turns the view and
// opens the game's menu. The save page lists the damaged files as damaged, without a picture; on
// a full disc (the file layer's writes failing, as a full disc makes them) the new save fails and
// the message box says so; then, with another copy of the game saving into the profile meanwhile,
// the save is made and picked as the player's own, and saving over it asks first ("no" keeps it,
// "yes" replaces it). A quick save on a full disc is told too; one that works closes the menu and
// says that the game was saved. The player turns away and loads the save: the game faces the way
// it faced when it was saved; before that, an overwrite of the save on a full disc leaves the
// picture of the save on disc beside its line, not the game that could not be saved. The save is
// then damaged on disc: its load is told, its line reads damaged, without a picture, and the game
// goes on as it was; the two damaged files, and the save again, are refused in the same way,
// each named in the log.
// With 26 saves the load list stays inside its frame and scrolls; a save deleted while the load
// page is open is told as gone, with no line picked and no picture; the save page opens with its
// new save's line in view. A setting on a full disc is told. Every page
// lies on the main menu's backdrop, and the hint of the game's menu button does not follow the
// pointer onto them. Going back to the main menu asks first ("no" stays), and so does the menu's
// new way out, whose "yes" ends the program.
//
// ALDANE_E2E_SHOTS=<folder> keeps a PNG screenshot of each box and of the loaded game there.
#include "core/Core.h"
#include "core/DoubleClick.h"
#include "game/app/Menus.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "math3d/Math3D.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Reader.h"
#include "platform/input/InputEvents.h"
#include "resources/StringManager.h"
#include "scene/LstBoxItem.h"
#include "display/Surface.h"
#include "scene/SaveManager.h"
#include "scene/SliderItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 240.0;
constexpr uint32_t SETTLE_MS = 600;
// The texts the message box shows (the sample's string table).
enum BoxText : int
{
    SAVE_FAILED = 7000,
    LOAD_DAMAGED = 7001,
    OPTION_NOT_KEPT = 7003,
    OVERWRITE = 7004,
    LEAVE_TO_MENU = 7005,
    LEAVE_GAME = 7006,
    DAMAGED_LINE = 7007,
    QUICK_SAVED = 7008,
    NEW_SLOT = 5210,
    SAVE_GONE = 7700,
};

using e2e::Point;
using e2e::StepList;

StepList g_run;
std::string g_profile;
int g_shots = 0;
float g_savedYaw = 0.0f;
ino_t g_saveInode = 0;

CCore* Core() { return CCore::PeekCore(); }

CGameInterface* Hud()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

bool MainMenu()
{
    CMenuInterface* menu = e2e::MainMenuPage();
    return menu && menu->IsDisplayed();
}

std::string Text(int id)
{
    const char* text = Core()->GetStringManager()->GetString(uint32_t(id));
    return text ? text : "";
}

// The menu page is on screen and no box stands over it.
bool OnPage(const char* page) { return e2e::MenuPageName() == page && e2e::MessageBoxText().empty(); }

CLstBoxItem* List(const char* name) { return dynamic_cast<CLstBoxItem*>(Core()->FindItem(name)); }

std::string Line(const char* list, int line)
{
    CLstBoxItem* item = List(list);
    const char* text = item && line < item->GetCount() ? item->GetLine(line) : nullptr;
    return text ? text : "";
}

// The profile's save of that number on disc: its inode, 0 when there is none.
ino_t Inode(const std::string& name)
{
    struct stat st;
    return stat((g_profile + "/" + name).c_str(), &st) == 0 ? st.st_ino : 0;
}

// The message area's text, "" while it is hidden.
std::string Message()
{
    CWidget* area = Hud()->m_pActiveInfoArea;
    auto* item = area && area->m_bVisible ? dynamic_cast<CTxtItem*>(area->m_pItem) : nullptr;
    return item ? item->GetText() : "";
}

void Shoot(const char* name)
{
    char numbered[64];
    std::snprintf(numbered, sizeof numbered, "trouble-%02d-%s", ++g_shots, name);
    e2e::WriteShot(numbered, e2e::ReadBackBuffer(), GetBackBuffer().width, GetBackBuffer().height);
}

StepList::Where MenuButton()
{
    return [](Point& point) {
        CWidget* button = Hud()->m_pBackToGame;
        if (!button || !button->m_bVisible)
            return false;
        point = e2e::WidgetPoint(button);
        return true;
    };
}

// The message box with that text comes; it is reported and answered with the button.
void Answer(const char* what, int text, const char* button)
{
    g_run.Until(what, [text] { return e2e::MessageBoxText() == Text(text); });
    g_run.Wait(300);
    g_run.Do([what, button] {
        Shoot(what);
        std::fprintf(stderr, "%s: the message box tells the player, answered %s\n", what,
                     std::string(button) == "MsgBox_Button1" ? "yes" : "no");
    });
    g_run.Click(button, StepList::MessageBoxButton(button));
}

void Closed(const char* page)
{
    g_run.Until("the box to close", [page] { return OnPage(page); });
    g_run.Wait(300);
}

// The view turned for a while, the mouse at one edge, then at rest.
void Turn(bool right)
{
    g_run.Do([right] { e2e::MoveMouseTo(right ? e2e::ScreenWidth() - 1 : 0, e2e::ScreenHeight() / 2); });
    g_run.Wait(800);
    g_run.Do([] { e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 2); });
    g_run.Wait(1500);
}

// On a full disc (every file write failing) the click's action fails: the message box says so on
// the page, and the player closes it.
void OnFullDisc(const char* what, StepList::Where where, int text, const char* page)
{
    g_run.Do([] { SetReplaceFileFailureAfter(0); });
    g_run.Click(what, std::move(where));
    Answer(what, text, "MsgBox_Button1");
    Closed(page);
    g_run.Do([] { SetReplaceFileFailureAfter(-1); });
}

// The thumbnail pixels (a8r8g8b8, rows from the top) of a save of the profile, as on disc.
std::vector<uint32_t> DiscPicture(const std::string& name)
{
    const std::string bytes = test::ReadFile(g_profile + "/" + name);
    CReader in(bytes.data(), bytes.size());
    in.Skip(8);
    for (int text = 0; text < 2; ++text)
        in.Skip(uint32_t(in.I32()));
    char marker[3] = {};
    in.Read(marker, 3);
    in.Skip(4);
    const int32_t width = in.I32(), height = in.I32();
    std::vector<uint32_t> pixels(in.Ok() && width > 0 && height > 0 ? size_t(width) * size_t(height) : 0);
    in.Read(pixels.data(), pixels.size() * 4);
    return in.Ok() ? pixels : std::vector<uint32_t>();
}

// The picture the save page keeps beside its list (the one its thumbnail is drawn from).
std::vector<uint32_t> KeptPicture()
{
    CMemorySurface& kept = *Core()->GetSaveManager()->GetKeptCopy();
    CSurfaceLock lock(kept, SURFACE_LOCK_READ);
    std::vector<uint32_t> pixels(size_t(kept.width) * kept.height);
    for (uint32_t y = 0; y < kept.height; ++y)
        std::memcpy(&pixels[size_t(y) * kept.width], kept.PixelAddress(0, int32_t(y)), size_t(kept.width) * 4);
    return pixels;
}

// Whether the shown thumbnail is the game as the menu captured it.
bool ShowsTheCapture()
{
    CSaveManager* saves = Core()->GetSaveManager();
    CDirectDrawSurface& shown = *saves->GetShownThumbnail();
    CDirectDrawSurface& capture = *saves->GetCaptureSurface();
    CSurfaceLock a(shown, SURFACE_LOCK_READ), b(capture, SURFACE_LOCK_READ);
    for (uint32_t y = 0; y < shown.height; ++y)
        if (std::memcmp(shown.PixelAddress(0, int32_t(y)), capture.PixelAddress(0, int32_t(y)),
                        size_t(shown.width) * shown.BytesPerPixel()) != 0)
            return false;
    return true;
}

// The main menu's backdrop (menu-art page): a gradient from (20, 10, 30) at the top to (60, 30,
// 70) at the bottom, in JPEG.
bool ShowsBackdrop(const std::vector<uint32_t>& shot, int x, int y)
{
    const int v = 20 + 40 * y / e2e::ScreenHeight();
    const uint32_t p = shot[size_t(y) * size_t(e2e::ScreenWidth()) + size_t(x)];
    return std::abs(int((p >> 16) & 0xFF) - v) <= 10 && std::abs(int((p >> 8) & 0xFF) - v / 2) <= 10 &&
           std::abs(int(p & 0xFF) - (v + 10)) <= 10;
}

// The page lies on the main menu's backdrop (along the screen's right edge), and no hint follows
// the pointer onto it: right under the pointer, where a hint is drawn, the backdrop shows too.
void LooksLikeTheMainMenu(const char* page)
{
    const int x = 900, y = 450;
    g_run.Do([] { e2e::MoveMouseTo(x, y); });
    g_run.Wait(400);
    g_run.Do([page] {
        const std::vector<uint32_t> shot = e2e::ReadBackBuffer();
        Shoot(page);
        bool backdrop = true, hint = false;
        for (int edge = 90; edge < e2e::ScreenHeight() - 10; edge += 20)
            backdrop = backdrop && ShowsBackdrop(shot, e2e::ScreenWidth() - 12, edge);
        for (int under = y + 34; under < y + 54; under += 2)
            for (int along = x + 16; along < x + 110; along += 4)
                hint = hint || !ShowsBackdrop(shot, along, under);
        std::fprintf(stderr, "%s page: %s, %s\n", page, backdrop ? "the main menu's backdrop" : "another background",
                     hint ? "a hint under the pointer" : "no hint");
    });
}

void OpenMenuPage(const char* page, int link)
{
    // The pointer rests on the button long enough for its hint to show.
    g_run.MoveTo("the menu button", MenuButton());
    g_run.Wait(1500);
    g_run.Click("the menu button", MenuButton());
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Click(page, StepList::Link("GameLinks", link));
    g_run.Until(page, [page] { return OnPage(page); });
    g_run.Wait(300);
}

void Script()
{
    // Two damaged files among the profile's saves; then a new game, in the hall.
    g_run.Until("the main menu", MainMenu);
    g_run.Do([] {
        test::WriteFile(g_profile + "/Save.001", "");
        test::WriteFile(g_profile + "/Save.002", std::string("SAV\x01\x00\x00\x00\x00\xff\xff\xff\x7f", 12));
        e2e::RunOrFail("MENUSINTERFACE2.NewGame()");
    });
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
    Turn(true);

    // The save page lists the damaged files as damaged, without a picture.
    g_run.MoveTo("the menu button", MenuButton());
    g_run.Wait(1500);
    g_run.Click("the menu button", MenuButton());
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    LooksLikeTheMainMenu("Game");
    g_run.Click("Save", StepList::Link("GameLinks", 2));
    g_run.Until("Save", [] { return OnPage("Save"); });
    g_run.Wait(300);
    LooksLikeTheMainMenu("Save");
    g_run.Click("the first damaged line", StepList::ListLine("SaveList", 0));
    g_run.Wait(300);
    g_run.Do([] {
        const std::string damaged = Text(DAMAGED_LINE);
        std::fprintf(stderr, "save page: %s, %s, %s; picture %s\n", Line("SaveList", 0) == damaged ? "damaged" : "?",
                     Line("SaveList", 1) == damaged ? "damaged" : "?", Line("SaveList", 2).c_str(),
                     Core()->GetSaveManager()->IsThumbnailLoaded() ? "shown" : "none");
    });

    // On a full disc the new save fails and the player is told.
    g_run.Click("the new save's line", StepList::ListLine("SaveList", 2));
    OnFullDisc("a save on a full disc", StepList::Link("SaveLinks", 1), SAVE_FAILED, "Save");
    g_run.Do([] {
        std::fprintf(stderr, "nothing written: %s\n", Inode("Save.003") == 0 ? "yes" : "no");
        // Another copy of the game saves into the profile meanwhile.
        test::WriteFile(g_profile + "/Save.003", "another game's save");
    });

    // Saved, past the other game's save, and picked as the page's last save; saving over it asks
    // first.
    g_run.Click("save", StepList::Link("SaveLinks", 1));
    g_run.Until("the save", [] {
        return Inode("Save.004") != 0 && List("SaveList")->GetCount() == 5 &&
               Core()->GetSaveManager()->IsThumbnailLoaded();
    });
    g_run.Do([] {
        g_saveInode = Inode("Save.004");
        std::fprintf(stderr, "saved: line %d picked\n", List("SaveList")->GetLstPos());
    });
    // The same button again, a click of its own once the double-click time is over.
    g_run.Wait(CDoubleClick::DOUBLE_CLICK_MS + 200);
    g_run.Click("save over it", StepList::Link("SaveLinks", 1));
    Answer("a save over another", OVERWRITE, "MsgBox_Button2");
    Closed("Save");
    g_run.Do([] { std::fprintf(stderr, "kept: %s\n", Inode("Save.004") == g_saveInode ? "yes" : "no"); });
    g_run.Click("save over it", StepList::Link("SaveLinks", 1));
    Answer("a save over another", OVERWRITE, "MsgBox_Button1");
    Closed("Save");
    g_run.Until("the save replaced", [] { return Inode("Save.004") != g_saveInode; });
    // The view that went into the save.
    g_run.Do([] {
        CQuaternion saved;
        saved.x = std::stof(e2e::Evaluate("CurViewQuaternion0"));
        saved.y = std::stof(e2e::Evaluate("CurViewQuaternion1"));
        saved.z = std::stof(e2e::Evaluate("CurViewQuaternion2"));
        saved.w = std::stof(e2e::Evaluate("CurViewQuaternion3"));
        g_savedYaw = e2e::OrientationHeading(saved).yaw;
    });

    // A quick save on a full disc is told; one that works says so in the game.
    g_run.Click("back", StepList::Link("SaveLinks", 2));
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    OnFullDisc("a quick save on a full disc", StepList::Link("GameLinks", 4), SAVE_FAILED, "Game");
    g_run.Click("quick save", StepList::Link("GameLinks", 4));
    g_run.Until("the game again", [] { return !Core()->IsDialogMode() && Inode("Save.tmp") != 0; });
    g_run.Until("the word that it was saved", [] { return Message() == Text(QUICK_SAVED); });
    g_run.Do([] {
        Shoot("quick-saved");
        std::fprintf(stderr, "quick save: said, in the profile\n");
    });

    // Turned away, the loaded game faces the way it faced when it was saved.
    Turn(false);
    g_run.Do([] {
        std::fprintf(stderr, "turned away: %s\n", std::fabs(e2e::ViewHeading().yaw - g_savedYaw) > 10.0f ? "yes" : "no");
    });
    // An overwrite of the save on a full disc: the save's line shows the picture on disc, not
    // the game turned away that could not be saved.
    OpenMenuPage("Save", 2);
    g_run.Click("the save's line", StepList::ListLine("SaveList", 3));
    g_run.Wait(300);
    g_run.Do([] { SetReplaceFileFailureAfter(0); });
    g_run.Click("save over it", StepList::Link("SaveLinks", 1));
    Answer("an overwrite on a full disc", OVERWRITE, "MsgBox_Button1");
    Answer("an overwrite on a full disc", SAVE_FAILED, "MsgBox_Button1");
    Closed("Save");
    g_run.Do([] {
        SetReplaceFileFailureAfter(-1);
        const bool onDisc = !DiscPicture("Save.004").empty() && KeptPicture() == DiscPicture("Save.004");
        std::fprintf(stderr, "failed overwrite: line %d, %s\n", List("SaveList")->GetLstPos(),
                     onDisc && !ShowsTheCapture() ? "the picture on disc" : "another picture");
    });
    g_run.Click("back", StepList::Link("SaveLinks", 2));
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Click("resume", StepList::Link("GameLinks", 1));
    g_run.Until("the game again", [] { return !Core()->IsDialogMode(); });
    OpenMenuPage("Load", 3);
    LooksLikeTheMainMenu("Load");
    g_run.Click("the save's line", StepList::ListLine("LoadList", 3));
    g_run.Click("load", StepList::Link("LoadLinks", 1));
    // The mouse rests in the middle, where it turns nothing.
    g_run.Do([] { e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 2); });
    g_run.Until("the loaded game", [] { return !Core()->IsDialogMode() && e2e::InPlayerScene("Warp_1"); });
    g_run.Do([] {
        Shoot("loaded");
        const float yaw = e2e::CameraHeading().yaw;
        std::fprintf(stderr, "loaded: %s\n",
                     std::fabs(yaw - g_savedYaw) < 2.0f ? "faces as saved"
                                                        : ("faces " + std::to_string(yaw) + " for " +
                                                           std::to_string(g_savedYaw)).c_str());
        e2e::RunOrFail("GameState.doorOpen = 7");
        // The save damaged on disc: cut in its last part.
        const std::string path = g_profile + "/Save.004";
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
    });

    // Its load is told, its line reads damaged, and the game goes on as it was.
    OpenMenuPage("Load", 3);
    g_run.Click("the save's line", StepList::ListLine("LoadList", 3));
    g_run.Click("load", StepList::Link("LoadLinks", 1));
    Answer("a damaged save", LOAD_DAMAGED, "MsgBox_Button1");
    Closed("Load");
    g_run.Do([] {
        std::fprintf(stderr, "damaged save: line %s, picture %s, door %s\n",
                     Line("LoadList", 3) == Text(DAMAGED_LINE) ? "damaged" : Line("LoadList", 3).c_str(),
                     Core()->GetSaveManager()->IsThumbnailLoaded() ? "shown" : "none",
                     e2e::Evaluate("GameState.doorOpen").c_str());
    });
    // The files whose header cannot be read are refused in the same way, each named in the log,
    // and so is the damaged save tried again; the game goes on as it was.
    for (int line : {0, 1, 3})
    {
        g_run.Click("a damaged line", StepList::ListLine("LoadList", line));
        g_run.Click("load", StepList::Link("LoadLinks", 1));
        Answer("a damaged save again", LOAD_DAMAGED, "MsgBox_Button1");
        Closed("Load");
    }
    g_run.Do([] {
        std::fprintf(stderr, "damaged saves refused: door %s\n", e2e::Evaluate("GameState.doorOpen").c_str());
    });
    // Good saves after the damaged ones: 26 in all.
    g_run.Do([] { e2e::RunOrFail("SLOTS.Register() for i = 1, 22 do SaveGameSav(5, 'Partie ' .. i) end"); });

    // With 26 saves the list keeps its lines inside its frame and scrolls.
    g_run.Click("back", StepList::Link("LoadLinks", 2));
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Click("load", StepList::Link("GameLinks", 3));
    g_run.Until("the load page", [] { return OnPage("Load"); });
    g_run.Wait(300);
    g_run.Do([] {
        CLstBoxItem* list = List("LoadList");
        RECT frame{};
        const bool framed = e2e::PictureRect(list->GetBackground(), frame);
        const int lineHeight = int(list->m_fLineHeight * float(e2e::ScreenHeight()));
        const int lastBottom = int(list->m_fTextTop * float(e2e::ScreenHeight())) + list->GetVisibleLines() * lineHeight;
        std::fprintf(stderr, "load page: %d saves, %s, %s\n", list->GetCount(),
                     framed && lastBottom <= frame.bottom ? "the lines inside their frame" : "lines below the frame",
                     list->GetScrollBar()->GetMaximum() > 0 ? "scrolling" : "not scrolling");
    });

    // A save deleted while the page is open: its load tells it is gone, no line is picked and no
    // picture shows (not the next save's).
    g_run.Click("a good save's line", StepList::ListLine("LoadList", 4));
    g_run.Wait(300);
    g_run.Do([] { std::filesystem::remove(g_profile + "/Save.005"); });
    g_run.Click("load", StepList::Link("LoadLinks", 1));
    Answer("a save deleted meanwhile", SAVE_GONE, "MsgBox_Button1");
    Closed("Load");
    g_run.Do([] {
        const int line = List("LoadList")->GetLstPos();
        std::fprintf(stderr, "deleted save: line %s, picture %s, %d saves\n", line < 0 ? "none" : std::to_string(line).c_str(),
                     Core()->GetSaveManager()->IsThumbnailLoaded() ? "shown" : "none", List("LoadList")->GetCount());
    });

    // The save page opens with its new save's line picked and in view.
    g_run.Click("back", StepList::Link("LoadLinks", 2));
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Click("save", StepList::Link("GameLinks", 2));
    g_run.Until("the save page", [] { return OnPage("Save"); });
    g_run.Wait(300);
    g_run.Do([] {
        CLstBoxItem* list = List("SaveList");
        const int picked = list->GetLstPos();
        const bool inView = picked >= list->GetFirstVisible() && picked < list->GetFirstVisible() + list->GetVisibleLines();
        std::fprintf(stderr, "save page: \"%s\" picked, %s\n", Line("SaveList", picked).c_str(),
                     inView ? "in view" : "out of view");
    });

    // A setting on a full disc is told.
    g_run.Click("back", StepList::Link("SaveLinks", 2));
    g_run.Until("the game's menu", [] { return OnPage("Game"); });
    g_run.Click("options", StepList::Link("GameLinks", 6));
    g_run.Until("the options", [] { return OnPage("Options"); });
    LooksLikeTheMainMenu("Options");
    OnFullDisc("a setting on a full disc", StepList::ListLine("OptSubtitles", 1), OPTION_NOT_KEPT, "Options");
    g_run.Click("back", StepList::Link("OptBack", 1));
    g_run.Until("the game's menu", [] { return OnPage("Game"); });

    // Leaving asks first: "no" stays in the game's menu, "yes" ends the program.
    g_run.Click("the main menu", StepList::Link("GameLinks", 7));
    Answer("the main menu", LEAVE_TO_MENU, "MsgBox_Button2");
    Closed("Game");
    g_run.Do([] { std::fprintf(stderr, "stayed: %s\n", Core()->IsCurLevel() ? "in the game" : "no game"); });
    g_run.Click("quit", StepList::Link("GameLinks", 8));
    g_run.Until("the question", [] { return e2e::MessageBoxText() == Text(LEAVE_GAME); });
    g_run.Wait(300);
    g_run.Do([] {
        Shoot("quit");
        std::fprintf(stderr, "quit: the message box asks\n");
    });
    // "Yes" (the box's button answers its press): the program ends while the last step waits.
    g_run.MoveTo("yes", StepList::MessageBoxButton("MsgBox_Button1"));
    g_run.Wait(150);
    g_run.Do([] { InjectMouseButton(0, true); });
    g_run.Until("the end of the program", [] { return false; });
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunSteps(g_run, "save trouble e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, SavesThatFailAndDamagedSavesAreToldAndLeavingAGameAsksFirst)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_profile = dir / "Users/Profile1";
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "Game page: the main menu's backdrop, no hint\n"
                "Save page: the main menu's backdrop, no hint\n"
                "save page: damaged, damaged, Nouvelle sauvegarde; picture none\n"
                "a save on a full disc: the message box tells the player, answered yes\n"
                "nothing written: yes\n"
                "saved: line 3 picked\n"
                "a save over another: the message box tells the player, answered no\n"
                "kept: yes\n"
                "a save over another: the message box tells the player, answered yes\n"
                "a quick save on a full disc: the message box tells the player, answered yes\n"
                "quick save: said, in the profile\n"
                "turned away: yes\n"
                "an overwrite on a full disc: the message box tells the player, answered yes\n"
                "an overwrite on a full disc: the message box tells the player, answered yes\n"
                "failed overwrite: line 3, the picture on disc\n"
                "Load page: the main menu's backdrop, no hint\n"
                "loaded: faces as saved\n"
                "a damaged save: the message box tells the player, answered yes\n"
                "damaged save: line damaged, picture none, door 7\n"
                "a damaged save again: the message box tells the player, answered yes\n"
                "a damaged save again: the message box tells the player, answered yes\n"
                "a damaged save again: the message box tells the player, answered yes\n"
                "damaged saves refused: door 7\n"
                "load page: 26 saves, the lines inside their frame, scrolling\n"
                "a save deleted meanwhile: the message box tells the player, answered yes\n"
                "deleted save: line none, picture none, 25 saves\n"
                "save page: \"Nouvelle sauvegarde\" picked, in view\n"
                "Options page: the main menu's backdrop, no hint\n"
                "a setting on a full disc: the message box tells the player, answered yes\n"
                "the main menu: the message box tells the player, answered no\n"
                "stayed: in the game\n"
                "quit: the message box asks\n"
                "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    for (const char* file : {"Profile1/Save.001 illisible", "Profile1/Save.002 illisible",
                             "Profile1/Save.004 endommagée"})
        EXPECT_NE(log.find(file), std::string::npos) << "the refused save named in the log: " << file;
    EXPECT_FALSE(test::Exists(dir / "Users/Save.tmp")) << "the quick save stays in the profile";
}
