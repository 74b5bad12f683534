/*
 * Keeps the credits' parsing, score text and timing free of the page and engine, so they can be
 * driven by hand. CCreditClock::Update is called once a frame with the engine time and the held
 * input. It answers with a record index to show or a request to close. Between calls it keeps the
 * remaining time, the next index, a waiting flag and a pending quit request.
 */
#include "game/app/CreditClock.h"

#include "platform/files/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

// Example: "fond.jpg 1200 1 -1" gives picture "fond.jpg", text 1200, side 1 and 8000 ms. A name
// over 63 characters, or fewer than three numbers after it, leaves the record untouched and
// returns false.
bool ParseCreditArguments(const char* arguments, CreditRecord& record)
{
    if (!arguments)
        return false;
    const char* p = arguments;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* end = p;
    while (*end && !std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    const size_t length = size_t(end - p);
    if (length == 0 || length > CreditRecord::MAX_PICTURE)
        return false;
    int textId = 0, side = 0, duration = 0;
    if (std::sscanf(end, "%d %d %d", &textId, &side, &duration) != 3)
        return false;
    record.m_Picture.assign(p, length);
    record.m_nTextId = textId;
    record.m_nSide = side;
    record.m_nDuration = duration == -1 ? CREDIT_DEFAULT_MS : duration;
    return true;
}

std::string FormatScoreText(const std::string& text, int32_t score)
{
    // Only the first "%d" is replaced: "QI %d / %d" with 120 gives "QI 120 / %d".
    const size_t at = text.find("%d");
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + std::to_string(score) + text.substr(at + 2);
}

std::string ScoreFileBytes()
{
    static const char TEXT[] = "Tavrel Studio";
    std::string bytes;
    // Stopping at i + 1 < sizeof leaves out the terminator. Each character is followed by a zero
    // byte, so 13 characters give 26 bytes.
    for (size_t i = 0; i + 1 < sizeof(TEXT); ++i)
    {
        bytes += TEXT[i];
        bytes += '\0';
    }
    return bytes;
}

bool WriteScoreFile(const std::string& path)
{
    const std::string bytes = ScoreFileBytes();
    return ReplaceFile(path, bytes.data(), bytes.size());
}

void CCreditClock::Start(bool displayScore)
{
    m_bStarted = false;
    m_bWaiting = true;
    m_bQuitRequested = false;
    m_nRemaining = CREDIT_DEFAULT_MS;
    // Record 0 is the score page, so starting at 1 skips it.
    m_nNextCredit = displayScore ? 0 : 1;
}

CCreditClock::Step CCreditClock::Update(int32_t ms, const Input& input, const std::vector<CreditRecord>& records)
{
    Step step;
    // A request to leave closes the screen once nothing that asked for it is held any more.
    if (m_bQuitRequested && !input.m_bEscape && !input.m_bSpace && !input.m_bButton)
        step.m_bClose = true;
    // The first credit cannot be skipped.
    if ((input.m_bEscape || input.m_bSpace || input.m_bButton) && m_nNextCredit > 1)
        m_bQuitRequested = true;

    auto show = [&] {
        step.m_nShow = int32_t(m_nNextCredit);
        ++m_nNextCredit;
        // Showing stops the clock until the page's end-of-frame hook reports that the transition
        // is over.
        m_bWaiting = true;
    };
    if (!m_bStarted)
    {
        m_bStarted = true;
        if (m_nNextCredit < records.size())
            show();
    }
    else if (!m_bWaiting)
    {
        // Time spent waiting never counts, because m_nLastTime is updated on every call. Example:
        // 8000 left, last call at 1000, now 1016, leaves 7984. The clamp keeps large gaps from
        // wrapping the int32.
        const int64_t left = int64_t(m_nRemaining) - (int64_t(ms) - int64_t(m_nLastTime));
        m_nRemaining = int32_t(
            std::clamp<int64_t>(left, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        if (m_nRemaining < 0)
        {
            if (m_nNextCredit < records.size())
            {
                // The newly shown record's duration becomes the countdown; record 0 (or 1) used
                // the 8000 ms set by Start.
                m_nRemaining = records[m_nNextCredit].m_nDuration;
                show();
            }
            else
            {
                // After the last record the screen asks to close; the close happens on a later
                // frame with nothing held.
                m_bQuitRequested = true;
                m_nNextCredit = 1;
            }
        }
    }
    m_nLastTime = ms;
    return step;
}
