// A scene of a decor: one viewpoint of a level. It keeps the item records read from the level
// file, builds live items from them while it is its decor's current scene, owns the scene's
// script and its ambience, and answers the item and sprite-warp queries of the scripts.
//
// A scene is a script object: its name, script file and handle, its value (the ambience volume)
// and, while it is active, its decor's sound manager. Activation builds the items, keeps the
// decor's sprite-warp sounds and states in step with the new scene, starts the ambiences and
// runs the script's Initialize; deactivation undoes it in the opposite order.
#pragma once
#include "core/ScriptObject.h"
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
class CSpwItem;
struct Sound3DParams;

class CScene : public CScriptObject
{
public:
    CScene();
    // Releases the scene (script, items and records).
    ~CScene() override;

    // Reads one scene record of a level file: makes the scene of the record's type in *scene (the
    // caller owns it, also on failure) and its name in name.
    static bool Create(int file, std::string& name, CScene*& scene, CDecor* decor);
    using CScriptObject::Create;
    using CScriptObject::Init;

    // Stores the names and the volume and loads the scene's script (not while levels are read for
    // their records alone); false with a logged line when the script cannot be made.
    virtual bool Init(CDecor* decor, const char* name, const char* scriptFile, float volume);
    bool AddItem(ITEM* item);
    // Destroys the script, then every created item and every record.
    void Release() override;

    // ---- At run time, while the scene is its decor's current one.
    // The per-frame update of the items and the script (time in ms).
    void Update(int32_t time) override;
    void Draw() override;
    void Refresh() override;
    void ReloadPage() override {}
    // The sprite warp named so plays, stops or pauses an animation; false (-1 for the stop) with a
    // logged line when the scene has no sprite warp of that name.
    bool PlayAnimSpriteNoTimeReset(const char* sprite, const char* animation, int32_t frame) override;
    bool PlayAnimSprite(const char* sprite, const char* animation, int32_t frame) override;
    int32_t StopAnimSprite(const char* sprite) override;
    bool PauseAnimSprite(const char* sprite, bool paused) override;

    // Builds the items and restores the decor's sprite-warp sounds and states, starts the
    // ambiences and runs the script's Initialize; nothing without the decor's sound manager
    // (logged).
    virtual void Activate();
    // Saves the sprite-warp states, stops the ambience, runs the script's UnInitialize and
    // deletes the items.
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
    // Orders the sprite warps nearest first by their distance to the reference frame's origin.
    void SortSpriteWarps(CFrame& reference);

    // Creates the items of the records that have none, leaving out (and deleting) the ignored
    // ones, with the interface page's progress commands; always true.
    bool BuildItems();
    // Deletes every created item.
    void DestroyItems();
    // The item of that name among the sprite warps, the view item and the other items (byte for
    // byte); view items are not searched; null when none.
    CItem* FindItem(const std::string& name) const;
    CItem* GetWarpItem() const { return m_pViewItem; }
    // The decor camera named like the scene, looked up once; null when none.
    CCamera* GetCamera();
    // The scene's sound manager update and ambience refresh (engine time now).
    void UpdateSound();
    bool IsActive() const { return m_bActive; }
    // The number n of a scene named "Warp_n"; false when the name has not that form.
    bool GetWarpIndex(int32_t& index) const;

    // ---- Sprite-warp queries by key: the full key is the first two and the fourth characters of
    //      the sprite file's base name, the short key its first two characters alone.
    // The 3D block of the animation's sound set of the first match; null when none.
    Sound3DParams* FindSpwEntry(const char* sprite, const char* animation);
    C3DVector GetSpwPosition(const char* sprite);
    C3DVector GetSpwPositionByShortKey(const char* sprite);
    CFrame GetSpwMatrix(const char* sprite);
    CFrame GetSpwMatrixByShortKey(const char* sprite);
    void SetSpwMatrix(const char* sprite, const CFrame& frame);
    void SetSpwMatrixByShortKey(const char* sprite, const CFrame& frame);

    int32_t GetType() const { return m_Type; }
    CDecor* GetDecor() const { return m_pDecor; }
    const std::list<ITEM*>& GetItemRecords() const { return m_Items; }
    const std::vector<CItem*>& GetSpriteWarps() const { return m_SpriteWarps; }
    const std::vector<CItem*>& GetOtherItems() const { return m_OtherItems; }
    const std::map<std::string, CItem*>& GetViews() const { return m_Views; }
    // Names of the animation sounds of the scene's sprite warps, filled while the items are built.
    std::map<std::string, std::string>& GetSpriteSoundNames() { return m_SpriteSoundNames; }
    CSceneSoundSet& GetAmbience() { return m_Ambience; }
    const CSceneSoundSet& GetAmbience() const { return m_Ambience; }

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

private:
    // The first sprite warp whose item name is the given one, or null.
    CSpwItem* FindSpriteWarp(const char* name) const;
    // The first sprite warp whose full (or short) key is the given text, or null.
    CSpwItem* FindSpriteWarpByKey(const char* key, bool shortKey) const;
    // Forgets a created item wherever the scene files it.
    void Unfile(CItem* item);
    // Keeps the decor's sprite-warp sounds and saved states for the sprite warps of this scene.
    void ShareDecorSounds();
    void DropForeignSpriteStates();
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
