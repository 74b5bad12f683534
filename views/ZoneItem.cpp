#include "views/ZoneItem.h"

#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"

#include <new>

bool CZoneItem::RegisterLoader()
{
    return CItem::AddLoader("CZoneItem", CZoneItem::Loader, CZoneItem::Creater, CZoneItem::Destroyer, 148);
}

bool CZoneItem::Loader(int file, void** data)
{
    auto* record = new (std::nothrow) ZoneItemRecord;
    if (!record)
        return false;
    *data = record;
    bool ok = LevelReadString(file, record->m_Name);
    for (float& f : record->m_Corners)
        ok = LevelReadFloat(file, f) && ok;
    ok = LevelReadString(file, record->m_Decor) && ok;
    ok = LevelReadString(file, record->m_Scene) && ok;
    ok = LevelReadString(file, record->m_Camera) && ok;
    ok = LevelReadByte(file, record->m_Staged) && ok;
    if (record->m_Staged != 0)
    {
        ok = LevelReadString(file, record->m_Movie) && ok;
        ok = LevelReadString(file, record->m_View) && ok;
    }
    return ok;
}

CItem* CZoneItem::Creater(void*, CScene*)
{
    // Zones are built by the views once scenes are shown.
    return nullptr;
}

void CZoneItem::Destroyer(void* data, CScene*) { delete static_cast<ZoneItemRecord*>(data); }

std::string CZoneItem::WriteData(const ZoneItemRecord& record)
{
    CLevelWriter out;
    out.String(record.m_Name);
    for (float f : record.m_Corners)
        out.Float(f);
    out.String(record.m_Decor);
    out.String(record.m_Scene);
    out.String(record.m_Camera);
    out.Byte(record.m_Staged);
    if (record.m_Staged != 0)
    {
        out.String(record.m_Movie);
        out.String(record.m_View);
    }
    return out.Bytes();
}

namespace
{
bool g_zonesEnabled = true;
}

void CZoneItem::EnableZones(bool on) { g_zonesEnabled = on; }
bool CZoneItem::IsZonesEnabled() { return g_zonesEnabled; }
