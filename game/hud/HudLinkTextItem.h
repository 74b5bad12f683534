// The in-game interface's link text: a CLinkTextItem that can take the height of its text.
#pragma once
#include "scene/TxtItem.h"

class CHudLinkTextItem : public CLinkTextItem
{
public:
    // Lays the text out justified from the top (BuildTextLink); an item made with a height of
    // -1 then takes the height of the laid-out text. False when the text could not be built.
    bool SetTextFit(const char* text);
};
