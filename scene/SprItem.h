// Sprite item (kind 10): one frame of a sprite sheet at a point of the screen, stepping through
// the frames at a fixed rate. The core's mouse cursors are sprite items.
//
// Only what the engine core calls is here so far: Create loads the sheet (a CSprFile), Draw and
// Paint draw its current frame, Update steps the frames.
#pragma once
#include "platform/gdi/GdiTypes.h"
#include "scene/Item.h"

#include <cstdint>
#include <string>

class CSprFile;
class CSurface;

class CSprItem : public CItem
{
public:
    CSprItem();
    ~CSprItem() override;

    void Release() override;
    // Draws the current frame on the item's target (the back buffer when it has none).
    void Draw() override;
    // Steps the frames while animating.
    void Update(int32_t time) override;

    // Loads the sheet (name, file, time per frame in ms, position, the screen size the sheet
    // was drawn for, a flag nothing reads, zone mode). False, with a logged line, when the
    // sheet cannot be loaded (the item then keeps an empty sheet and draws nothing).
    virtual bool Create(const char* name, const char* file, int32_t frameTime, float x, float y, int32_t referenceWidth,
                        int32_t referenceHeight, bool extra, bool zoneMode = false);

    // The rectangle in pixels that the current frame covers at the item's point, drawn onto the
    // target when one is given. Without a sheet: an empty rectangle at the point, nothing drawn.
    RECT Paint(CSurface* target);

    bool HasSprite() const;
    int32_t GetFrameCount() const { return m_nFrameCount; }
    int32_t GetCurrentFrame() const { return m_nCurrentFrame; }
    bool IsAnimating() const { return m_bAnimate; }
    // Frames advance again, or stop where they are.
    void StartAnim() { m_bAnimate = true; }
    void StopAnim() { m_bAnimate = false; }
    // Back to the first frame, stopped; the next update's first step re-arms the timer.
    void RestartAnim();
    const std::string& GetFile() const { return m_File; }

    CSprFile* m_pSprite = nullptr; // owned unless shared; null before Create
    bool m_bShared = false;
    bool m_bZoneMode = false;
    int32_t m_nFrameTime = 0;
    int32_t m_nFrameCount = 0;
    int32_t m_nCurrentFrame = 0;
    int32_t m_nFrameTimer = -1;
    bool m_bAnimate = true;
    bool m_bPixelHit = false;
    bool m_bLoop = true;
    int32_t m_nReferenceWidth = 640;
    int32_t m_nReferenceHeight = 480;
    std::string m_File;
    bool m_bMouseOver = false;
    bool m_bReverse = false;
};

// A mouse cursor of the core's cursor table: a sprite item whose hot spot is, unless switched
// off, the centre of its frame.
class CCursorItem : public CSprItem
{
public:
    bool m_bCenteredHotspot = true;
};
