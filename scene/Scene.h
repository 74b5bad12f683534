// A scene of a decor: its item records read from the level file, and the items built from them
// while the scene is active.
#pragma once
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "scene/Item.h"
#include "views/SoundSet.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class CCamera;
class CDecor;
class CSoundManagerEx;
struct Sound3DParams;

class CScene
{
public:
    CScene();
    virtual ~CScene();

    // Reads one scene record of a level file: makes the scene of the record's type in *scene (the
    // caller owns it, also on failure) and its name in name.
    static bool Create(int file, std::string& name, CScene*& scene, CDecor* decor);

    virtual void Release();
    virtual bool Init(CDecor* decor, const char* name, const char* scriptFile, float volume);
    bool AddItem(ITEM* item);

    // ---- At run time, while the scene is its decor's current one.
    // The per-frame update of the items and the script (time in ms).
    virtual void Update(int32_t time);
    virtual void Draw();
    // Builds the items and runs the script's Initialize; nothing without the decor's sound
    // manager (logged).
    virtual void Activate();
    // Runs the script's UnInitialize and deletes the items.
    virtual void UnActivate();
    // Shows a view item of the scene by name (smooth: the panorama turns to it); the camera
    // frame moves to the scene's warp frame.
    virtual bool View(const char* viewName, bool smooth);
    // The frame of the camera the scene is seen through.
    virtual CFrame& GetCameraFrame();
    // False while the view still turns towards a view.
    virtual bool IsViewReady();
    virtual void SetCamera(const CQuaternion& orientation, const C3DVector& position, float fieldOfView);
    // The view's orientation, position and field of view (left as they are without a view).
    virtual void GetViewState(CQuaternion& orientation, C3DVector& position, float& fieldOfView);
    // The camera frame's position and orientation in root space and the warp camera's field of
    // view, while the scene has a view item; out left as it is (field of view 0) otherwise.
    virtual void GetCameraPosition(C3DVector& position);
    virtual float GetFov();
    virtual void GetCameraOrientation(CQuaternion& orientation);
    // After the display was re-created: every created item's Refresh.
    virtual void Refresh();
    // The decor's camera named like the scene, looked up once; null when none.
    CCamera* GetCamera();
    // Orders the sprite warps nearest first by their distance to the reference frame's origin.
    void SortSpriteWarps(CFrame& reference);
    // Creates the items of the records that have none, leaving out (and deleting) the ignored
    // ones; always true.
    bool BuildItems();
    // Deletes every created item.
    void DestroyItems();
    // The item of that name among the sprite warps, the view item and the other items (byte for
    // byte); null when none.
    CItem* FindItem(const std::string& name) const;
    // The 3D parameter block of a sound attachment (entry) of the sprite warp of that name;
    // null when no sprite warp or entry matches (sprite warps carry no attachment yet).
    Sound3DParams* FindSpwEntry(const char* sprite, const char* entry);
    CItem* GetWarpItem() const { return m_pViewItem; }
    bool IsActive() const { return m_bActive; }
    int32_t GetScript() const { return m_Script; }
    // The number n of a scene named "Warp_n"; false when the name has not that form.
    bool GetWarpIndex(int32_t& index) const;

    const std::string& GetName() const { return m_ObjectName; }
    const std::string& GetScriptFile() const { return m_ScriptFile; }
    float GetValue() const { return m_Value; }
    int32_t GetType() const { return m_Type; }
    CDecor* GetDecor() const { return m_pDecor; }
    const std::list<ITEM*>& GetItemRecords() const { return m_Items; }
    CSceneSoundSet& GetAmbience() { return m_Ambience; }
    const CSceneSoundSet& GetAmbience() const { return m_Ambience; }

    // The script-object part: object name, script file and handle, value (the ambience volume).
    std::string m_ObjectName;
    std::string m_ScriptFile;
    int32_t m_Script = -1;
    float m_Value = 100.0f;
    CSoundManagerEx* m_pSoundManager = nullptr;

    int32_t m_SpriteTime = 0;
    int32_t m_SceneTime = 0;
    std::list<ITEM*> m_Items;            // owned, file order
    std::vector<CItem*> m_SpriteWarps;   // created items of kind 11
    std::vector<CItem*> m_OtherItems;    // created items of the other kinds but 16, 17 and 19
    std::map<std::string, CItem*> m_Views;
    std::map<std::string, std::string> m_SpriteSoundNames;
    int32_t m_Type = 0;
    CDecor* m_pDecor = nullptr;
    CItem* m_pViewItem = nullptr;        // the panorama or fixed view
    CCamera* m_pCamera = nullptr;
    bool m_bCameraLookedUp = false;
    int32_t m_LastScriptUpdate = -1;
    bool m_bActive = false;
    CSceneSoundSet m_Ambience;
};

// Scenes of types 0 and 1: a panorama (or nothing) with its sprite warps and items.
class CViewScene : public CScene
{
public:
    // Type 1 is never drawn.
    void Draw() override;
};

// Scenes of type 2: a still picture with sprite warps and items; it has no view to turn.
class CFixedViewScene : public CScene
{
public:
    void Draw() override;
    bool View(const char* viewName, bool smooth) override;
    CFrame& GetCameraFrame() override;
    bool IsViewReady() override { return true; }
    void SetCamera(const CQuaternion&, const C3DVector&, float) override {}
    void GetViewState(CQuaternion&, C3DVector&, float&) override {}
    void GetCameraPosition(C3DVector&) override {}
    float GetFov() override { return 0.0f; }
    void GetCameraOrientation(CQuaternion&) override {}
};
