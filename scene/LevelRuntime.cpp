// Levels, decors and scenes at run time: which decor of a level and which scene of a decor is
// current, what becoming current and ceasing to be current does, the items a scene builds from
// its records, and the item and sprite-warp queries of the scripts.
//
// A level's current decor is its active one: it owns a sound manager, registered with the core
// and lent to the interface page. Making a scene current deactivates the previous one (also when
// it is the same scene) and activates the new one: its items are built, the decor keeps the
// sprite-warp sounds and saved animation states that the new scene shares with the old one and
// drops the others, the ambiences start and the scene's script runs its Initialize. The core
// asks for all of it from its command queue and level phase, so a scene never changes while its
// own script runs.
#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "math3d/Camera.h"
#include "platform/spr/Spr.h"
#include "platform/system/Clock.h"
#include "scene/Decor.h"
#include "scene/Interface.h"
#include "scene/Level.h"
#include "scene/Scene.h"
#include "sound/SoundManager.h"
#include "views/SpwItem.h"
#include "views/WarpItem.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>
#include <string>

namespace
{
// Engine time in ms now: (clock - activation time + offset) x 1000, cut to an integer.
int32_t EngineTimeNow()
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return 0;
    // Example: clock 12.5 s, activation time 2.0 s, offset 0.25 s gives 10.75 s, so 10750 ms.
    // Without a core the time is 0.
    const double seconds = GetClockSeconds() - core->GetActivationTime() + core->GetEngineTimeOffset();
    return static_cast<int32_t>(seconds * 1000.0);
}

CInterface* InterfacePage()
{
    CCore* core = CCore::PeekCore();
    // Null without a core; every caller tests the result before sending to the page.
    return core ? core->GetMainInterface() : nullptr;
}

// "Warp_%d": the number after the prefix; false without one.
bool ReadWarpNumber(const std::string& name, int32_t& number)
{
    int value = 0;
    // sscanf stops at the first non-digit, so "Warp_12" gives 12 and "Warp_7b" gives 7. "Warp_x"
    // answers false and leaves number untouched.
    if (std::sscanf(name.c_str(), "Warp_%d", &value) != 1)
        return false;
    number = value;
    return true;
}

// The erase-remove pair drops every occurrence of the item, not only the first.
void Remove(std::vector<CItem*>& list, CItem* item) { list.erase(std::remove(list.begin(), list.end(), item), list.end()); }

// Unchecked cast: it is only given items from m_SpriteWarps, which BuildItems fills with KIND_SPW
// items alone.
CSpwItem* AsSpriteWarp(CItem* item) { return static_cast<CSpwItem*>(item); }
} // namespace

// ---------------------------------------------------------------------------------------------
// CLevel

bool CLevel::SetCurDecor(const char* name)
{
    // A null name is looked up as the empty string.
    auto found = m_Decors.find(name ? name : "");
    if (found == m_Decors.end())
        return false;
    // Asking for the decor that is already current does nothing, so its sound manager and scene
    // are kept.
    if (m_bHasCurDecor && m_CurDecor == found)
        return true;
    // The previous decor is deactivated before the iterator moves, while GetCurDecorPtr still
    // finds it.
    if (CDecor* previous = GetCurDecorPtr())
        previous->UnActivate();
    m_CurDecor = found;
    m_bHasCurDecor = true;
    found->second->Activate();
    return true;
}

bool CLevel::SetCurScene(const char* name)
{
    // Each of these forwards to the current decor and answers false (or does nothing) without one.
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

bool CLevel::ActiveCurScene()
{
    CDecor* decor = GetCurDecorPtr();
    return decor ? decor->ActiveCurScene() : false;
}

bool CLevel::UnActiveCurScene()
{
    CDecor* decor = GetCurDecorPtr();
    return decor ? decor->UnActiveCurScene() : false;
}

bool CLevel::UnActivate()
{
    if (CDecor* decor = GetCurDecorPtr())
        decor->UnActivate();
    // The current decor is forgotten even when there was none.
    m_CurDecor = m_Decors.end();
    m_bHasCurDecor = false;
    return true;
}

void CLevel::SaveWarpState()
{
    // The script host is asked only while a decor is current.
    CCore* core = GetCurDecorPtr() ? CCore::GetCore() : nullptr;
    if (CScriptHost* scripts = core ? core->GetScriptHost() : nullptr)
        scripts->SaveWarpState();
}

CScene* CLevel::GetCurScenePtr() const
{
    CDecor* decor = GetCurDecorPtr();
    return decor ? decor->GetCurScenePtr() : nullptr;
}

const char* CLevel::GetCurDecorName() const
{
    CDecor* decor = GetCurDecorPtr();
    // The pointer stays valid only as long as the decor and its name string.
    return decor ? decor->GetName().c_str() : nullptr;
}

const char* CLevel::GetCurSceneName() const
{
    CDecor* decor = GetCurDecorPtr();
    // PeekCurScene is used, so a decor without a current scene logs nothing here, unlike
    // GetCurScenePtr.
    CScene* scene = decor ? decor->PeekCurScene() : nullptr;
    return scene ? scene->GetName().c_str() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// CDecor

void CDecor::ReleaseSoundManager()
{
    if (!m_pSoundManager)
        return;
    // The page's link is cleared before the manager is deleted, so the page is not left holding
    // the freed manager.
    if (CInterface* page = InterfacePage())
        page->ClearDecorSoundLink(&m_pSoundManager);
    // The manager is unregistered only if the core still lists it.
    if (CCore* core = CCore::PeekCore())
        if (core->IsSoundManagerRegistered(m_pSoundManager))
            core->UnRegisterSoundManager(m_pSoundManager);
    delete m_pSoundManager;
    m_pSoundManager = nullptr;
}

void CDecor::Activate()
{
    // Any manager left from an earlier activation is released first, so a repeated Activate
    // replaces it instead of keeping two.
    ReleaseSoundManager();
    m_pSoundManager = new (std::nothrow) CSoundManagerEx();
    // On a failed allocation the member stays null. CScene::Activate then logs and leaves the
    // scene inactive.
    if (!m_pSoundManager)
        LogPrintf("Erreur( CDecor \\ Activate ) : Erreur allocation gestinaire de son !\n");
    else if (CCore* core = CCore::PeekCore())
        core->RegisterSoundManager(m_pSoundManager);
    // The page gets the member's address, so it reads whichever manager the decor holds later,
    // including null after a release.
    if (CInterface* page = InterfacePage())
        page->SetDecorSoundLink(&m_pSoundManager);
    // The decor's ambience is started by the first scene activation, which tests this flag.
    m_bAmbiencePlaying = false;
}

void CDecor::UnActivate()
{
    // The scene goes first, while the manager still exists for its ambience and sprite-warp
    // states.
    if (CScene* scene = PeekCurScene())
        scene->UnActivate();
    if (m_bAmbiencePlaying)
    {
        m_Ambience.Deactivate(m_pSoundManager);
        m_bAmbiencePlaying = false;
    }
    // The sprite-warp sounds go with the manager; their names stay for the next activation.
    if (m_pSoundManager)
        for (const auto& [name, same] : m_DecorSoundNames)
            if (m_pSoundManager->IsSndExist(name.c_str()))
                m_pSoundManager->DestroySound(name.c_str());
    // The manager is released last, after every sound that used it.
    ReleaseSoundManager();
}

bool CDecor::SetCurScene(const char* name)
{
    auto found = m_Scenes.find(name ? name : "");
    if (found == m_Scenes.end())
    {
        char line[300];
        std::snprintf(line, sizeof line, "Erreur( CDecor \\ SetCurScene ) : Erreur scene %s inexistant !",
                      name ? name : "");
        LogPrintf("%s", line);
        return false;
    }
    // The current scene is deactivated even when it is the one asked for. CScene::UnActivate does
    // nothing for a scene that is not active.
    if (CScene* current = PeekCurScene())
        current->UnActivate();
    m_CurScene = found;
    m_bHasCurScene = true;
    found->second->Activate();
    return true;
}

bool CDecor::ActiveCurScene()
{
    CScene* scene = PeekCurScene();
    if (!scene)
    {
        LogPrintf("Erreur( CDecor \\ ActiveCurScene ) : Erreur iterateur de scene invalide !\n");
        return false;
    }
    // The current scene is activated again without changing which scene is current.
    scene->Activate();
    return true;
}

bool CDecor::UnActiveCurScene()
{
    CScene* scene = PeekCurScene();
    if (!scene)
    {
        LogPrintf("Erreur( CDecor \\ UnActiveCurScene ) : Erreur iterateur de scene invalide !\n");
        return false;
    }
    scene->UnActivate();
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

// Despite its name, this fills the three out values from the current scene's view state. Without a
// current scene they are left untouched.
void CDecor::GetCurSceneName(CQuaternion& orientation, C3DVector& position, float& fieldOfView)
{
    CScene* scene = PeekCurScene();
    if (!scene)
    {
        LogPrintf("Erreur( CDecor \\ GetCurSceneName ) : Erreur iterateur de scene invalide !\n");
        return;
    }
    scene->GetViewState(orientation, position, fieldOfView);
}

void CDecor::Update(int32_t time)
{
    CScene* scene = PeekCurScene();
    if (!scene)
    {
        LogPrintf("Erreur( CDecor \\ Update ) : Erreur iterateur de scene invalide !\n");
        return;
    }
    // An inactive scene is not updated, but the decor's sounds still are. Without a current scene
    // neither happens.
    if (scene->IsActive())
        scene->Update(time);
    UpdateSound();
}

void CDecor::UpdateSound()
{
    if (!m_pSoundManager)
        return;
    // The manager and the ambience are refreshed with the same time.
    int32_t now = EngineTimeNow();
    m_pSoundManager->Update(now);
    m_Ambience.Refresh(m_pSoundManager, now);
}

bool CDecor::FindWarpFrame(const std::string& sceneName, CFrame& frame) const
{
    int32_t number = 0;
    if (!ReadWarpNumber(sceneName, number))
    {
        frame = CFrame();
        return false;
    }
    char name[32];
    // %03d pads to at least three digits: "Warp_5" looks up "warp005", "Warp_1234" looks up
    // "warp1234".
    std::snprintf(name, sizeof name, "warp%03d", number);
    return FindFrame(name, frame);
}

CFrame CDecor::GetWarpFrame() const
{
    CFrame frame;
    CCore* core = CCore::PeekCore();
    // The scene comes from the core, not this decor. Without a current scene the default frame is
    // answered.
    CScene* scene = core ? core->PeekCurScene() : nullptr;
    if (scene)
        FindWarpFrame(scene->GetName(), frame);
    return frame;
}

// ---------------------------------------------------------------------------------------------
// CScene: activation

bool CScene::GetWarpIndex(int32_t& index) const { return ReadWarpNumber(m_Name, index); }

void CScene::Activate()
{
    m_LastScriptUpdate = -1;
    // The manager is borrowed from the decor. Without one, nothing is built and the scene stays
    // inactive.
    m_pSoundManager = m_pDecor ? m_pDecor->GetSoundManager() : nullptr;
    if (!m_pSoundManager)
    {
        LogPrintf("Erreur( CScene \\ Activate ):Erreur pointeur de sound-manager invalide !\n");
        return;
    }
    // Sound ends reach the scene's SoundNotify.
    m_pSoundManager->SetNotifyScript(m_nScript);
    // The set that ShareDecorSounds reads after BuildItems starts empty for each activation.
    m_SpriteSoundNames.clear();
    BuildItems();
    // The items must be built first: both steps work from this scene's sprite warps.
    ShareDecorSounds();
    DropForeignSpriteStates();
    for (CItem* item : m_SpriteWarps)
    {
        int32_t frame = 0;
        // Only the states left after DropForeignSpriteStates can be restored; the frame out value
        // is not used here.
        AsSpriteWarp(item)->RestoreAnimState(m_pDecor, frame);
    }
    // The decor's ambience starts once per decor activation and keeps playing across its scenes.
    if (!m_pDecor->m_bAmbiencePlaying)
    {
        m_pDecor->m_Ambience.Activate(m_pSoundManager);
        m_pDecor->m_bAmbiencePlaying = true;
    }
    m_Ambience.Activate(m_pSoundManager);
    m_bActive = true;
    // Initialize runs last, after items and sounds exist, and only when there is a script manager
    // and a script handle.
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->InitializeScript(m_nScript);
}

void CScene::ShareDecorSounds()
{
    // Sounds of the previous scene's sprite warps that this scene does not use go.
    auto& decorNames = m_pDecor->m_DecorSoundNames;
    for (auto it = decorNames.begin(); it != decorNames.end();)
    {
        if (m_SpriteSoundNames.count(it->first))
        {
            ++it;
            continue;
        }
        // The sound is destroyed only if the manager still has it; the name is dropped either way.
        if (m_pSoundManager->IsSndExist(it->first.c_str()))
            m_pSoundManager->DestroySound(it->first.c_str());
        it = decorNames.erase(it);
    }
    // emplace keeps the decor's entry for a name it already has.
    for (const auto& [name, same] : m_SpriteSoundNames)
        decorNames.emplace(name, same);
}

void CScene::DropForeignSpriteStates()
{
    std::set<std::string> keys;
    for (CItem* item : m_SpriteWarps)
        keys.insert(AsSpriteWarp(item)->GetFullKey());
    auto& states = m_pDecor->GetSpriteStates();
    for (auto it = states.begin(); it != states.end();)
        it = keys.count(it->first) ? std::next(it) : states.erase(it);
}

void CScene::UnActivate()
{
    // A scene that is not active has nothing to undo: its script is not told twice (a decor
    // deactivated, then given its scene again, deactivates that scene a second time).
    if (!m_bActive)
        return;
    // Sprite-warp states are saved into the decor before the items are destroyed below.
    for (CItem* item : m_SpriteWarps)
        AsSpriteWarp(item)->SaveAnimState(m_pDecor);
    // The ambience stops while m_pSoundManager is still set; it is cleared only at the end.
    m_Ambience.Deactivate(m_pSoundManager);
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->UnInitializeScript(m_nScript);
    // 0, not the -1 of no script: the next scene's activation sets its own handle.
    if (m_pSoundManager)
        m_pSoundManager->SetNotifyScript(0);
    DestroyItems();
    // The manager belongs to the decor; the scene only forgets it.
    m_pSoundManager = nullptr;
    m_bActive = false;
}

// ---------------------------------------------------------------------------------------------
// CScene: items

void CScene::Unfile(CItem* item)
{
    Remove(m_SpriteWarps, item);
    Remove(m_OtherItems, item);
    // A view or view item that goes is dropped from where it is filed too.
    for (auto it = m_Views.begin(); it != m_Views.end();)
        it = it->second == item ? m_Views.erase(it) : std::next(it);
    if (m_pViewItem == item)
        m_pViewItem = nullptr;
}

bool CScene::BuildItems()
{
    CInterface* page = InterfacePage();
    // The same count sets the progress range and closes the bar.
    std::string count = std::to_string(m_Items.size());
    if (page)
        page->SendCommand("SetProgressBarRange", count.c_str());
    m_SpriteTime = 0;
    m_SceneTime = 0;
    CCore* core = CCore::PeekCore();
    for (ITEM* record : m_Items)
    {
        // An ignored item is destroyed if it was built, and is otherwise never built. The progress
        // bar still advances for it.
        if (core && core->IsIgnoredItem(record->m_Name.c_str()))
        {
            if (CItem* item = record->m_pItem)
            {
                Unfile(item);
                item->Release();
                delete item;
                record->m_pItem = nullptr;
            }
        }
        else if (!record->m_pItem && record->m_Creater)
        {
            // A creator may return null; the record then has no item, and a later activation tries
            // again.
            CItem* item = record->m_Creater(record->m_pData, this);
            record->m_pItem = item;
            if (item)
            {
                switch (item->GetKind())
                {
                case KIND_SPW: m_SpriteWarps.push_back(item); break;
                // Views are keyed by record name; a later record of the same name replaces the
                // earlier view.
                case KIND_VIEW: m_Views[record->m_Name] = item; break;
                case KIND_WARP:
                // Only one view item is kept: the last warp or fixed view built.
                case KIND_FIXEDVIEW: m_pViewItem = item; break;
                default: m_OtherItems.push_back(item); break;
                }
            }
        }
        if (page)
            page->SendCommand("UpdateProgressBar", "1");
    }
    if (page)
        page->SendCommand("CloseProgressBar", count.c_str());
    return true;
}

void CScene::DestroyItems()
{
    for (ITEM* record : m_Items)
    {
        if (record->m_pItem)
        {
            // Release runs before delete for every built item, and the record is emptied so
            // BuildItems can create it again.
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
    // Lookup order is sprite warps, then the view item, then the others; m_Views is not searched.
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

CCamera* CScene::GetCamera()
{
    // The lookup runs once; a null result is kept as well and not retried.
    if (!m_bCameraLookedUp)
    {
        m_pCamera = m_pDecor ? m_pDecor->FindCamera(m_Name) : nullptr;
        m_bCameraLookedUp = true;
    }
    return m_pCamera;
}

void CScene::UpdateSound()
{
    // Without a manager (scene not active) nothing is updated.
    if (!m_pSoundManager)
        return;
    int32_t now = EngineTimeNow();
    m_pSoundManager->Update(now);
    m_Ambience.Refresh(m_pSoundManager, now);
}

// ---------------------------------------------------------------------------------------------
// CScene: sprite warps

CSpwItem* CScene::FindSpriteWarp(const char* name) const
{
    if (!name)
        return nullptr;
    for (CItem* item : m_SpriteWarps)
        if (item->GetName() == name)
            return AsSpriteWarp(item);
    return nullptr;
}

CSpwItem* CScene::FindSpriteWarpByKey(const char* key, bool shortKey) const
{
    if (!key)
        return nullptr;
    for (CItem* item : m_SpriteWarps)
    {
        std::string firstTwo, fourth;
        AsSpriteWarp(item)->GetNameKeys(firstTwo, fourth);
        // With shortKey only the first two name parts must match; otherwise the first two and the
        // fourth are joined. For example, "AB" and "C" give "ABC". The first match wins.
        if ((shortKey ? firstTwo : firstTwo + fourth) == key)
            return AsSpriteWarp(item);
    }
    return nullptr;
}

bool CScene::PlayAnimSprite(const char* sprite, const char* animation, int32_t frame)
{
    CSpwItem* item = FindSpriteWarp(sprite);
    if (!item)
    {
        char line[600];
        std::snprintf(line, sizeof line, "Erreur( CScene \\ PlayAnimSprite ):Erreur Animation introuvable (%s %s) !\n",
                      sprite ? sprite : "", animation ? animation : "");
        LogPrintf("%s", line);
        return false;
    }
    item->PlayAnim(animation, frame, true);
    return true;
}

bool CScene::PlayAnimSpriteNoTimeReset(const char* sprite, const char* animation, int32_t frame)
{
    CSpwItem* item = FindSpriteWarp(sprite);
    if (!item)
    {
        char line[600];
        std::snprintf(line, sizeof line,
                      "Erreur( CScene \\ PlayAnimSpriteNoTimeReset ):Erreur Animation introuvable (%s %s) !\n",
                      sprite ? sprite : "", animation ? animation : "");
        LogPrintf("%s", line);
        return false;
    }
    item->PlayAnimNoTimeReset(animation, frame, true);
    return true;
}

int32_t CScene::StopAnimSprite(const char* sprite)
{
    CSpwItem* item = FindSpriteWarp(sprite);
    if (!item)
    {
        LogPrintf("Erreur( CScene \\ StopAnimSprite ):Erreur Animation introuvable !\n");
        // -1 when the sprite is not found; otherwise whatever StopAnim answers.
        return -1;
    }
    return item->StopAnim();
}

bool CScene::PauseAnimSprite(const char* sprite, bool paused)
{
    CSpwItem* item = FindSpriteWarp(sprite);
    if (!item)
    {
        LogPrintf("Erreur( CScene \\ PauseAnimSprite ):Erreur Animation introuvable !\n");
        return false;
    }
    item->SetPaused(paused);
    return true;
}

Sound3DParams* CScene::FindSpwEntry(const char* sprite, const char* animation)
{
    // Looked up by the full key, so the sprite argument is a joined key, not an item name.
    CSpwItem* item = FindSpriteWarpByKey(sprite, false);
    return item ? item->GetAnimSoundSet(animation) : nullptr;
}

C3DVector CScene::GetSpwPosition(const char* sprite)
{
    CSpwItem* item = FindSpriteWarpByKey(sprite, false);
    // The zero vector when no sprite warp matches.
    return item ? item->GetWorldPosition() : C3DVector(0.0f, 0.0f, 0.0f);
}

C3DVector CScene::GetSpwPositionByShortKey(const char* sprite)
{
    CSpwItem* item = FindSpriteWarpByKey(sprite, true);
    return item ? item->GetWorldPosition() : C3DVector(0.0f, 0.0f, 0.0f);
}

CFrame CScene::GetSpwMatrix(const char* sprite)
{
    CSpwItem* item = FindSpriteWarpByKey(sprite, false);
    return item ? item->GetFrame() : CFrame();
}

CFrame CScene::GetSpwMatrixByShortKey(const char* sprite)
{
    CSpwItem* item = FindSpriteWarpByKey(sprite, true);
    return item ? item->GetFrame() : CFrame();
}

namespace
{
void SetMatchingFrames(const std::vector<CItem*>& spriteWarps, const char* key, bool shortKey, const CFrame& frame)
{
    if (!key)
        return;
    // Unlike FindSpriteWarpByKey, every matching sprite warp gets the frame, not only the first.
    for (CItem* item : spriteWarps)
    {
        std::string firstTwo, fourth;
        AsSpriteWarp(item)->GetNameKeys(firstTwo, fourth);
        if ((shortKey ? firstTwo : firstTwo + fourth) == key)
            AsSpriteWarp(item)->SetFrame(frame);
    }
}
} // namespace

void CScene::SetSpwMatrix(const char* sprite, const CFrame& frame) { SetMatchingFrames(m_SpriteWarps, sprite, false, frame); }

void CScene::SetSpwMatrixByShortKey(const char* sprite, const CFrame& frame)
{
    SetMatchingFrames(m_SpriteWarps, sprite, true, frame);
}

// The frame and the views of a scene: scene/SceneFrame.cpp.
