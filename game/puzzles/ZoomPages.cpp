/*
 * Runs the zoom pages. Script commands pick a picture and fill a list of text ids. The page shows
 * the current text through the in-game interface (m_hud) and pages through the list with that
 * interface's up and down arrows, keeping the arrows' enabled state in step with m_textIndex.
 * Spoken lines borrow the same text area, and StopDialog puts the zoom's text back once a line
 * ends. The burnt paper page adds a non-looping sprite drawn after the page. The formula books
 * page builds one child widget per table row and answers mouse enter and leave with "DisplayInfo"
 * and "ClearInfo".
 */
#include "game/puzzles/ZoomPages.h"

#include "core/Core.h"
#include "game/hud/GameWidgets.h"
#include "game/puzzles/PuzzleTrace.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"

#include <cctype>
#include <cstdint>
#include <new>
#include <string>
#include <strings.h>

namespace
{
constexpr int32_t ZOOM_WIDTH = 640;
constexpr int32_t ZOOM_HEIGHT = 480;
constexpr uint32_t TEXT_COLOUR = 0xFFFFFFFFu;
constexpr int32_t TEXT_MODE = 2;
constexpr int32_t BURNT_LETTER_FRAME_TIME = 100;

// The formula books' hot spots, 1024 x 768 design pixels.
constexpr BookHotSpot FIRST_SHELF[] = {
    {295, 118, 80, 72, "2093"}, {438, 111, 85, 69, "2094"}, {572, 113, 77, 74, "2085"},
    {710, 102, 99, 81, "2083"}, {82, 331, 32, 58, "2093"},  {116, 331, 32, 58, "2095"},
    {573, 331, 32, 58, "2093"}, {607, 331, 32, 58, "2096"},
};
// Several rows of both tables share a text id, so the widgets built from them share a name;
// OnControl tells them apart by pointer, not by name.
constexpr BookHotSpot OTHER_SHELF[] = {
    {110, 141, 60, 52, "2093"}, {625, 104, 28, 41, "2096"}, {654, 104, 28, 41, "2093"},
    {156, 252, 69, 52, "2094"}, {601, 406, 28, 41, "2093"}, {630, 406, 28, 41, "2095"},
};

// Both helpers ignore a null widget, so an interface lacking one of its text parts just skips it.
void Show(CWidget* widget, bool visible)
{
    if (widget)
        widget->SetVisible(visible);
}

void Enable(CWidget* widget, bool enabled)
{
    if (widget)
        widget->Enable(enabled);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The generic zoom page

CZoomerInterface::CZoomerInterface() : CPuzzlePage(ZOOM_WIDTH, ZOOM_HEIGHT)
{
    m_keepsCursorShape = false;
    m_drawsBackdrop = false;
    m_scriptOnClock = true;
}

bool CZoomerInterface::SetBackground(const char* file)
{
    if (!m_pRoot)
        return false;
    // The old picture goes before the new file is read, so a missing or unreadable file leaves the
    // page with no picture rather than the previous one.
    m_pRoot->DeleteItem();
    if (!file || !*file)
        return true;
    auto* picture = new (std::nothrow) CJpegItem();
    if (!picture)
        return false;
    // On failure the item is deleted here; once attached it is left to the root, and this page
    // never deletes it.
    if (!picture->Create("background", file, CCore::GetCore()->GetWindow(), 0.0f, 0.0f))
    {
        delete picture;
        return false;
    }
    // The root covers the screen and centres its item.
    m_pRoot->AttachItem(picture);
    return true;
}

// Accumulates in 64 bits and stops once past 2147483648, one more than INT32_MAX, so long digit
// runs cannot overflow. "-2147483648" reaches that value, is negated and comes back as INT32_MIN,
// while "2147483648" stays positive and yields 0. Reading stops at the first non-digit, so "12abc"
// gives 12.
int32_t CZoomerInterface::ParseTextId(const char* text)
{
    if (!text)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    return value < INT32_MIN || value > INT32_MAX ? 0 : int32_t(value);
}

void CZoomerInterface::OnCommand(const char* name, const char* arguments)
{
    // Command names match without regard to case; unknown names are ignored.
    if (strcasecmp(name, "SetBackground") == 0)
    {
        // An empty argument keeps the current picture, unlike SetBackground(""), which removes it.
        if (arguments && *arguments)
            SetBackground(arguments);
    }
    else if (strcasecmp(name, "AddText") == 0)
    {
        // ParseTextId answers 0 both for "0" and for unreadable text, so a text id of 0 is never
        // added.
        if (const int32_t id = ParseTextId(arguments))
            m_texts.push_back(id);
    }
    else if (strcasecmp(name, "ResetText") == 0)
    {
        // The page forgets its texts: the next "AddText" starts a new list read from its first.
        m_texts.clear();
        m_textIndex = 0;
    }
    else if (strcasecmp(name, "DisplayText") == 0)
        DisplayText();
}

void CZoomerInterface::DisplayText()
{
    // Does nothing when there are no texts or no in-game interface.
    if (m_texts.empty() || !m_hud)
        return;
    m_hud->SetInfoMode(INFO_MODE_DIALOGUE);
    Show(m_hud->m_pActiveInfoArea, true);
    // With one text the arrows are left as they were; with several, up starts disabled and down
    // enabled, which matches index 0.
    if (m_texts.size() > 1)
    {
        Show(m_hud->m_pTxtUp, true);
        Show(m_hud->m_pTxtDown, true);
        Enable(m_hud->m_pTxtUp, false);
        Enable(m_hud->m_pTxtDown, true);
    }
    ShowText(m_texts[m_textIndex < m_texts.size() ? m_textIndex : 0]);
}

void CZoomerInterface::ShowText(int32_t id)
{
    if (!m_hud)
        return;
    TraceMessageId(id);
    m_hud->DisplayTimedMessageById(id, TEXT_COLOUR, TEXT_MODE);
}

void CZoomerInterface::SetArrows()
{
    if (!m_hud)
        return;
    // Being first disables up and being last disables down. With three texts, index 0 gives up off
    // and down on, and index 2 gives up on and down off.
    const bool first = m_textIndex == 0;
    const bool last = !first && m_textIndex + 1 >= m_texts.size();
    Enable(m_hud->m_pTxtUp, !first);
    Enable(m_hud->m_pTxtDown, !last);
}

void CZoomerInterface::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Only a release with argument 1 pages; any other code, an empty list or no interface leaves
    // the index alone.
    if (code != WIDGET_RELEASE || argument != 1 || m_texts.empty() || !m_hud)
        return;
    if (widget == m_hud->m_pTxtUp)
    {
        // Both branches stop at the ends of the list, so the index stays within 0 to size - 1
        // while the list is non-empty.
        if (m_textIndex > 0)
            ShowText(m_texts[--m_textIndex]);
    }
    else if (widget == m_hud->m_pTxtDown)
    {
        if (m_textIndex + 1 < m_texts.size())
            ShowText(m_texts[++m_textIndex]);
    }
    // The arrows are reset after every accepted release, including one from a widget other than
    // the two arrows.
    SetArrows();
}

bool CZoomerInterface::PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                                  CSoundManagerEx* sounds)
{
    // Without the in-game interface the base interface plays the line and no text widget is
    // touched.
    if (!m_hud)
        return CInterface::PlayDialog(speaker, display, lineId, colour, sounds);
    // The text parts show only when MustShowSubtitle agrees; the line plays either way.
    if (m_hud->MustShowSubtitle(speaker, lineId))
    {
        Show(m_hud->m_pActiveInfoArea, true);
        Show(m_hud->m_pFondDuTexte, true);
        Show(m_hud->m_pTxtUp, true);
        Show(m_hud->m_pTxtDown, true);
        Enable(m_hud->m_pTxtUp, false);
        Enable(m_hud->m_pTxtDown, false);
    }
    return HudPlayDialog(speaker, display, lineId, colour, sounds);
}

void CZoomerInterface::StopDialog()
{
    if (!m_hud)
    {
        CInterface::StopDialog();
        return;
    }
    HudStopDialog();
    if (!m_texts.empty())
    {
        // The in-game interface hides its text area when a line ends: the zoom's own text comes
        // back in it, where the line's subtitle was.
        ShowText(m_texts[m_textIndex < m_texts.size() ? m_textIndex : 0]);
        return;
    }
    // With no texts of its own, the page hides everything PlayDialog showed.
    Show(m_hud->m_pActiveInfoArea, false);
    Show(m_hud->m_pFondDuTexte, false);
    Show(m_hud->m_pTxtUp, false);
    Show(m_hud->m_pTxtDown, false);
}

// ---------------------------------------------------------------------------------------------
// The burnt paper

CZoomPapierBruleInterface::~CZoomPapierBruleInterface() { CZoomPapierBruleInterface::Release(); }

bool CZoomPapierBruleInterface::Create(const char* scriptFile)
{
    // The sprite is built only once; a second Create keeps the existing sprite and its current
    // frame.
    if (!m_burntLetter)
    {
        m_burntLetter = new (std::nothrow) CSprItem();
        if (m_burntLetter)
        {
            m_burntLetter->Create("SPR_PapierBrule", "Spr\\CA_lettre_brulee.SPR", BURNT_LETTER_FRAME_TIME, 0.0f, 0.0f,
                                  1024, 768, false);
            // Starting at frame 0 with looping off, the letter burns once as Update advances it.
            SetFrame(m_burntLetter, 0);
            m_burntLetter->m_bLoop = false;
        }
    }
    return CZoomerInterface::Create(scriptFile);
}

void CZoomPapierBruleInterface::Release()
{
    // The base page is released first, then the sprite. The pointer is cleared so that the
    // destructor's call, after an earlier Release, deletes nothing twice.
    CZoomerInterface::Release();
    delete m_burntLetter;
    m_burntLetter = nullptr;
}

void CZoomPapierBruleInterface::Update(int32_t time)
{
    // The sprite advances by the same time as the page.
    CZoomerInterface::Update(time);
    if (m_burntLetter)
        m_burntLetter->Update(time);
}

void CZoomPapierBruleInterface::Draw()
{
    // Drawing after the base page puts the letter on top of the picture.
    CZoomerInterface::Draw();
    if (m_burntLetter)
        m_burntLetter->Draw();
}

void CZoomPapierBruleInterface::PreRefreshItems()
{
    if (m_burntLetter)
        m_burntLetter->PreRefresh();
}

void CZoomPapierBruleInterface::RefreshItems()
{
    if (m_burntLetter)
        m_burntLetter->Refresh();
}

// ---------------------------------------------------------------------------------------------
// The formula books

const BookHotSpot* CZoomLivresFormulesInterface::Table(bool firstShelf, int32_t& count)
{
    if (firstShelf)
    {
        // The counts come from the arrays' sizes: eight rows for the first shelf and six for the
        // other, both within MAX_HOT_SPOTS.
        count = int32_t(sizeof FIRST_SHELF / sizeof FIRST_SHELF[0]);
        return FIRST_SHELF;
    }
    count = int32_t(sizeof OTHER_SHELF / sizeof OTHER_SHELF[0]);
    return OTHER_SHELF;
}

bool CZoomLivresFormulesInterface::Create(const char* scriptFile)
{
    // The base Create's answer is ignored, and this Create always returns true.
    CZoomerInterface::Create(scriptFile);
    float shelf = 0.0f;
    CScriptFunction::GetGlobalNumber("nZoomLivreL", shelf);
    // Only a value of exactly 1 selects the first shelf.
    m_hintTable = Table(shelf == 1.0f, m_hintCount);
    for (int32_t row = 0; row < m_hintCount; ++row)
    {
        const BookHotSpot& spot = m_hintTable[row];
        const std::string name = std::string("W") + spot.textId;
        // Design pixels become fractions of the page: the first spot {295, 118, 80, 72} becomes
        // about 0.288, 0.154, 0.078 and 0.094, and is named "W2093".
        auto* widget = new (std::nothrow) CWidget(name.c_str(), spot.x / 1024.0f, spot.y / 768.0f, spot.width / 1024.0f,
                                                  spot.height / 768.0f, ANCHOR_RELATIVE, HINT_NONE, false, false);
        if (!widget || !m_pRoot)
        {
            // Without a base page there is no tree to hold the spot.
            delete widget;
            continue;
        }
        // Slots follow the table's row order, which is how OnControl finds a widget's hint.
        m_hintWidgets[row] = widget;
        widget->Enable(true);
        widget->SetVisible(true);
        m_pRoot->AddChild(widget, false);
    }
    return true;
}

void CZoomLivresFormulesInterface::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    // The base handles the text arrows first; hot-spot events then go on to the loop.
    CZoomerInterface::OnControl(widget, code, argument);
    for (int32_t row = 0; row < m_hintCount; ++row)
    {
        // A null widget never matches, not even an empty slot.
        if (!widget || widget != m_hintWidgets[row])
            continue;
        // The row's text id is sent as the argument of "DisplayInfo"; codes other than enter and
        // leave are ignored.
        if (code == WIDGET_ENTER)
            SendCommand("DisplayInfo", m_hintTable[row].textId);
        else if (code == WIDGET_LEAVE)
            SendCommand("ClearInfo", "");
    }
}
