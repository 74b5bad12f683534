/*
 * Creates and runs the item that plays one movie: Create makes a CVmvMovie, opens the file found
 * on disk and sizes the item from the movie's pixel size as a fraction of the screen. Play and
 * Stop drive the movie and set the item's own m_nState. Update advances the movie once per engine
 * frame. Draw either renders the current picture or, once the movie reports MOVIE_STATE_STOPPED,
 * starts the end transition and switches to MOVIE_ENDED. The subtitle list and its text item are
 * read by Draw at the movie's time in seconds.
 */
#include "movie/MovieItem.h"

#include "core/Core.h"
#include "display/ScreenRect.h"
#include "movie/SubTitles.h"
#include "movie/VmvMovie.h"
#include "resources/FileManager.h"
#include "scene/TxtItem.h"

#include <algorithm>
#include <new>

namespace
{
// Null until SetMovieItemFactory is called; from then on NewMovieItem builds every item through
// it.
MovieItemFactory g_factory = nullptr;
// Room for a path, as the file manager writes it.
constexpr size_t PATH_SIZE = 260;
} // namespace

// The nothrow new makes an allocation failure return null instead of throwing.
CMovieItem* NewMovieItem() { return g_factory ? g_factory() : new (std::nothrow) CMovieItem(); }

void SetMovieItemFactory(MovieItemFactory factory) { g_factory = factory; }

CMovieItem::CMovieItem() : CItem(KIND_VIDEO) {}

// The qualified call runs this class's Release, so the movie and any owned subtitles go with the
// item.
CMovieItem::~CMovieItem() { CMovieItem::Release(); }

void CMovieItem::Release()
{
    m_pMovie.reset();
    FreeSubTitles();
}

bool CMovieItem::Create(const char* name, CDirectDrawWindow* window, const char* file, float x, float y, float width,
                        float height, bool subTitles, bool borders)
{
    // The negated comparisons also reject NaN sizes; nothing is changed when this returns false.
    if (!window || !file || !(width > 0.0f) || !(height > 0.0f))
        return false;
    m_bBorders = borders;
    // Drops a previous movie and its subtitles, so subtitles must be set after Create, not before.
    Release();
    // The name is cut to PATH_SIZE - 1 = 259 characters, so it fits the path buffer below with its
    // terminator.
    m_File.assign(file, std::min(std::char_traits<char>::length(file), PATH_SIZE - 1));
    m_pWindow = window;

    // The movie is made even when the file is not found; it then stays unopened and Play refuses
    // it.
    m_pMovie = std::make_unique<CVmvMovie>();
    CCore* core = CCore::GetCore();
    char path[PATH_SIZE] = {};
    // Movies are read from disk, never from an archive. An unreadable movie throws.
    if (core && core->GetFileManager()->GetLooseFilePath(path, m_File.c_str()))
        m_pMovie->Open(path);

    // Without a core, a 640 x 480 screen is assumed.
    const float sw = core ? float(core->GetScreenWidth()) : 640.0f;
    const float sh = core ? float(core->GetScreenHeight()) : 480.0f;
    // A 320 x 240 movie on a 640 x 480 screen gives w = h = 0.5; with x = -1 the item is centred
    // at x = (1 - 0.5) / 2 = 0.25.
    const float w = float(m_pMovie->GetWidth()) / sw;
    const float h = float(m_pMovie->GetHeight()) / sh;
    if (x == -1.0f)
        x = (1.0f - w) * 0.5f;
    if (y == -1.0f)
        y = (1.0f - h) * 0.5f;
    // The item's size is the movie's own size: the width and height passed in are only checked for
    // being positive.
    if (!Init(name, x, y, w, h))
        return false;
    m_bSubTitles = subTitles;
    // Set even for an unopened movie; Play then moves it to MOVIE_ENDED.
    m_nState = MOVIE_STOPPED;
    return true;
}

int32_t CMovieItem::GetState() { return m_nState; }

bool CMovieItem::Play()
{
    // A movie that was never opened has no picture to decode into: it is not started.
    if (!m_pMovie || !m_pMovie->IsOpen())
    {
        m_nState = MOVIE_ENDED;
        return false;
    }
    // Rewinding lets a replay show the subtitles again from the first entry, since the list's
    // cursor only moves forward.
    if (m_pSubTitles)
        m_pSubTitles->Rewind();
    m_pMovie->Play();
    m_nState = MOVIE_PLAYING;
    return true;
}

bool CMovieItem::Stop()
{
    if (!m_pMovie)
    {
        m_nState = MOVIE_ENDED;
        return false;
    }
    m_pMovie->Stop();
    m_nState = MOVIE_STOPPED;
    CCore* core = CCore::GetCore();
    // The zoom buffer is freed only on high-resolution screens.
    if (core && core->IsHighResolution())
        m_pMovie->m_ZoomBuffer.Release();
    return true;
}

void CMovieItem::Update(int32_t time)
{
    // The base item update runs before the movie waits for its next picture.
    CItem::Update(time);
    if (m_pMovie)
        m_pMovie->Update();
}

void CMovieItem::Draw()
{
    if (!m_pMovie)
        return;
    CCore* core = CCore::GetCore();
    // The movie starts out stopped, so a Draw before Play already ends the item; the transition is
    // started on every Draw while the movie stays stopped.
    if (m_pMovie->GetState() == MOVIE_STATE_STOPPED)
    {
        if (core)
            core->StartTransition(MOVIE_END_TRANSITION);
        m_nState = MOVIE_ENDED;
    }
    else if (m_pTarget)
    {
        // Example: x = y = 0.25 and size 0.5 on 640 x 480 give left = int(160.5) = 160, top = 120,
        // right = int(480) - 1 = 479, bottom = 359: an inclusive rectangle of 320 x 240 pixels.
        const float sw = core ? float(core->GetScreenWidth()) : float(m_pTarget->width);
        const float sh = core ? float(core->GetScreenHeight()) : float(m_pTarget->height);
        const float x = GetX(), y = GetY();
        const CScreenRect rect(int32_t(x * sw + 0.5f), int32_t(y * sh + 0.5f), int32_t((x + GetWidth()) * sw) - 1,
                               int32_t((y + GetHeight()) * sh) - 1);
        m_pMovie->Render(*m_pTarget, rect, m_bBorders);
        m_nState = MOVIE_PLAYING;
    }
    // Subtitles are drawn even on the Draw that ends the movie; an empty text means that no entry
    // covers the movie time.
    if (m_bSubTitles && m_pSubTitles && m_pSubTitleItem)
    {
        const char* text = m_pSubTitles->GetText(m_pMovie->GetTime());
        if (text && *text)
        {
            m_pSubTitleItem->SetText(text);
            m_pSubTitleItem->Draw();
        }
    }
}

bool CMovieItem::SetSubTitles(const char* file, int32_t font, CSubTitleList* list)
{
    // A list owned from an earlier call is deleted before the new one is taken.
    FreeSubTitles();
    if (list)
    {
        m_pSubTitles = list;
        m_bOwnsSubTitles = false;
    }
    else
    {
        // A list made here reads the numbered format and is deleted by FreeSubTitles.
        m_pSubTitles = new CSrtSubTitleList();
        m_bOwnsSubTitles = true;
    }
    auto item = std::make_unique<CTxtItem>();
    const uint32_t white = 0xFFFFFFFFu;
    // On failure the list is already set, but no text item is kept, so Draw shows no subtitles.
    if (!item->Create("SubTitle", "", uint8_t(font), white, 0.0f, 0.0f, 2, 1, 1.0f, 0.95f))
        return false;
    m_pSubTitleItem = std::move(item);
    // The base time is copied before Read, because the entry times are computed while reading; a
    // later change to m_fSubTitleBaseTime does not affect entries already read.
    m_pSubTitles->SetBaseTime(m_fSubTitleBaseTime);
    m_pSubTitles->Read(file);
    return true;
}

void CMovieItem::FreeSubTitles()
{
    // A list given by the caller is not deleted here.
    if (m_bOwnsSubTitles)
    {
        delete m_pSubTitles;
        m_pSubTitles = nullptr;
        m_bOwnsSubTitles = false;
    }
    m_pSubTitleItem.reset();
}
