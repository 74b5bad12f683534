// A list box: lines of text in one font, a selected line, a window of visible lines starting at
// the first visible one, an optional background item and an optional scroll bar (both owned,
// drawn, updated and moved with the list). A click on a line selects it and takes the keyboard
// focus; the focused list reads Home, End, Up, Down, Page Up, Page Down and Enter from the
// keyboard queue. Each change of selection posts "Clic"; Enter also calls the selection callback.
// The mouse wheel turned over the list or its scroll bar scrolls the lines, a line a notch.
// The list hears the mouse only while its page updates it: a list drawn without its update
// (under a message box, behind another page) lights no line under the pointer, and what the
// wheel did meanwhile does not scroll it.
//
// The list keeps the keyboard receiver's kind (4): callers tell a list box by its type.
#pragma once
#include "scene/KeyboardInput.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSliderItem;

// Called with the selected line (-1 when none) and its text (empty when none).
using CLstSelectCallback = std::function<void(int32_t index, const char* text)>;

class CLstBoxItem : public CKeyboardReceiverItem
{
public:
    static constexpr uint32_t SHADOW_COLOUR = 0xFF808080u;

    CLstBoxItem();
    ~CLstBoxItem() override;

    // Gives up the focus, frees the lines, releases and deletes the background and the scroll bar.
    void Release() override;
    // The background, the scroll bar, then the visible lines.
    void Draw() override;
    // When enabled: the receiver's update, the background's and the scroll bar's, the first
    // visible line from the scroll bar, the mouse (unless the bar is dragged), the keyboard.
    void Update(int32_t time) override;
    // The background and the scroll bar move by the same offset.
    void SetPos(float x, float y) override;
    void SetSize(float width, float height) override;
    // Reads the keyboard queue while focused (see the class comment); Enter ends this frame's read.
    void OnKeyboard(int32_t time) override;

    // The receiver, the text area over the whole item, the font, line height (a fraction of the
    // screen height), the four colours (0xAARRGGBB) and the most lines (-1 for no limit).
    virtual bool Create(const char* name, float x, float y, float width, float height, uint8_t font,
                        float lineHeight, uint32_t selectedColour, uint32_t normalColour, uint32_t disabledColour,
                        int32_t maximumLines, uint32_t hoverColour);
    virtual void SetSelectCallback(CLstSelectCallback callback);
    // Each answers the line count; a list at its maximum refuses the line.
    virtual int32_t AddLine(const char* text);
    virtual int32_t AddLineFirst(const char* text);
    // Before line index: 0 or below inserts first, the count or beyond appends.
    virtual int32_t InsertLine(int32_t index, const char* text);
    virtual void ClearLines();
    // Inserts each text first in turn, stopping at the limit.
    virtual int32_t AddLines(int32_t count, const char* const* texts);
    // Clamped to [0, line count - visible lines + 1]; the scroll bar follows.
    virtual void SetFirstVisible(int32_t index);
    // The line's text; the empty text for an index outside the list.
    virtual const char* GetLine(int32_t index);
    // The selected line's text; the empty text when no line is selected.
    virtual const char* GetSelectedLine();
    virtual int32_t GetLstPos() { return m_nSelected; }
    virtual int32_t GetCount() { return m_nLineCount; }
    // Owns the item from then on (a background given before is deleted) and moves it to the
    // list's top-left corner.
    virtual void SetBackground(CItem* item);
    virtual CItem* GetBackground() { return m_pBackground; }
    // The list takes the background's size.
    virtual void FitToBackground();
    // Insets of the text area from the item's rectangle, in screen fractions.
    virtual void SetMargins(float left, float top, float right, float bottom);
    // Owns the slider from then on (a scroll bar given before is deleted).
    virtual void SetScrollBar(CSliderItem* slider);
    // A click in the text area selects the line under the mouse (or none between lines).
    virtual void OnMouse();
    // The wheel's turn since the last update, over the list: whole notches scroll a line each,
    // away from the player towards the first line.
    void OnWheel(bool heard);

    // The first line equal to the text, -1 when none.
    int32_t FindLine(const char* text) const;
    // Selects the line (clamped to the list) and scrolls it into view.
    void SetLstPos(int32_t index);
    // Empties the lines as ClearLines does; the lines added again before the next update show
    // from the line first shown before, as far as they reach: a page that fills its list again in
    // place (a save found damaged, a save added) keeps the player's place in it.
    void RefillLines();

    int32_t GetFirstVisible() const { return m_nFirstVisible; }
    int32_t GetVisibleLines() const { return m_nVisibleLines; }
    CSliderItem* GetScrollBar() const { return m_pScrollBar; }
    void SetShadow(bool on) { m_bShadow = on; }

    CLstSelectCallback m_SelectCallback;
    std::vector<std::string> m_Lines;
    int32_t m_nLineCount = 0;
    int32_t m_nSelected = 0;
    int32_t m_nFirstVisible = 0;
    int32_t m_nMaximumLines = -1;
    int32_t m_nVisibleLines = 0;
    float m_fLineHeight = 0.0f;
    float m_fMarginLeft = 0.0f, m_fMarginTop = 0.0f, m_fMarginRight = 0.0f, m_fMarginBottom = 0.0f;
    uint8_t m_nFont = 0;
    uint32_t m_SelectedColour = 0, m_NormalColour = 0, m_DisabledColour = 0, m_HoverColour = 0;
    float m_fTextLeft = 0.0f, m_fTextRight = 0.0f, m_fTextTop = 0.0f, m_fTextBottom = 0.0f;
    CItem* m_pBackground = nullptr; // owned
    CSliderItem* m_pScrollBar = nullptr; // owned
    bool m_bShadow = false;
    // Whether the pointer was over the text area at the last update, and the draws since that
    // update: only a list updated since its last draw lights the line under the pointer.
    bool m_bPointerOver = false;
    int32_t m_nDrawsSinceUpdate = 0;
    // The wheel's running sum as the last update saw it (none before the first update), and the
    // part of a notch not scrolled yet.
    bool m_bWheelSeen = false;
    int32_t m_nWheelSeen = 0;
    int32_t m_nWheelRest = 0;
    // The first line shown before RefillLines, until the next update; 0 otherwise.
    int32_t m_nRefillFirst = 0;

private:
    // The text area from the rectangle and the margins, the visible lines, the bar's range.
    void UpdateTextArea();
    void UpdateVisibleLines();
    void UpdateScrollRange();
    // The first visible line moved so that the selected line shows.
    void ScrollIntoView();
    // Whether a line may be added; the count and the bar follow an added line.
    bool CanAdd() const;
    void LineAdded();
    void PostClic();
};
