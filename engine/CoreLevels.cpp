// Levels, decors, scenes and the camera in the core: the loaded levels by name, the current
// level, and the pending changes that the level phase (MainLoop) applies at a frame boundary.
#include "core/Core.h"

#include "core/Log.h"
#include "core/ScriptHost.h"
#include "math3d/Frame.h"
#include "scene/Decor.h"
#include "scene/Level.h"
#include "scene/Scene.h"

#include <cstdio>

// Looks the name up among the loaded levels; on a miss it logs and returns false, leaving the
// current level and any pending deactivation as they were.
bool CCore::SetCurLevel(const char* name)
{
    // A null name is looked up as the empty string, so it is never dereferenced.
    auto found = m_Levels.find(name ? name : "");
    if (found == m_Levels.end())
    {
        // snprintf cuts a long level name to fit the 260 bytes and always ends the text.
        char line[260];
        std::snprintf(line, sizeof line, "Erreur( CCore \\ SetCurLevel ) : Erreur Level %s introuvable !",
                      name ? name : "");
        LogPrintf("%s", line);
        return false;
    }
    // The previous level (the same one too) is deactivated by the next level phase.
    m_pLevelToDeactivate = IsCurLevel() ? m_CurLevel->second : nullptr;
    // MainLoop reads m_pLevelToDeactivate before any pending change, so the old level is
    // unactivated on the next level phase even when it is the one just chosen.
    m_CurLevel = found;
    m_bHasLevel = true;
    return true;
}

bool CCore::SetCurDecor(const char* name)
{
    if (CLevel* level = GetCurLevel())
        return level->SetCurDecor(name);
    LogPrintf("Erreur( CCore \\ SetCurLevel ) : Erreur iterateur de level invalide !\n");
    return false;
}

bool CCore::SetCurScene(const char* name)
{
    CLevel* level = GetCurLevel();
    return level ? level->SetCurScene(name) : false;
}

// The transition starts before the level is checked, so with no current level it still runs while
// the view is left alone and false comes back.
bool CCore::SetCameraView(const char* view, bool noTransition)
{
    if (!noTransition)
        StartTransition(20);
    CLevel* level = GetCurLevel();
    return level ? level->View(view, noTransition) : false;
}

// Only records the change; MainLoop applies it at the next level phase. The names of the decor and
// scene being left are saved first, before the pending ones replace them.
void CCore::SetPendingDecorScene(const char* decor, const char* scene, const char* camera)
{
    // The scene the player sees is on its way out.
    NoteSightChange();
    m_bLevelChangePending = true;
    CLevel* level = GetCurLevel();
    const char* previousDecor = level ? level->GetCurDecorName() : nullptr;
    const char* previousScene = level ? level->GetCurSceneName() : nullptr;
    m_PrevDecor = previousDecor ? previousDecor : "";
    m_PrevScene = previousScene ? previousScene : "";
    // Null arguments become empty strings; an empty camera name makes MainLoop set no camera view.
    m_PendingDecor = decor ? decor : "";
    m_PendingScene = scene ? scene : "";
    m_PendingCamera = camera ? camera : "";
}

// The pose is applied by MainLoop, either alone with transition 5 or, after a level change that
// restores orientation, as that change's camera.
void CCore::SetCameraPose(const CQuaternion& orientation, const C3DVector& position, float fieldOfView)
{
    m_bCameraPosePending = true;
    m_PendingOrientation = orientation;
    m_PendingPosition = position;
    m_fPendingFov = fieldOfView;
}

// A non-empty m_LevelToDestroy names the one level to destroy; an empty name destroys every level.
// Both paths clear m_bDestroying.
void CCore::DestroyPendingLevel()
{
    if (!m_LevelToDestroy.empty())
    {
        auto found = m_Levels.find(m_LevelToDestroy);
        if (found != m_Levels.end())
        {
            // The current iterator is reset before erase, which would leave it pointing at a
            // removed entry; m_bHasLevel is checked first because m_CurLevel may be end().
            if (m_bHasLevel && m_CurLevel == found)
            {
                m_CurLevel = m_Levels.end();
                m_bHasLevel = false;
            }
            if (CLevel* level = found->second)
            {
                // A level that goes is not deactivated again by the next level phase.
                if (level == m_pLevelToDeactivate)
                    m_pLevelToDeactivate = nullptr;
                level->UnActivate();
                level->DestroyDecors();
                delete level;
            }
            // The entry is erased even when it holds a null level.
            m_Levels.erase(found);
        }
    }
    else
    {
        for (auto& entry : m_Levels)
        {
            if (entry.second)
            {
                entry.second->UnActivate();
                delete entry.second;
            }
        }
        m_Levels.clear();
        // After clear() the old iterator no longer points into the map, so it is set to the new
        // end().
        m_CurLevel = m_Levels.end();
        m_bHasLevel = false;
        m_pLevelToDeactivate = nullptr;
    }
    m_bDestroying = false;
}

// ---------------------------------------------------------------------------------------------
// Queries

const char* CCore::GetCurLevelName()
{
    CLevel* level = GetCurLevel();
    if (!level)
    {
        LogPrintf("Erreur( CCore \\ GetCurLevelName ) : Erreur curlevel invalide !\n");
        return nullptr;
    }
    // The pointer refers to the level's own name string and stays valid only while that level
    // lives.
    return level->GetName().c_str();
}

const char* CCore::GetCurLevelFileName()
{
    CLevel* level = GetCurLevel();
    if (!level)
    {
        LogPrintf("Erreur( CCore \\ GetCurLevelFileName ) : Erreur curlevel invalide !\n");
        return nullptr;
    }
    return level->GetFileName().c_str();
}

const char* CCore::GetCurDecorName()
{
    CLevel* level = GetCurLevel();
    if (!level)
    {
        LogPrintf("Erreur( CCore \\ GetCurDecorName ) : Erreur curlevel invalide !\n");
        return nullptr;
    }
    return level->GetCurDecorName();
}

const char* CCore::GetCurSceneName()
{
    CLevel* level = GetCurLevel();
    if (!level)
    {
        LogPrintf("Erreur( CCore \\ GetCurSceneName ) : Erreur curlevel invalide !\n");
        return nullptr;
    }
    return level->GetCurSceneName();
}

CDecor* CCore::GetCurDecorPtr()
{
    CLevel* level = GetCurLevel();
    return level ? level->GetCurDecorPtr() : nullptr;
}

CScene* CCore::GetCurScenePtr()
{
    CLevel* level = GetCurLevel();
    CDecor* decor = level ? level->GetCurDecorPtr() : nullptr;
    return decor ? decor->GetCurScenePtr() : nullptr;
}

CScene* CCore::PeekCurScene() const
{
    CLevel* level = GetCurLevel();
    CDecor* decor = level ? level->GetCurDecorPtr() : nullptr;
    return decor ? decor->PeekCurScene() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The level phase

int32_t CCore::MainLoop()
{
    // Each call does at most one of three steps, in this order: deactivate the old level, restore
    // the saved warp state, or apply the pending changes. It returns 1 when it did something and 0
    // when nothing was pending.
    if (m_pLevelToDeactivate)
    {
        CLevel* level = m_pLevelToDeactivate;
        // The pointer is cleared before UnActivate, so the next call goes on to the following
        // step.
        m_pLevelToDeactivate = nullptr;
        level->UnActivate();
        return 1;
    }
    if (m_bLevelStateSaved)
    {
        if (m_pScriptHost)
            m_pScriptHost->RestaureWarpState();
        m_bLevelStateSaved = false;
        return 1;
    }

    if (m_bLevelChangePending)
    {
        SetCurDecor(m_PendingDecor.c_str());
        SetCurScene(m_PendingScene.c_str());
        // Restoring orientation takes the place of the pending camera name and uses the pending
        // pose, which is then marked done so it is not applied a second time below.
        if (m_bRestoreOrientation)
        {
            if (m_pScriptHost)
                m_pScriptHost->RestaureOrientation();
            m_bCameraPosePending = false;
            if (CLevel* level = GetCurLevel())
                level->SetCurCamera(m_PendingOrientation, m_PendingPosition, m_fPendingFov);
            else
                LogPrintf("Erreur( CCore \\ MainLoop ) : Erreur pas de level courant.\n");
        }
        else if (!m_PendingCamera.empty())
            SetCameraView(m_PendingCamera.c_str(), false);
        m_bRestoreOrientation = false;
        StartTransition(1);
        // The camera stands on the scene's warp frame.
        CDecor* decor = GetCurDecorPtr();
        // The scene is only asked for when a decor exists. Only the warp frame's position, taken
        // in the root frame, is copied; the camera keeps its orientation.
        CScene* scene = decor ? GetCurScenePtr() : nullptr;
        if (decor && scene)
        {
            CFrame frame = decor->GetWarpFrame();
            C3DVector position;
            frame.GetPosition(position, RootFrame);
            scene->GetCameraFrame().SetPosition(RootFrame, position);
        }
    }
    if (m_bCameraPosePending)
    {
        StartTransition(5);
        if (CLevel* level = GetCurLevel())
            level->SetCurCamera(m_PendingOrientation, m_PendingPosition, m_fPendingFov);
        else
            LogPrintf("Erreur( CCore \\ MainLoop ) : Erreur pas de level courant.\n");
    }
    // When a decor change and a pose are both pending, both are applied in one call, which returns
    // 1.
    if (!m_bLevelChangePending && !m_bCameraPosePending)
        return 0;
    m_bLevelChangePending = false;
    m_bCameraPosePending = false;
    return 1;
}
