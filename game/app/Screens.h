// The game's full-screen modules as the screen factory makes them. The modules whose pages and
// logic are not in the program yet are placeholders: opening one logs that the screen is not
// available and the core goes back to the previous page.
#pragma once
#include "core/ScriptObject.h"
#include "game/puzzles/PuzzleScreens.h"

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
ALDANE_UNAVAILABLE_SCREEN(CBalance, "Balance")
ALDANE_UNAVAILABLE_SCREEN(CPolygones, "Polygones")
ALDANE_UNAVAILABLE_SCREEN(CBoitierDeCommande, "BoitierDeCommande")
ALDANE_UNAVAILABLE_SCREEN(CLongueVue, "LongueVue")
ALDANE_UNAVAILABLE_SCREEN(CEducateurHarmonique, "EducateurHarmonique")
ALDANE_UNAVAILABLE_SCREEN(CDistributeur, "Distributeur")
#undef ALDANE_UNAVAILABLE_SCREEN

// The comics screen.
#include "game/app/Comics.h"
