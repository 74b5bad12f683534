// The menu object and its pages on a headless screen: creation with the page script, opening
// with the background and the opening script, closing with the items, the transition of a page
// change, the Escape action, a script changed under the same handle, and the menu music.
#include "support/InterfaceFixture.h"

#include <cctype>

#include "core/ScriptObjects.h"
#include "platform/jpeg/Jpeg.h"
#include "scene/JpegItem.h"
#include "scene/Page.h"
#include "scene/Screen.h"
#include "scene/TxtItem.h"
#include "sound/SoundGameFixture.h"
#include "sound/SoundManager.h"

namespace
{
class MenuPageTest : public pagetest::InterfaceTest
{
protected:
    void SetUp() override
    {
        pagetest::InterfaceTest::SetUp();
        core->SetLog(true);
        OpenLog(nullptr, false, true);
        WriteJpeg("Pic\\Back.jpg", 0x30, 0x60, 0x90);
        // The opening script counts its runs; each page script records what reaches it.
        WriteData("Scp\\Open.scp", "OPEN = {}\nfunction OPEN.Initialize() OPENED = (OPENED or 0) + 1 end\n");
        for (const char* name : {"PageA", "PageB", "Other"})
            WriteData(std::string("Scp\\") + name + ".scp",
                      Table(name) + " = {}\n" + "function " + Table(name) +
                          ".Initialize() INITS = (INITS or '') .. '" + name + ";' end\n" + "function " + Table(name) +
                          ".ActionNotify(item, action, data, value) ACTIONS = (ACTIONS or '') .. '" + name +
                          ":' .. item .. ':' .. action .. ';' end\n" + "function " + Table(name) +
                          ".Update(t) UPDATES = (UPDATES or 0) + 1 end\n");
        WriteData("Scp\\Menu.scp", "MENU = {}\n");
    }

    // A script's table is named after its file, in capitals.
    static std::string Table(std::string name)
    {
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }

    void WriteJpeg(const std::string& name, uint8_t r, uint8_t g, uint8_t b)
    {
        const int width = 64, height = 48;
        std::vector<unsigned char> rgb(size_t(width) * height * 3), jpeg;
        for (size_t i = 0; i < rgb.size(); i += 3)
            rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
        ASSERT_TRUE(JpegEncode(rgb.data(), width, height, width * 3, JPEG_COLOR_RGB, 100, jpeg));
        WriteData(name, std::string(jpeg.begin(), jpeg.end()));
    }

    // A page of the menu with its own script, filed under its name.
    CPage* AddPage(CScreen& menu, const char* name)
    {
        auto* page = new CPage();
        EXPECT_TRUE(page->Create(name, "Pic\\Back.jpg", core->GetWindow(), "Scp\\Open.scp",
                                 (std::string("Scp\\") + name + ".scp").c_str(), &menu));
        EXPECT_TRUE(menu.AddPage(name, page));
        return page;
    }

    // A text item in the core's item list.
    CTxtItem* AddText(const char* name)
    {
        auto* item = new CTxtItem();
        const uint32_t white = 0xFFFFFFFFu;
        EXPECT_TRUE(item->Create(name, "text", 0, white, 0.5f, 0.5f, 0, 0, 0.2f, 0.1f));
        core->AddItem(item);
        return item;
    }

    test::DebugCapture capture;
};

TEST_F(MenuPageTest, PagesOpenAndCloseAsTheyBecomeCurrent)
{
    CScreen menu;
    ASSERT_TRUE(menu.Create("Menu", "Scp\\Menu.scp", "", 100.0f)) << capture.Text();
    CPage* a = AddPage(menu, "PageA");
    CPage* b = AddPage(menu, "PageB");
    // Created: the page scripts ran their Initialize; nothing is open.
    EXPECT_EQ(Global("INITS"), "PageA;PageB;");
    EXPECT_NE(a->GetScript(), -1);
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(Global("OPENED"), "nil");

    // Activated: transition 30, the background made, the opening script run once, cursor 14.
    core->SetForcedCursor(3);
    ASSERT_TRUE(menu.ActivePage("PageA"));
    EXPECT_EQ(core->transitions, std::vector<int32_t>{30});
    EXPECT_TRUE(a->IsOpen());
    ASSERT_NE(a->GetBackground(), nullptr);
    EXPECT_EQ(a->GetBackground()->GetName(), "Background");
    EXPECT_EQ(Global("OPENED"), "1");
    EXPECT_EQ(core->GetForcedCursor(), 14);

    // The page's items are updated and drawn over its background.
    CTxtItem* text = AddText("Title");
    ASSERT_TRUE(a->AddItem("Title", text));
    EXPECT_EQ(a->FindItemPtr("Title"), text);
    menu.Update(10);
    menu.Draw();
    EXPECT_EQ(Pixel(10, 10), 0x306090u);
    EXPECT_EQ(Global("UPDATES"), "1");

    // Activating the open current page again reopens nothing, but the transition still starts.
    ASSERT_TRUE(menu.ActivePage("PageA"));
    EXPECT_EQ(core->transitions.size(), 2u);
    EXPECT_EQ(Global("OPENED"), "1");

    // Another page: the first closes and its items go out of the core.
    ASSERT_TRUE(menu.ActivePage("PageB"));
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(a->GetBackground(), nullptr);
    EXPECT_EQ(core->FindItem("Title"), nullptr);
    EXPECT_EQ(a->GetItemCount(), 0u);
    EXPECT_EQ(menu.GetCurrentPage(), b);
    EXPECT_EQ(Global("OPENED"), "2");
    // Back to the first page: its opening script runs again, its items stay gone.
    ASSERT_TRUE(menu.ActivePage("PageA"));
    EXPECT_EQ(Global("OPENED"), "3");
    capture.Clear();
    EXPECT_EQ(a->FindItemPtr("Title"), nullptr);
    EXPECT_NE(capture.Text().find("Erreur( CPage \\ FindItemPtr ) : Erreur item Title introuvable !"),
              std::string::npos);

    // A missing page: the transition starts, the current page stays.
    capture.Clear();
    EXPECT_FALSE(menu.ActivePage("Nowhere"));
    EXPECT_EQ(core->transitions.size(), 5u);
    EXPECT_EQ(menu.GetCurrentPage(), a);
    EXPECT_NE(capture.Text().find("Erreur( CMenu \\ ActivePage ) : Erreur page inexistant !"), std::string::npos);

    // ClosePage, then ReopenPage of the current page.
    menu.ClosePage();
    EXPECT_FALSE(a->IsOpen());
    EXPECT_TRUE(menu.ReopenPage());
    EXPECT_TRUE(a->IsOpen());
}

TEST_F(MenuPageTest, PageAndMenuFailuresLogTheirLines)
{
    CScreen menu;
    ASSERT_TRUE(menu.Create("Menu", "Scp\\Menu.scp", "", 100.0f));
    struct Case
    {
        const char* name;
        const char* background;
        bool screen;
        const char* script;
        const char* line; // null: no line
    } cases[] = {
        {nullptr, "Pic\\Back.jpg", true, "", nullptr},
        {"P", nullptr, true, "", nullptr},
        {"P", "Pic\\Back.jpg", false, "", nullptr},
        {"P", "Pic\\Back.jpg", true, "Scp\\Missing.scp", "Erreur( CPage \\ Create ) : Erreur creation script !"},
    };
    for (const Case& c : cases)
    {
        capture.Clear();
        CPage page;
        EXPECT_FALSE(page.Create(c.name, c.background, c.screen ? core->GetWindow() : nullptr, "Scp\\Open.scp",
                                 c.script, &menu));
        EXPECT_EQ(page.GetScript(), -1);
        if (c.line)
        {
            EXPECT_NE(capture.Text().find(c.line), std::string::npos) << capture.Text();
        }
    }

    // A page without script; its background and its opening script cannot be found.
    CPage page;
    ASSERT_TRUE(page.Create("P", "Pic\\None.jpg", core->GetWindow(), "Scp\\Open.scp", "", &menu));
    EXPECT_EQ(page.GetScript(), -1);
    capture.Clear();
    EXPECT_FALSE(page.Open());
    EXPECT_NE(capture.Text().find("Erreur( CPage \\ Create ) : Erreur création item !"), std::string::npos);
    ASSERT_TRUE(page.Create("P", "Pic\\Back.jpg", core->GetWindow(), "Scp\\NoOpen.scp", "", &menu));
    capture.Clear();
    EXPECT_FALSE(page.Open());
    EXPECT_FALSE(page.IsOpen());
    EXPECT_NE(capture.Text().find("Erreur( CGame \\ CreateMainPage ) : Erreur création MainPage !"),
              std::string::npos);

    // Item names are unique on a page; a missing one cannot be taken away.
    CTxtItem* first = AddText("Same");
    CTxtItem* second = AddText("Same2");
    capture.Clear();
    EXPECT_TRUE(page.AddItem("Same", first));
    EXPECT_FALSE(page.AddItem("Same", second));
    EXPECT_NE(capture.Text().find("Erreur( CPage \\ AddItem ) : Erreur item existant !"), std::string::npos);
    EXPECT_FALSE(page.SupItem("Nobody"));
    EXPECT_NE(capture.Text().find("Erreur( CPage \\ SupItem ) : Erreur item inexistant !"), std::string::npos);
    // SupItem deletes the item from the core too.
    EXPECT_TRUE(page.SupItem("Same"));
    EXPECT_EQ(core->FindItem("Same"), nullptr);
    EXPECT_EQ(page.GetItemCount(), 0u);

    // Menu operations on missing names.
    capture.Clear();
    auto* extra = new CPage();
    ASSERT_TRUE(menu.AddPage("X", extra));
    auto* twin = new CPage();
    EXPECT_FALSE(menu.AddPage("X", twin));
    delete twin;
    EXPECT_FALSE(menu.SupPage("Y"));
    EXPECT_EQ(menu.FindPagePtr("Y"), nullptr);
    menu.ChangeScriptPage("Y", "Scp\\Other.scp");
    const std::string log = capture.Text();
    for (const char* line : {"Erreur( CMenu \\ AddPage ) : Erreur page existant !",
                             "Erreur( CMenu \\ SupPage ) : Erreur page inexistant !",
                             "Erreur( CMenu \\ FindPagePtr ) : Erreur page Y inexistant !",
                             "Erreur( CMenu \\ ChangeScriptPage ) : Erreur page inexistant !"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The current page deleted leaves no current page behind (X could not open: it was never
    // created).
    EXPECT_TRUE(menu.ActivePage("X"));
    EXPECT_FALSE(extra->IsOpen());
    EXPECT_TRUE(menu.SupPage("X"));
    EXPECT_EQ(menu.GetCurrentPage(), nullptr);
    menu.Update(5);
    menu.Draw();
}

TEST_F(MenuPageTest, ItemsDeletedBehindThePageAreLeftAlone)
{
    CScreen menu;
    ASSERT_TRUE(menu.Create("Menu", "Scp\\Menu.scp", "", 100.0f));
    CPage* a = AddPage(menu, "PageA");
    ASSERT_TRUE(menu.ActivePage("PageA"));
    CTxtItem* text = AddText("Gone");
    ASSERT_TRUE(a->AddItem("Gone", text));
    // A null item keeps its name and does no harm.
    ASSERT_TRUE(a->AddItem("Empty", nullptr));
    EXPECT_EQ(a->FindItemPtr("Empty"), nullptr);
    // The core deletes the item (a script's DestroyItem); another one may take its address.
    ASSERT_TRUE(core->RemoveItem(text));
    CTxtItem* later = AddText("Later");
    EXPECT_EQ(a->FindItemPtr("Gone"), nullptr);
    menu.Update(10);
    menu.Draw();
    // Closing the page does not delete the later item, whatever its address.
    menu.ClosePage();
    EXPECT_EQ(core->FindItem("Later"), later);
}

TEST_F(MenuPageTest, EscapeAndChangedScriptsReachThePageScript)
{
    CScreen menu;
    ASSERT_TRUE(menu.Create("Menu", "Scp\\Menu.scp", "", 100.0f));
    CPage* a = AddPage(menu, "PageA");
    ASSERT_TRUE(menu.ActivePage("PageA"));
    const int32_t handle = a->GetScript();
    menu.Keyboard();
    scripts->FlushActionNotify();
    EXPECT_EQ(Global("ACTIONS"), "PageA:Keyboard:Esc;");

    // A new script under the same handle: what stored the handle reaches the new script.
    menu.ChangeScriptPage("PageA", "Scp\\Other.scp");
    EXPECT_EQ(a->GetScript(), handle);
    EXPECT_EQ(Global("INITS"), "PageA;Other;");
    scripts->PostActionNotify(handle, "Keyboard", "Esc", nullptr, 0);
    scripts->FlushActionNotify();
    EXPECT_EQ(Global("ACTIONS"), "PageA:Keyboard:Esc;Other:Keyboard:Esc;");
    // An empty name forgets the handle.
    a->ChangeScript("");
    EXPECT_EQ(a->GetScript(), -1);
    menu.Keyboard();
    scripts->FlushActionNotify();
    EXPECT_EQ(Global("ACTIONS"), "PageA:Keyboard:Esc;Other:Keyboard:Esc;");
}

TEST_F(MenuPageTest, TheMenuIsAScriptObjectWhileItLives)
{
    auto* menu = new CScreen();
    const void* handle = menu->GetMenu();
    EXPECT_TRUE(IsScriptObjectLive(handle, "CMenu"));
    auto* page = new CPage();
    EXPECT_TRUE(IsScriptObjectLive(page, "CPage"));
    ASSERT_TRUE(menu->AddPage("P", page));
    delete menu;
    EXPECT_FALSE(IsScriptObjectLive(handle, "CMenu"));
    EXPECT_FALSE(IsScriptObjectLive(page, "CPage"));
}
using MenuMusicTest = soundtest::SoundGameTest;

TEST_F(MenuMusicTest, MenuMusicFadesInPausesAndResumes)
{
    WriteData("Snd\\Music.wav", Wav(Tone(22050)));
    WriteData("Scp\\Menu.scp", std::string("MENU = {}\n"));
    CScreen menu;
    ASSERT_TRUE(menu.Create("Menu", "Scp\\Menu.scp", "Snd\\Music.wav", 100.0f)) << capture.Text();
    CSoundManagerEx* sounds = menu.GetSoundManager();
    ASSERT_NE(sounds, nullptr);
    EXPECT_TRUE(core->IsSoundManagerRegistered(sounds));
    ASSERT_TRUE(sounds->IsSndExist("Music"));
    EXPECT_TRUE(sounds->IsSndPlaying("Music"));
    // The fade starts from silence.
    EXPECT_EQ(sounds->GetSoundVolume("Music"), 0);
    // The video's pause and resume of the core's frame.
    menu.PauseSound("Music");
    EXPECT_FALSE(sounds->IsSndPlaying("Music"));
    menu.ResumeSound("Music");
    EXPECT_TRUE(sounds->IsSndPlaying("Music"));
    EXPECT_EQ(sounds->GetSoundVolume("Music"), 100);
    menu.PauseSound("Nothing");
    menu.ResumeSound("Nothing");

    // A music stream that cannot be made (the name is taken) fails the creation.
    capture.Clear();
    EXPECT_FALSE(menu.Create("Menu", "Scp\\Menu.scp", "Snd\\Music.wav", 100.0f));
    EXPECT_NE(capture.Text().find("Erreur( CHorse \\ Create ) : Erreur creation bkgnd !"), std::string::npos);

    // Released: the sounds go and the sound manager is unregistered.
    menu.Release();
    EXPECT_EQ(menu.GetSoundManager(), nullptr);
    EXPECT_FALSE(core->IsSoundManagerRegistered(sounds));
}

} // namespace
