// The bonus gallery's paging without widgets: where the page buttons lead in grid and entry mode,
// which buttons are enabled, which entry each thumbnail holds; and the subtitle file of a movie.
#include "game/app/MediaViewer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Reads the four button flags in the order start, previous, next, end and spells them as a string
// of '1' and '0', so a case can state all four in one field.
std::string Enabled(const CMediaGallery& gallery)
{
    bool enabled[4];
    gallery.GetEnabledButtons(enabled);
    std::string text;
    for (bool on : enabled)
        text += on ? '1' : '0';
    return text;
}
} // namespace

// Grid mode pages by nine entries: ten entries make pages 0 and 1, nineteen make pages 0 to 2. In
// entry mode the page follows the entry, so moving from entry 8 to entry 9 also turns to page 1 (9
// / 9 = 1).
TEST(MediaGallery, PageButtonsMoveBetweenPagesAndEntries)
{
    struct Case
    {
        const char* what;
        bool grid;
        int32_t count, page, entry;
        MediaPageButton button;
        bool moved;
        int32_t pageAfter, entryAfter;
        const char* enabledAfter; // start, previous, next, end
    };
    const Case cases[] = {
        // Grid mode: pages of nine.
        {"next from the first of two pages", true, 10, 0, 0, MEDIA_BUTTON_NEXT, true, 1, 0, "1100"},
        {"next on the last page", true, 10, 1, 0, MEDIA_BUTTON_NEXT, false, 1, 0, "1100"},
        {"previous on the first page", true, 10, 0, 0, MEDIA_BUTTON_PREVIOUS, false, 0, 0, "0011"},
        {"previous", true, 19, 2, 0, MEDIA_BUTTON_PREVIOUS, true, 1, 0, "1111"},
        {"end", true, 19, 0, 0, MEDIA_BUTTON_END, true, 2, 0, "1100"},
        {"start", true, 19, 2, 0, MEDIA_BUTTON_START, true, 0, 0, "0011"},
        {"one page", true, 9, 0, 0, MEDIA_BUTTON_END, true, 0, 0, "0000"},
        {"empty gallery", true, 0, 0, 0, MEDIA_BUTTON_END, true, 0, 0, "0000"},
        // Entry mode: one entry at a time, the page following it.
        {"next entry crosses to the next page", false, 10, 0, 8, MEDIA_BUTTON_NEXT, true, 1, 9, "1100"},
        {"next on the last entry", false, 10, 1, 9, MEDIA_BUTTON_NEXT, false, 1, 9, "1100"},
        {"previous entry back a page", false, 10, 1, 9, MEDIA_BUTTON_PREVIOUS, true, 0, 8, "1111"},
        {"previous on the first entry", false, 10, 0, 0, MEDIA_BUTTON_PREVIOUS, false, 0, 0, "0011"},
        {"end entry", false, 20, 0, 3, MEDIA_BUTTON_END, true, 2, 19, "1100"},
        {"start entry", false, 20, 2, 19, MEDIA_BUTTON_START, true, 0, 0, "0011"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMediaGallery gallery;
        gallery.m_bGrid = c.grid;
        gallery.m_nCount = c.count;
        gallery.m_nPage = c.page;
        gallery.m_nEntry = c.entry;
        // Press returns false when the button has nowhere to go; page and entry then stay exactly
        // as they were.
        EXPECT_EQ(gallery.Press(c.button), c.moved);
        EXPECT_EQ(gallery.m_nPage, c.pageAfter);
        EXPECT_EQ(gallery.m_nEntry, c.entryAfter);
        EXPECT_EQ(Enabled(gallery), c.enabledAfter);
    }
}

// A thumbnail's entry is page times nine plus its slot, or -1 when that is negative or not below
// the count: on page 1 slot 0 gives 9 and slot 1 gives 10, past the ten entries; page 2 starts at
// 18.
TEST(MediaGallery, ThumbnailsHoldTheEntriesOfTheirPage)
{
    CMediaGallery gallery;
    gallery.m_nCount = 10;
    EXPECT_EQ(gallery.EntryOfThumbnail(0), 0);
    EXPECT_EQ(gallery.EntryOfThumbnail(8), 8);
    EXPECT_EQ(gallery.EntryOfThumbnail(9), -1);
    EXPECT_EQ(gallery.EntryOfThumbnail(-1), -1);
    gallery.m_nPage = 1;
    EXPECT_EQ(gallery.EntryOfThumbnail(0), 9);
    EXPECT_EQ(gallery.EntryOfThumbnail(1), -1);
    gallery.m_nPage = 2;
    EXPECT_EQ(gallery.EntryOfThumbnail(0), -1);
}

// Only the name after the last backslash is kept, its last extension dropped whatever its case,
// then ".srt" added in the text folder: "two.dots.qmv" keeps its first dot, and a name with no
// extension just gains ".srt".
TEST(MediaGallery, AMovieHasItsSubtitlesInTheTextFolder)
{
    EXPECT_EQ(MediaSubtitleFile("vid\\qov.qmv"), "txt\\qov.srt");
    EXPECT_EQ(MediaSubtitleFile("Video\\Sub\\Intro.QMV"), "txt\\Intro.srt");
    EXPECT_EQ(MediaSubtitleFile("Logo.qmv"), "txt\\Logo.srt");
    EXPECT_EQ(MediaSubtitleFile("vid\\two.dots.qmv"), "txt\\two.dots.srt");
    EXPECT_EQ(MediaSubtitleFile("vid\\noextension"), "txt\\noextension.srt");
}
