#include "movie/MovieItem.h"

#include <new>

namespace
{
MovieItemFactory g_factory = nullptr;
}

CMovieItem* NewMovieItem() { return g_factory ? g_factory() : new (std::nothrow) CMovieItem(); }

void SetMovieItemFactory(MovieItemFactory factory) { g_factory = factory; }

CMovieItem::CMovieItem() : CItem(KIND_VIDEO) {}
CMovieItem::~CMovieItem() = default;

void CMovieItem::Draw() {}

void CMovieItem::Update(int32_t time) { CItem::Update(time); }

bool CMovieItem::Create(const char* name, CDirectDrawWindow* window, const char* file, float x, float y, float width,
                        float height, bool flagA, bool flagB)
{
    (void)window;
    (void)flagA;
    (void)flagB;
    if (!Init(name, x, y, width, height))
        return false;
    m_File = file ? file : "";
    // No movie player: nothing can be opened.
    return false;
}

int32_t CMovieItem::GetState() { return m_nState; }

bool CMovieItem::Play() { return m_nState == MOVIE_PLAYING; }

void CMovieItem::Stop()
{
    if (m_nState == MOVIE_PLAYING)
        m_nState = MOVIE_ENDED;
}

bool CMovieItem::SetSubTitles(const char*, int32_t, void*) { return false; }
