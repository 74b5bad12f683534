// The game's own widgets, on the engine's CWidget and CWidgetGroup. The in-game interface page
// builds two of them: the dialogue areas (CDialogueAreaWidget) and the frames of the held and of
// the just-taken object (CHeldObjectWidget). The other three (a text that grows by paragraphs, a
// picture with a text beside it, and a frame that clamps its sprite to one picture) are complete
// for the pages that want them.
#pragma once
#include "scene/Widget.h"

#include <cstdint>
#include <string>

class CItem;
class CSprItem;
class CTxtItem;

// A dialogue or information area of the in-game page: the translucent backdrop of the active area
// behind its text.
class CDialogueAreaWidget : public CWidget
{
public:
    CDialogueAreaWidget(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId,
                        bool sizable, bool frame);

    // The page's backdrop, then the text.
    bool Draw() override;
    // The text item's own update, without moving it; none while the area is hidden, so that a
    // hidden list of subjects takes no click.
    void Update(uint32_t time) override;
    // The area while it is shown; a hidden area lets the mouse through to what lies under it
    // (the page buttons of the screens that borrow the display's parts).
    CWidget* HitTest(float x, float y) override;
};

// A panel of gauges or counters: the panels share their places on the screen and only one of a
// place is shown, so a hidden panel lets the mouse through to the one shown (its hint, and
// whatever a page lays under it).
class CGaugePanel : public CWidgetGroup
{
public:
    using CWidgetGroup::CWidgetGroup;

    CWidget* HitTest(float x, float y) override;
};

// A frame that shows an object: the one the player holds (drawn opaque, never times out) or one
// just taken (shown for three seconds: fading in over the first second and out over the last,
// after which the frame lets it go). The object belongs to its owner, never to the frame; the two
// background sprites live in the core's item list.
class CHeldObjectWidget : public CWidget
{
public:
    // How long a taken object shows, and how long it fades in and out.
    static constexpr int32_t TAKEN_TIME = 3000;
    static constexpr int32_t FADE_TIME = 1000;
    static constexpr int32_t OPAQUE = 31;

    CHeldObjectWidget(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId,
                      bool sizable, bool frame);
    ~CHeldObjectWidget() override;

    bool Draw() override;
    void Update(uint32_t time) override;

    // Fills the frame: the object, its alignment, whether it follows the widget, the overlay
    // switched off, the display time left, the emptied mark and holding (1 held, 0 taken).
    void SetObject(CItem* object, int32_t alignment, bool follows, bool overlayOff, int32_t remaining, bool emptied,
                   bool holding);
    // Lets the object go (no item, alignment 16, item follows the widget).
    void LetObjectGo();
    CItem* GetObject() const { return m_pItem; }
    void SetOverlay(CItem* overlay) { m_pOverlay = overlay; }

    uint32_t m_nLastTime = 0;
    int32_t m_nRemaining = 0;
    CItem* m_pOverlay = nullptr;
    int32_t m_nTransparency = 0;
    bool m_bOverlayOff = false;
    bool m_bEmptied = true;
    CSprItem* m_pHoldBackground = nullptr;
    CSprItem* m_pTakeBackground = nullptr;
    bool m_bHolding = false;
};

// A text that grows by lines and paragraphs of localised texts.
class CGameTextWidget : public CWidget
{
public:
    // Longest text kept, the terminating zero included.
    static constexpr size_t TEXT_CAPACITY = 512;

    CGameTextWidget(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId,
                    bool sizable, bool frame);
    ~CGameTextWidget() override;

    void PreRefresh() override;
    void Refresh() override;
    void Update(uint32_t time) override;

    // Appends the text of an id as a line, or as a new paragraph; what does not fit in the
    // 512-byte text is cut off. False without the text item.
    bool AddText(int32_t textId, bool newParagraph);
    void ClearText();
    const std::string& GetText() const { return m_Text; }
    CTxtItem* GetTextItem() const;

    std::string m_Text;
    uint32_t m_Colours[3] = {0xFF000000u, 0xFF000000u, 0xFF000000u};
};

// A picture with a text beside it: the group "WText" + "WPicture".
class CPictureTextWidget : public CWidgetGroup
{
public:
    CPictureTextWidget(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId,
                       bool sizable, bool frame);

    // Loads the picture again from the file and lays text and picture out side by side.
    bool SetPicture(const char* file);

    CGameTextWidget* m_pText = nullptr;
    CWidget* m_pPicture = nullptr;
};

// A frame that shows its sprite at frame 3 (when it has more than three) unless animated.
class CFrameClampWidget : public CWidget
{
public:
    static constexpr int32_t CLAMPED_FRAME = 3;

    CFrameClampWidget(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId,
                      bool sizable, bool frame);
    // Lets the item go first: the item is not the frame's to delete.
    ~CFrameClampWidget() override;

    bool Draw() override;
    void Update(uint32_t time) override;

    bool m_bAnimate = false;
};
