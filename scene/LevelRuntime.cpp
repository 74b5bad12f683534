// Levels, decors and scenes at run time: the current decor of a level and the current scene of a
// decor, activation, the scene's items, its per-frame update and draw, and its view operations.
//
// Only what the engine core's level phase needs is here so far: sounds and ambiences, sprite-warp
// states, progress bars, focus notifications and the panorama's own drawing come with the scene
// and panorama items.
#include "core/Core.h"
#include "core/Log.h"
#include "math3d/Camera.h"
#include "platform/spr/Spr.h"
#include "scene/Decor.h"
#include "scene/Level.h"
#include "scene/Scene.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "views/WarpItem.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace
{
CScriptManager* ScriptManager()
{
    CCore* core = CCore::PeekCore();
    return core ? core->GetScriptManager() : nullptr;
}

// "Warp_%d": the number after the prefix; false without one.
bool ReadWarpNumber(const std::string& name, int32_t& number)
{
    int value = 0;
    if (std::sscanf(name.c_str(), "Warp_%d", &value) != 1)
        return false;
    number = value;
    return true;
}

void Remove(std::vector<CItem*>& list, CItem* item) { list.erase(std::remove(list.begin(), list.end(), item), list.end()); }
} // namespace

// ---------------------------------------------------------------------------------------------
// CLevel

bool CLevel::SetCurDecor(const char* name)
{
    auto found = m_Decors.find(name ? name : "");
    if (found == m_Decors.end())
        return false;
    if (m_bHasCurDecor && m_CurDecor == found)
        return true;
    if (CDecor* previous = GetCurDecorPtr())
        previous->UnActivate();
    m_CurDecor = found;
    m_bHasCurDecor = true;
    found->second->Activate();
    return true;
}

bool CLevel::SetCurScene(const char* name)
{
    CDecor* decor = GetCurDecorPtr();
    return decor ? decor->SetCurScene(name) : false;
}

bool CLevel::View(const char* viewName, bool smooth)
{
    CDecor* decor = GetCurDecorPtr();
    return decor ? decor->View(viewName, smooth) : false;
}

void CLevel::SetCurCamera(const CQuaternion& orientation, const C3DVector& position, float fieldOfView)
{
    if (CDecor* decor = GetCurDecorPtr())
        decor->SetCurCamera(orientation, position, fieldOfView);
}

bool CLevel::UnActivate()
{
    if (CDecor* decor = GetCurDecorPtr())
        decor->UnActivate();
    m_CurDecor = m_Decors.end();
    m_bHasCurDecor = false;
    return true;
}

void CLevel::SaveWarpState()
{
    if (GetCurDecorPtr())
        CScriptFunction::SaveWarpState();
}

CScene* CLevel::GetCurScenePtr() const
{
    CDecor* decor = GetCurDecorPtr();
    return decor ? decor->GetCurScenePtr() : nullptr;
}

const char* CLevel::GetCurDecorName() const
{
    CDecor* decor = GetCurDecorPtr();
    return decor ? decor->GetName().c_str() : nullptr;
}

const char* CLevel::GetCurSceneName() const
{
    CDecor* decor = GetCurDecorPtr();
    CScene* scene = decor ? decor->PeekCurScene() : nullptr;
    return scene ? scene->GetName().c_str() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// CDecor

void CDecor::Activate()
{
    // A manager left from before goes first.
    if (m_pSoundManager)
    {
        if (CCore* core = CCore::PeekCore())
            core->UnRegisterSoundManager(m_pSoundManager);
        delete m_pSoundManager;
        m_pSoundManager = nullptr;
    }
    m_pSoundManager = new (std::nothrow) CSoundManagerEx();
    if (!m_pSoundManager)
        LogPrintf("Erreur( CDecor \\ Activate ) : Erreur allocation gestinaire de son !\n");
    else if (CCore* core = CCore::PeekCore())
        core->RegisterSoundManager(m_pSoundManager);
    m_bAmbiencePlaying = false;
}

void CDecor::UnActivate()
{
    if (CScene* scene = PeekCurScene())
        scene->UnActivate();
    m_bAmbiencePlaying = false;
    if (m_pSoundManager)
    {
        m_pSoundManager->StopAllSounds();
        if (CCore* core = CCore::PeekCore())
            if (core->IsSoundManagerRegistered(m_pSoundManager))
                core->UnRegisterSoundManager(m_pSoundManager);
        delete m_pSoundManager;
        m_pSoundManager = nullptr;
    }
}

bool CDecor::SetCurScene(const char* name)
{
    auto found = m_Scenes.find(name ? name : "");
    if (found == m_Scenes.end())
    {
        char line[260];
        std::snprintf(line, sizeof line, "Erreur( CDecor \\ SetCurScene ) : Erreur scene %s inexistant !",
                      name ? name : "");
        LogPrintf("%s", line);
        return false;
    }
    if (CScene* current = PeekCurScene())
        current->UnActivate();
    m_CurScene = found;
    m_bHasCurScene = true;
    found->second->Activate();
    return true;
}

CScene* CDecor::GetCurScenePtr()
{
    CScene* scene = PeekCurScene();
    if (!scene)
        LogPrintf("Erreur( CDecor \\ GetCurScenePtr ) : Erreur iterateur de scene invalide !\n");
    return scene;
}

bool CDecor::View(const char* viewName, bool smooth)
{
    CScene* scene = PeekCurScene();
    if (!scene)
    {
        LogPrintf("Erreur( CDecor \\ CDecor ) : Erreur iterateur de scene invalide !\n");
        return false;
    }
    return scene->View(viewName, smooth);
}

void CDecor::SetCurCamera(const CQuaternion& orientation, const C3DVector& position, float fieldOfView)
{
    CScene* scene = PeekCurScene();
    if (!scene)
    {
        LogPrintf("Erreur( CDecor \\ SetCurCamera ) : Erreur iterateur de scene invalide !\n");
        return;
    }
    scene->SetCamera(orientation, position, fieldOfView);
}

void CDecor::Update(int32_t time)
{
    CScene* scene = PeekCurScene();
    if (!scene)
    {
        LogPrintf("Erreur( CDecor \\ Update ) : Erreur iterateur de scene invalide !\n");
        return;
    }
    if (scene->IsActive())
        scene->Update(time);
    UpdateSound();
}

void CDecor::UpdateSound()
{
    if (!m_pSoundManager)
        return;
    CCore* core = CCore::PeekCore();
    m_pSoundManager->Update(core ? core->ComputeTime() : 0);
}

bool CDecor::GetWarpFrame(CFrame& frame, const CScene* scene) const
{
    int32_t number = 0;
    if (!scene || !scene->GetWarpIndex(number))
    {
        frame = CFrame();
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "warp%03d", number);
    return FindFrame(name, frame);
}

// ---------------------------------------------------------------------------------------------
// CScene

bool CScene::GetWarpIndex(int32_t& index) const { return ReadWarpNumber(m_ObjectName, index); }

void CScene::Activate()
{
    m_LastScriptUpdate = -1;
    m_pSoundManager = m_pDecor ? m_pDecor->GetSoundManager() : nullptr;
    if (!m_pSoundManager)
    {
        LogPrintf("Erreur( CScene \\ Activate ):Erreur pointeur de sound-manager invalide !\n");
        return;
    }
    m_SpriteSoundNames.clear();
    BuildItems();
    m_bActive = true;
    if (m_Script != -1)
        if (CScriptManager* manager = ScriptManager())
            manager->InitializeScript(m_Script);
}

void CScene::UnActivate()
{
    if (m_Script != -1)
        if (CScriptManager* manager = ScriptManager())
            manager->UnInitializeScript(m_Script);
    DestroyItems();
    m_pSoundManager = nullptr;
    m_bActive = false;
}

bool CScene::BuildItems()
{
    m_SpriteTime = 0;
    m_SceneTime = 0;
    CCore* core = CCore::PeekCore();
    for (ITEM* record : m_Items)
    {
        if (core && core->IsIgnoredItem(record->m_Name.c_str()))
        {
            if (CItem* item = record->m_pItem)
            {
                Remove(m_SpriteWarps, item);
                Remove(m_OtherItems, item);
                // A view or view item that goes is dropped from where it is filed too.
                for (auto it = m_Views.begin(); it != m_Views.end();)
                    it = it->second == item ? m_Views.erase(it) : std::next(it);
                if (m_pViewItem == item)
                    m_pViewItem = nullptr;
                item->Release();
                delete item;
                record->m_pItem = nullptr;
            }
            continue;
        }
        if (record->m_pItem || !record->m_Creater)
            continue;
        CItem* item = record->m_Creater(record->m_pData, this);
        record->m_pItem = item;
        if (!item)
            continue;
        switch (item->GetKind())
        {
        case KIND_SPW: m_SpriteWarps.push_back(item); break;
        case KIND_VIEW: m_Views[record->m_Name] = item; break;
        case KIND_WARP:
        case KIND_FIXEDVIEW: m_pViewItem = item; break;
        default: m_OtherItems.push_back(item); break;
        }
    }
    return true;
}

void CScene::DestroyItems()
{
    for (ITEM* record : m_Items)
    {
        if (record->m_pItem)
        {
            record->m_pItem->Release();
            delete record->m_pItem;
            record->m_pItem = nullptr;
        }
    }
    m_SpriteWarps.clear();
    m_OtherItems.clear();
    // The items are gone: nothing may still point at them.
    m_Views.clear();
    m_pViewItem = nullptr;
    Spw_FlushComp();
}

CItem* CScene::FindItem(const std::string& name) const
{
    for (CItem* item : m_SpriteWarps)
        if (item->GetName() == name)
            return item;
    if (m_pViewItem && m_pViewItem->GetName() == name)
        return m_pViewItem;
    for (CItem* item : m_OtherItems)
        if (item->GetName() == name)
            return item;
    return nullptr;
}


Sound3DParams* CScene::FindSpwEntry(const char*, const char*)
{
    return nullptr;
}
