// The game's full-screen modules as the screen factory makes them. The modules whose pages and
// logic are not in the program yet are placeholders: opening one logs that the screen is not
// available and the core goes back to the previous page.
#pragma once
#include "core/ScriptObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CUnavailableScreen : public CScriptObject
{
public:
    explicit CUnavailableScreen(const char* screen) : m_Screen(screen) {}
    // Logs that the screen is not available and answers false: the core closes the module.
    bool Init() override;
    void Update(int32_t) override {}
    void Draw() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }
    const std::string& GetScreen() const { return m_Screen; }

private:
    std::string m_Screen;
};

// One placeholder class per module, so that each screen name keeps its own type.
#define ALDANE_UNAVAILABLE_SCREEN(Class, Screen)                                                                       \
    class Class : public CUnavailableScreen                                                                            \
    {                                                                                                                  \
    public:                                                                                                            \
        Class() : CUnavailableScreen(Screen) {}                                                                        \
    };
ALDANE_UNAVAILABLE_SCREEN(CJournal, "Journal")
ALDANE_UNAVAILABLE_SCREEN(CAtelier, "Atelier")
ALDANE_UNAVAILABLE_SCREEN(CCombiHistory, "CombiHistory")
ALDANE_UNAVAILABLE_SCREEN(CBalance, "Balance")
ALDANE_UNAVAILABLE_SCREEN(CClavierNumerique, "ClavierNumerique")
ALDANE_UNAVAILABLE_SCREEN(CRobinet, "Robinet")
ALDANE_UNAVAILABLE_SCREEN(CIdeogrammes, "Ideogrammes")
ALDANE_UNAVAILABLE_SCREEN(CPolygones, "Polygones")
ALDANE_UNAVAILABLE_SCREEN(CBoitierDeCommande, "BoitierDeCommande")
ALDANE_UNAVAILABLE_SCREEN(CLongueVue, "LongueVue")
ALDANE_UNAVAILABLE_SCREEN(CPorteNez, "PorteNez")
ALDANE_UNAVAILABLE_SCREEN(CEducateurHarmonique, "EducateurHarmonique")
ALDANE_UNAVAILABLE_SCREEN(CDistributeur, "Distributeur")
#undef ALDANE_UNAVAILABLE_SCREEN

// The comics screen keeps the name of the comics it shows and the story its script describes
// through the comics text commands.
class CComics : public CUnavailableScreen
{
public:
    CComics() : CUnavailableScreen("Comics") {}

    // A panel's time in ms; its end time is the time plus the previous panel's end time now
    // (0 for panel 0 and for a previous panel without one).
    void SetFrameTime(int32_t panel, int32_t ms);
    // A panel's line: text id and kind (0 voice-over, 1 spoken line, 2 caption).
    void SetFrameText(int32_t panel, int32_t textId, int32_t kind);

    std::string m_ComicsName;
    std::string m_SpriteName;
    std::map<int32_t, int32_t> m_FrameTimes;
    std::map<int32_t, int32_t> m_FrameEndTimes;
    std::string m_SoundName;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_FrameTexts;
    bool m_bClear = true;
    uint32_t m_nCaptionColour = 0xFF000000u;
};

// Opened from the scene (flag 1) or from the inventory (flag 0).
class CIdeogramme : public CUnavailableScreen
{
public:
    explicit CIdeogramme(int32_t fromScene) : CUnavailableScreen("Ideogramme"), m_nFromScene(fromScene) {}
    int32_t m_nFromScene;
};

class CEnquete : public CUnavailableScreen
{
public:
    explicit CEnquete(int32_t fromScene) : CUnavailableScreen("Enquete"), m_nFromScene(fromScene) {}
    int32_t m_nFromScene;
};

// A zoom view on an object: the default module script, its own page script.
class CZoomer : public CUnavailableScreen
{
public:
    CZoomer(const char* screen, const char* pageScript) : CUnavailableScreen(screen), m_PageScript(pageScript) {}
    std::string m_PageScript;
};

class CZoomPapierBrule : public CZoomer
{
public:
    explicit CZoomPapierBrule(const char* pageScript) : CZoomer("ZoomPapierBrule", pageScript) {}
};

class CZoomLivresFormules : public CZoomer
{
public:
    explicit CZoomLivresFormules(const char* pageScript) : CZoomer("ZoomLivresFormules", pageScript) {}
};
