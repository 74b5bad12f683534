// The ideogram grid: sixteen ideogram buttons on a fixed board. Three pressed buttons are checked a
// second later: they must carry the ideograms 13, 11 and 5, in any order.
#pragma once
#include "game/puzzles/PickGrid.h"

#include <cstdint>

class CIdeogrammesInterface : public CPickGridPage
{
public:
    static constexpr int32_t PICKS = 3;
    static const int32_t IDEOGRAMS[CELLS];
    static const int32_t REQUIRED[PICKS];

    CIdeogrammesInterface();

protected:
    const char* BackgroundFile() override { return "jpg\\PT_ideogrammes.jpg"; }
    const int32_t* CellIdeograms() const override { return IDEOGRAMS; }
    const char* ButtonFile() const override { return "Spr\\PT_Boutons_w03.SPR"; }
    bool IsRight() const override;
    void Build() override;
    // The cursor shape goes to the in-game interface before the answer check.
    void UpdateRules(int32_t time) override;
};
