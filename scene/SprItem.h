// Sprite item (kind 10): one frame of a sprite sheet at a point of the screen, stepping through
// the frames at a fixed rate. The core's mouse cursors are sprite items.
//
// The item's point is where the sheet's frame is drawn (the sheet places each frame by its own
// offset); its size is the first frame's pixel size over the screen size the sheet was drawn
// for. With a script and notification on, it tells the script every frame the mouse is on it
// (SpriteNotify with 1, and the click) and once when the mouse leaves (0).
#pragma once
#include "platform/gdi/GdiTypes.h"
#include "platform/spr/Spr.h"
#include "scene/Item.h"

#include <cstdint>
#include <memory>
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
    // Steps the frames while animating (catching up every frame the elapsed time spans), takes
    // the current frame's zone as its bounds and notifies the script.
    void Update(int32_t time) override;
    // Inside the bounds with a sheet; with the pixel-exact hit, on an opaque pixel of the frame.
    bool IsInside(float x, float y) override;
    // In zone mode the bounds follow the frame's zone.
    void SetPos(float x, float y) override;
    // The current frame's size over the reference size; 0 for a frame outside the sheet.
    float GetWidth() override;
    float GetHeight() override;
    // The largest frame's size over the reference size.
    float GetSizeX() override;
    float GetSizeY() override;
    // Before a display re-creation the sheet is let go; after it, loaded again from the file.
    void PreRefresh() override;
    void Refresh() override;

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

    // The rectangle (x, y, width, height in pixels) the current frame covers; false without a
    // sheet.
    bool GetZone(SprZone& zone);
    // Frames advance or stop; nothing for an item that does not animate.
    void Animate(bool on);
    void SetTransparency(int32_t level);
    // False sets every frame's offset to (0, 0), so that frames hang from the item's point.
    void UseExportCoordinate(bool keep);
    // A second item on the same sheet, moved to (x, y). The sheet is shared: it lives as long as
    // the last item that shows it. Null when it cannot be made.
    CSprItem* CreateCopy(const char* name, float x, float y);

    std::shared_ptr<CSprFile> m_pSprite; // shared with the copies; null before Create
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

private:
    // The bounds from the current frame's zone.
    void SetBoundsFromZone();
    void StepFrames(int64_t steps);
    // The frame's pixel size; false for a frame outside the sheet (a negative one included).
    bool FrameSize(int32_t frame, int32_t& width, int32_t& height) const;
};

// A mouse cursor of the core's cursor table: a sprite item whose hot spot is, unless switched
// off, the centre of its frame.
class CCursorItem : public CSprItem
{
public:
    bool m_bCenteredHotspot = true;
};
