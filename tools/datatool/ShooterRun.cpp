// datatool shooter-run: the game's shooter and its text commands on a scene of stand-in sprite
// warps and items, driven by a text description of frames, commands, script reactions and updates,
// printing the hit events and what the explosions do, one line each, as they happen.
//
// The description is read a line at a time: a CR before the LF is dropped, blanks (spaces and
// tabs) around the line are ignored, blank lines and lines starting with '#' are skipped, and
// arguments are separated by blanks except a last argument that takes the rest of the line. A
// line that does not follow the grammar ends the run with a message and exit code 1; the lines
// printed before it stay.
#include "tools/datatool/Datatool.h"

#include "game/puzzles/Shooter.h"
#include "game/puzzles/ShooterStandIn.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
const char* const COMMAND = "shooter-run";

// A line that does not follow the grammar: the reason, for the message.
struct SBadLine
{
    std::string reason;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a line; the last one, when rest is set, runs to the end of the line.
class CLineWords
{
public:
    explicit CLineWords(const std::string& line) : m_Line(line) {}

    bool AtEnd()
    {
        SkipBlanks();
        return m_Pos >= m_Line.size();
    }
    std::string Word(const char* what)
    {
        if (AtEnd())
            throw SBadLine{std::string("missing ") + what};
        const size_t start = m_Pos;
        while (m_Pos < m_Line.size() && !IsBlank(m_Line[m_Pos]))
            ++m_Pos;
        return m_Line.substr(start, m_Pos - start);
    }
    // The rest of the line, inner blanks included; empty when nothing is left.
    std::string Rest()
    {
        SkipBlanks();
        std::string rest = m_Line.substr(m_Pos);
        m_Pos = m_Line.size();
        return rest;
    }
    void End()
    {
        if (!AtEnd())
            throw SBadLine{"unexpected text after the arguments"};
    }

private:
    void SkipBlanks()
    {
        while (m_Pos < m_Line.size() && IsBlank(m_Line[m_Pos]))
            ++m_Pos;
    }
    const std::string& m_Line;
    size_t m_Pos = 0;
};

int64_t ParseInteger(const std::string& text, int64_t low, int64_t high, const char* what)
{
    size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    bool digits = i < text.size();
    for (size_t j = i; j < text.size(); ++j)
        digits = digits && text[j] >= '0' && text[j] <= '9';
    if (!digits || text.size() > 20)
        throw SBadLine{std::string("bad ") + what + " '" + text + "'"};
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < low || value > high)
        throw SBadLine{std::string(what) + " out of range: '" + text + "'"};
    return value;
}

// A decimal number: sign, digits, fraction, exponent; no inf, nan or hexadecimal.
float ParseReal(const std::string& text, const char* what)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t mantissa = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++mantissa;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++mantissa;
    bool good = mantissa > 0;
    if (good && i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponent = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++exponent;
        good = exponent > 0;
    }
    if (!good || i != text.size())
        throw SBadLine{std::string("bad ") + what + " '" + text + "'"};
    const float value = std::strtof(text.c_str(), nullptr);
    if (!std::isfinite(value))
        throw SBadLine{std::string(what) + " out of range: '" + text + "'"};
    return value;
}

C3DVector ParseVector(CLineWords& words)
{
    const float x = ParseReal(words.Word("x"), "x");
    const float y = ParseReal(words.Word("y"), "y");
    return C3DVector(x, y, ParseReal(words.Word("z"), "z"));
}

// An orientation: four reals made a unit quaternion; one without length is refused.
CQuaternion ParseOrientation(CLineWords& words)
{
    float q[4];
    for (float& component : q)
        component = ParseReal(words.Word("quaternion component"), "quaternion component");
    const double length = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
    if (!(length > 0.0) || !std::isfinite(length))
        throw SBadLine{"the orientation has no length"};
    return CQuaternion().Set(float(q[0] / length), float(q[1] / length), float(q[2] / length), float(q[3] / length));
}

// "TEXT" with the printable bytes as themselves, '"' and '\' escaped and the others as \xhh.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += char(c);
        else if (c >= 0x20 && c <= 0x7E)
            out += char(c);
        else
        {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

class CShooterRun
{
public:
    CShooterRun() : m_Shooter(&m_Scene)
    {
        m_Scene.m_OnNotify = [this](const std::string& item, const char* action) { Notified(item, action); };
        m_Scene.m_OnMoved = [this](const std::string& name, const CShooterStandInScene::Item& item) {
            std::printf("%d explosion %s %.6f %.6f\n", m_nUpdate, Quoted(name).c_str(), double(item.x), double(item.y));
        };
        m_Scene.m_OnHidden = [this](const std::string& name, const CShooterStandInScene::Item&) {
            std::printf("%d hidden %s\n", m_nUpdate, Quoted(name).c_str());
        };
        m_Scene.m_OnDropped = [this](const std::string& name) {
            std::printf("%d dropped %s\n", m_nUpdate, Quoted(name).c_str());
        };
    }

    // Runs one line of the description (already trimmed, not blank, not a comment).
    void Run(const std::string& line);

private:
    struct Reaction
    {
        std::string action, item, command, argument;
    };

    // The scene's script received an action: printed, then the reactions in description order.
    void Notified(const std::string& item, const char* action)
    {
        std::printf("%d scene %s %s 0 0\n", m_nUpdate, Quoted(item).c_str(), action);
        // A reaction may add reactions no more (only description lines do): walk a copy's size.
        const size_t count = m_Reactions.size();
        for (size_t i = 0; i < count; ++i)
            if (m_Reactions[i].action == action && m_Reactions[i].item == item)
                Dispatch(m_Reactions[i].command, m_Reactions[i].argument);
    }
    // The game's dispatcher as far as this scene goes: the shooter's commands; any other command
    // finds nothing to act on and answers nothing.
    void Dispatch(const std::string& name, const std::string& argument)
    {
        RunShooterCommand(m_Shooter, name.c_str(), argument.c_str());
    }

    CShooterStandInScene m_Scene;
    CShooter m_Shooter;
    std::vector<Reaction> m_Reactions;
    int m_nUpdate = 0;
};

void CShooterRun::Run(const std::string& line)
{
    CLineWords words(line);
    const std::string keyword = words.Word("keyword");
    if (keyword == "screen")
    {
        const int64_t width = ParseInteger(words.Word("width"), 1, 4096, "width");
        const int64_t height = ParseInteger(words.Word("height"), 1, 4096, "height");
        words.End();
        m_Scene.SetScreen(int32_t(width), int32_t(height));
    }
    else if (keyword == "camera")
    {
        const C3DVector position = ParseVector(words);
        const CQuaternion orientation = ParseOrientation(words);
        const float fieldOfView = ParseReal(words.Word("field of view"), "field of view");
        words.End();
        if (!(fieldOfView > 0.0f && fieldOfView < 180.0f))
            throw SBadLine{"the field of view is not between 0 and 180 degrees"};
        m_Scene.SetCamera(position, orientation, fieldOfView);
    }
    else if (keyword == "spw")
    {
        const std::string key = words.Word("key");
        const C3DVector position = ParseVector(words);
        const CQuaternion orientation = ParseOrientation(words);
        words.End();
        m_Scene.PlaceSpriteWarp(key, position, orientation);
    }
    else if (keyword == "item" || keyword == "item-end" || keyword == "item-gone")
    {
        const std::string name = words.Word("item name");
        words.End();
        if (keyword == "item")
            m_Scene.AddItem(name);
        else if (keyword == "item-gone")
            m_Scene.RemoveItem(name);
        else if (CShooterStandInScene::Item* item = m_Scene.FindItem(name))
            item->playing = false;
    }
    else if (keyword == "scene")
    {
        const int64_t current = ParseInteger(words.Word("0 or 1"), 0, 1, "scene state");
        words.End();
        m_Scene.m_bCurrent = current == 1;
    }
    else if (keyword == "command")
    {
        const std::string name = words.Word("command name");
        Dispatch(name, words.Rest());
    }
    else if (keyword == "on")
    {
        Reaction reaction;
        reaction.action = words.Word("action");
        reaction.item = words.Word("item");
        reaction.command = words.Word("command name");
        reaction.argument = words.Rest();
        m_Reactions.push_back(reaction);
    }
    else if (keyword == "update")
    {
        words.End();
        ++m_nUpdate;
        m_Shooter.Update(0);
    }
    else
        throw SBadLine{"unknown line '" + keyword + "'"};
}

int ShooterRun(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage(COMMAND);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail(COMMAND, CannotRead(args[0]));

    CShooterRun run;
    size_t lineNumber = 0;
    for (size_t start = 0; start < bytes.size();)
    {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        std::string line(bytes.begin() + long(start), bytes.begin() + long(end));
        start = end + 1;
        ++lineNumber;
        if (end < bytes.size() && !line.empty() && line.back() == '\r')
            line.pop_back();
        size_t first = 0, last = line.size();
        while (first < last && IsBlank(line[first]))
            ++first;
        while (last > first && IsBlank(line[last - 1]))
            --last;
        line = line.substr(first, last - first);
        if (line.empty() || line[0] == '#')
            continue;
        try
        {
            run.Run(line);
        }
        catch (const SBadLine& bad)
        {
            std::fflush(stdout);
            return Fail(COMMAND, "line " + std::to_string(lineNumber) + ": " + bad.reason);
        }
    }
    std::fflush(stdout);
    return 0;
}

Register shooterRunCommand(COMMAND, "DESC", ShooterRun);
} // namespace
} // namespace datatool
