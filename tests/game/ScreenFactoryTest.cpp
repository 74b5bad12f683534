// The screen factory: the 28 screen names and their modules, a module not in the program yet
// logging that its screen is not available and giving the previous page back, unknown names,
// and the transition codes.
#include "GameFixture.h"
#include "display/Transition.h"
#include "game/app/Enquete.h"
#include "game/app/IdeogramScreen.h"
#include "game/app/Menus.h"
#include "game/app/Screens.h"

#include <cctype>
#include <memory>
#include <set>

namespace
{
using GameScreens = gametest::StartedGame;

std::string Mixed(const std::string& name)
{
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(i % 2 ? std::toupper(out[i]) : std::tolower(out[i]));
    return out;
}
} // namespace

TEST(ScreenFactory, MapsEachScreenNameInAnyCaseToItsModule)
{
    ASSERT_EQ(CGameApp::GetScreenCount(), 28u);
    std::set<std::string> names;
    for (size_t i = 0; i < CGameApp::GetScreenCount(); ++i)
    {
        const std::string name = CGameApp::GetScreenName(i);
        names.insert(name);
        std::unique_ptr<CScriptObject> module(CGameApp::MakeScreen(Mixed(name).c_str()));
        ASSERT_NE(module, nullptr) << name;
    }
    EXPECT_EQ(names.size(), 28u);
    for (const char* unknown : {"", "Menu", "Menus ", "Zoom", "Profile1"})
        EXPECT_EQ(CGameApp::MakeScreen(unknown), nullptr) << unknown;
    EXPECT_EQ(CGameApp::MakeScreen(nullptr), nullptr);

    // The same class with the flag of where it was opened from, and zoom views with their page.
    struct FlagCase
    {
        const char* name;
        int32_t fromScene;
    };
    for (const FlagCase& c : {FlagCase{"Ideogramme", 1}, FlagCase{"IdeogrammeViaInventaire", 0}})
    {
        std::unique_ptr<CScriptObject> module(CGameApp::MakeScreen(c.name));
        auto* ideogramme = dynamic_cast<CIdeogramme*>(module.get());
        ASSERT_NE(ideogramme, nullptr) << c.name;
        EXPECT_EQ(ideogramme->m_nFromScene, c.fromScene) << c.name;
    }
    for (const FlagCase& c : {FlagCase{"Enquete", 1}, FlagCase{"EnqueteViaInventaire", 0}})
    {
        std::unique_ptr<CScriptObject> module(CGameApp::MakeScreen(c.name));
        auto* enquete = dynamic_cast<CEnquete*>(module.get());
        ASSERT_NE(enquete, nullptr) << c.name;
        EXPECT_EQ(enquete->m_nFromScene, c.fromScene) << c.name;
    }
    struct ZoomCase
    {
        const char* name;
        const char* page;
    };
    for (const ZoomCase& c : {ZoomCase{"ZoomPortefeuilleHalvard", "scp\\Capsule\\ZoomPortefeuilleHalvard.scp"},
                              ZoomCase{"ZoomPapierBrule", "scp\\Capsule\\ZoomPapierBrule.scp"},
                              ZoomCase{"ZoomLivresFormules", "scp\\SalleLabo\\ZoomLivresFormules.scp"}})
    {
        std::unique_ptr<CScriptObject> module(CGameApp::MakeScreen(c.name));
        auto* zoom = dynamic_cast<CZoomer*>(module.get());
        ASSERT_NE(zoom, nullptr) << c.name;
        EXPECT_STREQ(zoom->GetPageScript(), c.page);
        EXPECT_STREQ(zoom->GetModuleScript(), "scp\\Puzzles\\ZP3Zoomer.scp");
    }
    std::unique_ptr<CScriptObject> papier(CGameApp::MakeScreen("ZoomPapierBrule"));
    EXPECT_NE(dynamic_cast<CZoomPapierBrule*>(papier.get()), nullptr);
    std::unique_ptr<CScriptObject> menus(CGameApp::MakeScreen("MENUS"));
    EXPECT_NE(dynamic_cast<CMenus*>(menus.get()), nullptr);
}

TEST_F(GameScreens, AnUnknownScreenIsRefusedAndEachComicsStoryGivesThePreviousPageBack)
{
    // The start-up asked for the main menu, which the next frame opens.
    Frame(2);
    CScriptObject* page = game->GetOpenPage();
    ASSERT_NE(dynamic_cast<CMenus*>(page), nullptr);
    capture.Clear();
    EXPECT_FALSE(game->CreateScreen("NoSuchScreen"));
    Frame(3);
    EXPECT_EQ(game->GetOpenPage(), page);
    // Each comics request makes a new module, which the core opens and closes in turn: without a
    // comics script of that name a story has no panel and ends at once (once the cross-fade of
    // the story closed before it has ended).
    capture.Clear();
    game->StartComics("Planche1");
    game->StartComics("Planche2");
    Frame();
    EXPECT_NE(game->GetOpenPage(), page);
    for (int i = 0; i < 200 && game->GetOpenPage() != page; ++i)
    {
        Sleep(10);
        Frame();
    }
    EXPECT_EQ(game->GetOpenPage(), page);
    EXPECT_EQ(capture.Text().find("non disponible"), std::string::npos) << capture.Text();
    size_t first = capture.Text().find("CSprItem");
    ASSERT_NE(first, std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("CSprItem", first + 1), std::string::npos) << capture.Text();
}

namespace
{
// A start-up whose option "sLoadAndSet" leaves the start to the scripts.
class GameLoadAndSet : public gametest::StartedGame
{
protected:
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
};
} // namespace

TEST_F(GameLoadAndSet, OpensNoScreenAtStart)
{
    Frame(2);
    EXPECT_EQ(capture.Text().find("non disponible"), std::string::npos) << capture.Text();
}

TEST_F(GameScreens, TransitionCodesMakeTheirEffectsAndOthersKeepTheHeldOne)
{
    struct Case
    {
        int32_t code;
        bool crossFade;
        int32_t duration; // 0: no effect
    };
    const Case cases[] = {
        {1, true, 350},      {25, true, 350},     {10, true, 2000},   {33000, false, 2000}, {32000, false, 700},
        {32001, false, 700}, {99999, false, 700}, {31999, false, 0},  {5, false, 0},        {0, false, 0},
        {-1, false, 0},      {2, false, 0},       {26, false, 0},
    };
    CTransition* held = game->CreateTransition(1);
    ASSERT_NE(held, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        CTransition* effect = game->CreateTransition(c.code);
        if (!c.duration)
        {
            EXPECT_EQ(effect, nullptr);
            EXPECT_EQ(game->GetTransitionEffect(), held);
            continue;
        }
        ASSERT_NE(effect, nullptr);
        held = effect;
        EXPECT_EQ(game->GetTransitionEffect(), effect);
        EXPECT_EQ(effect->m_nDuration, c.duration);
        EXPECT_EQ(dynamic_cast<CCrossFade*>(effect) != nullptr, c.crossFade);
        if (auto* black = dynamic_cast<CFadeToBlack*>(effect))
        {
            EXPECT_EQ(black->m_nScript, -1);
        }
    }
}
