// Buttons: an optional sprite and an optional text, both owned and drawn by the button, with
// an optional tooltip shown above it while the mouse rests on it. The sprite shows one of four
// faces (frames 0 normal, 1 over, 2 disabled, 3 pressed, each used only when the sheet has it)
// and the text one of three colours; the button posts "Focus" (1 entering, 0 leaving) and
// "Clic" (the left button pressed on it) to its script.
//
// CButtonItem (kind 0) puts the text beside the sprite (row layout) or aligns both in its
// rectangle; CButtonItem2 (kind 1) centres the sprite on the button's point, places the text on
// one side of it and can hide the text while pressed.
#pragma once
#include "scene/Item.h"

#include <cstdint>

class CSprItem;
class CTxtItem;

// The state machine and parts shared by both button classes.
class CButtonBase : public CItem
{
public:
    explicit CButtonBase(ItemKind kind);
    ~CButtonBase() override;

    void Release() override;
    void Draw() override;
    void Update(int32_t time) override;
    bool IsInside(float x, float y) override;
    void SetPos(float x, float y) override;
    void PreRefresh() override;
    void Refresh() override;

    void SetColors(const uint32_t& normal, const uint32_t& over, const uint32_t& disabled);
    // A null text removes the tooltip; otherwise it is made or given the text, and placed.
    bool AddTips(const char* text);

    CSprItem* m_pSprite = nullptr;
    CTxtItem* m_pText = nullptr;
    uint32_t m_nNormalColour = 0xFFFFFFFFu;
    uint32_t m_nOverColour = 0xFFC4544Bu;
    uint32_t m_nDisabledColour = 0xFFC0C0C0u;
    bool m_bMouseOver = false;
    CTxtItem* m_pTooltip = nullptr;
    bool m_bTooltipShown = false;
    // The rectangle around the tooltip that the placement keeps (left, top, right, bottom).
    float m_TipBack[4] = {0.0f, 0.0f, 0.0f, 0.0f};

protected:
    // Whether the sprite moves with the button and the first bounds test applies.
    virtual bool SpriteFollows() const { return true; }
    // The text's face while the mouse is on the button, and when it leaves.
    virtual void ShowOverText(bool leftDown);
    virtual void ShowIdleText();
    void PlaceTooltip();
    // Makes the sprite part; false on an allocation failure.
    bool MakeSprite(const char* name, const char* file, float x, float y, int32_t refW, int32_t refH, bool zone);
    bool MakeText(const char* name, const char* text, uint8_t font, float x, float y, int32_t hAlign,
                  int32_t vAlign, float width, float height);
    const char* TipMessages(bool allocation) const;
};

class CButtonItem : public CButtonBase
{
public:
    CButtonItem();

    // Row layout: the sprite, and the text beside it by the layout (3 right of the sprite, 4
    // centred on it, any other at x + gap).
    bool Create(const char* name, const char* spriteFile, const char* text, uint8_t font, float gap, float x, float y,
                int32_t referenceWidth, int32_t referenceHeight, float textOffsetY, int32_t layout);
    // Aligned layout: sprite and text placed in the rectangle by their alignment codes.
    bool Create(const char* name, const char* spriteFile, int32_t spriteAlign, const char* text, uint8_t font,
                int32_t textAlign, float x, float y, float width, float height, bool pixelHit);
};

class CButtonItem2 : public CButtonBase
{
public:
    CButtonItem2();

    // (x, y) is the centre of the sprite.
    bool Create(const char* name, float x, float y, const char* spriteFile, const char* text, uint8_t font,
                float textWidth, int32_t hLayout, int32_t vLayout, float gap, bool pixelHit, bool hideTextPressed,
                bool spriteAtPoint);

    bool m_bHideTextPressed = false;
    bool m_bSpriteAtPoint = true;

protected:
    bool SpriteFollows() const override { return m_bSpriteAtPoint; }
    void ShowOverText(bool leftDown) override;
    void ShowIdleText() override;
};
