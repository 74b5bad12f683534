// An ordered list of pixel rectangles, each with one value: the text layout appends one per
// laid-out line (its value is the address of the line's first byte in the text) and the text
// items read them back to know where their lines lie.
#pragma once
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CRectList
{
public:
    // The value is wide enough to hold an address.
    using Value = intptr_t;

    CRectList() = default;
    ~CRectList();
    CRectList(const CRectList&) = delete;
    CRectList& operator=(const CRectList&) = delete;

    // Appends the rectangle (x, y, x + width, y + height) with the value; answers true.
    bool Add(int x, int y, int width, int height, Value value);
    // The rectangle or value of a record; false, leaving the output as it was, when the index is
    // not below the count (a negative index included) or the output is null.
    bool GetRect(int index, RECT* rect) const;
    bool GetValue(int index, Value* value) const;
    int GetCount() const { return static_cast<int>(m_Records.size()); }
    void Clear();

private:
    struct Record
    {
        RECT rect{0, 0, 0, 0};
        Value value = 0;
    };
    std::vector<std::unique_ptr<Record>> m_Records;
};
