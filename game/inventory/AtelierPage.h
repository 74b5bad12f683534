// What the inventory store asks of the workshop page while it is open: the page lives above the
// store (it borrows the in-game interface), so the store reaches it through this interface.
#pragma once
#include <cstdint>

class IAtelierPage
{
public:
    virtual ~IAtelierPage() = default;
    // Shows the text in the page's message line (unless an object is carried).
    virtual void ShowTimedMessage(const char* text, uint32_t colour) = 0;
    // Rebuilds the carried object's info text and its scroll.
    virtual void UpdateInfoScroll() = 0;
    // Shows the drag sprite under the mouse as the carried object.
    virtual void StartDrag() = 0;
    // The core cursor that the page selects on its next update (8 ordinary, 15 carrying).
    virtual void SetCursorIndex(int32_t index) = 0;
    // When the carried object bears oldName it becomes newName (an empty newName: it is gone).
    void ChangeDraggedObject(const char* oldName, const char* newName);
};
