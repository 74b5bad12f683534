// Subtitle lists: a subtitle file read whole, its entries in file order, and the text for a movie
// time handed out by a cursor that only moves forward (Rewind goes back to the start).
//
// Two formats. The brace format (CSubTitleList), one entry per line, times in seconds:
//     {1.5}{3.25}Hello|world            ('|' is a line break)
// The numbered format (CSrtSubTitleList), blocks of an index line, a time line and text lines,
// each block ended by an empty line, CRLF line ends:
//     1
//     00:01:02,500 --> 00:01:04,000
//     first line
//     second line
// where a time is B x B x hours + B x minutes + seconds + milliseconds / 1000, B being the base
// time (100 unless the scripts change it: with 60 the times are true seconds).
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct SubTitleEntry
{
    float start = 0.0f;
    float end = 0.0f;
    std::string text;
};

constexpr float SUBTITLE_DEFAULT_BASE_TIME = 100.0f;

class CSubTitleList
{
public:
    CSubTitleList() = default;
    virtual ~CSubTitleList() = default;

    // Reads one entry; false when the stream failed before the entry's times were read (such an
    // entry is not kept).
    virtual bool Parse(std::istream& in, float& start, float& end, std::string& text);
    virtual void SetBaseTime(float base) { m_fBaseTime = base; }
    float GetBaseTime() const { return m_fBaseTime; }

    // Replaces the entries with those of a data file (through the core's file manager); false
    // when the file cannot be opened or read whole.
    bool Read(const char* file);
    // Replaces the entries with those of a file's bytes; the cursor goes to the first.
    void ReadBuffer(const char* data, size_t size);
    // The text to show at t seconds: "" when none is.
    const char* GetText(float t);
    void Rewind() { m_nCursor = 0; }
    void Clear();

    const std::vector<SubTitleEntry>& GetEntries() const { return m_Entries; }

protected:
    float m_fBaseTime = SUBTITLE_DEFAULT_BASE_TIME;

private:
    std::vector<SubTitleEntry> m_Entries;
    size_t m_nCursor = 0;
};

class CSrtSubTitleList : public CSubTitleList
{
public:
    CSrtSubTitleList() { m_fBaseTime = SUBTITLE_DEFAULT_BASE_TIME; }
    bool Parse(std::istream& in, float& start, float& end, std::string& text) override;
};
