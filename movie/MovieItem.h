// The item that plays a movie with its sound and subtitles (kind 15).
//
// Only what the engine core calls is here so far; without the movie player a movie cannot be
// opened, so Create answers false and the item stays stopped.
#pragma once
#include "scene/Item.h"

#include <cstdint>
#include <string>

class CDirectDrawWindow;

enum MovieState : int32_t
{
    MOVIE_STOPPED = 0,
    MOVIE_PLAYING = 1,
    MOVIE_ENDED = 2,
};

class CMovieItem : public CItem
{
public:
    CMovieItem();
    ~CMovieItem() override;

    void Draw() override;
    void Update(int32_t time) override;
    // Opens the movie file for the window at x, y with width and height as screen fractions.
    virtual bool Create(const char* name, CDirectDrawWindow* window, const char* file, float x, float y, float width,
                        float height, bool flagA, bool flagB);
    // 1 while playing, 2 once ended.
    virtual int32_t GetState();
    // True when playing started.
    virtual bool Play();
    virtual void Stop();

    // Reads the subtitles (timings in units of the subtitle base time).
    bool SetSubTitles(const char* file, int32_t flag, void* reserved);

    float m_fSubTitleBaseTime = 100.0f;
    int32_t m_nState = MOVIE_STOPPED;
    std::string m_File;
};

// A new movie item for the core's full-screen videos (null when the allocation fails). The
// factory, when set, makes it instead: a stand-in player for tests.
using MovieItemFactory = CMovieItem* (*)();
CMovieItem* NewMovieItem();
void SetMovieItemFactory(MovieItemFactory factory);
