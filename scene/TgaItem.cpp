#include "scene/TgaItem.h"

bool CTgaItem::Create(const char* name, const char* file, CDirectDrawWindow* window, float x, float y,
                      uint32_t keyColour)
{
    (void)window;
    m_nKeyColour = keyColour;
    m_File = file ? file : "";
    if (!Init(name, x, y, 0.0f, 0.0f))
        return false;
    m_bCreated = true;
    return true;
}
