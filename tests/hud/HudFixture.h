// The in-game page on a headless 1024 x 768 screen: the interface test screen resized to the
// page's own size, every sprite of the page written as a small sheet of its own colour, a page
// script that records the actions it receives, and the system clock driven by hand.
#pragma once
#include "support/InterfaceFixture.h"

#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "views/SprFile.h"

#include <memory>
#include <string>
#include <vector>

namespace hudtest
{
struct SheetSpec
{
    const char* file;
    int32_t w, h;
    int32_t frames;
    uint32_t colour;
};

// The page's sprites: panels, bars, digits (ten frames), buttons and the frames' backgrounds.
inline const SheetSpec kPageSheets[] = {
    {"Spr\\I_saut_fond.SPR", 40, 200, 1, 0xFF405060u},
    {"Spr\\I_saut_barre.SPR", 20, 98, 1, 0xFF80C080u},
    {"Spr\\I_Saut_slider.SPR", 40, 8, 1, 0xFFFFFF00u},
    {"Spr\\I_atelier_bulles_fond.SPR", 105, 139, 1, 0xFF304070u},
    {"Spr\\I_atelier_bulles_barre.SPR", 60, 90, 1, 0xFF3080FFu},
    {"Spr\\I_Atelier_sablier_fond.SPR", 105, 139, 1, 0xFF705030u},
    {"Spr\\I_Atelier_sablier_barre.SPR", 60, 92, 1, 0xFFE0C060u},
    {"Spr\\I_Atelier_sablier.SPR", 20, 20, 4, 0xFFFFFFFFu},
    {"Spr\\I_Atelier_Altimetre_fond.SPR", 105, 139, 1, 0xFF306030u},
    {"Spr\\I_Atelier_Altimetre_slider.SPR", 50, 6, 1, 0xFFFF4040u},
    {"Spr\\I_Atelier_vitesse_fond.SPR", 105, 139, 1, 0xFF603060u},
    {"Spr\\I_Atelier_vitesse_aiguille.SPR", 60, 60, 5, 0xFFFF80FFu},
    {"Spr\\I_Argent.spr", 101, 49, 1, 0xFF806000u},
    {"Spr\\I_Argent1.spr", 20, 29, 10, 0xFFFFD000u},
    {"Spr\\I_Argent2.spr", 20, 29, 10, 0xFFFFD000u},
    {"Spr\\I_Argent3.spr", 20, 29, 10, 0xFFFFD000u},
    {"Spr\\I_Argent4.spr", 20, 29, 10, 0xFFFFD000u},
    {"Spr\\I_Atelier_QI.SPR", 102, 128, 2, 0xFF008080u},
    {"Spr\\I_atelier_compteur_A_1.SPR", 20, 29, 10, 0xFF00FFFFu},
    {"Spr\\I_atelier_compteur_A_2.SPR", 20, 29, 10, 0xFF00FFFFu},
    {"Spr\\I_atelier_compteur_A_3.SPR", 20, 29, 10, 0xFF00FFFFu},
    {"Spr\\I_zonetexte.SPR", 786, 170, 1, 0xFF202040u},
    {"Spr\\I_Quitter.SPR", 68, 68, 1, 0xFFC02020u},
    {"Spr\\I_Fermer.SPR", 68, 68, 1, 0xFF20C040u},
    {"Spr\\I_atelier_txt_haut.SPR", 28, 28, 1, 0xFFC0C0C0u},
    {"Spr\\I_atelier_txt_bas.SPR", 28, 28, 1, 0xFFC0C0C0u},
    {"Spr\\A_Cadre_objet_tenu.SPR", 100, 100, 1, 0xFF606060u},
    {"Spr\\A_prise_objet.SPR", 100, 100, 1, 0xFF906020u},
};

// Frame i of a sheet: the colour with its red channel stepped by i, so frames tell apart.
inline uint32_t FrameColour(uint32_t colour, int32_t frame) { return colour ^ (uint32_t(frame * 20) << 16); }

class HudTest : public pagetest::InterfaceTest
{
protected:
    static constexpr int32_t W = 1024, H = 768;

    void SetUp() override
    {
        InterfaceTest::SetUp();
        core->SetScreenWidth(W);
        core->SetScreenHeight(H);
        GetBackBuffer().Release();
        GetBackBuffer().Initialize(W, H, core->GetScreenFormat(), DDS_SYSTEM_MEMORY);
        Clear(GetBackBuffer(), 0xFF000000u);
        core->GetFontManager()->SetScreenSize(W, H);
        for (const SheetSpec& sheet : kPageSheets)
            WriteFrames(sheet.file, sheet.w, sheet.h, sheet.frames, sheet.colour);
        WriteData("Scp\\Interface.scp", "INTERFACE = {}\n"
                                        "function INTERFACE.ActionNotify(item, action, data, value)\n"
                                        "  ACTIONS = (ACTIONS or '') .. item .. ':' .. action .. ':' .. value .. ';'\n"
                                        "  return 1\n"
                                        "end\n");
        MouseButtons = 0;
    }
    void TearDown() override
    {
        DestroyPage();
        MouseButtons = 0;
        InterfaceTest::TearDown();
    }

    // A centred sheet of frames of one colour each (see FrameColour).
    void WriteFrames(const std::string& file, int32_t w, int32_t h, int32_t frames, uint32_t colour)
    {
        std::vector<uint32_t> colours;
        for (int32_t i = 0; i < frames; ++i)
            colours.push_back(FrameColour(colour, i));
        WriteSheet(file, w, h, colours, false, true);
    }

    // Builds the page as the game's main interface.
    void BuildPage()
    {
        page = std::make_unique<CGameInterface>();
        core->SetMainInterface(page.get());
        ASSERT_TRUE(page->Create("Scp\\Interface.scp"));
    }
    void DestroyPage()
    {
        if (core)
            core->SetMainInterface(nullptr);
        page.reset();
    }

    CWidget* Part(const char* name) { return Find(page->GetRoot(), name); }
    // A widget or group of the tree by name (a group's own FindByName looks at its children only).
    static CWidget* Find(CWidgetGroup* group, const char* name)
    {
        for (CWidget* child : group->m_Children)
        {
            if (child->m_Name == name)
                return child;
            if (CWidgetGroup* inner = dynamic_cast<CWidgetGroup*>(child))
                if (CWidget* found = Find(inner, name))
                    return found;
        }
        return nullptr;
    }

    // A sprite item of the sheet, owned by the caller.
    std::unique_ptr<CSprItem> Sprite(const char* name, const char* file)
    {
        auto sprite = std::make_unique<CSprItem>();
        EXPECT_TRUE(sprite->Create(name, file, -1, 0.0f, 0.0f, W, H, true, false));
        sprite->StopAnim();
        return sprite;
    }

    std::unique_ptr<CGameInterface> page;
};
} // namespace hudtest
