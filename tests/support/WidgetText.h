// What a widget of a page shows as text: the in-game interface's text area and information line,
// a page's labels.
#pragma once
#include "scene/TxtItem.h"
#include "scene/Widget.h"

#include <string>

namespace test
{
// The text of the widget's text item while the widget is visible; "" otherwise.
inline std::string ShownText(const CWidget* widget)
{
    if (!widget || !widget->m_bVisible || !widget->m_pItem || widget->m_pItem->GetKind() != KIND_TEXT)
        return "";
    return static_cast<const CTxtItem*>(widget->m_pItem)->GetText();
}
} // namespace test
