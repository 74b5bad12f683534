// TGA picture item (kind 13): the core's screen mask and the TGA pictures scripts create. The
// picture is decoded once into a display surface of the item and stretched onto the target
// when drawn; the item posts no events.
#pragma once
#include "display/DirectDrawSurface.h"
#include "scene/Item.h"

#include <cstdint>
#include <string>

class CDirectDrawWindow;

class CTgaItem : public CItem
{
public:
    CTgaItem() : CItem(KIND_TGA) {}
    ~CTgaItem() override;

    // Releases the picture, then the item.
    void Release() override;
    void Draw() override;

    // The item at (x, y) with the key colour (0xAARRGGBB), sized by its picture; the window is
    // not used. A picture that cannot be read gives a 32 x 32 checkerboard.
    virtual bool Create(const char* name, const char* file, CDirectDrawWindow* window, float x, float y,
                        uint32_t keyColour);
    // Decodes the file into the picture: colour-mapped pictures into "a1r5g5b5", the others into
    // "r5g6b5". A file that is missing, or a picture the decoder refuses, gives the checkerboard.
    // Answers true in every case.
    virtual bool Load(const char* file);

    CDirectDrawSurface m_Picture;
    uint32_t m_nKeyColour = 0;
    bool m_bCreated = false;
    std::string m_File; // the file given to Create
};
