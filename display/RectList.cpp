/*
 * Keeps appended rectangles in order, each with its value in its own heap record, and reads a
 * record back by its index.
 */
#include "display/RectList.h"

CRectList::~CRectList() { Clear(); }

bool CRectList::Add(int x, int y, int width, int height, Value value)
{
    auto record = std::make_unique<Record>();
    // The stored rectangle holds the right and bottom edges rather than the size: (10, 20, 30, 40)
    // is kept as left 10, top 20, right 40, bottom 60.
    record->rect = {x, y, x + width, y + height};
    record->value = value;
    m_Records.push_back(std::move(record));
    return true;
}

bool CRectList::GetRect(int index, RECT* rect) const
{
    if (!rect || static_cast<unsigned>(index) >= m_Records.size())
        return false;
    *rect = m_Records[static_cast<size_t>(index)]->rect;
    return true;
}

bool CRectList::GetValue(int index, Value* value) const
{
    if (!value || static_cast<unsigned>(index) >= m_Records.size())
        return false;
    *value = m_Records[static_cast<size_t>(index)]->value;
    return true;
}

void CRectList::Clear() { m_Records.clear(); }
