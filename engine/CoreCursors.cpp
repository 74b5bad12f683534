// The cursor table (16 sprite slots: 8 the default cursor, 14 the default forced cursor, 15 the
// locked cursor), the item carried under the cursor, the core's own items, the names of the
// items that scenes leave out, and the full-screen mask.
#include "core/Core.h"

#include "core/Log.h"
#include "scene/Interface.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "platform/system/Text.h"
#include "scene/TgaItem.h"

#include <algorithm>
#include <new>

namespace
{
// When the table exists it always has 16 entries, so m_nCursorCount is either 0 or 16.
constexpr int32_t CURSOR_SLOTS = 16;
constexpr int32_t CURSOR_DEFAULT = 8;
// While slot 15 is current and m_bCursorLockOpen is false, SetCurCursor refuses every change.
// SetLockedCursor falls back to slot 8 when the lock is cleared.
constexpr int32_t CURSOR_LOCKED = 15;
} // namespace

// ---------------------------------------------------------------------------------------------
// The cursor table

bool CCore::AllocTabCursor()
{
    // Releasing first makes a second call start from an empty table. Every slot loses its sprite
    // and file and must be filled again through Cursor.
    ReleaseTabCursor();
    m_pCursors = new (std::nothrow) CCursorEntry[CURSOR_SLOTS];
    if (!m_pCursors)
    {
        LogPrintf("Erreur( CCore \\ AllocTabCursor ) : Erreur allocation tableau de curseur. !\n");
        m_nCursorCount = 0;
        return false;
    }
    m_nCursorCount = CURSOR_SLOTS;
    return true;
}

void CCore::ReleaseTabCursor()
{
    // The sprites stay in the core item list, which owns them.
    delete[] m_pCursors;
    m_pCursors = nullptr;
    m_nCursorCount = 0;
    // With no last sprite, the first cursor drawn from a new table counts as changed, so
    // UpdateCursor restarts it if it is animating.
    m_pLastCursorSprite = nullptr;
}

bool CCore::Cursor(int32_t slot, const char* file)
{
    // A negative slot is no slot.
    if (slot < 0 || slot >= m_nCursorCount || !m_pCursors)
    {
        LogPrintf("Erreur( CCore \\ Cursor ) : Erreur handle curseur invalide !\n");
        return false;
    }
    const char* name = file ? file : "";
    // Sprites are shared by name through FindItem, case-insensitively, so two slots given the same
    // file get one item. A null file uses the empty name. An item of another type with that name
    // casts to null, so a new cursor item is created beside it.
    CCursorItem* sprite = dynamic_cast<CCursorItem*>(FindItem(name));
    if (!sprite)
    {
        sprite = new (std::nothrow) CCursorItem();
        if (!sprite)
            return false;
        // On failure the new sprite is deleted before it joins the item list, and the slot keeps
        // its previous sprite and file.
        if (!sprite->Create(name, name, 66, 0.0f, 0.0f, 640, 480, true))
        {
            delete sprite;
            return false;
        }
        AddItem(sprite);
    }
    // The flag is set on every assignment of this file, including when the sprite already existed.
    if (SameTextNoCase(name, "spr\\C_ExitZoom.SPR"))
        sprite->m_bCenteredHotspot = false;
    // The slot only points at the sprite. ForgetItem clears it when the item is deleted.
    m_pCursors[slot].m_pSprite = sprite;
    m_pCursors[slot].m_File = name;
    return true;
}

bool CCore::SetCurCursor(int32_t slot)
{
    if (m_nCurCursor == CURSOR_LOCKED && !m_bCursorLockOpen)
        return false;
    // Choosing the current slot, an out-of-range slot or an empty slot returns false and changes
    // nothing.
    if (slot == m_nCurCursor || slot < 0 || slot >= m_nCursorCount || !m_pCursors || !m_pCursors[slot].m_pSprite)
        return false;
    m_nCurCursor = slot;
    return true;
}

// A non-null item makes slot 15 current and closes the lock, bypassing SetCurCursor's refusal. A
// null item returns to slot 8 even if that slot is empty. The item is not added to the core list.
void CCore::SetLockedCursor(CCursorItem* item)
{
    if (!m_pCursors || m_nCursorCount <= CURSOR_LOCKED)
        return;
    m_pCursors[CURSOR_LOCKED].m_pSprite = item;
    if (item)
    {
        m_nCurCursor = CURSOR_LOCKED;
        m_bCursorLockOpen = false;
    }
    else
        m_nCurCursor = CURSOR_DEFAULT;
}

CCursorItem* CCore::FindCursorItem(const char* name) const
{
    if (!m_pCursors || !name)
        return nullptr;
    // The lowest slot whose stored file equals the name wins. A slot whose sprite was forgotten
    // returns null.
    for (int32_t slot = 0; slot < m_nCursorCount; ++slot)
        if (m_pCursors[slot].m_File == name)
            return m_pCursors[slot].m_pSprite;
    return nullptr;
}

CCursorItem* CCore::GetCurCursorItem() const
{
    // A forced slot that is out of range gives null; it does not fall back to the current slot.
    const int32_t slot = m_bForcedCursor ? m_nForcedCursor : m_nCurCursor;
    if (!m_pCursors || slot < 0 || slot >= m_nCursorCount)
        return nullptr;
    return m_pCursors[slot].m_pSprite;
}

void CCore::OnCommand(int32_t script, const char* item, const char* action, void* userData, int32_t value)
{
    (void)script;
    (void)item;
    (void)userData;
    // Only "SetCursor" acts, with value as the slot, subject to SetCurCursor's lock and range
    // checks.
    if (action && std::string(action) == "SetCursor")
        SetCurCursor(value);
}

void CCore::EnableCursor(bool on)
{
    m_Flags.Set(on);
    // UpdateCursor hides the forced cursor while this is set. EndFrame switches zones and sprite
    // warps back on if no page is current, then clears it.
    if (on)
        m_bCursorReEnabled = true;
    if (m_pCurInterface)
        m_pCurInterface->SetDragEnabled(on);
    if (m_pMainInterface && m_pMainInterface != m_pCurInterface)
        m_pMainInterface->SetDragEnabled(on);
    m_Flags.SetInverse(!on);
}

// UpdateCursor checks both flags again before centring.
void CCore::SetCenterMouse(bool on) { m_bCenterMouse = on && m_bCenterMouseOption; }

void CCore::AttachCursorItem(CItem* item, float offsetX, float offsetY)
{
    // The object carried at the pointer is the object in hand: what the player sees changes.
    if (item != m_pAttachedItem)
        NoteSightChange();
    m_pAttachedItem = item;
    m_fAttachedOffsetX = offsetX;
    m_fAttachedOffsetY = offsetY;
}

void CCore::DetachCursorItem() { AttachCursorItem(nullptr, 0.0f, 0.0f); }

// ---------------------------------------------------------------------------------------------
// Core items

void CCore::AddItem(CItem* item)
{
    // Duplicates are not checked.
    if (item)
        m_Items.push_back(item);
}

void CCore::ForgetItem(CItem* item)
{
    // A cursor slot or the cursor's carried item may hold an item that goes.
    if (m_pCursors)
        for (int32_t slot = 0; slot < m_nCursorCount; ++slot)
            if (m_pCursors[slot].m_pSprite == item)
                m_pCursors[slot].m_pSprite = nullptr;
    // ForgetItem runs before each delete, so no slot, last-drawn sprite or carried item is left
    // pointing at the item.
    if (m_pLastCursorSprite == item)
        m_pLastCursorSprite = nullptr;
    if (m_pAttachedItem == item)
        DetachCursorItem();
}

bool CCore::RemoveItem(CItem* item)
{
    auto found = std::find(m_Items.begin(), m_Items.end(), item);
    // A pointer not in the core list returns false and is neither forgotten nor deleted.
    if (found == m_Items.end())
        return false;
    m_Items.erase(found);
    ForgetItem(item);
    delete item;
    return true;
}

bool CCore::DestroyItemByName(const char* name)
{
    if (!name)
        return false;
    // This matches with ==, not the case-insensitive SameTextNoCase that FindItem uses, and
    // removes only the first match.
    auto found = std::find_if(m_Items.begin(), m_Items.end(), [name](CItem* item) { return item->GetName() == name; });
    if (found == m_Items.end())
        return false;
    CItem* item = *found;
    m_Items.erase(found);
    ForgetItem(item);
    delete item;
    return true;
}

CItem* CCore::FindItem(const char* name) const
{
    if (!name)
        return nullptr;
    for (CItem* item : m_Items)
        if (SameTextNoCase(item->GetName(), name))
            return item;
    return nullptr;
}

CItem* CCore::FindItemAnywhere(const char* name) const
{
    // Core items take precedence over the current scene's items of the same name.
    if (CItem* item = FindItem(name))
        return item;
    CScene* scene = PeekCurScene();
    return scene && name ? scene->FindItem(name) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Ignored items

bool CCore::IsIgnoredItem(const char* name) const { return name && m_IgnoredItems.count(name) != 0; }

void CCore::AddIgnoredItem(const char* name)
{
    // A null or already ignored name does nothing.
    if (!name || !m_IgnoredItems.insert(name).second)
        return;
    CScene* scene = PeekCurScene();
    // A rebuild is flagged only when the current scene's FindItem returns the name.
    if (scene && scene->FindItem(name))
        m_bRebuildSceneItems = true;
}

void CCore::RemoveIgnoredItem(const char* name)
{
    if (!name || m_IgnoredItems.erase(name) == 0)
        return;
    CScene* scene = PeekCurScene();
    // Here a rebuild is flagged when the current scene's FindItem does not return the name.
    if (scene && !scene->FindItem(name))
        m_bRebuildSceneItems = true;
}

// ---------------------------------------------------------------------------------------------
// Mask

bool CCore::CreateMask(const char* file)
{
    // The old mask goes first, so a failed creation leaves no mask at all.
    DestroyMask();
    CTgaItem* mask = new (std::nothrow) CTgaItem();
    if (!mask)
    {
        LogPrintf("Erreur( CCore \\ CreateMask ) : Erreur allocation tga !\n");
        return false;
    }
    if (!mask->Create("Mask", file, &m_Window, 0.0f, 0.0f, 0xFFFF00FFu))
    {
        delete mask;
        LogPrintf("Erreur( CCore \\ CreateMask ) : Erreur creation tga !\n");
        return false;
    }
    m_pMask = mask;
    return true;
}

void CCore::DestroyMask()
{
    if (!m_pMask)
        return;
    m_pMask->Release();
    delete m_pMask;
    m_pMask = nullptr;
}
