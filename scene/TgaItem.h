// TGA picture item (kind 13): the core's full-screen mask.
//
// Only the item itself is here so far; reading the picture comes with the picture items.
#pragma once
#include "scene/Item.h"

class CTgaItem : public CItem
{
public:
    CTgaItem() : CItem(KIND_TGA) {}
};
