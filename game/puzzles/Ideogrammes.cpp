/*
 * Supplies the shared pick grid with this board's layout, its ideogram table and button sheet, and
 * the rule its answer check applies.
 */
#include "game/puzzles/Ideogrammes.h"

#include "scene/JpegItem.h"
#include "script/ScriptFunction.h"

namespace
{
constexpr CPickGridPage::Layout LAYOUT = {"Ideogrammes", "IDEOGRAM(%d)", "SPR_IDEOGRAM(%d,%d)", 427, 62, 213, 71, 56, 50,
                                          CIdeogrammesInterface::PICKS};
} // namespace

const int32_t CIdeogrammesInterface::IDEOGRAMS[CELLS] = {17, 1, 6, 3, 8, 7, 19, 11, 5, 18, 9, 10, 15, 0, 13, 16};
const int32_t CIdeogrammesInterface::REQUIRED[PICKS] = {13, 11, 5};

CIdeogrammesInterface::CIdeogrammesInterface() : CPickGridPage(LAYOUT) { m_keepsCursorShape = false; }

void CIdeogrammesInterface::Build()
{
    if (m_background)
        m_background->SetVisible(true);
    CPickGridPage::Build();
}

// Every required ideogram must be carried by at least one pick, and an unset pick (negative)
// matches none. Picks of cells 8, 14 and 7 carry 5, 13 and 11, so they are right in any order.
bool CIdeogrammesInterface::IsRight() const
{
    for (int32_t required : REQUIRED)
    {
        bool found = false;
        for (int32_t i = 0; i < PICKS; ++i)
            found = found || (m_picks[i] >= 0 && IDEOGRAMS[m_picks[i]] == required);
        if (!found)
            return false;
    }
    return true;
}

void CIdeogrammesInterface::UpdateRules(int32_t time)
{
    CScriptFunction::ChangeCursor(m_cursorShape);
    CheckPicks(time);
}
