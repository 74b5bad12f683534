// The base of a scene's view item, the panorama or the fixed view: an item that a scene creates
// from its level file with a picture file and the screen's size.
#pragma once
#include "scene/Item.h"

class CSceneItem : public CItem
{
public:
    explicit CSceneItem(ItemKind kind) : CItem(kind) {}

    void Release() override = 0;
    void Draw() override = 0;
    void Update(int32_t time) override = 0;
    bool IsInside(float x, float y) override = 0;
    void Refresh() override = 0;
    // Sets the item up with its picture file over the rectangle (pixels).
    virtual bool Create(const char* name, const char* file, float x, float y, float width, float height) = 0;
};
