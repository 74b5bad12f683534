// The item that shows a movie (kind 15): the core's full-screen videos, the media viewer's and
// the main menu's. It owns the movie, places it at the movie's own pixel size, draws each decoded
// picture, shows the subtitle of the movie time through a "SubTitle" text item, and reports the
// end of the movie by starting transition 35 and switching to its ended state, which the core's
// video phase reads.
//
// Calling order: construct, set the base time (optional), Create, SetSubTitles (optional), Play,
// then every frame Update and Draw until GetState answers MOVIE_ENDED; then Stop or destroy.
#pragma once
#include "scene/Item.h"

#include <cstdint>
#include <memory>
#include <string>

class CDirectDrawWindow;
class CSubTitleList;
class CTxtItem;
class CVmvMovie;

enum MovieState : int32_t
{
    MOVIE_STOPPED = 0, // created, or stopped
    MOVIE_PLAYING = 1,
    MOVIE_ENDED = 2,   // played to its end, or no movie
    MOVIE_NEW = 3,     // constructed
};

// The transition started when a movie has played to its end.
constexpr int32_t MOVIE_END_TRANSITION = 35;

class CMovieItem : public CItem
{
public:
    CMovieItem();
    ~CMovieItem() override;

    void Release() override;
    void Draw() override;
    void Update(int32_t time) override;
    // Opens the movie file found on disk for the window; x and y are screen fractions (-1 centres
    // the movie on that axis), width and height only have to be positive: the item takes the
    // movie's own size. A file that is found but is not a movie throws
    // Aldane::CVmvMovieException; a file that is not found leaves the movie unopened (Play then
    // refuses it).
    virtual bool Create(const char* name, CDirectDrawWindow* window, const char* file, float x, float y, float width,
                        float height, bool subTitles, bool borders);
    virtual int32_t GetState();
    // False (and the state MOVIE_ENDED) when there is no movie to play.
    virtual bool Play();
    virtual bool Stop();

    // Reads the subtitles of a file into a new list (or into the list given, which stays the
    // caller's); true even when the file cannot be read (no subtitles then).
    bool SetSubTitles(const char* file, int32_t font, CSubTitleList* list);
    void FreeSubTitles();

    CVmvMovie* GetMovie() { return m_pMovie.get(); }
    CSubTitleList* GetSubTitles() { return m_pSubTitles; }
    CTxtItem* GetSubTitleItem() { return m_pSubTitleItem.get(); }

    float m_fSubTitleBaseTime = 100.0f;
    int32_t m_nState = MOVIE_NEW;
    std::string m_File;

private:
    std::unique_ptr<CVmvMovie> m_pMovie;
    CSubTitleList* m_pSubTitles = nullptr;
    bool m_bOwnsSubTitles = false;
    std::unique_ptr<CTxtItem> m_pSubTitleItem;
    CDirectDrawWindow* m_pWindow = nullptr;
    bool m_bSubTitles = false;
    bool m_bBorders = false;
};

// A new movie item for the core's full-screen videos (null when the allocation fails). The
// factory, when set, makes it instead: a stand-in player for tests.
using MovieItemFactory = CMovieItem* (*)();
CMovieItem* NewMovieItem();
void SetMovieItemFactory(MovieItemFactory factory);
