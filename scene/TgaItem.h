// TGA picture item (kind 13): the core's full-screen mask and the pages' TGA pictures.
//
// Only what the engine core calls is here so far: the item is made with its key colour, and
// reading and drawing the picture come with the picture items.
#pragma once
#include "scene/Item.h"

#include <cstdint>
#include <string>

class CDirectDrawWindow;

class CTgaItem : public CItem
{
public:
    CTgaItem() : CItem(KIND_TGA) {}

    // The item at (x, y) with the key colour (0xAARRGGBB); the window is not used. A picture
    // that cannot be read is still an item (its placeholder is drawn once pictures are read).
    bool Create(const char* name, const char* file, CDirectDrawWindow* window, float x, float y, uint32_t keyColour);

    uint32_t m_nKeyColour = 0;
    bool m_bCreated = false;
    std::string m_File;
};
