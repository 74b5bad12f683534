// The credits' timing and their records, apart from the page that shows them, so that the rules
// can be driven by hand: which credit shows when, how long each stays, when input ends the
// screen, and the score page's text.
//
// The page calls CCreditClock::Update once a frame with the engine's time and what is held; the
// clock answers which record to show (the page then starts its cross-fade) and whether the page
// must close. The clock stands still while the page's transition runs (SetWaiting, from the
// page's end-of-frame hook).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One credit page: a full-screen picture and a localised text on one half of the screen.
struct CreditRecord
{
    static constexpr size_t MAX_PICTURE = 63; // characters of the picture's file name
    std::string m_Picture;
    int32_t m_nTextId = 0;
    int32_t m_nSide = 0;        // 1: the right half; any other value: the left half
    int32_t m_nDuration = 8000; // ms
};

// The text id of the score page.
constexpr int32_t CREDIT_SCORE_TEXT = 1585;
// How long the first credit stays, and a credit added with the duration -1.
constexpr int32_t CREDIT_DEFAULT_MS = 8000;

// Reads "AddCredit"'s arguments: picture file, text id, side, duration. False (no credit) when a
// value is missing or the picture's name is longer than the record holds; -1 as duration
// becomes the default.
bool ParseCreditArguments(const char* arguments, CreditRecord& record);

// The score page's text: the localised text with the score in place of its first "%d"; every
// other character is kept as it is (the text is never used as a format).
std::string FormatScoreText(const std::string& text, int32_t score);

// The score file: "Tavrel Studio" as 13 UTF-16 little-endian units, no mark, no terminator.
std::string ScoreFileBytes();

// Writes the score file through the atomic writer; false leaves any older file as it was.
bool WriteScoreFile(const std::string& path);

class CCreditClock
{
public:
    // What the page holds this frame.
    struct Input
    {
        bool m_bEscape = false; // engine key 1
        bool m_bSpace = false;  // engine key 57
        bool m_bButton = false; // the core's click latch of the first button
    };
    // What the page does after this frame.
    struct Step
    {
        int32_t m_nShow = -1; // the record to show now, with the cross-fade; -1: none
        bool m_bClose = false;
    };

    // The screen opens: nothing shown yet, waiting, 8000 ms for the first credit; the first
    // record (the score page) is skipped unless the score is shown.
    void Start(bool displayScore);
    // The frame at engine time ms, over the records as they are now.
    Step Update(int32_t ms, const Input& input, const std::vector<CreditRecord>& records);
    // A transition is running: the clock stands still.
    void SetWaiting(bool waiting) { m_bWaiting = waiting; }

    size_t GetNextCredit() const { return m_nNextCredit; }
    int32_t GetRemaining() const { return m_nRemaining; }
    bool IsWaiting() const { return m_bWaiting; }
    bool IsQuitRequested() const { return m_bQuitRequested; }

private:
    size_t m_nNextCredit = 0;
    int32_t m_nRemaining = CREDIT_DEFAULT_MS;
    int32_t m_nLastTime = 0;
    bool m_bStarted = false;
    bool m_bWaiting = true;
    bool m_bQuitRequested = false;
};
