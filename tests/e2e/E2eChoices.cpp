/*
 * Collects the subjects of the conversation list shown on the game's main page, as the player sees
 * them. ShownChoices walks the list's link pieces, merges neighbouring pieces that share a card
 * index into one text and one screen rectangle, and for a piece in its hover state reads the back
 * buffer once to test for the hover colour. ChoiceTexts, ChoicePoint and Choice are all built on
 * it, and each call reads the list afresh.
 */
#include "E2eChoices.h"

#include "E2eDriver.h"
#include "core/Core.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"

#include <algorithm>

namespace e2e
{
namespace
{
// The list's link item while the list shows.
CLinkTextItem* ShownList()
{
    CCore* core = CCore::PeekCore();
    auto* page = core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
    // No list while the core, the game page, its choice flag or a visible third dialogue widget is
    // missing.
    if (!page || !page->m_bMultipleChoiceShown || !page->m_pDialogue3 || !page->m_pDialogue3->m_bVisible)
        return nullptr;
    return dynamic_cast<CLinkTextItem*>(page->m_pDialogue3->m_pItem);
}

// Whether the last frame shows pixels of the colour (its red, green and blue) in the rectangle.
bool Shows(const std::vector<uint32_t>& pixels, const ShownChoice& choice, uint32_t colour)
{
    const int width = ScreenWidth(), height = ScreenHeight();
    // The rectangle is clipped to the screen and includes its right and bottom edges; only the low
    // 24 bits (the colour without its top byte) are compared.
    for (int y = std::max(choice.top, 0); y <= std::min(choice.bottom, height - 1); ++y)
        for (int x = std::max(choice.left, 0); x <= std::min(choice.right, width - 1); ++x)
            if ((pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                return true;
    return false;
}
} // namespace

std::vector<ShownChoice> ShownChoices()
{
    std::vector<ShownChoice> choices;
    CLinkTextItem* list = ShownList();
    if (!list)
        return choices;
    // The list's position is a screen fraction rounded to the nearest pixel, and the links'
    // rectangles are offsets from it: 0.25 on a width of 1024 gives x 256.
    const int x = int(list->GetX() * float(ScreenWidth()) + 0.5f);
    const int y = int(list->GetY() * float(ScreenHeight()) + 0.5f);
    std::vector<uint32_t> pixels;
    for (const LinkRecord& link : list->m_Links)
    {
        // The pieces of one subject follow each other.
        if (choices.empty() || choices.back().id != link.cardIndex)
        {
            ShownChoice choice;
            choice.id = link.cardIndex;
            choice.left = x + link.left;
            choice.top = y + link.top;
            choice.right = x + link.right;
            choice.bottom = y + link.bottom;
            choices.push_back(choice);
        }
        // Only adjacent pieces merge: a card index that comes back after another subject starts a
        // new entry.
        ShownChoice& choice = choices.back();
        choice.text += (choice.text.empty() ? "" : " ") + link.text;
        choice.left = std::min(choice.left, x + link.left);
        choice.top = std::min(choice.top, y + link.top);
        choice.right = std::max(choice.right, x + link.right);
        choice.bottom = std::max(choice.bottom, y + link.bottom);
        if (link.state == LINK_HOVER)
        {
            // The back buffer is read at most once per call, and only if some piece is hovered;
            // the test uses the rectangle merged so far.
            if (pixels.empty())
                pixels = ReadBackBuffer();
            choice.lit = Shows(pixels, choice, list->m_nHoverColour);
        }
    }
    return choices;
}

std::string ChoiceTexts()
{
    std::string texts;
    for (const ShownChoice& choice : ShownChoices())
        texts += (texts.empty() ? "" : ", ") + choice.text;
    return texts;
}

bool ChoicePoint(int32_t id, Point& point)
{
    for (const ShownChoice& choice : ShownChoices())
        if (choice.id == id)
        {
            // Integer halves: left 100 and right 201 give x 150.
            point = {(choice.left + choice.right) / 2, (choice.top + choice.bottom) / 2};
            return true;
        }
    return false;
}

StepList::Where Choice(int32_t id)
{
    return [id](Point& point) { return ChoicePoint(id, point); };
}
} // namespace e2e
