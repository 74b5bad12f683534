// The workshop page over the in-game interface page, built as the core's main interface on the
// in-game page's headless 1024 x 768 screen, with the system clock driven by hand. The workshop's
// sprites are small sheets (24 tab frames, a six-frame shutter), its page script records the
// actions it receives, and objects are made as the scripts make them: a sprite in the core's
// item list for the picture, and the same item in the in-game page's list for its text ids.
#pragma once
#include "hud/HudFixture.h"

#include "game/atelier/AtelierInterface.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/Inventory.h"
#include "platform/system/Clock.h"
#include "resources/StringTable.h"
#include "scene/JpegItem.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace ateliertest
{
struct AtelierSheet
{
    const char* file;
    int32_t w, h;
    int32_t frames;
    uint32_t colour;
};

inline const AtelierSheet kAtelierSheets[] = {
    {"spr\\I_atelier_onglets.spr", 55, 38, 24, 0xFF806040u},
    {"Spr\\I_atelier_volet.SPR", 664, 131, 6, 0xFF404040u},
    {"Spr\\I_atelier_avatar.SPR", 100, 202, 2, 0xFF608060u},
    {"Spr\\I_Interrogation.spr", 93, 95, 1, 0xFFE0E000u},
    {"Spr\\I_Formule.spr", 35, 35, 2, 0xFFE0E0E0u},
    {"Spr\\I_atelier_clef.SPR", 71, 71, 1, 0xFFA0A0A0u},
    {"Spr\\I_atelier_objectifs_cadre.SPR", 48, 48, 1, 0xFF505050u},
    {"Spr\\I_Atelier_objectif.SPR", 32, 32, 1, 0xFF707070u},
    {"spr\\I_atelier_bouton1.SPR", 106, 38, 1, 0xFF303060u},
    {"spr\\I_atelier_bouton2.SPR", 106, 38, 1, 0xFF303060u},
    {"spr\\I_atelier_bouton3.SPR", 106, 38, 1, 0xFF303060u},
    {"spr\\I_atelier_bouton4.SPR", 106, 38, 1, 0xFF303060u},
    {"spr\\I_atelier_bouton5.SPR", 106, 38, 1, 0xFF303060u},
    {"SPR\\I_atelier_auto.spr", 106, 38, 1, 0xFF306030u},
    {"spr\\I_atelier_const_haut.SPR", 28, 28, 1, 0xFFC0C0C0u},
    {"spr\\I_atelier_const_bas.SPR", 28, 28, 1, 0xFFC0C0C0u},
    {"spr\\c_atelier.spr", 16, 16, 1, 0xFFFFFFFFu},
};

// The workshop page's script: it counts its Initialize calls in INITIALIZED.
inline const char* const kAtelierPageScript = "ATELIERINTERFACE = {}\n"
                                              "INITIALIZED = 0\n"
                                              "function ATELIERINTERFACE.Initialize()\n"
                                              "  INITIALIZED = INITIALIZED + 1\n"
                                              "end\n";

class AtelierTest : public hudtest::HudTest
{
protected:
    static constexpr const char* PAGE_SCRIPT = "scp\\Interface\\AtelierInterface.scp";

    void SetUp() override
    {
        HudTest::SetUp();
        for (const AtelierSheet& sheet : kAtelierSheets)
            WriteFrames(sheet.file, sheet.w, sheet.h, sheet.frames, sheet.colour);
        // Under the folder the in-game page's script made ("Scp"): the file system finds both
        // spellings there.
        WriteData("Scp\\Interface\\AtelierInterface.scp", kAtelierPageScript);
        BuildPage();
        core->SetCurrentInterface(page.get());
    }
    void TearDown() override
    {
        ClosePage();
        ResetInventory();
        // The core deletes a current page that is not its main one: these pages are the test's.
        if (core)
            core->SetCurrentInterface(nullptr);
        HudTest::TearDown();
    }

    // Makes the workshop page current over the in-game page and builds it.
    void OpenPage()
    {
        ClosePage();
        atelier = std::make_unique<CAtelierInterface>(W, H);
        atelier->m_pPreviousPage = page.get();
        core->SetCurrentInterface(atelier.get());
        ASSERT_TRUE(atelier->Create(PAGE_SCRIPT));
    }
    // The in-game page current again, the workshop page deleted.
    void ClosePage()
    {
        if (!atelier)
            return;
        if (core)
            core->SetCurrentInterface(page.get());
        atelier.reset();
    }

    // An object the scripts made: a sprite of the core's list under the object's name (a sheet
    // of one frame, or two for the arrival pile's second frame), known to the in-game page with
    // its text ids.
    CSprItem* MakeObject(const char* name, int32_t textId = -1, int32_t infoTextId = -1)
    {
        const std::string file = std::string("Spr\\Obj_") + name + ".SPR";
        WriteFrames(file, 60, 60, 2, 0xFF20A0E0u);
        CSprItem* item = new CSprItem();
        item->Create(name, file.c_str(), -1, 0.5f, 0.5f, W, H, true, false);
        item->StopAnim();
        item->m_DescrId = textId;
        item->m_LongDescrId = infoTextId;
        core->AddItem(item);
        page->m_Items.push_back(item);
        return item;
    }

    // The object carried as a click on the pile would leave it: in the store with its drag sprite.
    void Carry(const char* name)
    {
        CInventoryStore& store = GetInventory();
        store.m_Carried = CInventoryObject(name, -1, 0);
        store.m_pDragSprite = new CSprItem();
        store.m_pDragSprite->Create(name, (std::string("Spr\\Obj_") + name + ".SPR").c_str(), -1, 0.0f, 0.0f, 800,
                                    600, false);
    }

    // The in-game page's active text item, and the text it shows.
    CTxtItem* ActiveText() const
    {
        CWidget* area = page->m_pActiveInfoArea;
        return area && area->m_pItem && area->m_pItem->GetKind() == KIND_TEXT ? static_cast<CTxtItem*>(area->m_pItem)
                                                                              : nullptr;
    }
    std::string ShownText() const
    {
        CTxtItem* item = ActiveText();
        return item ? item->GetText() : "<none>";
    }

    // The names of the root's children, in order.
    std::vector<std::string> RootNames() const
    {
        std::vector<std::string> names;
        for (const CWidget* child : atelier->GetRoot()->m_Children)
            names.push_back(child->m_Name);
        return names;
    }

    CCombiManager& Combis() { return *page->GetCombiManager(); }

    // A frame of the workshop page after the clock moved on.
    void Step(uint32_t ms)
    {
        clock.Advance(double(ms) / 1000.0);
        atelier->Update(int32_t(timeGetTime()));
    }

    test::ManualClock clock{1000.0};
    std::unique_ptr<CAtelierInterface> atelier;
};
} // namespace ateliertest
