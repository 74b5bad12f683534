// The zoom pages: a document close up. The page script picks the picture ("SetBackground",
// centred on the black screen) and the texts ("AddText"); "DisplayText" shows the current text in
// the in-game interface's text area, and the in-game text arrows page through the texts. The
// burnt paper adds the letter burning once over the picture; the formula books add hot spots whose
// hint shows in the information line while the mouse is over them.
#pragma once
#include "game/puzzles/PuzzlePage.h"

#include <cstdint>
#include <vector>

class CSprItem;

class CZoomerInterface : public CPuzzlePage
{
public:
    CZoomerInterface();

    // The picture attached to the root widget, replacing the previous one; without a file, or
    // when the file cannot be read, the page has no picture (false for the latter).
    bool SetBackground(const char* file);
    // A line spoken over the zoom: with its subtitle shown, the text area and its backdrop show
    // and both arrows are disabled.
    bool PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx* sounds) override;
    // With no text of its own the page hides the text area again.
    void StopDialog() override;

    const std::vector<int32_t>& GetTexts() const { return m_texts; }
    uint32_t GetTextIndex() const { return m_textIndex; }

    // "AddText"'s reading of its argument: a C decimal integer (leading blanks, sign, digits),
    // 0 for anything else and for a value outside the int32 range.
    static int32_t ParseTextId(const char* text);

protected:
    void OnCommand(const char* name, const char* arguments) override;
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;
    // The current text in the text area; the arrows show, set as for the first text, when
    // there are several.
    void DisplayText();
    void ShowText(int32_t id);
    void SetArrows();

    std::vector<int32_t> m_texts;
    uint32_t m_textIndex = 0;
};

class CZoomPapierBruleInterface : public CZoomerInterface
{
public:
    ~CZoomPapierBruleInterface() override;
    // The burning letter first (one frame every 100 ms, once, holding its last frame), then the
    // zoom page.
    bool Create(const char* scriptFile) override;
    void Release() override;
    void Update(int32_t time) override;
    // The letter over the picture and the in-game parts.
    void Draw() override;

    CSprItem* GetBurntLetter() const { return m_burntLetter; }

protected:
    void PreRefreshItems() override;
    void RefreshItems() override;

private:
    CSprItem* m_burntLetter = nullptr;
};

// A hot spot of the formula books: a rectangle of the 1024 x 768 design and its hint's text id.
struct BookHotSpot
{
    float x, y, width, height;
    const char* textId;
};

class CZoomLivresFormulesInterface : public CZoomerInterface
{
public:
    static constexpr int32_t MAX_HOT_SPOTS = 8;

    // The zoom page (its answer ignored), then one widget "W" + text id per row of the table that
    // "nZoomLivreL" selects (1: the eight spots of the first shelf, else the six of the other).
    bool Create(const char* scriptFile) override;

    int32_t GetHintCount() const { return m_hintCount; }
    const BookHotSpot* GetHintTable() const { return m_hintTable; }
    CWidget* GetHintWidget(int32_t row) const { return row >= 0 && row < m_hintCount ? m_hintWidgets[row] : nullptr; }

    static const BookHotSpot* Table(bool firstShelf, int32_t& count);

protected:
    // Entering a spot shows its hint in the information line; leaving it clears the line.
    void OnControl(CWidget* widget, int32_t code, uintptr_t argument) override;

private:
    const BookHotSpot* m_hintTable = nullptr;
    int32_t m_hintCount = 0;
    CWidget* m_hintWidgets[MAX_HOT_SPOTS] = {};
};
