#include "scene/Item.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ObjectStateRegistry.h"
#include "core/ScriptHost.h"
#include "core/ScriptObjects.h"
#include "display/DirectDrawSurface.h"
#include "scene/LevelFile.h"

#include <cstdio>
#include <map>

namespace
{
struct LoaderEntry
{
    ItemLoader loader;
    ItemCreater creater;
    ItemDestroyer destroyer;
    int32_t recordSize;
};

// One table for the whole process, keyed by the exact type name. Never destroyed: items that
// go at the very end of the process still find it.
std::map<std::string, LoaderEntry>& Registry()
{
    static auto* registry = new std::map<std::string, LoaderEntry>();
    return *registry;
}

// Messages that carry a type name are formed in a line of 260 characters; a longer name is cut.
void LogWithName(const char* format, const std::string& name)
{
    char line[260];
    std::snprintf(line, sizeof line, format, name.c_str());
    LogPrintf("%s", line);
}

const char* const g_kindNames[] = {
    "Button", "Button2", "Flare",  "JPEG", "Keyboard Receiver", "Link Text", "List Box",
    "Save",   "Scroll",  "Slider", "Sprite", "Spw",             "Text",      "TGA",
    "Vertical Slider", "Video", "View", "Warp", "Zone", "FixedView", "3D",
};

// What the object-state registry reads of an item.
int32_t ReadKind(const CItem* item) { return item->GetKind(); }
const char* ReadName(const CItem* item) { return item->GetName().c_str(); }
constexpr CObjectStateRegistry::CItemReader g_itemReader{&ReadKind, &ReadName};
} // namespace

CItem::CItem(ItemKind kind) : m_Kind(kind)
{
    CObjectStateRegistry::Register(this, g_itemReader);
    // Scripts hold items as "CItem" user data: an item deleted reads as null to them.
    RegisterScriptObject(this, "CItem");
}

CItem::~CItem()
{
    CItem::Release();
    // A later item at this address gets a record of its own.
    CObjectStateRegistry::Unregister(this);
    UnregisterScriptObject(this);
}

bool CItem::Init(const char* name, float x, float y, float width, float height)
{
    m_Width = width;
    m_Height = height;
    m_X = x;
    m_Y = y;
    m_Name = name ? name : "";
    SetBounds();
    m_pTarget = &GetBackBuffer();
    return true;
}

void CItem::Release()
{
    m_LastUpdate = -1;
    m_Elapsed = 0;
    m_X = m_Y = m_Width = m_Height = 0.0f;
}

void CItem::Update(int32_t time)
{
    if (m_LastUpdate == -1)
    {
        m_LastUpdate = time;
        m_Elapsed = 0;
        return;
    }
    m_Elapsed = time - m_LastUpdate;
    m_LastUpdate = time;
}

bool CItem::IsInside(float x, float y)
{
    return m_bVisible && m_bEnabled && m_Left <= x && x <= m_Right && m_Top <= y && y <= m_Bottom;
}

void CItem::SetPos(float x, float y)
{
    m_X = x;
    m_Y = y;
    SetBounds();
}

void CItem::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    SetBounds();
}

void CItem::SetBounds()
{
    m_Left = m_X;
    m_Right = m_X + m_Width;
    m_Top = m_Y;
    m_Bottom = m_Y + m_Height;
}

bool CItem::NotifyScript(const char* event, uintptr_t data, int32_t value)
{
    if (!m_bNotify)
        return false;
    // Delivered to the script's ActionNotify at the end of the frame.
    CCore* core = CCore::GetCore();
    CScriptHost* manager = core ? core->GetScriptHost() : nullptr;
    if (!manager)
        return false;
    manager->PostActionNotify(m_Script, m_Name.c_str(), event, reinterpret_cast<void*>(data), value);
    return true;
}

const char* CItem::NameOfKind(int32_t kind)
{
    if (kind >= 0 && kind < int32_t(sizeof g_kindNames / sizeof g_kindNames[0]))
        return g_kindNames[kind];
    return "Unknown kind";
}

bool CItem::AddLoader(const char* typeName, ItemLoader loader, ItemCreater creater, ItemDestroyer destroyer,
                      int32_t recordSize)
{
    std::string name = typeName ? typeName : "";
    auto& registry = Registry();
    if (registry.count(name))
    {
        LogWithName("Erreur( CItem \\ AddLoader ) : Erreur loader item %s existant !", name);
        return false;
    }
    registry[name] = LoaderEntry{loader, creater, destroyer, recordSize};
    return true;
}

bool CItem::HasLoader(const char* typeName) { return Registry().count(typeName ? typeName : "") != 0; }

bool CItem::HasLoaders() { return !Registry().empty(); }

bool CItem::Create(int file, ITEM* item)
{
    auto& registry = Registry();
    if (registry.empty())
    {
        LogPrintf("Erreur( CItem \\ Create ) : Aucun loader de disponible !\n");
        return false;
    }
    LevelReadString(file, item->m_Name);
    LevelReadString(file, item->m_TypeName);
    int32_t size = 0;
    LevelReadInt32(file, size);
    item->m_DataSize = size;

    // The type data ends here, whatever its Loader makes of it. A size that runs backwards or
    // past the end of the file cannot be skipped: the rest of the file is given up.
    int64_t start = LevelTell(file);
    int64_t end = start + size;
    bool sizeOk = size >= 0 && start >= 0 && size <= LevelRemaining(file);

    auto it = registry.find(item->m_TypeName);
    if (it == registry.end())
    {
        LogWithName("Erreur( CItem \\ Create ) : Erreur loader item %s introuvable !", item->m_TypeName);
        LevelSeek(file, sizeOk ? end : LevelEnd(file));
        return false;
    }
    if (!sizeOk)
    {
        LevelSeek(file, LevelEnd(file));
        return false;
    }
    item->m_Creater = it->second.creater;
    bool loaded;
    {
        CLevelRecordBound bound(file, end);
        loaded = it->second.loader(file, &item->m_pData);
    }
    LevelSeek(file, end);
    return loaded;
}

void CItem::Destroyer(const char* typeName, void* data, CScene* scene)
{
    std::string name = typeName ? typeName : "";
    auto& registry = Registry();
    auto it = registry.find(name);
    if (it == registry.end())
    {
        LogWithName("Erreur( CItem \\ Destroyer ) : Erreur loader item %s introuvable !", name);
        return;
    }
    if (!it->second.destroyer)
    {
        LogWithName("Erreur( CItem \\ Destroyer ) : Erreur pointeur destroyer item %s invalide !", name);
        return;
    }
    it->second.destroyer(data, scene);
}
