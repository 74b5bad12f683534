// A level: the decors read from one level file.
//
// Level file layout (little-endian; strings as in LevelFile.h):
//   level name, decor count, decors
//   decor:  name, scene count, scenes, ambience sound set, .db file name
//   scene:  type (0 panorama, 1 without view, 2 fixed view), name, script file, ambience volume
//           (float), item count, items, ambience sound set (absent for type 1)
//   item:   name, type name, data size, data size bytes of type data
//   sound set: count, then per sound: name, volume, pan, pitch, chance, delay (int32 each)
#pragma once
#include "math3d/Math3D.h"

#include <map>
#include <string>

class CDecor;
class CScene;

class CLevel
{
public:
    CLevel();
    virtual ~CLevel();

    // Reads a whole level file into a new level handed to the caller, who owns it also when the
    // answer is false.
    static bool Load(const char* fileName, std::string& levelName, CLevel*& level);

    bool Create(const char* levelName, const char* fileName);
    bool AddDecor(const std::string& name, CDecor* decor);
    void DestroyDecors();

    // ---- At run time, while the level is the core's current one. Without a current decor the
    //      operations answer false or null and do nothing.
    // Deactivates the previous decor and activates the named one (nothing when it is current
    // already); false when the level has no decor of that name.
    bool SetCurDecor(const char* name);
    bool SetCurScene(const char* name);
    bool View(const char* viewName, bool smooth);
    void SetCurCamera(const CQuaternion& orientation, const C3DVector& position, float fieldOfView);
    bool ActiveCurScene();
    bool UnActiveCurScene();
    // Deactivates the current decor and forgets it; true.
    bool UnActivate();
    // Keeps the place and view in the script globals (the script command SaveWarpState).
    void SaveWarpState();
    CDecor* GetCurDecorPtr() const { return m_bHasCurDecor && m_CurDecor != m_Decors.end() ? m_CurDecor->second : nullptr; }
    // The current decor's current scene (a logged line when the decor has none).
    CScene* GetCurScenePtr() const;
    const char* GetCurDecorName() const;
    const char* GetCurSceneName() const;

    const std::string& GetName() const { return m_LevelName; }
    const std::string& GetFileName() const { return m_FileName; }
    const std::map<std::string, CDecor*>& GetDecors() const { return m_Decors; }

    // Tools read the records alone: while set, scenes load no script and decors no .db file.
    static void SetRecordsOnly(bool recordsOnly);
    static bool IsRecordsOnly();

    std::map<std::string, CDecor*> m_Decors; // owned
    std::map<std::string, CDecor*>::iterator m_CurDecor;
    bool m_bHasCurDecor = false;
    std::string m_FileName;
    std::string m_LevelName;
};
