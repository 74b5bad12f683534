// A scene of stand-in sprite warps and items for the shooter, without window or data files: the
// headless run (datatool's shooter-run) and the tests drive the shooter's geometry and events on it.
// Sprite warps are found by their key byte for byte, items by name without regard to case; what
// the shooter does to them is kept and told through the callbacks.
#pragma once
#include "game/puzzles/Shooter.h"
#include "math3d/Camera.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CShooterStandInScene : public CShooterScene
{
public:
    struct SpriteWarp
    {
        std::string key;
        std::unique_ptr<CFrame> frame; // a child of the root
        C3DVector position;            // the position vector the scene answers
    };
    struct Item
    {
        std::string name;
        bool visible = false;
        bool playing = false; // its animation plays
        float x = -1.0f, y = -1.0f;
    };

    // The camera at the origin, orientation (0, 0, 0, 1), 76 degrees, on a 1024 x 768 screen.
    CShooterStandInScene();

    void SetScreen(int32_t width, int32_t height);
    // The view camera's frame and its field of view in degrees.
    void SetCamera(const C3DVector& position, const CQuaternion& orientation, float fieldOfView);
    // The sprite warp of that key (added at the end when there is none): frame and position vector.
    void PlaceSpriteWarp(const std::string& key, const C3DVector& position, const CQuaternion& orientation);
    SpriteWarp* FindSpriteWarp(const std::string& key);
    // Adds a hidden item whose animation does not play; the existing one when the name is known.
    Item& AddItem(const std::string& name);
    Item* FindItem(const std::string& name);
    void RemoveItem(const std::string& name);

    bool m_bCurrent = true;
    std::function<void(const std::string& item, const char* action)> m_OnNotify;
    std::function<void(const std::string& name, const Item& item)> m_OnMoved;
    std::function<void(const std::string& name, const Item& item)> m_OnHidden;
    std::function<void(const std::string& item)> m_OnDropped;

    // ---- CShooterScene
    bool IsSceneCurrent() override { return m_bCurrent; }
    C3DVector GetSpwPosition(const std::string& key) override;
    CFrame GetSpwMatrix(const std::string& key) override;
    void SetSpwMatrix(const std::string& key, const CFrame& frame) override;
    CCamera& GetViewCamera() override { return m_Camera; }
    float GetScreenWidth() override { return float(m_Width); }
    float GetScreenHeight() override { return float(m_Height); }
    bool HasItem(const std::string& name) override { return FindItem(name) != nullptr; }
    void SetItemVisible(const std::string& name, bool visible) override;
    void PlayItemAnim(const std::string& name) override;
    bool IsItemAnimPlaying(const std::string& name) override;
    void SetItemPos(const std::string& name, float x, float y) override;
    void NotifyScene(const std::string& item, const char* action) override;
    void ExplosionDropped(const std::string& item) override;

private:
    // The projection of the camera for the screen size and field of view, centred on the screen.
    void UpdateProjection();

    CCamera m_Camera;
    float m_FieldOfView = 76.0f; // degrees
    int32_t m_Width = 1024;
    int32_t m_Height = 768;
    std::vector<SpriteWarp> m_SpriteWarps;
    std::vector<Item> m_Items;
};
