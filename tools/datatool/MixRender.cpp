// datatool mix-render SCRIPT OUT.wav: runs a script of sound-library calls against the real
// library and the software mixer, offline, and writes what the primary buffer receives.
//
// The script is read whole and checked first (operations, argument counts, numbers, labels bound
// by an earlier line, times in order, one final "end"): a script that cannot run exits with 2
// before any call. Then the library is initialised and opened on the offline mixer, each "at"
// pulls the mixer up to its frame, and each call runs at the frame of the last "at". A failed
// call prints its line and the library's error text and the script goes on; the output is
// written in any case, through a temporary file renamed when complete.
#include "tools/datatool/Datatool.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"
#include "platform/sound/SoftMixer.h"
#include "platform/system/Text.h"
#include "sound/library/SoundManager.h"
#include "sound/library/WaveWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const kCommand = "mix-render";
// Kept 64-bit so the product cannot overflow; "at" and "end" times above it are refused while
// parsing.
constexpr uint64_t MAX_FRAMES = uint64_t{MIX_RATE} * 3600; // one hour of output
constexpr uint32_t OPEN_FLAGS = 0x200031;

// The kinds of argument a line takes.
enum class Arg
{
    Int,        // a 32-bit integer, decimal or 0x hex
    Float,      // a float
    Sound,      // a sound label bound earlier
    Instance,   // an instance label bound earlier
    Block,      // a block label bound earlier
    BindSound,  // binds a sound label
    BindInstance,
    BindBlock,
    Text,       // a file name
};

// One script operation: its name as written, the kinds of its arguments in order, and how many of
// the last ones may be left out; Play2D, with three kinds and optional 1, accepts two or three
// words.
struct Operation
{
    const char* name;
    std::vector<Arg> args;
    size_t optional; // trailing arguments that may be left out
};

// Each line's first word is searched for here by exact name; the order of argument kinds is what
// ParseScript checks and what MixRender reads back by position.
const Operation kOperations[] = {
    {"at", {Arg::Int}, 0},
    {"end", {Arg::Int}, 0},
    {"LoadSoundFile", {Arg::BindSound, Arg::Text}, 0},
    {"Play2D", {Arg::BindInstance, Arg::Sound, Arg::Int}, 1},
    {"Play3D", {Arg::BindInstance, Arg::Sound, Arg::Block, Arg::Int}, 1},
    {"SetVolumeScale", {Arg::Int}, 0},
    {"SetPanInversion", {Arg::Int}, 0},
    {"SetPlayParameters", {Arg::Int, Arg::Int, Arg::Int, Arg::Int}, 0},
    {"StopInstance", {Arg::Instance}, 0},
    {"PauseInstance", {Arg::Instance}, 0},
    {"ResumeInstance", {Arg::Instance}, 0},
    {"SetInstanceVolume", {Arg::Instance, Arg::Int}, 0},
    {"SetInstancePan", {Arg::Instance, Arg::Int}, 0},
    {"SetInstanceFrequency", {Arg::Instance, Arg::Int}, 0},
    {"SetInstancePosition", {Arg::Instance, Arg::Int}, 0},
    {"SetInstancesVolume", {Arg::Sound, Arg::Int}, 0},
    {"SetInstancesPan", {Arg::Sound, Arg::Int}, 0},
    {"DSB_SetVolume", {Arg::Instance, Arg::Int}, 0},
    {"DSB_SetPan", {Arg::Instance, Arg::Int}, 0},
    {"DSB_Stop", {Arg::Instance}, 0},
    {"DSB_Play", {Arg::Instance, Arg::Int}, 0},
    {"Init3DParams", {Arg::BindBlock}, 0},
    {"Set3DPosition", {Arg::Block, Arg::Float, Arg::Float, Arg::Float}, 0},
    {"Set3DMinDistance", {Arg::Block, Arg::Float}, 0},
    {"Set3DMaxDistance", {Arg::Block, Arg::Float}, 0},
    {"SetInstance3D", {Arg::Instance, Arg::Block}, 0},
    {"SetListenerPosition", {Arg::Float, Arg::Float, Arg::Float}, 0},
    {"SetListenerOrientation", {Arg::Float, Arg::Float, Arg::Float, Arg::Float, Arg::Float, Arg::Float}, 0},
    {"CommitListener", {}, 0},
};

// One checked line of the script.
struct Line
{
    // The script's line number, counting blank and comment-only lines, as used in every error
    // report.
    int number = 0;
    const Operation* op = nullptr;
    std::vector<std::string> words; // the arguments as written
    std::vector<int32_t> ints;      // by argument position (0 where not an integer)
    std::vector<float> floats;
};

// Accepts an optional sign, then decimal digits or 0x/0X and hex digits, and nothing else. Values
// up to 0xFFFFFFFF are kept as their 32-bit pattern, so "0xFFFFFFFF" and "4294967295" both yield
// -1; a minus sign allows magnitudes up to 0x80000000, so "-2147483648" is accepted and
// "-2147483649" is not.
bool ParseInt(const std::string& text, int32_t& value)
{
    const char* p = text.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        base = 16;
        p += 2;
    }
    // A bare sign or a bare "0x" has no digits and is refused.
    if (!*p)
        return false;
    uint64_t v = 0;
    for (; *p; ++p)
    {
        const int digit = HexValue(*p);
        // A digit valid only in a larger base, such as 'a' in a decimal number, is refused like
        // any other stray character.
        if (digit < 0 || digit >= base)
            return false;
        v = v * base + static_cast<uint64_t>(digit);
        // Checked after every digit, so v never exceeds 0xFFFFFFFF before the next multiply and
        // cannot wrap in 64 bits.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    if (negative)
    {
        if (v > 0x80000000ull)
            return false;
        value = static_cast<int32_t>(-static_cast<int64_t>(v));
    }
    else
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

bool ParseFloat(const std::string& text, float& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text.c_str(), &end);
    // The whole word must be consumed: "1.5x" stops at 'x' and an empty word leaves end at the
    // start, and both are refused.
    return end && *end == 0 && end != text.c_str();
}

struct Script
{
    // The checked lines in script order; after a successful parse the last one is always the "end"
    // line.
    std::vector<Line> lines;
};

// Reads and checks the whole script; false with a message when it cannot run.
bool ParseScript(const std::string& path, Script& script, std::string& message)
{
    std::vector<unsigned char> bytes;
    if (!datatool::ReadWholeFile(path, bytes))
    {
        message = datatool::CannotRead(path);
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string raw;
    std::map<std::string, bool> sounds, instances, blocks;
    int number = 0;
    uint32_t time = 0;
    bool ended = false;
    while (std::getline(in, raw))
    {
        ++number;
        // '#' starts a comment running to the end of the line, even in the middle of a word.
        size_t hash = raw.find('#');
        if (hash != std::string::npos)
            raw.resize(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // Blank and comment-only lines are skipped only after number has advanced, so reported
        // numbers match the file.
        if (w.empty())
            continue;
        auto at = [&](const std::string& what) {
            message = path + ": line " + std::to_string(number) + ": " + what;
            return false;
        };
        // "end" must be the last line that has any words.
        if (ended)
            return at("a line after \"end\"");
        const Operation* op = nullptr;
        for (const Operation& o : kOperations)
            if (w[0] == o.name)
                op = &o;
        if (!op)
            return at("unknown operation \"" + w[0] + "\"");
        // given counts the words after the operation name; for Play3D (four kinds, one optional)
        // three or four words pass, while two or five fail.
        size_t given = w.size() - 1;
        if (given > op->args.size() || given + op->optional < op->args.size())
            return at("wrong argument count for " + w[0]);
        Line line;
        line.number = number;
        line.op = op;
        line.words.assign(w.begin() + 1, w.end());
        // Both vectors are sized to every argument kind, not to the words given, so an omitted
        // trailing Int reads as 0 later, as Play2D's and Play3D's flags do.
        line.ints.assign(op->args.size(), 0);
        line.floats.assign(op->args.size(), 0.0f);
        for (size_t i = 0; i < given; ++i)
        {
            const std::string& word = line.words[i];
            switch (op->args[i])
            {
            case Arg::Int:
                if (!ParseInt(word, line.ints[i]))
                    return at("bad number \"" + word + "\"");
                break;
            case Arg::Float:
                if (!ParseFloat(word, line.floats[i]))
                    return at("bad number \"" + word + "\"");
                break;
            // Use before binding is refused here, so the run loop can index its maps by label
            // without checking.
            case Arg::Sound:
                if (!sounds.count(word))
                    return at("no earlier line binds the sound \"" + word + "\"");
                break;
            case Arg::Instance:
                if (!instances.count(word))
                    return at("no earlier line binds the instance \"" + word + "\"");
                break;
            case Arg::Block:
                if (!blocks.count(word))
                    return at("no earlier line binds the block \"" + word + "\"");
                break;
            case Arg::BindSound:
            case Arg::BindInstance:
            case Arg::BindBlock:
            case Arg::Text:
                break;
            }
        }
        // Labels are bound once the line's own arguments are checked.
        for (size_t i = 0; i < given; ++i)
        {
            // Binding a label again, for example a second LoadSoundFile with the same name, is
            // allowed; the run loop then reuses the object behind it.
            if (op->args[i] == Arg::BindSound)
                sounds[line.words[i]] = true;
            else if (op->args[i] == Arg::BindInstance)
                instances[line.words[i]] = true;
            else if (op->args[i] == Arg::BindBlock)
                blocks[line.words[i]] = true;
        }
        if (w[0] == "at" || w[0] == "end")
        {
            uint32_t t = static_cast<uint32_t>(line.ints[0]);
            // A leading minus with a nonzero value is refused as negative; a large unsigned form
            // such as 0xFFFFFFFF is negative as int32 too but passes this test and is refused as
            // too late instead, and "-0" parses to 0 and is accepted.
            if (line.ints[0] < 0 && line.words[0][0] == '-')
                return at("a negative time");
            // Equal times are allowed, so several "at" lines may share a frame.
            if (t < time)
                return at("a time before the previous one");
            if (t > MAX_FRAMES)
                return at("a time beyond one hour of output");
            time = t;
            ended = w[0] == "end";
        }
        script.lines.push_back(std::move(line));
    }
    // This also refuses an empty script.
    if (!ended)
    {
        message = path + ": no \"end\" line";
        return false;
    }
    return true;
}

// The manager as the renderer sees it: it also reaches the buffer behind an instance number.
class CRenderManager : public CSoundManager
{
public:
    // Maps the instance number through InstanceSlot to the buffer table; a negative slot or an
    // empty table entry yields nullptr, which is passed on to the DSB_ calls as it is.
    IDirectSoundBuffer* InstanceBuffer(int32_t instance)
    {
        int32_t index = InstanceSlot(instance);
        SoundBuffer* b = index >= 0 ? m_BufferTable[index] : nullptr;
        return b ? b->buffer : nullptr;
    }
};

// Writes the rendered output to a temporary file beside the target as it comes, and puts it in
// place only when complete (platform/files/AtomicFile.h).
class COutput
{
public:
    // The header is written up front with a data size of four bytes per frame (16-bit stereo), so
    // 1000 frames give 4000 bytes; RenderTo must be pulled to exactly frames for the header to
    // match. If Open fails the header is not written, but rendering still runs.
    COutput(const std::string& path, uint64_t frames)
    {
        std::vector<uint8_t> header = MakeWaveHeader(MIX_RATE, 16, 2, static_cast<uint32_t>(frames * 4));
        if (m_File.Open(path))
            m_File.Write(header.data(), header.size());
    }
    // Pulls the mixer up to the frame.
    void RenderTo(uint64_t frame)
    {
        // Room for 4096 stereo frames; each pass pulls at most that many, so 10000 frames from 0
        // are pulled as 4096, 4096 and 1808.
        int16_t block[2 * 4096];
        while (m_Frame < frame)
        {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(4096, frame - m_Frame));
            PullSoundFrames(block, n);
            // Rewrites each sample in place as little-endian bytes, so the file is the same on any
            // host byte order; -2 (0xFFFE) becomes the bytes FE FF.
            for (uint32_t i = 0; i < 2 * n; ++i)
            {
                uint16_t v = static_cast<uint16_t>(block[i]);
                uint8_t le[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
                std::memcpy(reinterpret_cast<uint8_t*>(block) + 2 * i, le, 2);
            }
            // The mixer is pulled even when the file is not open, so the library's playback still
            // advances with the script's times.
            if (m_File.IsOpen())
                m_File.Write(block, size_t(4) * n);
            m_Frame += n;
        }
    }
    // Puts the temporary file in place; meant to be called once, after the last RenderTo.
    bool Finish() { return m_File.Commit(); }
    const std::string& GetError() const { return m_File.GetError(); }

private:
    CAtomicFile m_File;
    uint64_t m_Frame = 0;
};

// The script's folder, against which relative sound file names are resolved: "dir/s.txt" gives
// "dir", and a bare "s.txt" gives ".".
std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Returns 2 for a script that cannot run, 1 if the output could not be written or any call failed,
// and 0 otherwise.
int MixRender(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return datatool::Usage(kCommand);
    Script script;
    std::string message;
    if (!ParseScript(args[0], script, message))
    {
        std::fprintf(stderr, "datatool %s: %s\n", kCommand, message.c_str());
        return 2;
    }
    // The last line is always "end", so its time is the length of the output in frames.
    uint64_t endFrame = static_cast<uint32_t>(script.lines.back().ints[0]);
    std::string folder = FolderOf(args[0]);

    SetSoundOutputOffline(true);
    bool failed = false;
    int status = 0;
    {
        // Only its address is passed to Open, as the window argument; being static, it outlives
        // the manager.
        static int windowToken;
        CRenderManager manager;
        std::map<std::string, std::unique_ptr<LoadedSound>> sounds;
        std::map<std::string, std::unique_ptr<Sound3DParams>> blocks;
        std::map<std::string, int32_t> instances; // -1: the play that bound it failed
        auto report = [&](int line, const std::string& what) {
            std::fprintf(stderr, "datatool %s: %s: line %d: %s\n", kCommand, args[0].c_str(), line,
                         datatool::OneLine(what).c_str());
            failed = true;
        };
        if (!manager.Initialize(SOUND_LIBRARY_VERSION, 0) ||
            !manager.Open(&windowToken, manager.GetDevice(0), OPEN_FLAGS))
            report(0, manager.GetErrorText());

        // Sized by the "end" time, which is also the last frame RenderTo is pulled to, so the
        // header's data size matches what is written.
        COutput output(args[1], endFrame);
        for (const Line& line : script.lines)
        {
            const std::string& name = line.op->name;
            const std::vector<std::string>& w = line.words;
            const std::vector<int32_t>& n = line.ints;
            const std::vector<float>& f = line.floats;
            if (name == "at" || name == "end")
            {
                // continue skips the call dispatch below; the "end" line renders the final stretch
                // up to the header's frame count.
                output.RenderTo(static_cast<uint32_t>(n[0]));
                continue;
            }
            // An instance whose play failed fails every call that names it.
            bool unplayed = false;
            // w may be shorter than args when optional arguments are left out, so only the
            // positions actually given are checked.
            for (size_t i = 0; i < w.size(); ++i)
                if (line.op->args[i] == Arg::Instance && instances[w[i]] < 0)
                    unplayed = true;
            if (unplayed)
            {
                report(line.number, "the instance's play failed");
                continue;
            }
            // Every label was bound by an earlier line, and each binding line runs its branch
            // below, so these lookups find entries set during the run.
            auto instance = [&](size_t i) { return instances[w[i]]; };
            auto sound = [&](size_t i) { return sounds[w[i]].get(); };
            auto block = [&](size_t i) { return blocks[w[i]].get(); };
            // Nonzero means success; each branch below stores the library's result here.
            int32_t result = 1;
            if (name == "LoadSoundFile")
            {
                std::unique_ptr<LoadedSound>& s = sounds[w[0]];
                // Reloading a label unloads the sound it held and loads into the same LoadedSound
                // object.
                if (s && s->tag == SOUND_TAG_LOADED)
                    manager.UnloadSound(s.get());
                if (!s)
                    s = std::make_unique<LoadedSound>();
                // Names starting with '/' are used as they stand; others are taken relative to the
                // script's folder.
                std::string file = w[1][0] == '/' ? w[1] : folder + "/" + w[1];
                result = manager.LoadSoundFile(file.c_str(), s.get(), 0);
            }
            else if (name == "Play2D" || name == "Play3D")
            {
                bool is3D = name == "Play3D";
                // Omitted flags read as 0 from the parsed ints.
                uint32_t flags = static_cast<uint32_t>(n[is3D ? 3 : 2]);
                result = is3D ? manager.Play3D(sound(1), block(2), flags) : manager.Play2D(sound(1), flags);
                // On failure the label is bound to -1, so later lines naming the instance are
                // reported without calling the library.
                instances[w[0]] = result ? manager.GetLastInstance() : -1;
            }
            else if (name == "SetVolumeScale")
                result = manager.SetVolumeScale(n[0]);
            else if (name == "SetPanInversion")
                result = manager.SetPanInversion(n[0]);
            else if (name == "SetPlayParameters")
                result = manager.SetPlayParameters(n[0], n[1], n[2], n[3]);
            else if (name == "StopInstance")
                result = manager.StopInstance(instance(0));
            else if (name == "PauseInstance")
                result = manager.PauseInstance(instance(0));
            else if (name == "ResumeInstance")
                result = manager.ResumeInstance(instance(0));
            else if (name == "SetInstanceVolume")
                result = manager.SetInstanceVolume(instance(0), n[1]);
            else if (name == "SetInstancePan")
                result = manager.SetInstancePan(instance(0), n[1]);
            else if (name == "SetInstanceFrequency")
                result = manager.SetInstanceFrequency(instance(0), n[1]);
            else if (name == "SetInstancePosition")
                result = manager.SetInstancePosition(instance(0), static_cast<uint32_t>(n[1]));
            else if (name == "SetInstancesVolume")
                result = manager.SetInstancesVolume(sound(0), n[1]);
            else if (name == "SetInstancesPan")
                result = manager.SetInstancesPan(sound(0), n[1]);
            else if (name.compare(0, 4, "DSB_") == 0)
            {
                // These calls return HRESULTs rather than a success flag, so they are checked
                // here, and the loop continues past the common result check.
                IDirectSoundBuffer* b = manager.InstanceBuffer(instance(0));
                HRESULT hr = DSERR_INVALIDPARAM;
                if (name == "DSB_SetVolume")
                    hr = manager.DSB_SetVolume(b, n[1]);
                else if (name == "DSB_SetPan")
                    hr = manager.DSB_SetPan(b, n[1]);
                else if (name == "DSB_Stop")
                    hr = manager.DSB_Stop(b);
                else if (name == "DSB_Play")
                    hr = manager.DSB_Play(b, 0, 0, static_cast<uint32_t>(n[1]));
                if (FAILED(hr))
                {
                    char text[64];
                    // The failing code is printed in hex after the library's error text.
                    std::snprintf(text, sizeof text, " (%s answered %x)", name.c_str(), static_cast<unsigned>(hr));
                    report(line.number, manager.GetErrorText() + std::string(text));
                }
                continue;
            }
            else if (name == "Init3DParams")
            {
                std::unique_ptr<Sound3DParams>& b = blocks[w[0]];
                // An existing block is reinitialised in place rather than replaced, so its address
                // stays the same.
                if (!b)
                    b = std::make_unique<Sound3DParams>();
                result = manager.Init3DParams(b.get());
            }
            else if (name == "Set3DPosition")
                result = manager.Set3DPosition(block(0), f[1], f[2], f[3]);
            else if (name == "Set3DMinDistance")
                result = manager.Set3DMinDistance(block(0), f[1]);
            else if (name == "Set3DMaxDistance")
                result = manager.Set3DMaxDistance(block(0), f[1]);
            else if (name == "SetInstance3D")
                result = manager.SetInstance3D(instance(0), block(1));
            else if (name == "SetListenerPosition")
                result = manager.SetListenerPosition(f[0], f[1], f[2]);
            else if (name == "SetListenerOrientation")
                result = manager.SetListenerOrientation(f[0], f[1], f[2], f[3], f[4], f[5]);
            else if (name == "CommitListener")
                result = manager.CommitListener();
            if (!result)
                report(line.number, manager.GetErrorText());
        }
        // Finish runs before the sounds are unloaded and the manager is closed; a write failure
        // sets status to 1 even if every call succeeded.
        if (!output.Finish())
        {
            std::fprintf(stderr, "datatool %s: cannot write %s: %s\n", kCommand, args[1].c_str(),
                         output.GetError().c_str());
            status = 1;
        }
        // Each sound still loaded is unloaded before Close.
        for (auto& [label, s] : sounds)
            if (s && s->tag == SOUND_TAG_LOADED)
                manager.UnloadSound(s.get());
        manager.Close();
    }
    // The braces above end the manager's and the output's lifetimes before offline mode is
    // switched off.
    SetSoundOutputOffline(false);
    // A write failure and failed calls both give 1; otherwise 0.
    return status ? status : failed ? 1 : 0;
}

// Registers the command and its usage text while the program's statics are initialised.
datatool::Register registerMixRender(kCommand, "SCRIPT OUT.wav", MixRender);
} // namespace
