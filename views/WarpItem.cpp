#include "views/WarpItem.h"

#include "core/Log.h"
#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"

#include <new>

bool CWarpItem::RegisterLoader()
{
    return CItem::AddLoader("CWarpItem", CWarpItem::Loader, CWarpItem::Creater, CWarpItem::Destroyer, 32);
}

bool CWarpItem::Loader(int file, void** data)
{
    auto* record = new (std::nothrow) WarpItemRecord;
    if (!record)
    {
        LogPrintf("Erreur( CWarpItem \\ Loader ) : Erreur allocation stucture loader  !\n");
        return false;
    }
    *data = record;
    bool ok = LevelReadString(file, record->m_Name);
    ok = LevelReadString(file, record->m_PanoramaFile) && ok;
    return ok;
}

CItem* CWarpItem::Creater(void*, CScene*)
{
    // The panorama itself is built by the views once they display it.
    return nullptr;
}

void CWarpItem::Destroyer(void* data, CScene*) { delete static_cast<WarpItemRecord*>(data); }

std::string CWarpItem::WriteData(const WarpItemRecord& record)
{
    CLevelWriter out;
    out.String(record.m_Name);
    out.String(record.m_PanoramaFile);
    return out.Bytes();
}
