// The screen factory and the transition factory of the game.
#include "game/app/GameApp.h"

#include "display/Transition.h"
#include "game/atelier/Atelier.h"
#include "game/app/CombiHistoryScreen.h"
#include "game/app/Credits.h"
#include "game/app/Enquete.h"
#include "game/app/IdeogramScreen.h"
#include "game/app/Journal.h"
#include "game/app/MediaViewer.h"
#include "game/app/Menus.h"
#include "game/app/MsgBoxScreen.h"
#include "game/app/MusicManager.h"
#include "game/app/Screens.h"

#include <new>
#include <strings.h>

namespace
{
// One row of the screen table: a name and a function that returns a new module, or null when the
// allocation fails.
struct ScreenEntry
{
    const char* name;
    CScriptObject* (*make)();
};

// Both makers use nothrow new, so a failed allocation gives null. In the table the plain name gets
// flag 1 and its "ViaInventaire" form gets flag 0.
template <class Module> CScriptObject* Make() { return new (std::nothrow) Module(); }
template <class Module, int32_t Flag> CScriptObject* MakeWithFlag() { return new (std::nothrow) Module(Flag); }
// Zoom modules get no module script (the default) and their page script.
template <class Module> CScriptObject* MakeZoom(const char* pageScript)
{
    return new (std::nothrow) Module(nullptr, pageScript);
}

// Builds the page script path by joining string literals, so "ZoomPapierBrule" in "Capsule" gives
// "scp\Capsule\ZoomPapierBrule.scp". The lambda captures nothing, so it converts to the table's
// function pointer.
#define ALDANE_ZOOM(Screen, Class, Folder)                                                                             \
    {Screen, [] { return MakeZoom<Class>("scp\\" Folder "\\" Screen ".scp"); }}

// Matched in this order, without regard to case.
const ScreenEntry SCREENS[] = {
    {"Menus", &Make<CMenus>},
    {"Journal", &Make<CJournal>},
    {"Credits", &Make<CCredits>},
    {"Atelier", &Make<CAtelier>},
    {"CombiHistory", &Make<CCombiHistory>},
    {"Ideogramme", &MakeWithFlag<CIdeogramme, 1>},
    {"IdeogrammeViaInventaire", &MakeWithFlag<CIdeogramme, 0>},
    {"Enquete", &MakeWithFlag<CEnquete, 1>},
    {"EnqueteViaInventaire", &MakeWithFlag<CEnquete, 0>},
    {"Comics", &Make<CComics>},
    {"MsgBox", &Make<CMsgBoxScreen>},
    {"Balance", &Make<CBalance>},
    {"ClavierNumerique", &Make<CClavierNumerique>},
    {"Robinet", &Make<CRobinet>},
    {"Ideogrammes", &Make<CIdeogrammes>},
    {"Polygones", &Make<CPolygones>},
    {"BoitierDeCommande", &Make<CBoitierDeCommande>},
    {"LongueVue", &Make<CLongueVue>},
    {"PorteNez", &Make<CPorteNez>},
    {"EducateurHarmonique", &Make<CEducateurHarmonique>},
    {"Distributeur", &Make<CDistributeur>},
    {"Bonus", &Make<CMediaViewer>},
    ALDANE_ZOOM("ZoomPortefeuilleHalvard", CZoomer, "Capsule"),
    ALDANE_ZOOM("ZoomPortefeuilleOstrick", CZoomer, "Capsule"),
    ALDANE_ZOOM("ZoomLettreDechiree", CZoomer, "Capsule"),
    ALDANE_ZOOM("ZoomPapierBrule", CZoomPapierBrule, "Capsule"),
    ALDANE_ZOOM("ZoomLettreChapeau", CZoomer, "Capsule"),
    ALDANE_ZOOM("ZoomLivresFormules", CZoomLivresFormules, "SalleLabo"),
};
#undef ALDANE_ZOOM

// Transition codes.
constexpr int32_t CODE_FADE_TO_BLACK = 32000;
// Every code from 32000 up fades to black; only exactly 33000 gets the long fade.
constexpr int32_t CODE_LONG_FADE_TO_BLACK = 33000;
} // namespace

// Counted from the array itself, so a new table entry needs no other change.
size_t CGameApp::GetScreenCount() { return sizeof(SCREENS) / sizeof(SCREENS[0]); }

// Null for an index past the table.
const char* CGameApp::GetScreenName(size_t index) { return index < GetScreenCount() ? SCREENS[index].name : nullptr; }

// Gives null for a null name, an unknown name or a failed allocation. Otherwise it returns the
// first case-insensitive match.
CScriptObject* CGameApp::MakeScreen(const char* name)
{
    if (!name)
        return nullptr;
    for (const ScreenEntry& entry : SCREENS)
        if (strcasecmp(entry.name, name) == 0)
            return entry.make();
    return nullptr;
}

bool CGameApp::CreateScreen(const char* name)
{
    CScriptObject* module = MakeScreen(name);
    if (!module)
        return false;
    // Kept before the page is posted, so StartComics and OpenMsgBox can reach the module right
    // after. On failure the previous value stays.
    m_pLastScreen = module;
    PostOpenPage(module);
    return true;
}

CTransition* CGameApp::CreateTransition(int32_t code)
{
    // The first value is the duration in ms; the second stays -1 for both effects.
    int32_t params[2] = {0, -1};
    CTransition* effect = nullptr;
    // Codes 1, 25 and 10 cross-fade, 10 over 2000 ms and the others over 350 ms. Any other code
    // below 32000 makes no effect: null is returned and the current effect is kept.
    if (code == 1 || code == 25 || code == 10)
    {
        effect = new (std::nothrow) CCrossFade();
        params[0] = code == 10 ? 2000 : 350;
    }
    else if (code >= CODE_FADE_TO_BLACK)
    {
        effect = new (std::nothrow) CFadeToBlack();
        params[0] = code == CODE_LONG_FADE_TO_BLACK ? 2000 : 700;
    }
    if (!effect)
        return nullptr;
    // The old effect is deleted only once a new one exists; the app owns the one it holds.
    delete m_pTransitionEffect;
    m_pTransitionEffect = effect;
    effect->SetParams(params);
    return effect;
}

void CGameApp::StartComics(const char* name)
{
    if (!CCore::GetCore()->CreateScreen("Comics"))
        return;
    // Relies on m_pLastScreen being the module just made; the cast skips any other kind. A null
    // name becomes an empty comic name.
    if (auto* comics = dynamic_cast<CComics*>(m_pLastScreen))
        comics->m_ComicsName = name ? name : "";
}

void CGameApp::OpenMsgBox(int32_t text, int32_t button1, int32_t unused, int32_t button3)
{
    if (!CCore::GetCore()->CreateScreen("MsgBox"))
        return;
    if (auto* box = dynamic_cast<CMsgBoxScreen*>(m_pLastScreen))
        box->Open(text, button1, unused, button3);
}

void CGameApp::CreateMusicManager()
{
    // Any earlier manager is deleted first. A failed allocation leaves the pointer null, and the
    // manager gets the default clock.
    delete m_pMusicManager;
    m_pMusicManager = new (std::nothrow) CMusicManager(GetSoundManager());
}
