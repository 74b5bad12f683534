#include "views/ViewItem.h"

#include "core/Log.h"
#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"

#include <new>

bool CViewItem::RegisterLoader()
{
    return CItem::AddLoader("CViewItem", CViewItem::Loader, CViewItem::Creater, CViewItem::Destroyer, 48);
}

bool CViewItem::Loader(int file, void** data)
{
    auto* record = new (std::nothrow) ViewItemRecord;
    if (!record)
        return false;
    *data = record;
    bool ok = LevelReadString(file, record->m_Name);
    CQuaternion& q = record->m_Orientation;
    for (float* f : {&q.x, &q.y, &q.z, &q.w})
        ok = LevelReadFloat(file, *f) && ok;
    C3DVector& p = record->m_Position;
    for (float* f : {&p.x, &p.y, &p.z})
        ok = LevelReadFloat(file, *f) && ok;
    ok = LevelReadFloat(file, record->m_Fov) && ok;
    return ok;
}

CItem* CViewItem::Creater(void* data, CScene*)
{
    auto* record = static_cast<ViewItemRecord*>(data);
    auto* item = new (std::nothrow) CViewItem;
    if (!item)
        return nullptr;
    if (!item->Create(record->m_Name.c_str(), record))
    {
        delete item;
        return nullptr;
    }
    return item;
}

bool CViewItem::Create(const char* name, ViewItemRecord* record)
{
    bool ok = CItem::Init(name, 0.0f, 0.0f, 0.0f, 0.0f);
    m_pRecord = record;
    return ok;
}

void CViewItem::Destroyer(void* data, CScene*) { delete static_cast<ViewItemRecord*>(data); }

std::string CViewItem::WriteData(const ViewItemRecord& record)
{
    CLevelWriter out;
    out.String(record.m_Name);
    const CQuaternion& q = record.m_Orientation;
    for (float f : {q.x, q.y, q.z, q.w})
        out.Float(f);
    const C3DVector& p = record.m_Position;
    for (float f : {p.x, p.y, p.z})
        out.Float(f);
    out.Float(record.m_Fov);
    return out.Bytes();
}

bool CFixedViewItem::RegisterLoader()
{
    return CItem::AddLoader("CFixedViewItem", CFixedViewItem::Loader, CFixedViewItem::Creater,
                            CFixedViewItem::Destroyer, 48);
}

bool CFixedViewItem::Loader(int file, void** data)
{
    auto* record = new (std::nothrow) FixedViewItemRecord;
    if (!record)
    {
        LogPrintf("Erreur( CFixedViewItem \\ Loader ) : Erreur allocation stucture loader  !\n");
        return false;
    }
    *data = record;
    bool ok = LevelReadString(file, record->m_Name);
    ok = LevelReadString(file, record->m_PictureFile) && ok;
    ok = LevelReadString(file, record->m_Third) && ok;
    return ok;
}

CItem* CFixedViewItem::Creater(void*, CScene*)
{
    // The fixed view's picture is built by the views once scenes are shown.
    return nullptr;
}

void CFixedViewItem::Destroyer(void* data, CScene*) { delete static_cast<FixedViewItemRecord*>(data); }

std::string CFixedViewItem::WriteData(const FixedViewItemRecord& record)
{
    CLevelWriter out;
    out.String(record.m_Name);
    out.String(record.m_PictureFile);
    out.String(record.m_Third);
    return out.Bytes();
}
