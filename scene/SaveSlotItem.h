// Save-slot item (kind 7, "Save"): shows the thumbnail of the saved game the core's save manager
// has loaded (after a listing's selection or a load). It has no picture of its own: each draw asks
// the save manager to copy its current thumbnail.
#pragma once
#include "scene/Item.h"

class CSaveManager;

class CSaveItem : public CItem
{
public:
    CSaveItem() : CItem(KIND_SAVE) {}
    ~CSaveItem() override;

    void Draw() override;
    // The item at (x, y), sized by the save manager's thumbnail in screen fractions; false when the
    // core has no save manager.
    virtual bool Create(const char* name, float x, float y);

    CSaveManager* GetSaveManager() const { return m_pSaveManager; }

private:
    CSaveManager* m_pSaveManager = nullptr; // not owned
};
