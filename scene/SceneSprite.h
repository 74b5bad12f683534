// What a scene asks of its sprite warps when it orders, updates and draws them: the frame that
// places the sprite warp (its distance to the camera orders the drawing) and whether it is a
// sheet (updated and drawn after the other sprite warps and the panorama).
#pragma once

class CFrame;

class CSceneSpriteWarp
{
public:
    virtual ~CSceneSpriteWarp() = default;
    virtual CFrame& GetFrame() = 0;
    virtual bool IsSheet() const = 0;
};
