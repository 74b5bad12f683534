// The combination history's screen: the performed combinations (game/inventory/CombiHistory.h)
// five to a page, each row the pictures of the inputs and results with plus and equals signs
// between them, over the in-game interface whose parts it borrows (its back-to-game button
// closes the screen). It opens on the last page, the newest records.
#pragma once
#include "core/ScriptObject.h"
#include "game/hud/GameInterface.h"
#include "scene/Interface.h"

#include <array>
#include <cstdint>

class CGameInterface;
class CJpegItem;
class CSprItem;
class CWidget;
class CWidgetGroup;

constexpr int32_t HISTORY_ROWS = 5;
constexpr int32_t HISTORY_ELEMENTS = 5; // pictures of a row
constexpr int32_t HISTORY_SIGNS = 4;    // signs of a row, sign i between pictures i and i + 1

enum HistorySign : int32_t
{
    SIGN_HIDDEN = -1,
    SIGN_PLUS = 0,   // frame of the sign sprite
    SIGN_EQUALS = 1,
};

// The signs of a row whose first k pictures are inputs and whose next r are results: plus
// between inputs, equals after the last input, plus between results. Only signs between two
// shown pictures (at most five) are shown.
std::array<int32_t, HISTORY_SIGNS> HistoryRowSigns(int32_t inputsShown, int32_t results);

// The history's page numbers, kept from one opening of the screen to the next.
int32_t& HistoryCurrentPage();
int32_t& HistoryPageCount();

class CCombiHistoryInterface : public CInterface
{
public:
    CCombiHistoryInterface(int32_t width, int32_t height);
    ~CCombiHistoryInterface() override;

    void Release() override;
    void Update(int32_t time) override;
    // The background, the frame, then the page.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    // Borrows the in-game parts, builds the panel with its five rows and the page buttons, and
    // opens on the last page.
    bool Create(const char* scriptFile) override;
    const char* SendCommand(const char*, const char*) override { return nullptr; }
    // First button: a click on a page button turns the page, a release of the back-to-game
    // button closes the screen.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    void FirstPage();
    void PrevPage();
    void NextPage();
    void LastPage();
    // Shows the records of the current page in the rows.
    void FillRows();
    // Empties the pictures and hides the signs of every row.
    void ClearRows();
    void UpdateButtons();

    CJpegItem* m_pBackground = nullptr;
    CSprItem* m_pFrame = nullptr;
    CWidget* m_pStart = nullptr;
    CWidget* m_pPrevious = nullptr;
    CWidget* m_pNext = nullptr;
    CWidget* m_pEnd = nullptr;
    CWidgetGroup* m_pPanel = nullptr;
    CWidgetGroup* m_pRows[HISTORY_ROWS] = {};
    CGameInterface* m_pGameInterface = nullptr;
    HudVisibility m_HudVisibility;

private:
    bool m_bWarpLocked = false;
    void BuildRows();
    void BuildButtons();
    void TurnTo(int32_t page);
};

// The history's module ("CombiHistory").
class CCombiHistory : public CScriptObject
{
public:
    CCombiHistory() = default;
    ~CCombiHistory() override;

    // The module script, the previous page kept, the history's page made current and created,
    // then the module script's Initialize, whose answer is the answer.
    bool Init() override;
    void Release() override;
    void Update(int32_t) override {}
    void Draw() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    CInterface* m_pPrevious = nullptr;
    CCombiHistoryInterface* m_pPage = nullptr;
};
