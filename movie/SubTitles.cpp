#include "movie/SubTitles.h"

#include "core/Core.h"
#include "core/Log.h"
#include "resources/FileManager.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace
{
// One line up to '\n' (consumed), without the '\r' of a CRLF line end.
std::string ReadLine(std::istream& in)
{
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
} // namespace

bool CSubTitleList::Parse(std::istream& in, float& start, float& end, std::string& text)
{
    in.ignore(1);
    in >> start;
    in.ignore(2);
    in >> end;
    if (in.fail())
        return false;
    in.ignore(1);
    std::getline(in, text);
    std::replace(text.begin(), text.end(), '|', '\n');
    return true;
}

bool CSrtSubTitleList::Parse(std::istream& in, float& start, float& end, std::string& text)
{
    ReadLine(in); // the block's index
    float time[2][4] = {};
    for (int t = 0; t < 2; ++t)
    {
        for (int part = 0; part < 4; ++part)
        {
            in >> time[t][part];
            if (part < 3)
                in.ignore(1);
        }
        if (t == 0)
            in.ignore(5); // " --> "
    }
    if (in.fail())
        return false;
    ReadLine(in); // the rest of the time line
    text = ReadLine(in);
    while (in)
    {
        const std::string line = ReadLine(in);
        if (line.empty())
            break;
        text += "\r\n";
        text += line;
    }
    const float b = m_fBaseTime;
    start = b * b * time[0][0] + b * time[0][1] + time[0][2] + time[0][3] * 0.001f;
    end = b * b * time[1][0] + b * time[1][1] + time[1][2] + time[1][3] * 0.001f;
    return true;
}

bool CSubTitleList::Read(const char* file)
{
    Clear();
    CCore* core = CCore::GetCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    int handle = -1;
    const bool opened = files && file && files->Open(&handle, file, "rb");
    if (files && handle >= 0)
        files->Close(handle);
    if (!opened)
        return false;
    std::vector<unsigned char> bytes;
    if (!files->ReadWholeFile(file, bytes))
    {
        LogPrintf("Error reading Subtitle file");
        return false;
    }
    ReadBuffer(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

void CSubTitleList::ReadBuffer(const char* data, size_t size)
{
    Clear();
    std::istringstream in(std::string(data, size));
    std::streamoff previous = -1;
    for (;;)
    {
        SubTitleEntry entry;
        // A parse that fails midway (a file cut short, lines after the last block) keeps the
        // entries before it.
        if (Parse(in, entry.start, entry.end, entry.text))
            m_Entries.push_back(std::move(entry));
        const std::streamoff position = in.fail() ? -1 : std::streamoff(in.tellg());
        if (position < 0 || position >= std::streamoff(size) || position <= previous)
            break;
        previous = position;
    }
    m_nCursor = 0;
}

const char* CSubTitleList::GetText(float t)
{
    if (m_nCursor >= m_Entries.size())
        return "";
    const SubTitleEntry* entry = &m_Entries[m_nCursor];
    if (entry->start < t && t < entry->end)
        return entry->text.c_str();
    // The cursor moves past the entries that have ended; the entry it reaches is shown from the
    // next call on, not in this one.
    while (m_nCursor < m_Entries.size() && t > m_Entries[m_nCursor].end)
        ++m_nCursor;
    return "";
}

void CSubTitleList::Clear()
{
    m_Entries.clear();
    m_nCursor = 0;
}
