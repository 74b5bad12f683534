/*
 * Runs the media gallery, which shows the profile's Media.ini entries either as a grid of framed
 * thumbnails or one at a time: a picture, a sound with its picture, a movie, or comics.
 * CMediaGallery holds only the paging state (grid or single, page, entry, count) and decides what
 * each page button does. CMediaViewerInterface owns the widgets, the entry list and the playing
 * movie. Changes are asked for through m_bRefresh or Refresh(bool) and applied in the next Update,
 * which calls OpenItem to rebuild the thumbnails or the open entry and then re-enables the page
 * buttons. CMediaViewer installs the page as the current interface and restores the previous one.
 */
#include "game/app/MediaViewer.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectDrawSurface.h"
#include "game/app/GameApp.h"
#include "game/app/MusicManager.h"
#include "movie/Movie.h"
#include "movie/MovieItem.h"
#include "resources/FileManager.h"
#include "scene/ButtonItem.h"
#include "scene/ItemInput.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <strings.h>

namespace
{
constexpr const char* SOUND_NAME = "Musique";
constexpr int32_t SOUND_CATEGORY = 2;
constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;
// Cursor slots: over a thumbnail, over the open entry, anywhere else.
constexpr int32_t CURSOR_THUMBNAIL = 12;
constexpr int32_t CURSOR_ENTRY = 9;
constexpr int32_t CURSOR_DEFAULT = 14;
constexpr int32_t THUMBNAIL_HINT = 54;
// The argument OnEvent receives for the first mouse button.
constexpr uintptr_t FIRST_BUTTON = 1;
// After a movie ends by itself, a press within this time was aimed at the movie: the player cannot
// have seen the grid come back and aimed at it.
constexpr int32_t MOVIE_END_PRESS_MS = 400;

// Screen fractions of the reference screen's pixels.
constexpr float X(float pixels) { return pixels / 1024.0f; }
// X(512) is 0.5 and Y(384) is 0.5: the centre of the reference screen.
constexpr float Y(float pixels) { return pixels / 768.0f; }

struct PixelRect
{
    float x, y, w, h;
};
constexpr float THUMBNAIL_X[3] = {0.0986328f, 0.374023f, 0.650391f};
constexpr float THUMBNAIL_Y[3] = {0.0247396f, 0.3125f, 0.598958f};
// Frame rectangles in reference pixels, row by row, one per thumbnail slot.
constexpr PixelRect FRAMES[9] = {{93, 10, 272, 211},  {374, 11, 275, 211},  {657, 12, 273, 208},
                                 {94, 230, 271, 211}, {375, 229, 273, 212}, {658, 230, 271, 211},
                                 {92, 451, 273, 208}, {375, 450, 273, 211}, {658, 450, 271, 211}};
struct PageButtonLayout
{
    const char* widget;
    PixelRect place;
    int32_t hint;
    const char* item;
    const char* sprite;
};
constexpr PageButtonLayout PAGE_BUTTONS[4] = {
    {"Start", {433, 682, 28, 27}, 52, "BStart", "Spr\\I_journal_debut.SPR"},
    {"Previous", {475, 682, 28, 27}, 51, "BPrev", "Spr\\I_journal_precedent.SPR"},
    {"Next", {518, 682, 27, 27}, 50, "BNext", "Spr\\I_journal_suivant.SPR"},
    {"End", {558, 682, 27, 27}, 53, "BEnd", "Spr\\I_journal_fin.SPR"},
};

// Null when there is no core or when the core is not the game application; callers check.
CGameApp* Game() { return dynamic_cast<CGameApp*>(CCore::PeekCore()); }

// A name the gallery may open: a file of the data folders, not an absolute name nor one that
// leaves them.
bool IsDataName(const std::string& name)
{
    // "C:\a.jpg" fails on its colon and "\Jpg\a.jpg" on its first character, before the shared
    // data-name check runs.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    return IsSafeDataFileName(name.c_str());
}

void Empty(CWidget* widget, bool visible, bool enabled)
{
    if (!widget)
        return;
    // The item goes first, so OpenItem can attach a fresh one to a bare widget.
    widget->DeleteItem();
    widget->SetVisible(visible);
    widget->Enable(enabled);
}
} // namespace

std::string MediaSubtitleFile(const std::string& movie)
{
    // Backslashes become slashes so the stem is taken after the last folder even where only '/'
    // separates. For example, "Video\Intro.avi" gives the stem "Intro" and the name
    // "txt\Intro.srt".
    std::string name = movie;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return "txt\\" + std::filesystem::path(name).stem().string() + ".srt";
}

// ---------------------------------------------------------------------------------------------
// The gallery's paging

bool CMediaGallery::Press(MediaPageButton button)
{
    // In the grid the buttons move by page; with one entry open they move by entry.
    if (m_bGrid)
    {
        // The last page that holds an entry: with pages of 9, 18 entries give (18 - 1) / 9 = 1.
        const int32_t last = (m_nCount - 1) / PER_PAGE;
        switch (button)
        {
        case MEDIA_BUTTON_START: m_nPage = 0; return true;
        case MEDIA_BUTTON_PREVIOUS:
            if (m_nPage <= 0)
                return false;
            --m_nPage;
            return true;
        case MEDIA_BUTTON_NEXT:
            if (m_nPage >= m_nCount / PER_PAGE)
                return false;
            ++m_nPage;
            return true;
        case MEDIA_BUTTON_END: m_nPage = last; return true;
        }
        // A button value outside the four changes nothing.
        return false;
    }
    switch (button)
    {
    case MEDIA_BUTTON_START: m_nEntry = 0; break;
    case MEDIA_BUTTON_PREVIOUS:
        if (m_nEntry == 0)
            return false;
        --m_nEntry;
        break;
    case MEDIA_BUTTON_NEXT:
        if (m_nEntry >= m_nCount - 1)
            return false;
        ++m_nEntry;
        break;
    case MEDIA_BUTTON_END: m_nEntry = m_nCount - 1; break;
    }
    // The page follows the open entry, so the grid reopens on it: with pages of 9, entry 10 gives
    // page 1.
    m_nPage = m_nEntry / PER_PAGE;
    return true;
}

void CMediaGallery::GetEnabledButtons(bool enabled[4]) const
{
    // First and last refer to pages in the grid and to entries with one open; Start and Previous
    // share one state, Next and End the other.
    const bool first = m_bGrid ? m_nPage == 0 : m_nEntry == 0;
    const bool last = m_bGrid ? m_nPage == (m_nCount - 1) / PER_PAGE : m_nEntry == m_nCount - 1;
    enabled[MEDIA_BUTTON_START] = enabled[MEDIA_BUTTON_PREVIOUS] = !first;
    enabled[MEDIA_BUTTON_NEXT] = enabled[MEDIA_BUTTON_END] = !last;
}

int32_t CMediaGallery::EntryOfThumbnail(int32_t n) const
{
    if (n < 0 || n >= PER_PAGE)
        return -1;
    // 64-bit arithmetic keeps a large page number from overflowing. With pages of 9, slot 2 on
    // page 1 is entry 11, or -1 when there are only 10 entries.
    const int64_t entry = int64_t(n) + int64_t(PER_PAGE) * m_nPage;
    return entry >= 0 && entry < m_nCount ? int32_t(entry) : -1;
}

// ---------------------------------------------------------------------------------------------
// The page

CMediaViewerInterface::CMediaViewerInterface() : CInterface(PAGE_WIDTH, PAGE_HEIGHT)
{
}

CMediaViewerInterface::~CMediaViewerInterface() { CMediaViewerInterface::Release(); }

CWidget* CMediaViewerInterface::BackToGame() const
{
    CCore* core = CCore::PeekCore();
    auto* hud = core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
    return hud ? hud->m_pBackToGame : nullptr;
}

bool CMediaViewerInterface::Create(const char* scriptFile)
{
    // Only the base page's failure fails Create; PostCreate's answer is not used.
    if (!CInterface::Create(scriptFile))
        return false;
    CCore* core = CCore::GetCore();
    // The HUD is borrowed only when the main interface is the game's. m_bHudBorrowed records this,
    // so Release restores only what was taken.
    if (auto* hud = dynamic_cast<CGameInterface*>(core->GetMainInterface()))
    {
        hud->HideHud(m_pRoot, m_Hud);
        hud->HideAllParts();
        hud->ShowBackToGame(true);
        m_bHudBorrowed = true;
    }
    m_pFullScreen = new (std::nothrow)
        CWidget("WMediaFullScreen", 0.0f, 0.0f, 1.0f, 0.729167f, ANCHOR_RELATIVE, HINT_NONE, false, false);
    if (m_pFullScreen)
    {
        m_pFullScreen->SetVisible(false);
        m_pRoot->AddChild(m_pFullScreen, false);
    }
    // The widgets exist before LoadMediaList; its AddMedia commands set m_bRefresh, and the first
    // Update fills the thumbnails.
    BuildThumbnails();
    BuildPageButtons();
    LoadMediaList();
    if (CGameApp* game = Game())
        if (CMusicManager* music = game->GetMusicManager())
            music->PauseMusic();
    PostCreate(scriptFile);
    return true;
}

void CMediaViewerInterface::BuildThumbnails()
{
    CCore* core = CCore::GetCore();
    for (int32_t n = 0; n < THUMBNAILS; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "WMedia%d", n + 1);
        // Slot n sits at column n % 3 and row n / 3, so slot 4 is at THUMBNAIL_X[1],
        // THUMBNAIL_Y[1]. Thumbnails start disabled until OpenItem gives them an entry.
        m_pThumbnails[n] = new (std::nothrow) CWidget(name, THUMBNAIL_X[n % 3], THUMBNAIL_Y[n / 3], 0.25f, 0.25f,
                                                      ANCHOR_RELATIVE, THUMBNAIL_HINT, false, false);
        if (m_pThumbnails[n])
            m_pThumbnails[n]->Enable(false);
    }
    for (int32_t n = 0; n < THUMBNAILS; ++n)
    {
        char name[32], sprite[32], file[64];
        std::snprintf(name, sizeof name, "WCadre%d", n + 1);
        const PixelRect& r = FRAMES[n];
        m_pFrames[n] = new (std::nothrow)
            CWidget(name, X(r.x), Y(r.y), X(r.w), Y(r.h), ANCHOR_RELATIVE, HINT_NONE, false, false);
        if (!m_pFrames[n])
            continue;
        m_pFrames[n]->Enable(false);
        std::snprintf(sprite, sizeof sprite, "CacheMedia_%02d", n + 1);
        std::snprintf(file, sizeof file, "Spr\\I_BD_cadre%d.SPR", n + 1);
        auto* item = new (std::nothrow) CSprItem();
        // A frame that cannot be loaded keeps an empty sheet and draws nothing.
        if (item)
        {
            item->Create(sprite, file, -1, 0.0f, 0.0f, core->GetScreenWidth(), core->GetScreenHeight(), false);
            // Stopped so its frame is set by hand: OnEvent shows frame 1 on hover and frame 0 on
            // leave, through m_pFrameSprites.
            item->StopAnim();
            item->SetVisible(true);
            m_pFrames[n]->AttachItem(item);
            m_pFrameSprites[n] = item;
        }
    }
    for (int32_t n = 0; n < THUMBNAILS; ++n)
    {
        if (m_pThumbnails[n])
            m_pRoot->AddChild(m_pThumbnails[n], false);
        if (m_pFrames[n])
            m_pRoot->AddChild(m_pFrames[n], false);
    }
}

void CMediaViewerInterface::BuildPageButtons()
{
    for (int32_t b = 0; b < 4; ++b)
    {
        const PageButtonLayout& layout = PAGE_BUTTONS[b];
        const PixelRect& r = layout.place;
        m_pButtons[b] = new (std::nothrow) CWidget(layout.widget, X(r.x), Y(r.y), X(r.w), Y(r.h), ANCHOR_RELATIVE,
                                                   layout.hint, false, false);
        if (!m_pButtons[b])
            continue;
        auto* button = new (std::nothrow) CButtonItem2();
        // The button item is placed at its rectangle's centre: Start at X(433 + 28 / 2) =
        // 447/1024.
        if (button && button->Create(layout.item, X(r.x + r.w / 2), Y(r.y + r.h / 2), layout.sprite, "", 0, -1.0f, 4,
                                     0, 0.0f, false, false, true))
        {
            button->SetScript(m_nScript);
            button->SetNotify(true, 0);
            m_pButtons[b]->AttachItem(button);
            // m_bPlaceItem is cleared only when the item was attached; a widget whose item failed
            // is still added.
            m_pButtons[b]->m_bPlaceItem = false;
        }
        else
            delete button;
        m_pRoot->AddChild(m_pButtons[b], false);
    }
}

void CMediaViewerInterface::LoadMediaList()
{
    CGameApp* game = Game();
    // The profile name is checked before it builds a path. Without a game or a valid profile the
    // gallery stays empty.
    if (!game || !CGameApp::IsValidProfileName(game->GetProfileName()))
        return;
    std::ifstream in(game->GetProfileFolder(game->GetProfileName()) + "Media.ini", std::ios::binary);
    if (!in.is_open())
        return;
    // Read whole in binary mode; SplitMediaLines cuts it into lines and ParseMediaLine in
    // SendCommand decides which become entries.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each line goes through the page's own command, as a script's "AddMedia" would.
    for (const std::string& line : SplitMediaLines(content))
        SendCommand("AddMedia", line.c_str());
}

const char* CMediaViewerInterface::SendCommand(const char* name, const char* arguments)
{
    // Names compare without regard to case, unknown names are ignored, and each command answers
    // null.
    if (!name)
        return nullptr;
    const std::string argument = arguments ? arguments : "";
    if (strcasecmp(name, "AddMedia") == 0)
    {
        MediaEntry entry;
        if (ParseMediaLine(argument, entry))
        {
            m_Entries.push_back(entry);
            // The count keeps pace with the list so paging sees the new entry; the grid is redrawn
            // at the next Update.
            m_Gallery.m_nCount = int32_t(m_Entries.size());
            m_bRefresh = true;
        }
    }
    else if (strcasecmp(name, "SetBackground") == 0)
        SetBackground(argument.c_str());
    else if (strcasecmp(name, "FixScreenMode") == 0)
        m_bFixed = argument != "0";
    else if (strcasecmp(name, "SetScreenMode") == 0)
        m_Gallery.m_bGrid = argument == "1";
    return nullptr;
}

void CMediaViewerInterface::SetBackground(const char* file)
{
    CCore* core = CCore::GetCore();
    if (m_pBackground)
    {
        // The old background is handed back to the core first; a refused or failed file leaves no
        // background at all.
        core->RemoveItem(m_pBackground);
        m_pBackground = nullptr;
    }
    CJpegItem* picture = MakePicture("JPG_CanonFOND", file ? file : "");
    if (!picture)
        return;
    picture->SetVisible(true);
    core->AddItem(picture);
    m_pBackground = picture;
}

CJpegItem* CMediaViewerInterface::MakePicture(const char* name, const std::string& file)
{
    // A refused name is logged and answers null, as does a load that fails (its item is deleted).
    if (!IsDataName(file))
    {
        LogPrintf("Erreur( CMediaViewerInterface \\ OpenItem ) : nom de fichier refusé : %s\n", file.c_str());
        return nullptr;
    }
    auto* picture = new (std::nothrow) CJpegItem();
    if (picture && picture->Create(name, file.c_str(), CCore::GetCore()->GetWindow(), 0.0f, 0.0f))
        return picture;
    delete picture;
    return nullptr;
}

void CMediaViewerInterface::ReleaseMovie()
{
    // Stopped before it is deleted. m_bMoviePlaying is cleared even when there was no movie, so
    // Draw returns to the page.
    if (m_pMovie)
    {
        m_pMovie->Stop();
        delete m_pMovie;
        m_pMovie = nullptr;
    }
    m_bMoviePlaying = false;
}

void CMediaViewerInterface::PlaySoundEntry(const MediaEntry& entry)
{
    if (!m_pSoundManager)
        return;
    // The earlier stream is destroyed before the name check, so a refused file still silences the
    // last sound.
    m_pSoundManager->DestroySound(SOUND_NAME);
    if (!IsDataName(entry.m_First))
    {
        LogPrintf("Erreur( CMediaViewerInterface \\ OpenItem ) : nom de fichier refusé : %s\n", entry.m_First.c_str());
        return;
    }
    if (m_pSoundManager->CreateStream(SOUND_NAME, entry.m_First.c_str(), SOUND_CATEGORY, false))
        m_pSoundManager->PlaySound(SOUND_NAME, -1, false);
}

void CMediaViewerInterface::OpenItem()
{
    // Any sound and movie stop before the view is rebuilt. In the grid, each slot that maps to an
    // entry shows its m_Second picture; a slot whose picture fails is still shown and enabled.
    if (m_pSoundManager && m_pSoundManager->IsSndExist(SOUND_NAME))
        m_pSoundManager->DestroySound(SOUND_NAME);
    if (m_bMoviePlaying)
        ReleaseMovie();
    // The frames go round the thumbnails: they show with the grid, not over an open entry.
    for (CWidget* frame : m_pFrames)
        if (frame)
            frame->SetVisible(m_Gallery.m_bGrid);
    if (m_Gallery.m_bGrid)
    {
        for (CWidget* thumbnail : m_pThumbnails)
            Empty(thumbnail, false, false);
        Empty(m_pFullScreen, false, false);
        for (int32_t n = 0; n < THUMBNAILS; ++n)
        {
            const int32_t e = m_Gallery.EntryOfThumbnail(n);
            if (e < 0 || !m_pThumbnails[n])
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "Item%d", e);
            if (CJpegItem* picture = MakePicture(name, m_Entries[size_t(e)].m_Second))
            {
                picture->SetVisible(true);
                m_pThumbnails[n]->AttachItem(picture);
            }
            m_pThumbnails[n]->SetVisible(true);
            m_pThumbnails[n]->Enable(true);
        }
        return;
    }
    for (CWidget* thumbnail : m_pThumbnails)
        Empty(thumbnail, false, false);
    // The full-screen widget takes clicks only when the mode isn't fixed, since a click on it
    // leads back to the grid.
    Empty(m_pFullScreen, true, !m_bFixed);
    const int32_t e = m_Gallery.m_nEntry;
    if (e >= 0 && size_t(e) < m_Entries.size())
        OpenEntry(m_Entries[size_t(e)]);
}

void CMediaViewerInterface::OpenEntry(const MediaEntry& entry)
{
    CCore* core = CCore::GetCore();
    CItem* shown = nullptr;
    // Movies play in place of the page until Update sees them stop. Sounds show m_Second and play
    // m_First. Comics start the comics screen and set m_bReturnPending. Any other type shows
    // m_First.
    switch (entry.m_nType)
    {
    case MEDIA_VIDEO:
    {
        if (!IsDataName(entry.m_First))
        {
            LogPrintf("Erreur( CMediaViewerInterface \\ OpenItem ) : nom de fichier refusé : %s\n",
                      entry.m_First.c_str());
            break;
        }
        // Subtitles follow the main interface's setting; without a main interface there are none.
        const bool subTitles = core->GetMainInterface() && core->GetMainInterface()->m_bSubTitles;
        m_pMovie = new (std::nothrow) CMovieItem();
        if (!m_pMovie)
            break;
        // A CMovieException from Create is logged, the movie is deleted, and nothing plays.
        try
        {
            m_pMovie->Create("FullScreen", core->GetWindow(), entry.m_First.c_str(), -1.0f, -1.0f, 800.0f, 600.0f,
                             subTitles, false);
        }
        catch (const Aldane::CMovieException& e)
        {
            LogPrintf("Erreur( CMediaViewerInterface \\ OpenItem ) : %s : %s\n", entry.m_First.c_str(), e.what());
            delete m_pMovie;
            m_pMovie = nullptr;
            break;
        }
        if (subTitles)
            m_pMovie->SetSubTitles(MediaSubtitleFile(entry.m_First).c_str(), 1, nullptr);
        m_pMovie->Play();
        m_bMoviePlaying = true;
        // The cursor is hidden while the movie plays; Update shows it again once the movie stops.
        core->EnableCursor(false);
        break;
    }
    case MEDIA_SOUND:
        shown = MakePicture("FullScreen", entry.m_Second);
        if (m_pSoundManager)
            m_pSoundManager->StopSound(SOUND_NAME);
        PlaySoundEntry(entry);
        break;
    case MEDIA_COMICS:
        if (!IsDataName(entry.m_First))
        {
            LogPrintf("Erreur( CMediaViewerInterface \\ OpenItem ) : nom de fichier refusé : %s\n",
                      entry.m_First.c_str());
            break;
        }
        if (CGameApp* game = Game())
            game->StartComics(entry.m_First.c_str());
        // The grid reopens when this page is current again, after the comics screen hands back.
        m_bReturnPending = true;
        break;
    default:
        shown = MakePicture("FullScreen", entry.m_First);
        break;
    }
    // Only a created picture with a full-screen widget to hold it is attached; otherwise it is
    // deleted, which does nothing for null.
    if (shown && m_pFullScreen)
    {
        shown->SetVisible(true);
        m_pFullScreen->AttachItem(shown);
    }
    else
        delete shown;
}

void CMediaViewerInterface::UpdatePageButtons()
{
    bool enabled[4];
    m_Gallery.GetEnabledButtons(enabled);
    for (int32_t b = 0; b < 4; ++b)
        if (m_pButtons[b])
            m_pButtons[b]->Enable(enabled[b]);
}

void CMediaViewerInterface::Refresh(bool grid)
{
    // An entry opens, or the grid comes back from one: what the player sees changes (the grid's
    // page buttons turn its pages without it).
    if (CCore* core = CCore::PeekCore())
        core->NoteSightChange();
    m_Gallery.m_bGrid = grid;
    // Applied by OpenItem at the next Update.
    m_bRefresh = true;
}

void CMediaViewerInterface::Update(int32_t ms)
{
    CCore* core = CCore::GetCore();
    bool skipped = false;
    if (m_bMoviePlaying && m_pMovie)
    {
        // A skip request stops the movie. The same frame then finds it no longer playing, releases
        // it, asks for the grid and records ms in m_MovieEnd.
        skipped = core->IsSkipRequested(nullptr, 0);
        if (skipped)
            m_pMovie->Stop();
        if (m_pMovie->GetState() == MOVIE_PLAYING)
            m_pMovie->Update(ms);
        else
        {
            ReleaseMovie();
            Refresh(true);
            core->EnableCursor(true);
            m_MovieEnd = ms;
        }
    }
    // A press that comes as the movie ends by itself is the movie's too: it stops nothing more.
    if (m_MovieEnd && ms - *m_MovieEnd >= 0 && ms - *m_MovieEnd < MOVIE_END_PRESS_MS && iteminput::LeftClick(core))
    {
        iteminput::TakeLeft(core);
        skipped = true;
    }
    CInterface::Update(ms);
    // The press that stopped the movie was the movie's: its release, over the grid that comes
    // back, reaches nothing.
    if (skipped)
        ForgetPresses();
    core->SetCurCursor(m_nCursor);
    // Pending changes are applied after the base update has handled this frame's input, so a click
    // shows in the same frame.
    if (m_bRefresh)
    {
        m_bRefresh = false;
        OpenItem();
        UpdatePageButtons();
    }
    // After comics the grid comes back only once this page is current again, not while the comics
    // screen is.
    if (m_bReturnPending && core->GetCurrentInterface() == this)
    {
        m_bReturnPending = false;
        m_Gallery.m_bGrid = true;
        OpenItem();
        UpdatePageButtons();
    }
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ScriptUpdate(m_nScript, uint32_t(ms));
}

void CMediaViewerInterface::Draw()
{
    if (m_pBackground)
        m_pBackground->Draw();
    // A playing movie replaces the widget tree; the background still draws first.
    if (m_bMoviePlaying && m_pMovie)
        m_pMovie->Draw();
    else
        CInterface::Draw();
}

void CMediaViewerInterface::PreRefresh()
{
    CInterface::PreRefresh();
    if (m_bMoviePlaying && m_pMovie)
        m_pMovie->PreRefresh();
}

void CMediaViewerInterface::Refresh()
{
    CInterface::Refresh();
    if (m_bMoviePlaying && m_pMovie)
        m_pMovie->Refresh();
}

int32_t CMediaViewerInterface::ThumbnailIndex(const CWidget* widget) const
{
    for (int32_t n = 0; n < THUMBNAILS; ++n)
        if (widget && widget == m_pThumbnails[n])
            return n;
    return -1;
}

void CMediaViewerInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Base handling first. Entering and leaving set the cursor slot and a thumbnail's frame image.
    // Release and click act only for the first button.
    CInterface::OnEvent(widget, code, argument);
    if (!widget)
        return;
    const int32_t n = ThumbnailIndex(widget);
    if (code == WIDGET_ENTER)
    {
        if (n >= 0)
        {
            // Frame 1 is the hover image, used only when the sprite has more than one frame.
            if (m_pFrameSprites[n] && m_pFrameSprites[n]->GetFrameCount() > 1)
                m_pFrameSprites[n]->m_nCurrentFrame = 1;
            m_nCursor = CURSOR_THUMBNAIL;
        }
        else if (widget == m_pFullScreen)
            m_nCursor = CURSOR_ENTRY;
        return;
    }
    if (code == WIDGET_LEAVE)
    {
        m_nCursor = CURSOR_DEFAULT;
        if (n >= 0 && m_pFrameSprites[n])
            m_pFrameSprites[n]->m_nCurrentFrame = 0;
        return;
    }
    // Events from other buttons stop here; enter and leave above are handled for any button.
    if (argument != FIRST_BUTTON)
        return;
    if (code == WIDGET_RELEASE)
    {
        if (widget == BackToGame())
        {
            // An entry open full screen closes back to the grid, as a story or a movie comes
            // back to it; the grid's way out leads to the main menu.
            if (!m_Gallery.m_bGrid && !m_bFixed)
            {
                Refresh(true);
                return;
            }
            if (CGameApp* game = Game())
                if (CMusicManager* music = game->GetMusicManager())
                    music->ResumeMusic();
            CScriptFunction::StopPuzzle();
            CScriptFunction::StartPuzzle("Menus");
        }
        return;
    }
    if (code != WIDGET_CLIC)
        return;
    if (n >= 0)
    {
        const int32_t e = m_Gallery.EntryOfThumbnail(n);
        if (e >= 0)
        {
            const MediaEntry& entry = m_Entries[size_t(e)];
            // A sound plays from the grid without leaving it; other entries open only when the
            // mode isn't fixed.
            if (entry.m_nType == MEDIA_SOUND)
                PlaySoundEntry(entry);
            else if (!m_bFixed)
            {
                m_Gallery.m_nEntry = e;
                Refresh(false);
            }
        }
    }
    // A click on back to game only plays its sound; the action comes on release, above.
    if (widget == BackToGame())
        if (auto* hud = dynamic_cast<CGameInterface*>(CCore::GetCore()->GetMainInterface()))
            hud->PlayBackSound();
    for (int32_t b = 0; b < 4; ++b)
        if (widget == m_pButtons[b] && m_Gallery.Press(MediaPageButton(b)))
            m_bRefresh = true;
    // With an entry open, a click on it or on the bare root closes it, unless the mode is fixed.
    if (!m_Gallery.m_bGrid && (widget == m_pFullScreen || widget == m_pRoot) && !m_bFixed)
        Refresh(true);
}

void CMediaViewerInterface::Release()
{
    // Returns at once when there is no root to release.
    if (!m_pRoot)
        return;
    CCore* core = CCore::PeekCore();
    if (m_bHudBorrowed && core)
        if (auto* hud = dynamic_cast<CGameInterface*>(core->GetMainInterface()))
            hud->RestoreHud(m_pRoot, m_Hud, true);
    m_bHudBorrowed = false;
    // The thumbnails, frames and buttons go with the root, their items with them.
    for (int32_t n = 0; n < THUMBNAILS; ++n)
    {
        m_pThumbnails[n] = nullptr;
        m_pFrames[n] = nullptr;
        m_pFrameSprites[n] = nullptr;
    }
    for (CWidget*& button : m_pButtons)
        button = nullptr;
    m_pFullScreen = nullptr;
    ReleaseMovie();
    if (m_pBackground && core)
        core->RemoveItem(m_pBackground);
    m_pBackground = nullptr;
    CInterface::Release();
}

// ---------------------------------------------------------------------------------------------
// The module

CMediaViewer::~CMediaViewer() { CMediaViewer::Release(); }

bool CMediaViewer::Init()
{
    if (!CScriptObject::Create("MediaViewer", m_ModuleScript.c_str(), 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    m_pPrevious = core->GetCurrentInterface();
    m_pPage = new (std::nothrow) CMediaViewerInterface();
    if (!m_pPage)
        return false;
    // The page becomes current before its Create, so the HUD borrowing and the AddMedia commands
    // run with it current; on failure the previous interface goes back.
    core->SetCurrentInterface(m_pPage);
    if (!m_pPage->Create(m_PageScript.c_str()))
    {
        core->SetCurrentInterface(m_pPrevious);
        delete m_pPage;
        m_pPage = nullptr;
        return false;
    }
    // InitializeScript's answer doesn't change the result.
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->InitializeScript(m_nScript);
    return true;
}

void CMediaViewer::Release()
{
    if (m_pPage)
    {
        // The page is deleted, and its destructor releases it, before the previous interface
        // becomes current again.
        delete m_pPage;
        m_pPage = nullptr;
        if (CCore* core = CCore::PeekCore())
            core->SetCurrentInterface(m_pPrevious);
    }
    m_pPrevious = nullptr;
    CScriptObject::Release();
}

// The module itself only clears the back buffer to opaque black.
void CMediaViewer::Draw() { Clear(GetBackBuffer(), OPAQUE_BLACK); }

void CMediaViewer::PreRefresh()
{
    // Refresh requests go to the interface the page replaced, so it is ready when it becomes
    // current again.
    if (m_pPrevious)
        m_pPrevious->PreRefresh();
}

void CMediaViewer::Refresh()
{
    if (m_pPrevious)
        m_pPrevious->Refresh();
}
