// A decor of a level: named scenes, an ambience, and the camera frames and cameras of its .db file.
// While it is its level's current decor it owns a sound manager (registered with the core and
// lent to the interface page), in which its scenes play their ambiences and their sprite warps'
// sounds; the sprite-warp sounds and saved animation states that two scenes share outlive a
// change of scene.
#pragma once
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "views/SoundSet.h"
#include "views/SpwAnimState.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

class CLevel;
class CScene;
class CSoundManagerEx;

class CDecor
{
public:
    CDecor();
    virtual ~CDecor();

    // Reads one decor record of a level file: makes the decor in *decor (the caller owns it, also on
    // failure) and its name in name.
    static bool Create(int file, std::string& name, CDecor*& decor, CLevel* level);

    bool Init(CLevel* level, const char* name);
    bool AddScene(const std::string& name, CScene* scene);
    // Fills the camera frames and cameras from the decor's .db file.
    void LoadFrames();
    // The camera frame of that name (without regard to case): true and the frame, or false and a
    // default frame.
    bool FindFrame(const std::string& name, CFrame& frame) const;
    // The first camera of that name (byte for byte), or null.
    CCamera* FindCamera(const std::string& name);
    // Keeps the decor's sounds going; nothing while the decor has no sound manager.
    void UpdateSound();
    // Deactivates the decor, then deletes every scene.
    void DestroyScenes();

    // ---- At run time, while the decor is its level's current one.
    // Makes the decor's sound manager, registers it with the core and lends it to the
    // interface page.
    void Activate();
    // Deactivates the current scene (which stays recorded), stops the decor's ambience, destroys
    // the sprite-warp sounds and releases the sound manager.
    void UnActivate();
    // Deactivates the current scene (also when it is the one named) and activates the named one.
    bool SetCurScene(const char* name);
    // The current scene; null after a logged line when there is none.
    CScene* GetCurScenePtr();
    // The current scene, null when none (nothing logged).
    CScene* PeekCurScene() const { return m_bHasCurScene && m_CurScene != m_Scenes.end() ? m_CurScene->second : nullptr; }
    // Activate or deactivate the current scene; false with a logged line without one.
    bool ActiveCurScene();
    bool UnActiveCurScene();
    bool View(const char* viewName, bool smooth);
    void SetCurCamera(const CQuaternion& orientation, const C3DVector& position, float fieldOfView);
    // The current scene's view state (orientation, position, field of view).
    void GetCurSceneName(CQuaternion& orientation, C3DVector& position, float& fieldOfView);
    // The current scene's update (when it is active), then the decor's sounds (time in ms).
    void Update(int32_t time);
    // The camera frame of the core's current scene: for a scene named "Warp_n" the frame
    // "warpnnn" of the .db file; a default frame when the decor has none or the name has not
    // that form.
    CFrame GetWarpFrame() const;
    // The same for a scene name; false and a default frame when there is no such frame.
    bool FindWarpFrame(const std::string& sceneName, CFrame& frame) const;
    CSoundManagerEx* GetSoundManager() const { return m_pSoundManager; }
    std::map<std::string, SpwAnimState>& GetSpriteStates() { return m_SpriteStates; }

    const std::string& GetName() const { return m_Name; }
    const std::string& GetSceneFile() const { return m_SceneFile; }
    CLevel* GetLevel() const { return m_pLevel; }
    const std::map<std::string, CScene*>& GetScenes() const { return m_Scenes; }
    CSceneSoundSet& GetAmbience() { return m_Ambience; }
    const CSceneSoundSet& GetAmbience() const { return m_Ambience; }

    std::map<std::string, std::string> m_DecorSoundNames;
    std::map<std::string, SpwAnimState> m_SpriteStates; // by the sprite warps' full keys
    CLevel* m_pLevel = nullptr;
    std::map<std::string, CScene*> m_Scenes; // owned
    std::map<std::string, CScene*>::iterator m_CurScene;
    bool m_bHasCurScene = false;
    CSoundManagerEx* m_pSoundManager = nullptr;
    std::string m_Name;
    CSceneSoundSet m_Ambience;
    bool m_bAmbiencePlaying = false;
    std::string m_SceneFile;
    std::map<std::string, CFrame> m_CameraFrames; // keyed by the upper-cased node name
    std::list<CCamera> m_Cameras;                 // in the order of the camera names

private:
    // Takes the sound manager back from the interface page and the core, and deletes it.
    void ReleaseSoundManager();
};
