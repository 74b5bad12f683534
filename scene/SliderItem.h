// Sliders: the scroll bar of a list box (kind 9: an up arrow, a down arrow and a thumb over an
// integer range) and the value slider (kind 14: one thumb dragged up and down over a float range,
// posting "Scroll" while it moves).
//
// The sprites show frame 0 at rest, 1 under the mouse and 2 pressed, when they have those frames.
#pragma once
#include "scene/Item.h"
#include "scene/SprItem.h"

#include <cstdint>

class CSliderItem : public CItem
{
public:
    static constexpr int32_t REPEAT_DELAY = 200; // ms between two steps of a held arrow

    CSliderItem();
    ~CSliderItem() override;

    // Releases and deletes the three sprites.
    void Release() override;
    // The arrows, and the thumb while the range is not empty.
    void Draw() override;
    // When enabled: the item's update, the arrows' repeat time, then the mouse.
    void Update(int32_t time) override;
    // Moves the three sprites by the same offset as the item.
    void SetPos(float x, float y) override;
    // The down arrow follows the bottom; the thumb is placed again.
    void SetSize(float width, float height) override;

    // The item and its three sprites (drawn for 800 x 600, not animated, frame 0): up arrow at the
    // top, down arrow at the bottom, thumb under the up arrow; position 0. False when the item or
    // a sprite cannot be made.
    virtual bool Create(const char* name, float x, float y, float width, float height, const char* upFile,
                        const char* downFile, const char* thumbFile);
    // position / (maximum - minimum); 0 for an empty range.
    virtual float GetRatio();
    virtual int32_t GetPosition() { return m_nPosition; }
    // A maximum below the minimum becomes the minimum; an empty range ends a drag and shows the
    // thumb at rest.
    virtual void SetRange(int32_t minimum, int32_t maximum);
    // Clamped to the range, then the thumb placed.
    virtual void SetPosition(int32_t position);
    virtual bool IsDragging() { return m_bDragging; }
    // The arrows and the thumb under the mouse in this frame.
    virtual void OnMouse();
    // The thumb at the position's place on the track; nothing for an empty range.
    virtual void PlaceThumb();

    int32_t GetMinimum() const { return m_nMinimum; }
    int32_t GetMaximum() const { return m_nMaximum; }
    CSprItem* GetUpArrow() const { return m_pUp; }
    CSprItem* GetDownArrow() const { return m_pDown; }
    CSprItem* GetThumb() const { return m_pThumb; }
    // Test support: the program-wide last time of Update forgotten, as at start.
    static void ResetRepeatClockForTest();

    int32_t m_nMinimum = 0;
    int32_t m_nMaximum = 0;
    int32_t m_nPosition = 0;
    int32_t m_nRepeatTime = REPEAT_DELAY + 1; // a first press steps at once
    bool m_bDragging = false;
    float m_fGrabOffset = 0.0f;
    CSprItem* m_pUp = nullptr; // owned
    CSprItem* m_pDown = nullptr;
    CSprItem* m_pThumb = nullptr;

private:
    // Steps the position by one towards an end while the arrow is held.
    void OnArrow(CSprItem* arrow, int32_t step, bool inside, bool down);
};

class CVerticalSliderItem : public CItem
{
public:
    CVerticalSliderItem();
    ~CVerticalSliderItem() override;

    // The thumb, when visible.
    void Draw() override;
    // The drag, then the thumb at the value's place.
    void Update(int32_t time) override;
    // On the thumb.
    bool IsInside(float x, float y) override;
    // The item, then the thumb to the new point.
    void SetPos(float x, float y) override;

    // The item and its thumb (drawn for 640 x 480), centred across the item at its top. False
    // when the thumb's sprite cannot be made.
    virtual bool Create(const char* name, const char* file, float x, float y, float width, float height);

    float GetValue() const { return m_fValue; }
    // Held between the minimum and the maximum.
    void SetValue(float value);
    float GetMinimum() const { return m_fMinimum; }
    float GetMaximum() const { return m_fMaximum; }
    bool IsDragging() const { return m_bDragging; }
    CSprItem& GetThumb() { return m_Thumb; }
    // Where the thumb goes for the value: centred across the item, down the item's height by the
    // value's share of the range (at the top for an empty range).
    void PlaceThumb();

    float m_fValue = 100.0f;
    float m_fMinimum = 0.0f;
    float m_fMaximum = 100.0f;
    bool m_bDragging = false;
    float m_fDragStartY = -1.0f;
    float m_fDragStartValue = 0.0f;
    CSprItem m_Thumb;
};
