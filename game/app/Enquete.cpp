/*
 * Runs the investigation screen. CEnquete::Init makes a CEnqueteInterface the core's current page
 * and builds it, and CEnquete::Release puts the page it replaced back. On Create the page takes
 * over the in-game interface's HUD and subtitle flag, lays out 16 covers with widgets and question
 * marks, and leaves each thumbnail empty until the page script reveals it through SendCommand.
 * "DisplayNewIndice" also starts a fade, which Update advances each frame through UpdateFade and
 * ApplyFadeLevel. Release gives back what Create borrowed and runs only once, whether it is called
 * directly or from the destructor.
 */
#include "game/app/Enquete.h"

#include "core/Core.h"
#include "scene/ButtonItem.h"
#include "scene/Decor.h"
#include "scene/JpegItem.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "views/WarpItem.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <strings.h>

namespace
{
constexpr const char* MODULE_SCRIPT = "scp\\Interface\\Enquete.scp";
constexpr const char* PAGE_SCRIPT = "scp\\Interface\\EnqueteInterface.scp";
constexpr const char* BACKGROUND_FILE = "jpg\\I_EnqueteFond.jpg";
constexpr const char* SMALL_CLUES = "Spr\\I_IndicesEnquetes_small.spr";
constexpr const char* LARGE_CLUES = "Spr\\I_IndicesEnquetes.spr";
constexpr const char* QUESTION_MARKS = "Spr\\I_enquete_interrogation.SPR";
constexpr int32_t PAGE_WIDTH = 1024;
constexpr int32_t PAGE_HEIGHT = 768;
constexpr float REF_W = 1024.0f;
constexpr float REF_H = 768.0f;
// The covers' columns and rows on the board, in pixels of the page.
constexpr float COVER_X[4] = {49, 172, 293, 416};
constexpr float COVER_Y[4] = {32, 165, 297, 431};
// The thumbnails' board, in pixels of the screen: the first one's place and the steps.
constexpr float CLUE_X = 94.5f, CLUE_STEP_X = 123.0f;
constexpr float CLUE_Y = 97.0f, CLUE_STEP_Y = 132.8f;
constexpr float MAIN_CLUE_X = 784.0f, MAIN_CLUE_Y = 295.0f;
// The covers' hint texts: the first clue's id, the others follow.
constexpr int32_t COVER_HINT_TEXT = 1770;
constexpr uint32_t HINT_COLOUR = 0xC0C0C0u;
constexpr uint32_t NO_HINT_COLOUR = 0xFFFFE1u;
constexpr int32_t MESSAGE_LAYOUT = 2;
// The fade of a newly revealed clue.
constexpr int32_t FADE_MS = 200;
constexpr float FADE_STEP = 0.155f;
constexpr int32_t OPAQUE_LEVEL = 31;

CCore* Core() { return CCore::GetCore(); }

// A sprite of the page: frame time -1, the screen's size as reference, shown.
CSprItem* MakeSprite(const char* name, const char* file, float x = 0.0f, float y = 0.0f)
{
    auto* sprite = new (std::nothrow) CSprItem();
    if (!sprite)
        return nullptr;
    sprite->Create(name, file, -1, x, y, Core()->GetScreenWidth(), Core()->GetScreenHeight(), false);
    sprite->SetVisible(true);
    return sprite;
}

// Shows the frame when the sheet has it.
void ShowFrame(CSprItem* sprite, int32_t frame)
{
    // A frame outside the sheet's range leaves the sprite on the frame it already shows.
    if (sprite && frame >= 0 && frame < sprite->GetFrameCount())
        sprite->m_nCurrentFrame = frame;
}

CButtonItem2* MakeArrow(const char* name, float x, float y, const char* file, int32_t script, void* page)
{
    auto* button = new (std::nothrow) CButtonItem2();
    if (!button)
        return nullptr;
    // The arrows are drawn around their point, where the in-game display draws its own: the
    // sheets are the display's, centred on their point, and at their file's place they would
    // hang off the screen's corner.
    button->Create(name, x, y, file, nullptr, 0, -1.0f, 0, 0, 0.0f, false, false, true);
    button->SetScript(script);
    // The page's address goes with the notification as an integer. The arrows start disabled, so
    // they show but cannot be used.
    button->SetNotify(true, reinterpret_cast<uintptr_t>(page));
    button->Enable(false);
    return button;
}

void Show(CWidget* widget, bool on)
{
    if (widget)
        widget->SetVisible(on);
}
} // namespace

CEnqueteInterface::CEnqueteInterface() : CInterface(PAGE_WIDTH, PAGE_HEIGHT) {}

CEnqueteInterface::~CEnqueteInterface()
{
    // Release runs first, because it touches m_pGame and the widget tree. The covers are not
    // deleted here: Release has already cleared them along with their widgets.
    CEnqueteInterface::Release();
    for (CSprItem*& clue : m_pClues)
        delete clue, clue = nullptr;
    for (CSprItem*& mark : m_pQuestionMarks)
        delete mark, mark = nullptr;
    delete m_pMainClue;
    delete m_pMainFrame;
    delete m_pTextArea;
    delete m_pTxtUp;
    delete m_pTxtDown;
    m_pMainClue = m_pMainFrame = m_pTextArea = nullptr;
    m_pTxtUp = m_pTxtDown = nullptr;
}

bool CEnqueteInterface::Create(const char* scriptFile)
{
    // Each successful Create is matched by the unlock in Release. A failed base Create unlocks
    // right away, because Release would return early on m_bBuilt.
    CWarpItem::LockWarp();
    if (!CInterface::Create(scriptFile))
    {
        // Nothing opens: the panorama is free to turn again.
        CWarpItem::UnlockWarp();
        return false;
    }
    // The flag is set as soon as the base page exists, so that Release undoes even a build that
    // stops partway.
    m_bBuilt = true;
    // When the main interface is not a CGameInterface, m_pGame stays null. The page then borrows
    // nothing, and dialog calls go to the base class.
    if ((m_pGame = dynamic_cast<CGameInterface*>(Core()->GetMainInterface())))
    {
        m_pGame->HideHud(m_pRoot, m_SavedHud);
        m_pGame->HideAllParts();
        m_pGame->ShowBackToGame(true);
        // The subtitle flag is stored as a byte and restored in Release, whatever the script
        // changes in between.
        m_bSavedSubTitles = m_pGame->m_bSubTitles ? 1 : 0;
        m_pGame->m_bSubTitles = true;
    }
    LoadBackground();
    m_pMainFrame = MakeSprite("CacheIndiceMain", "Spr\\I_EnqueteCacheG.SPR");
    // The text area's picture goes where the in-game display draws its own text background,
    // around the texts that the covers show; at the screen's corner it would lie over the board.
    float textX = 0.0f, textY = 0.0f;
    // The centre of the in-game text background: x plus half its width, y plus half its height.
    if (CWidget* back = m_pGame ? m_pGame->m_pFondDuTexte : nullptr)
        textX = back->m_X + back->m_W * 0.5f, textY = back->m_Y + back->m_H * 0.5f;
    m_pTextArea = MakeSprite("CacheZoneTexte", "Spr\\I_zonetexte.SPR", textX, textY);
    // The fractions 0.904296875, 0.8125 and 0.95703125 equal 926/1024, 624/768 and 735/768.
    m_pTxtUp = MakeArrow("SPR_TxtUp", 0.904296875f, 0.8125f, "Spr\\I_atelier_txt_haut.SPR", m_nScript, this);
    m_pTxtDown = MakeArrow("SPR_TxtDown", 0.904296875f, 0.95703125f, "Spr\\I_atelier_txt_bas.SPR", m_nScript, this);
    BuildBoard();
    // The board starts with no thumbnail, so only clues revealed afterwards appear.
    for (CSprItem*& clue : m_pClues)
        clue = nullptr;
    return PostCreate(scriptFile);
}

void CEnqueteInterface::BuildBoard()
{
    char name[32], file[40];
    for (int32_t i = 0; i < ENQUETE_CLUE_COUNT; ++i)
    {
        // Names and files are numbered from 01, so clue 1 uses index 0 and I_EnqueteCache01.SPR.
        std::snprintf(name, sizeof name, "CacheVignette_%02d", i + 1);
        std::snprintf(file, sizeof file, "Spr\\I_EnqueteCache%02d.SPR", i + 1);
        m_pCovers[i] = MakeSprite(name, file);
        std::snprintf(name, sizeof name, "WCacheVignette_%02d", i + 1);
        // The cover's size is its sprite's (the root has no size to take it from).
        CSprItem* cover = m_pCovers[i];
        // The position is a fraction of the 1024 x 768 page. For i = 5 it is column 1 and row 1:
        // 172/1024 ≈ 0.168 and 165/768 ≈ 0.215. When the sprite could not be made, -1 is passed as
        // the size.
        CWidget* widget = new (std::nothrow)
            CWidget(name, COVER_X[i % 4] / REF_W, COVER_Y[i / 4] / REF_H, cover ? cover->GetSizeX() : -1.0f,
                    cover ? cover->GetSizeY() : -1.0f, ANCHOR_RELATIVE, HINT_NONE, false, false);
        m_pCoverWidgets[i] = widget;
        if (widget)
        {
            if (m_pCovers[i])
                widget->AttachItem(m_pCovers[i]);
            widget->m_nItemAnchor = ANCHOR_DEFAULT;
            widget->m_bPlaceItem = false;
            widget->Enable(false);
            m_pRoot->AddChild(widget, false);
        }
        else
            delete m_pCovers[i], m_pCovers[i] = nullptr;
        std::snprintf(name, sizeof name, "PointInterrogation_%02d", i + 1);
        m_pQuestionMarks[i] = MakeSprite(name, QUESTION_MARKS);
        // Question mark i shows frame i, one distinct mark for each cell.
        ShowFrame(m_pQuestionMarks[i], i);
    }
}

void CEnqueteInterface::LoadBackground()
{
    // Any earlier background is released before a new one is made, so repeated calls keep only
    // one.
    DropBackground();
    if (!(m_pBackground = new (std::nothrow) CJpegItem()))
        return;
    m_pBackground->Create("JPGBackground", BACKGROUND_FILE, Core()->GetWindow(), 0.0f, 0.0f);
    m_pBackground->SetVisible(true);
}

void CEnqueteInterface::DropBackground()
{
    if (!m_pBackground)
        return;
    // The item's own Release runs before delete.
    m_pBackground->Release();
    delete m_pBackground;
    m_pBackground = nullptr;
}

bool CEnqueteInterface::DisplayIndice(int32_t clue)
{
    // Clues count from 1. Both 0, which atoi returns for text that is not a number, and 17 are
    // refused.
    if (clue < 1 || clue > ENQUETE_CLUE_COUNT)
        return false;
    const int32_t i = clue - 1;
    // A clue already on the board is not built again, and the call still counts as success.
    if (m_pClues[i])
        return true;
    char name[32];
    std::snprintf(name, sizeof name, "Indice%d", clue);
    // The position is a fraction of the current screen. For clue 6 (i = 5) on a 1024 x 768 screen:
    // x = (94.5 + 123) / 1024 ≈ 0.212 and y = (97 + 132.8) / 768 ≈ 0.299.
    const float x = (CLUE_X + CLUE_STEP_X * float(i % 4)) / float(Core()->GetScreenWidth());
    const float y = (CLUE_Y + CLUE_STEP_Y * float(i / 4)) / float(Core()->GetScreenHeight());
    CSprItem* thumbnail = MakeSprite(name, SMALL_CLUES, x, y);
    if (!thumbnail)
        return false;
    ShowFrame(thumbnail, i);
    m_pClues[i] = thumbnail;
    // BuildBoard created the cover widget disabled. Enabling it here lets it react to hover and
    // click, and the question mark is hidden.
    if (m_pCoverWidgets[i])
        m_pCoverWidgets[i]->Enable(true);
    if (m_pQuestionMarks[i])
        m_pQuestionMarks[i]->SetVisible(false);
    return true;
}

bool CEnqueteInterface::ShowClue(int32_t clue)
{
    // The large picture is rebuilt on every call, even for the clue already shown. The call
    // returns true even when MakeSprite fails and m_pMainClue stays null.
    delete m_pMainClue;
    m_pMainClue = MakeSprite("IndiceMain", LARGE_CLUES, MAIN_CLUE_X / float(Core()->GetScreenWidth()),
                             MAIN_CLUE_Y / float(Core()->GetScreenHeight()));
    ShowFrame(m_pMainClue, clue - 1);
    return true;
}

bool CEnqueteInterface::IsIndiceDisplayed(int32_t clue) const
{
    return clue >= 1 && clue <= ENQUETE_CLUE_COUNT && m_pClues[clue - 1] != nullptr;
}

const char* CEnqueteInterface::SendCommand(const char* name, const char* arguments)
{
    if (!name)
        return nullptr;
    // A null argument string reads as empty, so every parse below sees no number.
    const char* a = arguments ? arguments : "";
    int clue = 0;
    if (strcasecmp(name, "DisplayIndice") == 0)
    {
        // The answer is kept in a member, so the pointer returned stays valid until the next
        // command.
        m_CommandResult = DisplayIndice(std::atoi(a)) ? "1" : "0";
        return m_CommandResult.c_str();
    }
    if (strcasecmp(name, "DisplayNewIndice") == 0)
    {
        // The checks short-circuit in order. The large picture is made only after the thumbnail
        // exists, and text that does not parse stops before either.
        if (std::sscanf(a, "%d", &clue) != 1 || !DisplayIndice(clue) || !ShowClue(clue))
        {
            m_CommandResult = "0";
            return m_CommandResult.c_str();
        }
        // The fade starts active, with last time 0, 200 ms remaining and level 0. Success returns
        // null rather than "1".
        m_Fade = EnqueteFade{1, 0, FADE_MS, clue, 0};
        ApplyFadeLevel();
        return nullptr;
    }
    if (strcasecmp(name, "IsIndiceDisplayed") == 0)
    {
        // A number the script could not mean (outside 1 to 16) answers that no such clue shows.
        m_CommandResult = std::sscanf(a, "%d", &clue) == 1 && IsIndiceDisplayed(clue) ? "1" : "0";
        return m_CommandResult.c_str();
    }
    return nullptr;
}

void CEnqueteInterface::ApplyFadeLevel()
{
    // A fade whose clue is out of range or not on the board sets the large picture only.
    if (m_Fade.m_nClue >= 1 && m_Fade.m_nClue <= ENQUETE_CLUE_COUNT && m_pClues[m_Fade.m_nClue - 1])
        m_pClues[m_Fade.m_nClue - 1]->SetTransparency(m_Fade.m_nLevel);
    if (m_pMainClue)
        m_pMainClue->SetTransparency(m_Fade.m_nLevel);
}

void CEnqueteInterface::UpdateFade(int32_t time)
{
    if (!m_Fade.m_bActive)
        return;
    // The first update only records the time, so the first subtraction is zero.
    if (m_Fade.m_nLastTime == 0)
        m_Fade.m_nLastTime = time;
    if (m_Fade.m_nRemaining > 0)
    {
        // The level is taken before the remaining time shrinks. With 200 ms left it is 0, with 100
        // left 15, with 1 left 30.
        m_Fade.m_nLevel = int32_t(float(FADE_MS - m_Fade.m_nRemaining) * FADE_STEP);
        m_Fade.m_nRemaining -= time - m_Fade.m_nLastTime;
        m_Fade.m_nLastTime = time;
    }
    else
    {
        // Once the remaining time reaches zero or below, the fade ends on level 31 and later calls
        // do nothing.
        m_Fade.m_bActive = 0;
        m_Fade.m_nLevel = OPAQUE_LEVEL;
    }
    ApplyFadeLevel();
}

int32_t CEnqueteInterface::CoverIndex(const CWidget* widget) const
{
    if (!widget)
        return -1;
    for (int32_t i = 0; i < ENQUETE_CLUE_COUNT; ++i)
        if (m_pCoverWidgets[i] == widget)
            return i;
    return -1;
}

void CEnqueteInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    if (!widget)
        return;
    // Releasing the back-to-game button with argument 1 stops the puzzle, before any cover lookup.
    if (code == WIDGET_RELEASE && argument == 1 && m_pGame && widget == m_pGame->m_pBackToGame)
    {
        CScriptFunction::StopPuzzle();
        return;
    }
    const int32_t i = CoverIndex(widget);
    if (i < 0)
        return;
    CSprItem* cover = m_pCovers[i];
    switch (code)
    {
    case WIDGET_ENTER:
        // Hover shows frame 1 and leave shows frame 0, each only when the sheet has that frame.
        if (cover && cover->GetFrameCount() > 1)
            cover->m_nCurrentFrame = 1;
        if (m_pGame)
            m_pGame->DisplayTimedMessageById(COVER_HINT_TEXT + i, HINT_COLOUR, MESSAGE_LAYOUT);
        break;
    case WIDGET_LEAVE:
        if (cover && cover->GetFrameCount() > 0)
            cover->m_nCurrentFrame = 0;
        if (m_pGame)
            m_pGame->DisplayTimedMessage("", NO_HINT_COLOUR, MESSAGE_LAYOUT);
        break;
    case WIDGET_CLIC:
        // Only a click with argument 1 opens the large picture. Because it uses ShowClue, it does
        // not touch the thumbnails or start a fade.
        if (argument == 1)
            ShowClue(i + 1);
        break;
    default:
        break;
    }
}

void CEnqueteInterface::Update(int32_t time)
{
    // The base page updates first, then the ambience, the in-game text and the fade. The fade
    // comes before the items so that they update with the new level.
    CInterface::Update(time);
    if (CDecor* decor = Core()->GetCurDecorPtr())
    {
        decor->UpdateSound();
        if (CScene* scene = decor->PeekCurScene())
            scene->UpdateSound();
    }
    if (m_pGame)
    {
        m_pGame->UpdateTimedText(time);
        m_pGame->LeaveScreenDuringLine(*this);
        m_pGame->CheckSkip();
    }
    UpdateFade(time);
    for (CSprItem* clue : m_pClues)
        if (clue)
            clue->Update(time);
    for (CItem* item :
         {static_cast<CItem*>(m_pMainClue), static_cast<CItem*>(m_pMainFrame), static_cast<CItem*>(m_pTextArea),
          static_cast<CItem*>(m_pTxtUp), static_cast<CItem*>(m_pTxtDown)})
        if (item)
            item->Update(time);
    for (CSprItem* cover : m_pCovers)
        if (cover)
            cover->Update(time);
    for (CSprItem* mark : m_pQuestionMarks)
        if (mark)
            mark->Update(time);
    // The page script updates last, and only when a script was loaded.
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ScriptUpdate(m_nScript, uint32_t(time));
}

void CEnqueteInterface::Draw()
{
    // Hidden items are skipped, so a question mark made invisible by DisplayIndice draws nothing.
    auto draw = [](CItem* item) {
        if (item && item->m_bVisible)
            item->Draw();
    };
    // The background draws before the base page, so the widget tree lies on top of it.
    draw(m_pBackground);
    CInterface::Draw();
    for (CSprItem* clue : m_pClues)
        draw(clue);
    draw(m_pMainClue);
    draw(m_pMainFrame);
    draw(m_pTextArea);
    draw(m_pTxtUp);
    draw(m_pTxtDown);
    // The covers again, so that each frames its thumbnail.
    for (CSprItem* cover : m_pCovers)
        draw(cover);
    for (CSprItem* mark : m_pQuestionMarks)
        draw(mark);
}

void CEnqueteInterface::PreRefresh()
{
    // Walks the owned items in the same order as Refresh. Any item added to one list belongs in
    // the other.
    CInterface::PreRefresh();
    if (m_pBackground)
        m_pBackground->PreRefresh();
    for (CSprItem* clue : m_pClues)
        if (clue)
            clue->PreRefresh();
    for (CItem* item :
         {static_cast<CItem*>(m_pMainClue), static_cast<CItem*>(m_pMainFrame), static_cast<CItem*>(m_pTextArea),
          static_cast<CItem*>(m_pTxtUp), static_cast<CItem*>(m_pTxtDown)})
        if (item)
            item->PreRefresh();
    for (CSprItem* mark : m_pQuestionMarks)
        if (mark)
            mark->PreRefresh();
}

void CEnqueteInterface::Refresh()
{
    CInterface::Refresh();
    if (m_pBackground)
        m_pBackground->Refresh();
    for (CSprItem* clue : m_pClues)
        if (clue)
            clue->Refresh();
    for (CItem* item :
         {static_cast<CItem*>(m_pMainClue), static_cast<CItem*>(m_pMainFrame), static_cast<CItem*>(m_pTextArea),
          static_cast<CItem*>(m_pTxtUp), static_cast<CItem*>(m_pTxtDown)})
        if (item)
            item->Refresh();
    for (CSprItem* mark : m_pQuestionMarks)
        if (mark)
            mark->Refresh();
}

bool CEnqueteInterface::PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                                   CSoundManagerEx* sounds)
{
    if (!m_pGame)
        return CInterface::PlayDialog(speaker, display, lineId, colour, sounds);
    // The text area and arrows show only for a line whose subtitle is to be shown. The arrows stay
    // disabled.
    if (m_pGame->MustShowSubtitle(speaker, lineId))
    {
        Show(m_pGame->m_pFondDuTexte, true);
        Show(m_pGame->m_pTxtUp, true);
        Show(m_pGame->m_pTxtDown, true);
        if (m_pGame->m_pTxtUp)
            m_pGame->m_pTxtUp->Enable(false);
        if (m_pGame->m_pTxtDown)
            m_pGame->m_pTxtDown->Enable(false);
    }
    return m_pGame->PlayDialog(speaker, display, lineId, colour, sounds);
}

void CEnqueteInterface::StopDialog()
{
    if (m_pGame)
    {
        m_pGame->StopDialog();
        Show(m_pGame->m_pFondDuTexte, false);
        Show(m_pGame->m_pTxtUp, false);
        Show(m_pGame->m_pTxtDown, false);
    }
    else
        CInterface::StopDialog();
    // A stopped line also ends a running fade, jumping to its final level 31.
    if (m_Fade.m_bActive)
    {
        m_Fade.m_bActive = 0;
        m_Fade.m_nLevel = OPAQUE_LEVEL;
        ApplyFadeLevel();
    }
}

void CEnqueteInterface::Release()
{
    // Later calls do nothing, so an explicit Release followed by the destructor undoes the build
    // once.
    if (!m_bBuilt)
        return;
    m_bBuilt = false;
    if (m_pGame)
    {
        m_pGame->RestoreHud(m_pRoot, m_SavedHud, true);
        m_pGame->m_bSubTitles = m_bSavedSubTitles != 0;
    }
    // m_pGame is cleared before the base release, so dialog calls from then on go to the base
    // class.
    m_pGame = nullptr;
    DropBackground();
    CInterface::Release();
    // The covers went with the widget tree.
    for (int32_t i = 0; i < ENQUETE_CLUE_COUNT; ++i)
        m_pCovers[i] = nullptr, m_pCoverWidgets[i] = nullptr;
    // At shut-down the core may already be gone. Then the mouse is not centred and the panorama is
    // not unlocked.
    if (CCore::PeekCore())
    {
        CScriptFunction::CenterMouse();
        CWarpItem::UnlockWarp();
    }
}

// ---------------------------------------------------------------------------------------------
// The module

CEnquete::~CEnquete() { CEnquete::Release(); }

bool CEnquete::Init()
{
    // The module's own script object is created before any page exists. Failing here leaves the
    // current page unchanged.
    if (!CScriptObject::Create("Enquete", MODULE_SCRIPT, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    // The page shown before is saved, so Release can give it back.
    m_pPreviousPage = core->GetCurrentInterface();
    if (!(m_pPage = new (std::nothrow) CEnqueteInterface()))
        return false;
    // The new page becomes current before it is built, so a failed Create returns false with that
    // page still current. Release then undoes the switch.
    core->SetCurrentInterface(m_pPage);
    if (!m_pPage->Create(PAGE_SCRIPT))
        return false;
    // Init succeeds only with a script manager, a loaded script and a successful Initialize run.
    return m_pScriptManager && m_nScript != -1 && m_pScriptManager->InitializeScript(m_nScript);
}

void CEnquete::Release()
{
    if (m_pPreviousPage)
    {
        CCore* core = CCore::PeekCore();
        // The previous page comes back only if this page is still current. A page set by someone
        // else in between is left alone.
        if (core && core->GetCurrentInterface() == m_pPage)
            core->SetCurrentInterface(m_pPreviousPage);
        delete m_pPage;
        m_pPage = nullptr;
        m_pPreviousPage = nullptr;
    }
    CScriptObject::Release();
}
