// The text item (kind 12): a text laid out in a rectangle with one of the core's fonts.
//
// Only what the movie item's subtitles use is here so far: creation, a new text, and drawing
// through the core's font manager.
#pragma once
#include "scene/Item.h"

#include <cstdint>
#include <string>

class CTxtItem : public CItem
{
public:
    CTxtItem();
    ~CTxtItem() override;

    // x, y, width and height are screen fractions; the alignments are the font manager's codes.
    virtual bool Create(const char* name, const char* text, uint8_t font, const uint32_t& colour, float x, float y,
                        int32_t hAlign, int32_t vAlign, float width, float height);
    // A null or empty text is kept as one space.
    bool SetText(const char* text);
    const std::string& GetText() const { return m_Text; }
    // Paints the text into the target.
    void Draw() override;

private:
    std::string m_Text;
    uint8_t m_nFont = 0;
    uint32_t m_nColour = 0;
    int32_t m_nHAlign = 0;
    int32_t m_nVAlign = 0;
};
