// The subjects a conversation proposes on the in-game page, as the player sees them: their texts
// in order, where each is drawn on the screen, whether it shows lit under the pointer, and the
// point where a player clicks one.
#pragma once
#include "E2eSteps.h"

#include <cstdint>
#include <string>
#include <vector>

namespace e2e
{
// A subject of the list: its text id and text, the rectangle of the screen its text covers (the
// pieces of a subject cut over two lines together; right and bottom included), and whether it is
// lit: in its under-the-pointer state, and drawn so (pixels of the hover colour in its rectangle
// of the last frame).
struct ShownChoice
{
    int32_t id = 0;
    std::string text;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool lit = false;
};

// The subjects shown, in order; none while the list is not shown.
std::vector<ShownChoice> ShownChoices();
// Their texts in order, ", " between them; "" while the list is not shown.
std::string ChoiceTexts();
// Where a player clicks the subject of that text id: the middle of its text; false while it is not
// shown.
bool ChoicePoint(int32_t id, Point& point);
StepList::Where Choice(int32_t id);
} // namespace e2e
