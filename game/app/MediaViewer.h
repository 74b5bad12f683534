// The media viewer: the bonus gallery "Bonus" of the player's profile. It reads the profile's
// "Media.ini" (game/MediaList.h), the entries the story unlocked with "MediaView", and shows them
// as pages of nine thumbnails with their frames. A click opens an entry: a picture full screen, a
// video played with its subtitles (when the option is on), a sound played as the "Musique" stream
// over its thumbnail, a comics in the comics screen (the gallery comes back when it closes).
// The in-game interface lends its parts while the gallery is open; its button back to the game
// leaves the gallery for the main menu.
//
// The paging rules (which page or entry the four page buttons lead to, which buttons are
// enabled) are CMediaGallery's, apart from the widgets.
#pragma once
#include "core/ScriptObject.h"
#include "game/MediaList.h"
#include "game/hud/GameInterface.h"
#include "scene/Interface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CJpegItem;
class CMediaViewer;
class CMovieItem;
class CSprItem;
class CWidget;

// The four page buttons, in the order of their widgets.
enum MediaPageButton : int32_t
{
    MEDIA_BUTTON_START = 0,
    MEDIA_BUTTON_PREVIOUS = 1,
    MEDIA_BUTTON_NEXT = 2,
    MEDIA_BUTTON_END = 3,
};

// The subtitle file of a gallery movie: "txt\" + the movie's name without folder and extension
// + ".srt".
std::string MediaSubtitleFile(const std::string& movie);

// Where the gallery stands: grid mode shows a page of thumbnails, entry mode one entry.
struct CMediaGallery
{
    static constexpr int32_t PER_PAGE = 9;

    // A page button pressed: in grid mode it moves between pages, in entry mode between entries
    // (the page following the entry). True when something is to be shown again.
    bool Press(MediaPageButton button);
    // Which of the four buttons are enabled.
    void GetEnabledButtons(bool enabled[4]) const;
    // The entry of thumbnail n (0 to 8) on the current page; -1 when the page has none there.
    int32_t EntryOfThumbnail(int32_t n) const;

    int32_t m_nCount = 0; // entries
    int32_t m_nPage = 0;
    int32_t m_nEntry = 0;
    bool m_bGrid = true;
};

class CMediaViewerInterface : public CInterface
{
public:
    static constexpr int32_t PAGE_WIDTH = 640;
    static constexpr int32_t PAGE_HEIGHT = 480;
    static constexpr int32_t THUMBNAILS = 9;

    CMediaViewerInterface();
    ~CMediaViewerInterface() override;

    // Gives the in-game parts back, frees the thumbnails, frames, movie and background, then the
    // page.
    void Release() override;
    // The movie (skip, end), the page, a pending refresh or return from the comics, the script.
    void Update(int32_t ms) override;
    // The background, then the page, or only the movie while one plays.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    // The page with its script, the in-game parts borrowed, the widgets, the list read, the music
    // paused, the script's Initialize; false when the page cannot be made.
    bool Create(const char* scriptFile) override;
    // "AddMedia", "SetBackground", "FixScreenMode", "SetScreenMode"; every command answers null.
    const char* SendCommand(const char* name, const char* arguments) override;
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // Replaces the background picture (kept in the core's item list).
    void SetBackground(const char* file);
    void BuildPageButtons();
    void BuildThumbnails();
    // Reads the current profile's "Media.ini"; a missing file leaves the gallery empty.
    void LoadMediaList();
    // Shows the current page (grid mode) or opens the current entry (entry mode).
    void OpenItem();
    void UpdatePageButtons();

    const std::vector<MediaEntry>& GetEntries() const { return m_Entries; }
    const CMediaGallery& GetGallery() const { return m_Gallery; }
    bool IsFixed() const { return m_bFixed; }
    bool IsMoviePlaying() const { return m_bMoviePlaying; }
    CMovieItem* GetMovie() const { return m_pMovie; }
    CWidget* GetThumbnail(int32_t n) const { return m_pThumbnails[n]; }
    CWidget* GetFrame(int32_t n) const { return m_pFrames[n]; }
    CSprItem* GetFrameSprite(int32_t n) const { return m_pFrameSprites[n]; }
    CWidget* GetFullScreen() const { return m_pFullScreen; }
    CWidget* GetPageButton(MediaPageButton button) const { return m_pButtons[button]; }
    CJpegItem* GetBackground() const { return m_pBackground; }
    int32_t GetCursor() const { return m_nCursor; }

private:
    // Opens the entry in the full-screen widget by its type.
    void OpenEntry(const MediaEntry& entry);
    // Plays the entry's sound as the page's looping "Musique" stream.
    void PlaySoundEntry(const MediaEntry& entry);
    void ReleaseMovie();
    // A picture of the data folders as an item, or null (refused name, unreadable picture).
    CJpegItem* MakePicture(const char* name, const std::string& file);
    void Refresh(bool grid);
    int32_t ThumbnailIndex(const CWidget* widget) const;
    CWidget* BackToGame() const;

    std::vector<MediaEntry> m_Entries;
    bool m_bRefresh = false;
    bool m_bFixed = false;
    CMediaGallery m_Gallery;
    CWidget* m_pThumbnails[THUMBNAILS] = {};
    CWidget* m_pFullScreen = nullptr;
    CWidget* m_pButtons[4] = {};
    bool m_bMoviePlaying = false;
    // The page's time when the last movie ended by itself; none before.
    std::optional<int32_t> m_MovieEnd;
    bool m_bReturnPending = false;
    CMovieItem* m_pMovie = nullptr;
    CSprItem* m_pFrameSprites[THUMBNAILS] = {};
    CWidget* m_pFrames[THUMBNAILS] = {};
    CJpegItem* m_pBackground = nullptr; // in the core's item list
    int32_t m_nCursor = 14;
    HudVisibility m_Hud;
    bool m_bHudBorrowed = false;
};

class CMediaViewer : public CScriptObject
{
public:
    CMediaViewer() = default;
    ~CMediaViewer() override;

    // The module's script, the current page kept, the gallery page made current and built, then
    // the module script's Initialize. False when the module's script cannot be made.
    bool Init() override;
    // Destroys the page and makes the kept page current again.
    void Release() override;
    void Update(int32_t) override {}
    // Opaque black behind the gallery.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    CMediaViewerInterface* GetPage() const { return m_pPage; }
    CInterface* GetPrevious() const { return m_pPrevious; }

    std::string m_ModuleScript = "scp\\Interface\\MediaViewer.scp";
    std::string m_PageScript = "scp\\Interface\\MediaViewerInterface.scp";

private:
    CInterface* m_pPrevious = nullptr;
    CMediaViewerInterface* m_pPage = nullptr;
};
