// The workshop page, as far as the inventory store reaches it: the cursor index, the timed
// message, the info scroll and the start of a drag. The page itself (its layout, events and
// combining area) comes with the workshop; until then these do nothing but keep their state.
#pragma once
#include "scene/Interface.h"

#include <cstdint>

class CAtelierInterface : public CInterface
{
public:
    CAtelierInterface(int32_t viewportWidth, int32_t viewportHeight) : CInterface(viewportWidth, viewportHeight) {}

    // Shows the text in the page's message line for the time (0xFFFFFFFF: until replaced).
    virtual void ShowTimedMessage(const char* text, uint32_t time);
    // Rebuilds the carried object's info text and its scroll.
    virtual void UpdateInfoScroll();
    // Shows the drag sprite under the mouse as the carried object.
    virtual void StartDrag();
    // When the carried object bears oldName it becomes newName (an empty newName: it is gone).
    void ChangeDraggedObject(const char* oldName, const char* newName);

    int32_t m_nCursorIndex = 8;
};
