// The workshop page over a built in-game interface: what opening shows (the widgets in their
// order, the in-game parts in the workshop look, the help text of the first opening), closing,
// the carried object's text with its scroll and its bound, the shutter, the voice-over, the
// hand-over to another screen and the look coming back two updates later, and the module.
#include "AtelierFixture.h"

#include "game/atelier/Atelier.h"
#include "script/ScriptFunction.h"
#include "sound/SoundManager.h"
#include "views/WarpItem.h"

#include <algorithm>
#include <cstring>

namespace
{
using ateliertest::AtelierTest;

bool Visible(const CWidget* widget) { return widget && widget->m_bVisible; }
bool Enabled(const CWidget* widget) { return widget && widget->m_bEnabled; }

std::vector<std::string> Matching(const std::vector<std::string>& names, const char* prefix)
{
    std::vector<std::string> out;
    for (const std::string& name : names)
        if (name.rfind(prefix, 0) == 0)
            out.push_back(name);
    return out;
}

class AtelierPageTest : public AtelierTest
{
protected:
    bool CoreHolds(const char* name) const
    {
        for (const CItem* item : core->GetItems())
            if (item->m_Name == name)
                return true;
        return false;
    }
    int32_t ShutterFrame() const
    {
        auto* sprite = dynamic_cast<CSprItem*>(atelier->m_pVolet->m_pItem);
        return sprite ? sprite->GetCurrentFrame() : -1;
    }
    // A pending combination of the strap rule, as dropping one strap on the other leaves it.
    int32_t StartStrapCombination()
    {
        CInventoryObject a("SangleCourte", -1, 0), b("SangleMoyenne", -1, 0);
        int32_t id = -1, slotA = -1, slotB = -1;
        EXPECT_TRUE(Combis().StartCombination(a, b, id, slotA, slotB));
        return id;
    }
};

TEST_F(AtelierPageTest, AnEmptyWorkshopShowsEmptyCellsSlotsAndPileInTheTablesOrder)
{
    OpenPage();
    const std::vector<std::string> names = RootNames();
    // The page's own widgets come in the table's order; the in-game parts it borrows follow Down.
    const std::vector<std::string> head(names.begin(), names.begin() + 28);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "Avatar",    "WMark1",     "WMark2",   "WMark3",         "WMark4",    "Menu",     "Journal",
                        "Bricolage", "Ideogramme", "Enquete",  "ObjectifsCadre", "Objectifs", "StoreAll", "Unmount",
                        "WOnglet0",  "WOnglet1",   "WOnglet2", "WOnglet3",       "WOnglet4",  "WOnglet5", "WOnglet6",
                        "WOnglet7",  "WOnglet8",   "WOnglet9", "WOnglet10",      "WOnglet11", "Up",       "Down"}));
    EXPECT_EQ(Matching(names, "voidinv").size(), 18u);
    EXPECT_TRUE(Matching(names, "objinv").empty());
    EXPECT_EQ(Matching(names, "voidcmb"),
              (std::vector<std::string>{"voidcmb(0)", "voidcmb(1)", "voidcmb(2)", "voidcmb(3)", "voidcmb(4)"}));
    EXPECT_EQ(Matching(names, "punc"), (std::vector<std::string>{"punc(0)", "punc(1)", "punc(2)", "punc(3)"}));
    // The pile is made bottom first, so that slot 0 lies on top; the shutter comes last.
    EXPECT_EQ(Matching(names, "voidcaph"),
              (std::vector<std::string>{"voidcaph(3)", "voidcaph(2)", "voidcaph(1)", "voidcaph(0)"}));
    EXPECT_EQ(names.back(), "WVolet");

    CInventoryStore& store = GetInventory();
    EXPECT_EQ(store.m_CellMap.size(), 18u);
    EXPECT_EQ(store.m_SlotMap.size(), 5u);
    EXPECT_EQ(store.m_SignMap.size(), 4u);
    ASSERT_EQ(store.m_ArrivalSlots.size(), 4u);
    EXPECT_EQ(atelier->m_pFirstArrivalSlot, store.m_ArrivalSlots.at(0));
    for (int32_t n = 0; n < 4; ++n)
        EXPECT_EQ(Enabled(store.m_ArrivalSlots.at(n)), n == 0) << n;
    EXPECT_FALSE(Visible(atelier->m_pMarks[0]));
    EXPECT_FALSE(Enabled(atelier->m_pBricolage));  // no rule performed yet
    EXPECT_FALSE(Enabled(atelier->m_pIdeogramme)); // ideogram 0 not known
    EXPECT_FALSE(Enabled(atelier->m_pObjectifsCadre));
    EXPECT_TRUE(Visible(atelier->m_pVolet));
    EXPECT_FALSE(Enabled(atelier->m_pVolet));
    EXPECT_EQ(ShutterFrame(), 0);

    // The in-game parts in the workshop look.
    EXPECT_TRUE(Visible(page->m_pTxtUp));
    EXPECT_TRUE(Visible(page->m_pTxtDown));
    EXPECT_TRUE(Visible(page->m_pFondDuTexte));
    EXPECT_TRUE(Visible(page->m_pBackToGame));
    EXPECT_FALSE(Visible(page->m_pTxtInfo));
    EXPECT_FALSE(Visible(page->m_pInHand));
    EXPECT_FALSE(Visible(page->m_pTaken));
    EXPECT_EQ(page->m_nInfoMode, INFO_MODE_DIALOGUE);

    // The shared items (the background's picture is not in this data), the panorama and the
    // page script.
    const std::vector<CItem*>& items = core->GetItems();
    EXPECT_NE(std::find(items.begin(), items.end(), static_cast<CItem*>(CAtelierInterface::s_pBackground)),
              items.end());
    EXPECT_TRUE(CoreHolds("SPR_Unknown"));
    EXPECT_TRUE(CoreHolds("SPR_Punct"));
    EXPECT_TRUE(CWarpItem::IsWarpLocked());
    EXPECT_EQ(Global("INITIALIZED"), "2");
}

TEST_F(AtelierPageTest, TheHelpTextShowsOnTheFirstOpeningOnly)
{
    LoadStrings({{3784, "", "Bienvenue dans l'atelier"}});
    OpenPage();
    EXPECT_EQ(ShownText(), "Bienvenue dans l'atelier");
    EXPECT_EQ(GetAtelierFlag("HelpMessage3784"), 1);
    ClosePage();

    OpenPage();
    EXPECT_EQ(ShownText(), " ");
}

// An object in the hand is carried into the workshop and its text takes the area; at the first
// opening the help is shown first, for its time.
TEST_F(AtelierPageTest, TheFirstOpeningsHelpComesBeforeTheTextOfAnObjectCarriedIn)
{
    LoadStrings({{3784, "", "Bienvenue dans l'atelier"}, {105, "", "Objet : "}, {501, "", "Pince"}});
    MakeObject("Pince", 501);
    Carry("Pince");
    OpenPage();
    Step(16);
    EXPECT_EQ(ShownText(), "Bienvenue dans l'atelier");
    Step(5900);
    EXPECT_EQ(ShownText(), "Bienvenue dans l'atelier");
    Step(200);
    Step(16);
    EXPECT_EQ(ShownText(), "Objet : Pince");
}

TEST_F(AtelierPageTest, ClosingGivesThePartsBackAndDropsWhatThePageMade)
{
    OpenPage();
    CSoundManagerEx* sounds = atelier->GetSoundManager();
    ASSERT_NE(sounds, nullptr);
    ClosePage();

    for (const char* name : {"SPR_Unknown", "SPR_Punct"})
        EXPECT_FALSE(CoreHolds(name)) << name;
    EXPECT_EQ(CAtelierInterface::s_pBackground, nullptr);
    for (int32_t i = 0; i < ATELIER_TAB_COUNT; ++i)
        EXPECT_EQ(GetAtelierTab(i).widget, nullptr);
    CInventoryStore& store = GetInventory();
    EXPECT_TRUE(store.m_CellMap.empty());
    EXPECT_TRUE(store.m_SlotMap.empty());
    EXPECT_TRUE(store.m_SignMap.empty());
    EXPECT_TRUE(store.m_ArrivalSlots.empty());
    // The parts are the in-game page's own again, as they were.
    EXPECT_EQ(page->m_pTxtUp->m_pParent, page->GetRoot());
    EXPECT_FALSE(Visible(page->m_pBackToGame));
    EXPECT_FALSE(CWarpItem::IsWarpLocked());

    // A second page makes the shared items again.
    OpenPage();
    EXPECT_TRUE(CoreHolds("SPR_Unknown"));
}

TEST_F(AtelierPageTest, AnObjectCarriedAtOpeningShowsUnderTheMouseAgain)
{
    MakeObject("Pince");
    Carry("Pince");
    OpenPage();
    EXPECT_EQ(GetInventory().m_InHandAtOpening, "Pince");
    EXPECT_EQ(atelier->m_nCursorIndex, 15);
    ASSERT_NE(core->GetAttachedItem(), nullptr);
    EXPECT_EQ(core->GetAttachedItem()->m_Name, "MouseLink");
    ClosePage();

    // Nothing carried: nothing in hand at opening, the ordinary cursor.
    core->DetachCursorItem();
    LeaveDraggedItem();
    OpenPage();
    EXPECT_EQ(GetInventory().m_InHandAtOpening, "");
    EXPECT_EQ(atelier->m_nCursorIndex, 8);
}

TEST_F(AtelierPageTest, TheCarriedObjectsTextScrollsFromSevenLines)
{
    struct Case
    {
        const char* what;
        int32_t lines; // of the object's own text
        int32_t layout;
        bool down;
    };
    const Case cases[] = {
        {"one line", 1, 2, false},
        {"six lines", 6, 2, false},
        {"seven lines", 7, 0, false},
        {"twelve lines", 12, 0, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        std::string text = "Ligne";
        for (int32_t i = 1; i < test.lines; ++i)
            text += "\r\nLigne";
        LoadStrings({{105, "", ""}, {500, "", text}});
        ResetInventory();
        MakeObject("Pince", 500);
        OpenPage();
        Carry("Pince");
        Step(20);
        EXPECT_EQ(atelier->m_nInfoLineCount, test.lines);
        EXPECT_EQ(ShownText(), text);
        ASSERT_NE(ActiveText(), nullptr);
        EXPECT_EQ(ActiveText()->m_nVAlign, test.layout);
        EXPECT_FALSE(Enabled(page->m_pTxtUp));
        EXPECT_EQ(Enabled(page->m_pTxtDown), test.down);

        // Scrolled to the end, only the up arrow remains.
        if (test.down)
        {
            atelier->m_nInfoScroll = test.lines - 7;
            atelier->UpdateInfoScroll();
            EXPECT_TRUE(Enabled(page->m_pTxtUp));
            EXPECT_FALSE(Enabled(page->m_pTxtDown));
        }

        // Put down, the scroll starts again and both arrows go off.
        LeaveDraggedItem();
        Step(20);
        EXPECT_EQ(atelier->m_nInfoScroll, 0);
        EXPECT_FALSE(Enabled(page->m_pTxtUp));
        EXPECT_FALSE(Enabled(page->m_pTxtDown));
        ClosePage();
    }
}

TEST_F(AtelierPageTest, TheCarriedObjectsTextGathersItsPartsByClass)
{
    LoadStrings({{105, "", "Objet : "},
                 {501, "", "Fruit"},
                 {502, "", "Juteux"},
                 {503, "", "~note"},
                 {3904, "", "Se mange"},
                 {3161, "", "Verre"},
                 {3164, "", "Nourriture"}});
    struct Case
    {
        const char* object;
        int32_t info;
        const char* shown;
    };
    const Case cases[] = {
        // A fruit is of "@Fruits" and, among the four, of "@Nourriture" only.
        {"FruitDeGladiata", 502, "Objet : Fruit\r\n\r\nJuteux\r\n\r\nSe mange\r\n\r\nNourriture"},
        // An info text beginning with "~" is left out; a full glass takes the first class that holds it.
        {"VerreDEau", 503, "Objet : Fruit\r\n\r\nVerre"},
        {"Pince", -1, "Objet : Fruit"},
    };
    OpenPage();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.object);
        MakeObject(test.object, 501, test.info);
        Carry(test.object);
        atelier->ShowDraggedObjectInfo(0);
        EXPECT_STREQ(GetInventory().GetInfoText(), test.shown);
        EXPECT_EQ(ShownText(), test.shown);
        LeaveDraggedItem();
    }
}

TEST_F(AtelierPageTest, AnOverlongObjectTextIsCutAtTheBuffer)
{
    LoadStrings({{105, "", std::string(5000, 'a')}, {501, "", std::string(5000, 'b')}});
    MakeObject("Pince", 501);
    OpenPage();
    Carry("Pince");
    atelier->ShowDraggedObjectInfo(0);
    const char* text = GetInventory().GetInfoText();
    EXPECT_EQ(std::strlen(text), INVENTORY_INFO_TEXT_SIZE - 1);
    EXPECT_EQ(text[4999], 'a');
    EXPECT_EQ(text[5000], 'b');
}

TEST_F(AtelierPageTest, TheShutterOpensWithTheFirstCombinationAndClosesAfterTheLast)
{
    OpenPage();
    Step(10);
    EXPECT_EQ(atelier->m_nShutterState, 0);
    EXPECT_EQ(ShutterFrame(), 0);

    const int32_t id = StartStrapCombination();
    atelier->UpdateShutter();
    EXPECT_EQ(atelier->m_nShutterState, 10);
    // Frames of 33 ms: the six frames run out within 200 ms, and the shutter stays open.
    int32_t previous = ShutterFrame();
    for (int32_t i = 0; i < 10 && atelier->m_nShutterState == 10; ++i)
    {
        Step(33);
        EXPECT_GE(ShutterFrame(), previous);
        previous = ShutterFrame();
    }
    EXPECT_EQ(atelier->m_nShutterState, 20);
    EXPECT_EQ(ShutterFrame(), 5);
    Step(500);
    EXPECT_EQ(ShutterFrame(), 5);

    // A second combination changes nothing; dropping both closes it.
    const int32_t other = StartStrapCombination();
    Step(10);
    EXPECT_EQ(atelier->m_nShutterState, 20);
    Combis().RemovePending(other);
    Combis().RemovePending(id);
    atelier->UpdateShutter();
    EXPECT_EQ(atelier->m_nShutterState, 30);
    EXPECT_EQ(ShutterFrame(), 5);
    for (int32_t i = 0; i < 10 && atelier->m_nShutterState == 30; ++i)
    {
        Step(33);
        EXPECT_LE(ShutterFrame(), previous);
        previous = ShutterFrame();
    }
    EXPECT_EQ(atelier->m_nShutterState, 0);
    EXPECT_EQ(ShutterFrame(), 0);
}

TEST_F(AtelierPageTest, TheVoiceOverStartsOnceOnTheNextUpdate)
{
    OpenPage();
    atelier->m_nVoiceTextId = 4001;
    atelier->m_sVoiceSpeaker = "Player";
    Step(10);
    Step(10);
    EXPECT_EQ(atelier->m_nVoiceTextId, -1);
    scripts->FlushActionNotify();
    // The in-game page's script is asked for the line, once (beside the cursor it is told of).
    const std::string actions = Global("ACTIONS");
    const std::string line = "Player:StartVoixOffCharacter:4001;";
    EXPECT_EQ(actions.find(line), 0u);
    EXPECT_EQ(actions.find(line, 1), std::string::npos);
}

TEST_F(AtelierPageTest, HandingOverLendsThePartsBackAndTheLookReturnsTwoUpdatesLater)
{
    struct Case
    {
        const char* screen;
        bool readyAfter;
    };
    const Case cases[] = {{"Journal", true}, {"ZoomLettreChapeau", false}, {"EnqueteViaScript", false}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.screen);
        ResetInventory();
        MakeObject("Pince");
        OpenPage();
        Carry("Pince");
        atelier->StartDrag();
        ASSERT_NE(core->GetAttachedItem(), nullptr);

        atelier->LeaveFor(test.screen);
        EXPECT_EQ(page->m_pTxtUp->m_pParent, page->GetRoot());
        EXPECT_FALSE(Visible(page->m_pBackToGame));
        EXPECT_EQ(core->GetAttachedItem(), nullptr);
        EXPECT_EQ(GetInventory().m_Carried.m_Name, "Pince"); // the object stays carried
        EXPECT_EQ(atelier->m_TargetScreen, test.screen);

        Step(10);
        EXPECT_EQ(page->m_pTxtUp->m_pParent, page->GetRoot());
        EXPECT_TRUE(atelier->m_bReady);
        Step(10);
        EXPECT_EQ(page->m_pTxtUp->m_pParent, atelier->GetRoot());
        EXPECT_TRUE(Visible(page->m_pBackToGame));
        EXPECT_EQ(atelier->m_TargetScreen, "");
        EXPECT_EQ(atelier->m_bReady, test.readyAfter);
        ASSERT_NE(core->GetAttachedItem(), nullptr);
        EXPECT_EQ(core->GetAttachedItem()->m_Name, "MouseLink");
        ClosePage();
        core->DetachCursorItem();
        LeaveDraggedItem();
    }
}

TEST_F(AtelierPageTest, TheMenuButtonAsksForTheInGameMenu)
{
    OpenPage();
    atelier->GoToMenus(atelier->m_pMenu);
    EXPECT_EQ(atelier->m_TargetScreen, "Menus");
    EXPECT_EQ(atelier->m_nReturnCountdown, 2);
    float inGame = 0.0f, menu = 0.0f;
    CScriptFunction::GetGlobalNumber("bInGame", inGame);
    CScriptFunction::GetGlobalNumber("nMenu", menu);
    EXPECT_EQ(inGame, 1.0f);
    EXPECT_EQ(menu, 2.0f);
}

TEST_F(AtelierPageTest, ASavedDragIsAttachedToTheMouseOnTheNextUpdate)
{
    MakeObject("Pince");
    OpenPage();
    Carry("Pince");
    page->Drag(GetInventory().m_pDragSprite);
    GetInventory().m_bReattach = true;
    Step(10);
    EXPECT_FALSE(GetInventory().m_bReattach);
    EXPECT_EQ(page->GetDraggedItem(), nullptr);
    EXPECT_FALSE(Visible(page->m_pInHand));
    EXPECT_EQ(atelier->m_nCursorIndex, 15);
    ASSERT_NE(core->GetAttachedItem(), nullptr);
    EXPECT_EQ(core->GetAttachedItem()->m_Name, "MouseLink");

    // With the ordinary cursor the update lets the carried picture go.
    atelier->m_nCursorIndex = 8;
    Step(10);
    EXPECT_EQ(core->GetAttachedItem(), nullptr);
}

TEST_F(AtelierPageTest, MessagesWaitWhileAnObjectIsCarried)
{
    LoadStrings({{102, "", "Pas ici"}});
    OpenPage();
    atelier->ShowTimedMessageById(102, 0xFFFFFFFFu);
    EXPECT_EQ(ShownText(), "Pas ici");
    atelier->ShowTimedMessage("Autre", 0xFFFFFFFFu);
    EXPECT_EQ(ShownText(), "Autre");
    MakeObject("Pince");
    Carry("Pince");
    atelier->ShowTimedMessage("Cache", 0xFFFFFFFFu);
    EXPECT_EQ(ShownText(), "Autre");
}

TEST_F(AtelierPageTest, TheModuleOpensThePageOverTheCurrentOneAndPutsItBack)
{
    WriteData("Scp\\Interface\\Atelier.scp", "ATELIER = {}\n");
    {
        CAtelier module;
        ASSERT_TRUE(module.Init());
        CAtelierInterface* opened = module.GetPage();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(core->GetCurrentInterface(), opened);
        EXPECT_EQ(opened->m_pPreviousPage, page.get());
        EXPECT_EQ(opened->m_pOwner, &module);
        EXPECT_EQ(opened->m_nViewportWidth, W);
        EXPECT_TRUE(Visible(page->m_pActiveInfoArea));
        module.Release();
        EXPECT_EQ(module.GetPage(), nullptr);
        EXPECT_EQ(core->GetCurrentInterface(), page.get());
        EXPECT_FALSE(Visible(page->m_pActiveInfoArea));
    }
    // Without its module script the workshop does not open.
    WriteData("Scp\\Interface\\Atelier.scp", "ATELIER = {\n");
    CAtelier broken;
    EXPECT_FALSE(broken.Init());
    EXPECT_EQ(core->GetCurrentInterface(), page.get());
}
} // namespace
