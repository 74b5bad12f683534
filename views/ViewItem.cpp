/*
 * Registers two kinds of level-file item with CItem's loader table: CViewItem, a camera view
 * record, and CFixedViewItem, a still picture that fills the screen. For each kind, Loader
 * allocates a record and reads its fields from the level file, Creater builds the item from that
 * record, Destroyer deletes the record, and WriteData serializes the same fields in the same
 * order. The record is handed out through data before any field is read, so a failed read still
 * leaves it reachable. A created fixed view also becomes its scene's view item and notify target.
 */
#include "views/ViewItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectDrawSurface.h"
#include "scene/Decor.h"
#include "scene/Scene.h"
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
    // Each read is evaluated before "&& ok", so every later field is still read after a failure,
    // and the result is false if any read failed.
    bool ok = LevelReadString(file, record->m_Name);
    CQuaternion& q = record->m_Orientation;
    // The order x, y, z, w must match WriteData's, or the orientation is read back with its parts
    // swapped.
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
    // Create keeps a pointer to the record rather than a copy, so the record must outlive the
    // item; on failure only the item is deleted here, and the record is left to Destroyer.
    if (!item->Create(record->m_Name.c_str(), record))
    {
        delete item;
        return nullptr;
    }
    return item;
}

bool CViewItem::Create(const char* name, ViewItemRecord* record)
{
    // The record pointer is stored even when Init fails; the view item gets a zero rectangle at
    // the origin, so it has no screen area.
    bool ok = CItem::Init(name, 0.0f, 0.0f, 0.0f, 0.0f);
    m_pRecord = record;
    return ok;
}

void CViewItem::Destroyer(void* data, CScene*) { delete static_cast<ViewItemRecord*>(data); }

// Field order mirrors Loader, so bytes written here and then read back by Loader give an equal
// record.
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

CItem* CFixedViewItem::Creater(void* data, CScene* scene)
{
    auto* record = static_cast<FixedViewItemRecord*>(data);
    auto* item = new (std::nothrow) CFixedViewItem;
    if (!item)
    {
        LogPrintf("Erreur( CFixedViewItem \\ Creater ) : Erreur allocation objet  !\n");
        return nullptr;
    }
    CCore* core = CCore::PeekCore();
    // With no core the rectangle is 0 by 0; otherwise the picture covers the whole screen.
    const float width = core ? float(core->GetScreenWidth()) : 0.0f;
    const float height = core ? float(core->GetScreenHeight()) : 0.0f;
    // A null record fails creation the same way a failing Create does.
    if (!record || !item->Create(record->m_Name.c_str(), record->m_PictureFile.c_str(), 0.0f, 0.0f, width, height))
    {
        LogPrintf("Erreur( CFixedViewItem \\ Creater ) : Erreur création objet  !\n");
        delete item;
        return nullptr;
    }
    // -1 stands for no script, which Update checks to choose between notifying the script and
    // setting the cursor on the core.
    item->SetScript(scene ? scene->GetScript() : -1);
    item->SetNotify(true, reinterpret_cast<uintptr_t>(scene));
    if (scene)
        scene->m_pViewItem = item;
    return item;
}

CFixedViewItem::CFixedViewItem() : CSceneItem(KIND_FIXEDVIEW) {}

bool CFixedViewItem::Create(const char* name, const char* file, float x, float y, float width, float height)
{
    if (!CItem::Init(name, x, y, width, height))
    {
        LogPrintf("Erreur( CFixedViewItem \\ Create ) : Erreur creation class de base !\n");
        return false;
    }
    CCore* core = CCore::PeekCore();
    // Streamed ambience keeps playing while the picture is decoded.
    if (CDecor* decor = core ? core->GetCurDecorPtr() : nullptr)
        decor->UpdateSound();
    // A null file is passed on as an empty name; failure to read the picture is not checked here,
    // so Create still returns true.
    m_Picture.Create("Background", file ? file : "", core ? core->GetWindow() : nullptr, 0.0f, 0.0f);
    m_PictureName = PictureNameOf(file ? file : "");
    return true;
}

std::string CFixedViewItem::PictureNameOf(const std::string& file)
{
    std::string path = file;
    // Strips a drive prefix. Example: "C:\pics\hall.jpg" becomes "\pics\hall", while "dir.v2/name"
    // keeps its text because its only dot lies before the last separator.
    if (path.size() >= 2 && path[1] == ':')
        path.erase(0, 2);
    const size_t separator = path.find_last_of("\\/");
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        path.resize(dot);
    return path;
}

void CFixedViewItem::Draw()
{
    if (m_bVisible)
        m_Picture.Draw();
}

void CFixedViewItem::Update(int32_t time)
{
    CItem::Update(time);
    // With a script, the cursor request goes to the script; without one, it is set directly on the
    // core.
    if (m_Script != -1)
        NotifyScript("SetCursor", 0, 8);
    else if (CCore* core = CCore::PeekCore())
        core->SetCurCursor(8);
}

void CFixedViewItem::Refresh()
{
    // The target is pointed at the back buffer before the base class refreshes.
    m_pTarget = &GetBackBuffer();
    CItem::Refresh();
    m_Picture.Refresh();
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
