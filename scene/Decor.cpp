/*
 * Builds a decor from a level file and owns its scenes in a map keyed by scene name. Create reads,
 * in file order, the decor name, a count of scenes each made by CScene::Create and added under its
 * own name, then the ambience and the scene-file name, and finally loads the camera frames.
 * DestroyScenes deactivates before deleting and resets the current-scene iterator, which would
 * dangle once the map is cleared.
 */
#include "scene/Decor.h"

#include "core/Log.h"
#include "scene/Level.h"
#include "scene/LevelFile.h"
#include "scene/Scene.h"

#include <cstdio>
#include <new>

// The iterator starts at the empty map's end; PeekCurScene also checks m_bHasCurScene.
CDecor::CDecor() : m_CurScene(m_Scenes.end()) {}

CDecor::~CDecor() { DestroyScenes(); }

void CDecor::DestroyScenes()
{
    // Deactivation runs first, while the scenes still exist.
    UnActivate();
    for (auto& [name, scene] : m_Scenes)
        delete scene;
    m_Scenes.clear();
    m_CurScene = m_Scenes.end();
    m_bHasCurScene = false;
}

bool CDecor::Init(CLevel* level, const char* name)
{
    m_pLevel = level;
    m_Name = name ? name : "";
    return true;
}

bool CDecor::AddScene(const std::string& name, CScene* scene)
{
    // A duplicate name is logged and refused; the caller still owns the scene.
    if (m_Scenes.count(name))
    {
        char line[260];
        std::snprintf(line, sizeof line, "Erreur( CDecor \\ AddScene ) : Erreur scene %s existant !", name.c_str());
        LogPrintf("%s", line);
        return false;
    }
    m_Scenes[name] = scene;
    return true;
}


bool CDecor::Create(int file, std::string& name, CDecor*& decor, CLevel* level)
{
    // The decor goes to the caller at once, so the caller deletes it on any later failure.
    decor = new (std::nothrow) CDecor;
    if (!decor)
    {
        LogPrintf("Erreur( CDecor \\ Create ) : Erreur allocation objet decor impossible !\n");
        return false;
    }
    if (!LevelReadString(file, name) || !decor->Init(level, name.c_str()))
    {
        LogPrintf("Erreur( CLevel \\ Create ) : Erreur lecture nom du level !\n");
        return false;
    }

    int32_t count = 0;
    LevelReadInt32(file, count);
    for (uint32_t i = 0; i < uint32_t(count); ++i)
    {
        std::string sceneName;
        CScene* scene = nullptr;
        // A scene never added to the map is deleted here.
        if (!CScene::Create(file, sceneName, scene, decor))
        {
            delete scene;
            LogPrintf("Erreur( CDecor \\ Create ) : Erreur lecture scene !\n");
            return false;
        }
        if (!decor->AddScene(sceneName, scene))
        {
            delete scene;
            LogPrintf("Erreur( CDecor \\ Create ) : Erreur ajout scene -> decor !\n");
            return false;
        }
    }

    decor->m_Ambience.Load(file);
    LevelReadString(file, decor->m_SceneFile);
    decor->LoadFrames();
    return true;
}
