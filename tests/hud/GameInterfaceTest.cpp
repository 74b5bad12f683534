// The in-game page: its parts as built, info modes, the item list, the right click that opens
// the workshop, lending the parts to another screen and giving them back, and the eighth save
// chunk.
#include "HudFixture.h"

#include "game/SaveFile.h"
#include "platform/files/Reader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using hudtest::HudTest;

namespace
{
class GameInterfaceTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        BuildPage();
    }
};

TEST_F(GameInterfaceTest, BuildMakesEveryPartInItsPlaceAndState)
{
    struct Row
    {
        const char* name;
        const char* parent;
        float x, y, w, h; // pixels of the parent (the reference screen, or a 105 x 139, 101 x 49 or 102 x 128 panel)
        bool visible, enabled;
    };
    const Row rows[] = {
        {"Jump", "Root", 919, 296, 40, 200, false, false},
        {"JumpClic", "Root", 958, 312, 20, 98, false, false},
        {"Bidon", "Root", 919, 296, 105, 139, false, true},
        {"BidonLevel", "Bidon", 23, 20, 60, 90, true, false},
        {"SablierItem", "Sablier", 45, 36, 20, 20, true, false},
        {"AltimetreCursor", "Altimetre", 20, 5, 60, 120, true, false},
        {"CapsuleSpeed", "Root", 919, 442, 105, 139, false, true},
        {"CapsuleSpeedCursor", "CapsuleSpeed", 5, 5, 95, 120, true, false},
        {"Argent", "Root", 919, 442, 101, 49, false, true},
        {"Argent3", "Argent", 55, 13, 20, 29, true, false},
        {"QI", "Root", 11, 601, 102, 128, false, true},
        {"QIUnit", "QI", 58, 4, 20, 29, true, false},
        {"Dialogue1", "Root", 133, 608, 767, 140, false, true},
        {"Dialogue2", "Root", 110, 660, 804, 100, false, true},
        {"Dialogue3", "Root", 133, 608, 767, 140, false, true},
        {"FondDuTexte", "Root", 119, 588, 786, 170, false, false},
        {"TxtInfo", "Root", 512, 5, 508, 40, false, false},
        {"BackToGame", "Root", 952, 647, 68, 68, false, true},
        {"InHand", "Root", 22, 30, 100, 100, false, false},
        {"Taken", "Root", 902, 72, 100, 100, false, false},
        {"TxtUp", "Root", 912, 610, 28, 28, false, true},
        {"TxtDown", "Root", 912, 721, 28, 28, false, true},
    };
    for (const Row& row : rows)
    {
        CWidget* widget = Part(row.name);
        ASSERT_NE(widget, nullptr) << row.name;
        ASSERT_NE(widget->m_pParent, nullptr) << row.name;
        EXPECT_EQ(widget->m_pParent->m_Name, row.parent) << row.name;
        const bool inRoot = std::string(row.parent) == "Root";
        const bool qi = std::string(row.parent) == "QI";
        const bool money = std::string(row.parent) == "Argent";
        const float pw = inRoot ? 1024.0f : qi ? 102.0f : money ? 101.0f : 105.0f;
        const float ph = inRoot ? 768.0f : qi ? 128.0f : money ? 49.0f : 139.0f;
        EXPECT_NEAR(widget->m_X * pw, row.x, 0.01f) << row.name;
        EXPECT_NEAR(widget->m_Y * ph, row.y, 0.01f) << row.name;
        EXPECT_NEAR(widget->m_W * pw, row.w, 0.01f) << row.name;
        EXPECT_NEAR(widget->m_H * ph, row.h, 0.01f) << row.name;
        EXPECT_EQ(widget->m_bVisible, row.visible) << row.name;
        EXPECT_EQ(widget->m_bEnabled, row.enabled) << row.name;
    }
    EXPECT_EQ(page->m_nItemLimit, 500);
    EXPECT_EQ(page->m_nInfoMode, INFO_MODE_DIALOGUE);
    EXPECT_EQ(page->m_pActiveInfoArea, page->m_pDialogue1);
    EXPECT_NE(page->GetCombiManager(), nullptr);
    EXPECT_FALSE(page->m_bBackToGameShown);
    ASSERT_NE(page->m_Jump.m_pCursor, nullptr);
    EXPECT_FALSE(page->m_Jump.m_pCursor->IsVisible());
    // The dialogue items notify the page's script.
    CItem* area = page->m_pDialogue3->m_pItem;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetName(), "MultipleChoiceArea");
    EXPECT_EQ(area->GetScript(), page->GetScript());
    // Reload builds the page again; Release leaves nothing of it.
    ASSERT_TRUE(page->Reload());
    EXPECT_NE(Part("Dialogue1"), nullptr);
    page->Release();
    EXPECT_EQ(page->GetRoot(), nullptr);
    EXPECT_EQ(page->GetCombiManager(), nullptr);
    EXPECT_EQ(page->m_nInfoMode, INFO_MODE_NONE);
    EXPECT_EQ(core->FindItem("InHandFondHold"), nullptr);
}

TEST_F(GameInterfaceTest, InfoModesChooseTheActiveArea)
{
    page->m_bDialogueAreaShown = true;
    struct Row
    {
        int32_t mode;
        CDialogueAreaWidget* active;
        bool shown[3];
    };
    const Row rows[] = {
        {INFO_MODE_WIDE, page->m_pDialogue2, {false, true, false}},
        {INFO_MODE_CHOICES, page->m_pDialogue3, {false, false, true}},
        {INFO_MODE_DIALOGUE, page->m_pDialogue1, {true, false, false}},
    };
    for (const Row& row : rows)
    {
        page->m_nTimedTextStart = 5;
        page->SetInfoMode(row.mode);
        EXPECT_EQ(page->m_pActiveInfoArea, row.active) << row.mode;
        EXPECT_EQ(page->m_pDialogue1->m_bVisible, row.shown[0]) << row.mode;
        EXPECT_EQ(page->m_pDialogue2->m_bVisible, row.shown[1]) << row.mode;
        EXPECT_EQ(page->m_pDialogue3->m_bVisible, row.shown[2]) << row.mode;
        EXPECT_EQ(page->m_nTimedTextStart, -1) << row.mode;
    }
    // The same mode again changes nothing, not even the timed text.
    page->m_nTimedTextStart = 5;
    page->m_pDialogue1->SetVisible(false);
    page->SetInfoMode(INFO_MODE_DIALOGUE);
    EXPECT_EQ(page->m_nTimedTextStart, 5);
    EXPECT_FALSE(page->m_pDialogue1->m_bVisible);
}

TEST_F(GameInterfaceTest, TheItemListTakesAnyNumberOfItemsAndRepeatedNames)
{
    std::vector<std::unique_ptr<CSprItem>> items;
    for (int i = 0; i < 9; ++i)
        items.push_back(Sprite("Same", "Spr\\I_Quitter.SPR"));
    for (auto& item : items)
        EXPECT_TRUE(page->AddItem(item.get()));
    EXPECT_FALSE(page->AddItem(nullptr));
    EXPECT_EQ(page->m_Items.size(), 9u);
    // An item the player does not hold is not found.
    EXPECT_EQ(page->FindItemPtr("Same"), nullptr);
    EXPECT_TRUE(page->SupItem("Same"));
    EXPECT_EQ(page->m_Items.size(), 8u);
    page->ClearItems();
    EXPECT_TRUE(page->m_Items.empty());
}

TEST_F(GameInterfaceTest, DraggingAnObjectShowsItInTheHeldFrame)
{
    auto object = Sprite("Key", "Spr\\I_Quitter.SPR");
    page->Drag(object.get());
    EXPECT_EQ(page->m_pHeldObject, object.get());
    EXPECT_EQ(page->m_pInHand->GetObject(), object.get());
    EXPECT_TRUE(page->m_pInHand->m_bHolding);
    EXPECT_TRUE(page->m_pInHand->m_bVisible);
    // The base draws no dragged widget at the mouse.
    page->Draw();
    EXPECT_NE(page->GetDraggedWidget(), nullptr);
    // The workshop hands over the sprite of the object it carried, made hidden there (only its
    // copy under the mouse was to be seen): the frame shows it.
    auto carried = Sprite("SangleLongue", "Spr\\I_Quitter.SPR");
    carried->SetVisible(false);
    page->Drag(carried.get());
    EXPECT_EQ(page->m_pInHand->GetObject(), carried.get());
    EXPECT_TRUE(carried->IsVisible());
    page->Drag(nullptr);
}

TEST_F(GameInterfaceTest, ARightClickEmptiesTheHandAndOpensTheWorkshopOnlyWhenNothingElseHoldsTheMouse)
{
    struct Row
    {
        const char* what;
        bool leftNow, leftBefore, voice, choices;
        bool opens;
    };
    const Row rows[] = {
        {"a plain right click", false, false, false, false, true},
        {"left held with it", true, false, false, false, false},
        {"left down the frame before", false, true, false, false, false},
        {"during a voice-over", false, false, true, false, false},
        {"while a choice is shown", false, false, false, true, false},
    };
    auto object = Sprite("Key", "Spr\\I_Quitter.SPR");
    for (const Row& row : rows)
    {
        page->DisplayInfoText("Info", 0xFFFFFFFFu);
        page->m_pTaken->SetObject(object.get(), ANCHOR_DEFAULT, true, true, 3000, false, false);
        page->Drag(object.get());
        page->m_bDialoguePlaying = row.voice;
        page->m_bMultipleChoiceShown = row.choices;
        MouseButtons = row.leftBefore ? 1u : 0u;
        page->Update(1000);
        MouseButtons = (row.leftNow ? 1u : 0u) | 2u;
        page->Update(1020);
        EXPECT_EQ(!page->m_pTxtInfo->m_bVisible, row.opens) << row.what;
        EXPECT_EQ(page->m_pTaken->GetObject() == nullptr, row.opens) << row.what;
        // The hand lets go of its object, and its frame shows it no more: what the workshop uses
        // up or stores is not in the hand when it closes.
        EXPECT_EQ(page->GetDraggedItem() == nullptr, row.opens) << row.what;
        EXPECT_EQ(page->m_pInHand->GetObject() == nullptr, row.opens) << row.what;
        // Holding the button does not open it again.
        page->DisplayInfoText("Info", 0xFFFFFFFFu);
        page->Update(1040);
        EXPECT_TRUE(page->m_pTxtInfo->m_bVisible) << row.what;
        MouseButtons = 0;
        page->Update(1060);
    }
    page->m_bDialoguePlaying = false;
    page->m_bMultipleChoiceShown = false;
    page->Drag(nullptr);
}

// Every part HideHud lends, by name.
const char* const kLent[] = {"Dialogue1", "Dialogue2", "Dialogue3", "BackToGame", "FondDuTexte", "TxtUp",
                             "TxtDown",   "InHand",    "Taken",     "Bidon",      "Sablier",     "Altimetre",
                             "CapsuleSpeed", "Argent", "QI",        "TxtInfo"};

TEST_F(GameInterfaceTest, LentPartsComeBackAsTheyWereExceptThePanelsThatFollowTheirFlags)
{
    CWidgetGroup panel("Borrower", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    page->m_bDialogueAreaShown = true;
    page->SetInfoMode(INFO_MODE_WIDE);
    page->ShowBackToGame(true);
    page->ShowBidon(true);
    page->ShowSablier(true);
    page->m_Sablier.m_pPanel->SetVisible(false); // shown flag on, panel hidden
    page->ShowAltimetre(false);
    page->m_Altimetre.m_pPanel->SetVisible(true); // shown flag off, panel shown
    page->m_pTxtUp->SetVisible(true);
    page->DisplayInfoText("Info", 0xFFFFFFFFu);
    page->SetArgent(100);
    page->AddMoney(25); // a change in progress is completed by the loan

    const std::deque<CWidget*> builtOrder = page->GetRoot()->m_Children;
    HudVisibility record;
    page->HideHud(&panel, record);
    EXPECT_EQ(page->m_Argent.m_nValue, 125);
    EXPECT_EQ(page->m_Argent.m_nChangeTime, -1);
    EXPECT_EQ(panel.m_Children.size(), 16u);
    for (const char* name : kLent)
        EXPECT_EQ(Find(&panel, name) ? Find(&panel, name)->m_pParent : nullptr, &panel) << name;
    EXPECT_EQ(record.m_nInfoMode, INFO_MODE_WIDE);
    EXPECT_EQ(record.m_bDialogue2, 1);
    EXPECT_EQ(record.m_bDialogue1, 0);
    EXPECT_EQ(record.m_bBackToGame, 1);
    EXPECT_EQ(record.m_bBidon, 1);
    EXPECT_EQ(record.m_bSablier, 0);
    EXPECT_EQ(record.m_bAltimetre, 1);
    EXPECT_EQ(record.m_bTxtInfo, 1);
    EXPECT_EQ(record.m_bTxtUp, 1);

    page->HideAllParts();
    for (const char* name : kLent)
        EXPECT_FALSE(Find(&panel, name)->m_bVisible) << name;
    page->SetInfoMode(INFO_MODE_DIALOGUE);

    page->RestoreHud(&panel, record, false);
    EXPECT_TRUE(panel.m_Children.empty());
    // Back in their places, so that they draw in the order they were built.
    EXPECT_EQ(page->GetRoot()->m_Children, builtOrder);
    for (const char* name : kLent)
        EXPECT_EQ(Part(name) ? Part(name)->m_pParent : nullptr, page->GetRoot()) << name;
    EXPECT_EQ(page->m_nInfoMode, INFO_MODE_WIDE);
    EXPECT_TRUE(page->m_pDialogue2->m_bVisible);
    EXPECT_FALSE(page->m_pDialogue1->m_bVisible);
    EXPECT_TRUE(page->m_pBackToGame->m_bVisible);
    EXPECT_TRUE(page->m_Bidon.m_pPanel->m_bVisible);
    EXPECT_TRUE(page->m_pTxtUp->m_bVisible);
    EXPECT_TRUE(page->m_pTxtInfo->m_bVisible);
    // The hourglass, the altimeter and the capsule speed follow their own shown flags.
    EXPECT_TRUE(page->m_Sablier.m_pPanel->m_bVisible);
    EXPECT_FALSE(page->m_Altimetre.m_pPanel->m_bVisible);
    EXPECT_FALSE(page->m_CapsuleSpeed.m_pPanel->m_bVisible);

    // Given back with the text cleared, the active area's message goes.
    page->DisplayTimedMessage("Message", 0xFFFFFFFFu, 2);
    page->HideHud(&panel, record);
    page->RestoreHud(&panel, record, true);
    EXPECT_FALSE(page->m_pActiveInfoArea->m_bVisible);
}

TEST_F(GameInterfaceTest, HiddenAreasAndPanelsLetTheMouseThrough)
{
    // A screen that borrows the display lays its own buttons where the list of subjects and the
    // gauges lie hidden: a click there reaches the screen's button, not the hidden part under it.
    struct Row
    {
        CWidget* part;
        float x, y; // a point inside the part, in screen fractions
    };
    const Row rows[] = {
        {page->m_pDialogue3, (133 + 100) / 1024.0f, (608 + 70) / 768.0f},
        {page->m_Argent.m_pPanel, (919 + 50) / 1024.0f, (442 + 25) / 768.0f},
        {page->m_Bidon.m_pPanel, (919 + 50) / 1024.0f, (296 + 70) / 768.0f},
    };
    for (const Row& row : rows)
    {
        ASSERT_NE(row.part, nullptr);
        row.part->SetVisible(true);
        EXPECT_NE(row.part->HitTest(row.x, row.y), nullptr) << row.part->m_Name;
        row.part->SetVisible(false);
        EXPECT_EQ(row.part->HitTest(row.x, row.y), nullptr) << row.part->m_Name;
    }
}

// The list of subjects left hidden takes no click on its links in its own update either: only
// the shown list answers one (its script is told "Goto" with the link's text id).
TEST_F(GameInterfaceTest, AHiddenListOfSubjectsTakesNoLinkClick)
{
    CDialogueAreaWidget* area = page->m_pDialogue3;
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->m_pItem, nullptr);
    ASSERT_EQ(area->m_pItem->GetKind(), KIND_LINK_TEXT);
    auto* links = static_cast<CLinkTextItem*>(area->m_pItem);
    ASSERT_TRUE(links->SetText("@7701[Demander pour la porte]", ALIGN_LEFT, VALIGN_TOP));
    links->SetPos(133.0f / W, 608.0f / H);
    links->SetVisible(true);
    links->Enable(true);
    ASSERT_FALSE(links->m_Links.empty());
    const LinkRecord& link = links->m_Links[0];
    const pagetest::MouseFrame over{133 + (link.left + link.right) / 2, 608 + (link.top + link.bottom) / 2};
    pagetest::MouseFrame click = over;
    click.left = true;
    for (const bool shown : {false, true})
    {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        area->SetVisible(shown);
        Actions();
        Latch(over);
        area->Update(1000);
        Latch(click);
        area->Update(1020);
        EXPECT_EQ(Actions(), shown ? "MultipleChoiceArea:Goto:7701;" : "");
        EXPECT_EQ(core->GetClickLatches()[0] == 0, shown) << "the click is taken only by the shown list";
        Latch(over);
    }
}

TEST_F(GameInterfaceTest, AnInformationLineTakenDownWhileAScreenWasOpenStaysDown)
{
    // The line shown when a screen borrows the parts comes back with them when it is still that
    // line; one that went while the screen was open (the taken object's frame emptied, its time
    // ran out, the screen's own hint over a control replaced it) does not come back with the
    // others to follow the player through the game.
    CWidgetGroup panel("Borrower", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    const struct
    {
        const char* what;
        void (*meanwhile)(CGameInterface*);
        bool back;
    } rows[] = {
        {"left as it was", [](CGameInterface*) {}, true},
        {"taken down", [](CGameInterface* p) { p->DisplayInfoText(nullptr, 0xFFFFFFFFu); }, false},
        {"replaced by the screen's hint", [](CGameInterface* p) { p->DisplayInfoText("Hint", 0xFFFFFFFFu); }, false},
    };
    for (const auto& row : rows)
    {
        page->DisplayStickyInfo("Vous prenez : la cl\xE9", 0xFFFFFFFFu);
        HudVisibility record;
        page->HideHud(&panel, record);
        page->HideAllParts();
        row.meanwhile(page.get());
        page->RestoreHud(&panel, record, true);
        EXPECT_EQ(page->m_pTxtInfo->m_bVisible, row.back) << row.what;
    }
}

// A screen opened over another that borrows the parts (the comics over the gallery) gives them
// back to that screen, whose back-to-game button shows and takes clicks again; the outer screen
// then gives them back to the page in their built order.
TEST_F(GameInterfaceTest, PartsLentTwiceGoBackToTheScreenThatLentThemOn)
{
    CWidgetGroup gallery("Gallery", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    CWidgetGroup comics("Comics", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    const std::deque<CWidget*> builtOrder = page->GetRoot()->m_Children;
    HudVisibility outer, inner;
    page->HideHud(&gallery, outer);
    page->HideAllParts();
    page->ShowBackToGame(true);

    page->HideHud(&comics, inner);
    page->HideAllParts();
    EXPECT_EQ(page->m_pBackToGame->m_pParent, &comics);
    EXPECT_TRUE(gallery.m_Children.empty());
    page->RestoreHud(&comics, inner, true);
    EXPECT_TRUE(comics.m_Children.empty());
    for (const char* name : kLent)
        EXPECT_EQ(Find(&gallery, name) ? Find(&gallery, name)->m_pParent : nullptr, &gallery) << name;
    EXPECT_TRUE(page->m_pBackToGame->m_bVisible);
    EXPECT_EQ(gallery.HitTest(page->m_pBackToGame->m_X + 0.001f, page->m_pBackToGame->m_Y + 0.001f),
              page->m_pBackToGame);

    page->RestoreHud(&gallery, outer, true);
    EXPECT_TRUE(gallery.m_Children.empty());
    EXPECT_EQ(page->GetRoot()->m_Children, builtOrder);
}

TEST_F(GameInterfaceTest, BackToGameWearsAScreensCloseFaceAndHintOnlyWhileLent)
{
    // The button is the page script's on the page itself (the game's menu) and closes the screen it
    // is lent to: each place has its face and its hint, also when a screen lends it on.
    DestroyPage();
    LoadStrings({{33, "", "Menu du jeu"}, {7560, "", "Fermer"}});
    BuildPage();
    CWidgetGroup gallery("Gallery", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    CWidgetGroup comics("Comics", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    const uint32_t onPage = 0xC02020u, closing = 0x20C040u;
    auto face = [&](CWidgetGroup& where) {
        Clear(GetBackBuffer(), 0xFF000000u);
        where.Draw();
        return Pixel(986, 681);
    };
    page->ShowBackToGame(true);
    EXPECT_EQ(face(*page->GetRoot()), onPage);
    EXPECT_EQ(page->m_pBackToGame->m_HintText, "Menu du jeu");

    HudVisibility outer, inner;
    page->HideHud(&gallery, outer);
    page->HideAllParts();
    page->ShowBackToGame(true);
    EXPECT_EQ(face(gallery), closing);
    EXPECT_EQ(page->m_pBackToGame->m_HintText, "Fermer");
    ASSERT_NE(page->m_pBackToGame->m_pItem, nullptr);
    EXPECT_EQ(page->m_pBackToGame->m_pItem->GetName(), "ButtonBackToGame");

    page->HideHud(&comics, inner);
    page->ShowBackToGame(true);
    EXPECT_EQ(face(comics), closing);
    page->RestoreHud(&comics, inner, true);
    EXPECT_EQ(face(gallery), closing);
    EXPECT_EQ(page->m_pBackToGame->m_HintText, "Fermer");

    page->RestoreHud(&gallery, outer, true);
    EXPECT_EQ(face(*page->GetRoot()), onPage);
    EXPECT_EQ(page->m_pBackToGame->m_HintText, "Menu du jeu");
}

// A part of chunk 8 that writes its name and checks it on reading, and logs the order.
class NamedPart : public ISaveChunkOwner
{
public:
    NamedPart(std::string name, std::string& log, bool fails = false) : name(std::move(name)), log(log), fails(fails)
    {
    }
    bool SaveChunk(save::COutput& out) override
    {
        log += "save " + name + ";";
        out.String(name);
        return !fails;
    }
    bool LoadChunk(CReader& in) override
    {
        log += "load " + name + ";";
        std::string read;
        return save::ReadText(in, read, 64) && read == name && !fails;
    }
    std::string name;
    std::string& log;
    bool fails;
};

TEST_F(GameInterfaceTest, TheEighthChunkRoundTripsItsPartsInOrderAndFailsOnAShortChunk)
{
    save::COutput out;
    // Without the game's save manager there is nothing to write through.
    EXPECT_FALSE(page->SaveChunk8(out));

    CGameSaveManager saves;
    std::string log;
    NamedPart dialogues("dialogues", log), ideograms("ideograms", log), vending("vending", log),
        history("history", log);
    saves.SetChunkOwner(SavePart::Dialogues, &dialogues);
    saves.SetChunkOwner(SavePart::Ideograms, &ideograms);
    saves.SetChunkOwner(SavePart::Vending, &vending);
    saves.SetChunkOwner(SavePart::History, &history);
    core->SetSaveManager(&saves);

    ASSERT_TRUE(page->SaveChunk8(out));
    EXPECT_EQ(log, "save dialogues;save ideograms;save vending;save history;");
    log.clear();
    {
        CReader in(out.Data().data(), out.Size());
        EXPECT_TRUE(page->LoadChunk8(in));
        EXPECT_EQ(in.Remaining(), 0u);
    }
    EXPECT_EQ(log, "load dialogues;load ideograms;load vending;load history;");

    // A chunk cut inside the vending part stops there (the history part is a length and 7 bytes).
    log.clear();
    {
        CReader in(out.Data().data(), out.Size() - 11 - 2);
        EXPECT_FALSE(page->LoadChunk8(in));
    }
    EXPECT_EQ(log, "load dialogues;load ideograms;load vending;");

    // A part that fails to save stops the chunk there.
    log.clear();
    ideograms.fails = true;
    save::COutput again;
    EXPECT_FALSE(page->SaveChunk8(again));
    EXPECT_EQ(log, "save dialogues;save ideograms;");
    core->SetSaveManager(nullptr);
}
} // namespace

namespace
{
// Writes the back buffer as a binary PPM (for a look at the page).
void WriteScreenshot(const char* path)
{
    CDirectDrawSurface& back = GetBackBuffer();
    std::string bytes = "P6\n" + std::to_string(back.width) + " " + std::to_string(back.height) + "\n255\n";
    CSurfaceLock lock(back, SURFACE_LOCK_READ);
    for (uint32_t y = 0; y < back.height; ++y)
        for (uint32_t x = 0; x < back.width; ++x)
        {
            uint32_t v = 0;
            std::memcpy(&v, back.PixelAddress(int32_t(x), int32_t(y)), 4);
            bytes += char((v >> 16) & 0xFF);
            bytes += char((v >> 8) & 0xFF);
            bytes += char(v & 0xFF);
        }
    test::WriteFile(path, bytes);
}

TEST_F(GameInterfaceTest, TheWholePageDrawsItsShownParts)
{
    auto held = Sprite("Key", "Spr\\I_Quitter.SPR");
    auto taken = Sprite("Note", "Spr\\I_atelier_txt_haut.SPR");
    Clear(GetBackBuffer(), 0xFF808080u);
    page->m_bDialogueAreaShown = true;
    page->ShowBidon(true);
    page->SetBidonLevel(60);
    page->DisplayArgent(true);
    page->SetArgent(1234);
    page->DisplayQI(true);
    page->SetQI(87);
    page->ShowBackToGame(true);
    page->Drag(held.get());
    page->m_pTaken->SetObject(taken.get(), ANCHOR_DEFAULT, true, true, 3000, false, false);
    page->m_pTaken->m_nTransparency = 31;
    page->m_pTaken->SetVisible(true);
    page->DisplayInfoText("Une clef rouillee", 0xFFFFFFFFu);
    page->DisplayTimedText("Le grenier est ferme a clef.", 3000, 0xFFFFFF80u);
    page->Draw();
    if (const char* path = std::getenv("ALDANE_HUD_SHOT"))
        WriteScreenshot(path);
    // The panels in their colours, the backdrops darker than the grey behind them.
    EXPECT_EQ(Pixel(925, 300), 0x304070u);
    EXPECT_EQ(Pixel(925, 446), 0x806000u);
    EXPECT_EQ(Pixel(15, 605), 0x008080u);
    EXPECT_LT(Pixel(140, 750) & 0xFF, 0x80u);
    EXPECT_LT(Pixel(1015, 10) & 0xFF, 0x80u);
    EXPECT_EQ(Pixel(500, 400), 0x808080u);
    page->Drag(nullptr);
}
} // namespace
