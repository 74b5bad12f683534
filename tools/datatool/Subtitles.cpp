// datatool srt-build DESC OUT.srt: a subtitle file from a description of its lines (Subtitles.h),
// one per language of a movie; vmv-build writes the same format beside a movie.
#include "tools/datatool/Subtitles.h"

#include "tools/datatool/Datatool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace datatool
{
namespace
{
const std::string COMMAND = "srt-build";

// The numbered format at base time b: hours, minutes, seconds and milliseconds such that
// b x b x hours + b x minutes + seconds + ms / 1000 is the time.
std::string SubtitleTime(float seconds, float b)
{
    double t = std::max(0.0, double(seconds));
    const double bb = double(b) * double(b);
    const long hours = long(t / bb);
    t -= hours * bb;
    const long minutes = long(t / double(b));
    t -= minutes * double(b);
    long whole = long(t);
    long ms = std::lround((t - double(whole)) * 1000.0);
    if (ms >= 1000)
        ++whole, ms -= 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld,%03ld", hours, minutes, whole, ms);
    return text;
}

int SrtBuild(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage(COMMAND);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail(COMMAND, CannotRead(args[0]));
    SubtitleSet set;
    try
    {
        for (const DescLine& line : ParseDescription(std::string(bytes.begin(), bytes.end())))
            if (!ReadSubtitleLine(line, set))
                line.Error("unknown keyword '" + line.keyword + "'");
    }
    catch (const DescError& e)
    {
        return Fail(COMMAND, args[0] + ": " + e.what());
    }
    if (set.lines.empty())
        return Fail(COMMAND, args[0] + ": no subtitle");
    const std::string text = NumberedSubtitles(set);
    if (!WriteWholeFile(args[1], text.data(), text.size()))
        return Fail(COMMAND, CannotWrite(args[1]));
    return 0;
}

Register srtBuild("srt-build", "DESC OUT.srt   a subtitle file of the lines the description gives", SrtBuild);
} // namespace

bool ReadSubtitleLine(const DescLine& l, SubtitleSet& set)
{
    if (l.keyword == "subtitle")
    {
        l.Allow({"start", "end", "text"});
        set.lines.push_back({l.Float("start"), l.Float("end"), l.Text("text")});
        return true;
    }
    if (l.keyword == "subtitles")
    {
        l.Allow({"base"});
        set.base = l.Float("base", 100.0f);
        if (!(set.base > 0.0f))
            l.Error("the base time must be positive");
        return true;
    }
    return false;
}

std::string NumberedSubtitles(const SubtitleSet& set)
{
    std::string out;
    for (size_t i = 0; i < set.lines.size(); ++i)
    {
        const SubtitleLine& s = set.lines[i];
        std::string text = s.text;
        for (size_t at; (at = text.find('|')) != std::string::npos;)
            text.replace(at, 1, "\r\n");
        out += std::to_string(i + 1) + "\r\n" + SubtitleTime(s.start, set.base) + " --> " + SubtitleTime(s.end, set.base) +
               "\r\n" + text + "\r\n\r\n";
    }
    return out;
}
} // namespace datatool
