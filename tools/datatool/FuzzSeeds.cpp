// datatool fuzz-seeds: writes starting inputs for the fuzz targets of the data-file readers,
// made by the same writers as the game's data.
#include "movie/ix/IxWriter.h"
#include "resources/BigFileWriter.h"
#include "resources/LzCodec.h"
#include "resources/StringTable.h"
#include "tools/datatool/Datatool.h"

#include <map>
#include <sys/stat.h>

namespace datatool
{
namespace
{
const std::string COMMAND = "fuzz-seeds";

// Copies each character as one byte, without a terminator.
std::vector<unsigned char> Bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

// Produces the same bytes on every run because the generator always starts at 12345; the last word
// is cut short so the result is exactly size bytes long, e.g. size 3 gives the first three letters
// of the first chosen word.
std::vector<unsigned char> Text(size_t size)
{
    static const char* words[] = {"scene ", "item ", "zone ", "aaaaaaaaaaaaaaaaaaaaaa", "\r\n", "0123456789"};
    std::vector<unsigned char> out;
    uint32_t x = 12345;
    while (out.size() < size)
    {
        // A linear congruential step; bits 16 and up pick one of the six words.
        x = x * 214013u + 2531011u;
        for (const char* p = words[(x >> 16) % 6]; *p && out.size() < size; ++p)
            out.push_back(static_cast<unsigned char>(*p));
    }
    return out;
}

// Uses the same generator seeded with 777, so the noise is repeatable; each byte keeps the low
// eight bits of x >> 16.
std::vector<unsigned char> Noise(size_t size)
{
    std::vector<unsigned char> out(size);
    uint32_t x = 777;
    for (auto& b : out)
    {
        x = x * 214013u + 2531011u;
        b = static_cast<unsigned char>(x >> 16);
    }
    return out;
}

// A function-local static is built on first use, so the RegisterSeeds objects constructed during
// static initialisation always find the map ready.
std::map<std::string, SeedMaker>& SeedKinds()
{
    static std::map<std::string, SeedMaker> kinds;
    return kinds;
}

Seeds BigFileSeeds()
{
    Seeds seeds;
    {
        CBigFileWriter w;
        w.AddFile("a.txt", Bytes("stored entry\r\nsecond line\r\n"), false);
        seeds.emplace_back("stored.bf", w.Build());
    }
    {
        CBigFileWriter w;
        w.AddFile("Scp\\Interface.scp", Text(600), true);
        w.AddFile("Scp\\Levels\\Town.scp", Text(100), false);
        w.AddFile("Txt\\ZP3.bin", Noise(64), true);
        // A zero-length file and a bare directory cover the empty cases of the reader.
        w.AddFile("empty", {}, true);
        w.AddDirectory("Empty\\Folder");
        seeds.emplace_back("mixed.bf", w.Build());
    }
    {
        CBigFileWriter w;
        std::string deep = "d1\\d2\\d3\\d4\\d5\\d6\\d7\\d8\\file";
        w.AddFile(deep, Text(40), true);
        // "Dir" is a file while "dir\\inner" uses a folder of the same name in another case.
        w.AddFile("Dir", Bytes("a file named like a folder"), false);
        w.AddFile("dir\\inner", Bytes("inner"), false);
        seeds.emplace_back("nested.bf", w.Build());
    }
    // An archive with no entries at all.
    seeds.emplace_back("empty.bf", CBigFileWriter().Build());
    return seeds;
}

Seeds LzSeeds()
{
    Seeds seeds;
    seeds.emplace_back("abc.lz", CLzCodec::Encode("abc", 3));
    std::vector<unsigned char> same(1000, 'z');
    seeds.emplace_back("repeat.lz", CLzCodec::Encode(same.data(), same.size()));
    std::vector<unsigned char> text = Text(3000);
    seeds.emplace_back("text.lz", CLzCodec::Encode(text.data(), text.size()));
    std::vector<unsigned char> noise = Noise(200);
    seeds.emplace_back("noise.lz", CLzCodec::Encode(noise.data(), noise.size()));
    // Written by hand rather than by the encoder, so the reader meets bytes the encoder does not
    // produce.
    seeds.emplace_back("stored.lz", std::vector<unsigned char>{0xFB, 0xFF, 0xFF, 0xFF, 'h', 'e', 'l', 'l', 'o'});
    // Encoding nothing, from a null pointer with length zero.
    seeds.emplace_back("empty.lz", CLzCodec::Encode(nullptr, 0));
    return seeds;
}

Seeds FileListSeeds()
{
    return {
        {"full.ins", Bytes("SetGameVersion(1.2.3)\r\n"
                           "AddBigFile(\"loc_FR_med.bf\",0,1)\r\n"
                           "AddBigFile(\"cmn_cmn.bf\",1,0)\r\n"
                           "AddFile(\"Scp\\Interface.scp\",0,1)\r\n"
                           "AddFile(\"Txt\\ZP3.bin\",1,1)\r\n"
                           "AddFile(\"Video\\Intro.vmv\",255,0)\r\n"
                           "AddFile(\"Scp\\Patched.scp\",254,1)\r\n")},
        {"files.ins", Bytes("AddFile(\"A\",0,0)\nAddFile(\"A\",255)\nAddFile(\"B\")\nAddBigFile(\"x.bf\",2,0)\n")},
        {"version.ins", Bytes("SetGameVersion(7)\nAddBigFile(\"a.bf\")\n")},
    };
}

Seeds StringSeeds()
{
    Seeds seeds;
    std::vector<unsigned char> out;
    BuildStringFile({{7, "seven", "Sept"}, {3, "three", "Trois"}, {5, "", "Cinq"}, {0, "zero", ""}}, out);
    seeds.emplace_back("small.bin", out);
    BuildStringFile({{1, "a", "first"}, {1, "b", "again"}, {4294967295u, "max", "Texte\tavec\nlignes"}}, out);
    seeds.emplace_back("duplicates.bin", out);
    BuildStringFile({}, out);
    seeds.emplace_back("empty.bin", out);
    return seeds;
}

// IX frames: a 4-byte prefix chooses the decoder's set-up (format 15, 16, 32 by index, width / 8 - 1,
// height / 8 - 1, bit 0 of the last for the SSE2 routines); the rest is a payload of random plans.
Seeds IxSeeds()
{
    Seeds seeds;
    const IxFormat formats[] = {IxFormat::Rgb555, IxFormat::Rgb565, IxFormat::Rgb32};
    // One state runs through every format and frame, so each frame gets different plans while the
    // whole set stays repeatable.
    uint32_t state = 1;
    for (uint8_t f = 0; f < 3; ++f)
    {
        CIxWriter writer(formats[f], 24, 16);
        for (uint8_t k = 0; k < 4; ++k)
        {
            writer.BeginFrame(k % 2 == 0, 20 + 25 * k);
            while (!writer.FrameComplete())
                writer.Code(IxRandomPlan(writer, state));
            // Prefix per the comment above: f is the format index, 2 gives width (2+1)*8 = 24, 1
            // gives height (1+1)*8 = 16, which matches the writer, and k & 1 sets the SSE2 bit on
            // odd frames.
            std::vector<unsigned char> seed = {f, 2, 1, uint8_t(k & 1)};
            const std::vector<uint8_t> payload = writer.EndFrame();
            seed.insert(seed.end(), payload.begin(), payload.end());
            seeds.emplace_back("ix-" + std::to_string(int(formats[f])) + "-" + std::to_string(k), seed);
        }
    }
    return seeds;
}

int FuzzSeeds(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage(COMMAND);
    auto kind = SeedKinds().find(args[0]);
    if (kind == SeedKinds().end())
    {
        std::string known;
        // std::map iterates in key order, so the known kinds are listed alphabetically.
        for (auto& [name, maker] : SeedKinds())
            known += (known.empty() ? "" : ", ") + name;
        return Fail(COMMAND, "unknown kind '" + args[0] + "' (" + known + ")");
    }
    Seeds seeds = kind->second();
    // The result is not checked, so a directory that already exists is accepted.
    mkdir(args[1].c_str(), 0777);
    for (auto& [name, bytes] : seeds)
    {
        std::string path = args[1] + "/" + name;
        // Stops at the first failed write; files written before it stay on disk.
        if (!WriteWholeFile(path, bytes.data(), bytes.size()))
            return Fail(COMMAND, CannotWrite("'" + path + "'"));
    }
    return 0;
}

Register fuzzSeeds("fuzz-seeds", "KIND DIR   write the seeds of one fuzz target (datatool fuzz-seeds x / for the kinds)",
                   FuzzSeeds);
RegisterSeeds bigFileSeeds("bigfile", BigFileSeeds);
RegisterSeeds lzSeeds("lz", LzSeeds);
RegisterSeeds fileListSeeds("filelist", FileListSeeds);
RegisterSeeds stringSeeds("strings", StringSeeds);
RegisterSeeds ixSeeds("ix", IxSeeds);
} // namespace

// A kind registered twice keeps the last maker.
RegisterSeeds::RegisterSeeds(const char* kind, SeedMaker maker) { SeedKinds()[kind] = maker; }
} // namespace datatool
