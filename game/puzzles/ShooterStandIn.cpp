/*
 * Keeps a fake scene entirely in memory: a perspective camera built from a field of view and
 * screen size, a list of keyed sprite warps, and a list of named items. The shooter reads
 * positions and frames from it and writes visibility, animation state and screen places back,
 * while the test or run sets things up through PlaceSpriteWarp, AddItem and SetCamera. Any change
 * to the camera, screen or field of view rebuilds the projection, so the three stay consistent.
 * Events the shooter raises reach the caller only through the optional callbacks.
 */
#include "game/puzzles/ShooterStandIn.h"

#include <cmath>
#include <strings.h>

namespace
{
constexpr float PI = 3.14159265358979f;
} // namespace

CShooterStandInScene::CShooterStandInScene()
{
    m_Camera.m_Frame.SetPosition(RootFrame, C3DVector(0.0f, 0.0f, 0.0f));
    m_Camera.m_Frame.SetOrientation(RootFrame, CQuaternion().Set(0.0f, 0.0f, 0.0f, 1.0f));
    UpdateProjection();
}

void CShooterStandInScene::SetScreen(int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
    UpdateProjection();
}

void CShooterStandInScene::SetCamera(const C3DVector& position, const CQuaternion& orientation, float fieldOfView)
{
    m_Camera.m_Frame.SetPosition(RootFrame, position);
    m_Camera.m_Frame.SetOrientation(RootFrame, orientation);
    m_FieldOfView = fieldOfView;
    UpdateProjection();
}

void CShooterStandInScene::UpdateProjection()
{
    m_Camera.SetMode(CAMERA_PERSPECTIVE);
    // The field of view is kept in degrees and turned into radians here: 76 degrees gives about
    // 1.326.
    m_Camera.SetProjection(m_FieldOfView * PI / 180.0f, m_Width, m_Height, m_Width, m_Height);
    // The projection centre is half the screen, (512, 384) on the default 1024 x 768.
    m_Camera.SetCenter(float(m_Width) / 2.0f, float(m_Height) / 2.0f);
}

// The answer points into the vector, so it stays valid only until PlaceSpriteWarp adds a new key.
CShooterStandInScene::SpriteWarp* CShooterStandInScene::FindSpriteWarp(const std::string& key)
{
    for (SpriteWarp& spriteWarp : m_SpriteWarps)
        if (spriteWarp.key == key)
            return &spriteWarp;
    return nullptr;
}

void CShooterStandInScene::PlaceSpriteWarp(const std::string& key, const C3DVector& position,
                                           const CQuaternion& orientation)
{
    SpriteWarp* spriteWarp = FindSpriteWarp(key);
    if (!spriteWarp)
    {
        // The frame sits behind a unique_ptr so that the CFrame keeps its address when the vector
        // grows.
        m_SpriteWarps.push_back(SpriteWarp{key, std::make_unique<CFrame>(), C3DVector()});
        spriteWarp = &m_SpriteWarps.back();
    }
    spriteWarp->frame->SetPosition(RootFrame, position);
    spriteWarp->frame->SetOrientation(RootFrame, orientation);
    // The position vector is stored on its own: GetSpwPosition answers it, and SetSpwMatrix
    // changes only the frame, never this vector.
    spriteWarp->position = position;
}

// A name that matches an existing item in any letter case returns that item unchanged.
CShooterStandInScene::Item& CShooterStandInScene::AddItem(const std::string& name)
{
    if (Item* item = FindItem(name))
        return *item;
    m_Items.push_back(Item{name});
    return m_Items.back();
}

CShooterStandInScene::Item* CShooterStandInScene::FindItem(const std::string& name)
{
    for (Item& item : m_Items)
        if (strcasecmp(item.name.c_str(), name.c_str()) == 0)
            return &item;
    return nullptr;
}

void CShooterStandInScene::RemoveItem(const std::string& name)
{
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
        if (strcasecmp(it->name.c_str(), name.c_str()) == 0)
        {
            // Only the first match goes, and the loop stops at once, since erase leaves the
            // iterator invalid.
            m_Items.erase(it);
            return;
        }
}

C3DVector CShooterStandInScene::GetSpwPosition(const std::string& key)
{
    SpriteWarp* spriteWarp = FindSpriteWarp(key);
    return spriteWarp ? spriteWarp->position : C3DVector(0.0f, 0.0f, 0.0f);
}

CFrame CShooterStandInScene::GetSpwMatrix(const std::string& key)
{
    SpriteWarp* spriteWarp = FindSpriteWarp(key);
    return spriteWarp ? CFrame(*spriteWarp->frame) : CFrame();
}

void CShooterStandInScene::SetSpwMatrix(const std::string& key, const CFrame& frame)
{
    if (SpriteWarp* spriteWarp = FindSpriteWarp(key))
        *spriteWarp->frame = frame;
}

void CShooterStandInScene::SetItemVisible(const std::string& name, bool visible)
{
    Item* item = FindItem(name);
    if (!item)
        return;
    item->visible = visible;
    // The callback fires only on hiding, never on showing.
    if (!visible && m_OnHidden)
        m_OnHidden(name, *item);
}

void CShooterStandInScene::PlayItemAnim(const std::string& name)
{
    // Nothing here ever ends an animation: the item stays playing until the caller clears its
    // flag, which is what lets the shooter drop the explosion.
    if (Item* item = FindItem(name))
        item->playing = true;
}

bool CShooterStandInScene::IsItemAnimPlaying(const std::string& name)
{
    Item* item = FindItem(name);
    return item && item->playing;
}

void CShooterStandInScene::SetItemPos(const std::string& name, float x, float y)
{
    Item* item = FindItem(name);
    if (!item)
        return;
    item->x = x;
    item->y = y;
    // The place is stored before the callback, so the callback sees the new x and y.
    if (m_OnMoved)
        m_OnMoved(name, *item);
}

void CShooterStandInScene::NotifyScene(const std::string& item, const char* action)
{
    if (m_OnNotify)
        m_OnNotify(item, action);
}

void CShooterStandInScene::ExplosionDropped(const std::string& item)
{
    if (m_OnDropped)
        m_OnDropped(item);
}
