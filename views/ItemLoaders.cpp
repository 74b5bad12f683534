/*
 * Registers the loader of each item type in the table, skipping any name that already has a
 * loader, and stops at the first registration that fails.
 */
#include "views/ItemLoaders.h"

#include "views/SpwItem.h"
#include "views/ViewItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

bool RegisterItemLoaders()
{
    struct Type
    {
        const char* name;
        bool (*registerLoader)();
    };
    const Type types[] = {
        {"CFixedViewItem", CFixedViewItem::RegisterLoader}, {"CWarpItem", CWarpItem::RegisterLoader},
        {"CSpwItem", CSpwItem::RegisterLoader},             {"CZoneItem", CZoneItem::RegisterLoader},
        {"CViewItem", CViewItem::RegisterLoader},
    };
    for (const Type& t : types)
        if (!CItem::HasLoader(t.name) && !t.registerLoader())
            return false;
    return true;
}
