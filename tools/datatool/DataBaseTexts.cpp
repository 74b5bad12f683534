// The in-game database's texts: "strip-links", the print manager's removal of link markup on a
// file's bytes, and the seeds of the fuzz targets of the link texts and of the card flags.
#include "tools/datatool/Datatool.h"

#include "game/inventory/DataBase.h"
#include "game/inventory/StripLinks.h"
#include "scene/SaveFormat.h"

#include <cstdio>

namespace datatool
{
namespace
{
// ---------------------------------------------------------------------------------------------
// strip-links [--codepage 1252|1250|1251|932] FILE

int StripLinksCommand(const std::vector<std::string>& args)
{
    const char* const COMMAND = "strip-links";
    unsigned codePage = 1252;
    std::string path;
    // Only one argument is taken as the path. --codepage consumes the next argument. A second
    // path, an empty argument, any other dash argument, or --codepage given last all give the
    // usage message.
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--codepage" && i + 1 < args.size())
        {
            const std::string& value = args[++i];
            // Only these four values pass, so stoul always sees plain digits and cannot throw.
            if (value == "1252" || value == "1250" || value == "1251" || value == "932")
                codePage = static_cast<unsigned>(std::stoul(value));
            else
                return BadOption(COMMAND, "--codepage", value);
        }
        else if (path.empty() && !args[i].empty() && args[i][0] != '-')
            path = args[i];
        else
            return Usage(COMMAND);
    }
    if (path.empty())
        return Usage(COMMAND);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
        return Fail(COMMAND, CannotRead(path));
    // The whole file goes into a string as raw bytes, and StripLinks edits it in place.
    std::string text(bytes.begin(), bytes.end());
    if (!StripLinks(text, codePage))
        return Fail(COMMAND, path + ": a link number of more than 15 digits");
    // The exit code comes from fflush, which pushes out whatever the write left buffered.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : Fail(COMMAND, "cannot write the standard output");
}

Register stripLinks("strip-links", "[--codepage 1252|1250|1251|932] FILE", StripLinksCommand);

// ---------------------------------------------------------------------------------------------
// Fuzz seeds

Seeds LinkTextSeeds()
{
    Seeds seeds;
    auto add = [&](const char* name, const std::string& text) {
        seeds.emplace_back(name, std::vector<unsigned char>(text.begin(), text.end()));
    };
    std::string links;
    // Covers both values of the boolean and the numbers 12, 0 and a negative one.
    AppendLinkLine(links, true, 12, "Optique");
    AppendLinkLine(links, false, 0, "La loupe");
    AppendLinkLine(links, true, -3, "Le prisme");
    add("links.txt", links);
    // Well-formed links next to bare brackets, an '@' followed by a space, and a stray ']'.
    add("body.txt", "Voir @3[A] et @14[B], puis [rien] @ 42 ]fin.");
    // Exactly fifteen digits, the largest link number the strip-links command accepts.
    add("long.txt", "@123456789012345[quinze chiffres]");
    // Raw high bytes around a link, for the 932 code page.
    add("sjis.txt", "\x83\x40\x83\x5B@7[\x83\x5D]\x82\xA0");
    return seeds;
}

Seeds CardFlagSeeds()
{
    Seeds seeds;
    // One chapter with one sub-chapter, and three cards filed under it. Card 7 gets a flag before
    // the flags are saved.
    CDataBase base;
    base.AddChapter(1, 0);
    base.AddSubChapter(1, 2, 0);
    CDataBaseCard card;
    card.m_chapter = 1;
    card.m_subChapter = 2;
    // The same card object is passed for all three handles.
    for (int32_t handle : {3, 7, 11})
        base.AddCard(handle, &card);
    base.SetCardFlag(7, 0);
    save::COutput out;
    base.SaveCardFlags(out);
    seeds.emplace_back("flags.bin", out.Data());
    save::COutput none;
    none.I32(0);
    // A stream holding just one zero 32-bit value.
    seeds.emplace_back("none.bin", none.Data());
    return seeds;
}

RegisterSeeds linkTextSeeds("link-texts", LinkTextSeeds);
RegisterSeeds cardFlagSeeds("card-flags", CardFlagSeeds);
} // namespace
} // namespace datatool
