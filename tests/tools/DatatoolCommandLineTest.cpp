// datatool's command line as a user meets it: help and version, the messages of a file that is
// missing and of one that is damaged, option values, and the refusals before a large allocation.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Runs `datatool` in a temporary folder. Paths are passed in single quotes, and an optional shell
// setup text, such as resource limits, runs before the tool.
class DatatoolCommandLineTest : public ::testing::Test
{
protected:
    // `setup` is shell text placed before the tool's command, as the resource limits and the pipe
    // writer below use it.
    test::ToolRun Run(const std::string& arguments, const std::string& setup = "")
    {
        return test::Datatool(dir, arguments, setup);
    }
    // Single quotes keep a folder path that contains spaces as one argument for the shell.
    std::string Q(const std::string& name) { return "'" + (dir / name) + "'"; }

    // A command of kReadingCommands with FILE and OUT replaced by files of the folder.
    std::string With(const std::string& command, const std::string& file)
    {
        // The command must contain FILE; otherwise `find` returns npos and `replace` throws
        // `std::out_of_range`. For example, "jp6-face FILE 0 OUT" becomes "jp6-face '<dir>/x' 0
        // '<dir>/out'".
        std::string arguments = command;
        arguments.replace(arguments.find("FILE"), 4, Q(file));
        if (size_t out = arguments.find("OUT"); out != std::string::npos)
            arguments.replace(out, 3, Q("out"));
        return arguments;
    }

    // Shared by all of a test's runs. Loops reuse the same "out" path, so each iteration can check
    // that no output file was made.
    test::TempDir dir;
};

// Commands that read a file: FILE stands for the file read, OUT for a file written.
const char* const kReadingCommands[] = {
    "sav-dump FILE",        "sav-build FILE OUT",    "level-dump FILE", "level-build FILE OUT",
    "jp6-info FILE",        "jp6-face FILE 0 OUT",   "tga-decode FILE OUT", "spr-info FILE",
    "lz-decode FILE OUT",   "apc-decode FILE OUT",   "db-dump FILE",    "vmv-info FILE",
    "str-dump FILE",        "bf-list FILE",          "lua-run --bare FILE",
    "atelier-dump FILE",    "atelier-dump FILE --resave OUT",
    "db-mesh FILE",         "world-dump FILE",       "db-compact FILE OUT",
};
} // namespace

// A command's usage goes to standard output with status 0, whether asked by "help CMD" or by
// --help/-h anywhere among its arguments, even after a file name.
TEST_F(DatatoolCommandLineTest, HelpAndVersionGoToStandardOutput)
{
    const std::string usage = "usage: datatool sav-build DESCRIPTION.txt OUT\n";
    for (const char* arguments : {"help sav-build", "sav-build --help", "sav-build -h", "sav-build desc.txt --help"})
    {
        SCOPED_TRACE(arguments);
        test::ToolRun r = Run(arguments);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.err, "");
    }
    for (const char* arguments : {"help", "--help", "-h"})
    {
        SCOPED_TRACE(arguments);
        test::ToolRun r = Run(arguments);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("\ncommands:\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\n  sav-build DESCRIPTION.txt OUT\n"), std::string::npos) << r.out;
    }
    test::ToolRun version = Run("--version");
    EXPECT_EQ(version.code, 0);
    // `rfind` with position 0 tests only whether the output starts with "datatool ".
    EXPECT_EQ(version.out.rfind("datatool ", 0), 0u) << version.out;

    // Mistakes go to standard error with the status of a usage error.
    for (const char* arguments : {"", "help nosuch", "nosuch --help", "help sav-build sav-dump"})
    {
        SCOPED_TRACE(arguments);
        test::ToolRun r = Run(arguments);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: datatool COMMAND"), std::string::npos) << r.err;
    }
    EXPECT_NE(Run("help nosuch").err.find("unknown command 'nosuch'"), std::string::npos);
}

// Each reading command must give three different answers: a missing file, a folder and unreadable
// content. The first two have fixed messages, and the third must use neither of them.
TEST_F(DatatoolCommandLineTest, AMissingFileAndADamagedOneAreToldApart)
{
    test::WriteFile(dir / "damaged", std::string("\x01\x02 not what any command reads \xff\n", 33));
    test::MakeDirs(dir / "folder");
    for (const std::string command : kReadingCommands)
    {
        // The command's name is the text before its first space, and every message must begin with
        // "datatool NAME: ".
        const std::string name = command.substr(0, command.find(' '));
        auto with = [&](const std::string& file) { return With(command, file); };
        SCOPED_TRACE(command);
        test::ToolRun missing = Run(with("missing"));
        EXPECT_EQ(missing.code, 1);
        EXPECT_NE(missing.err.find("datatool " + name + ": cannot read " + dir / "missing" + ": no such file"),
                  std::string::npos)
            << missing.err;

        test::ToolRun folder = Run(with("folder"));
        EXPECT_EQ(folder.code, 1);
        EXPECT_NE(folder.err.find("datatool " + name + ": cannot read " + dir / "folder" + ": it is a folder"),
                  std::string::npos)
            << folder.err;

        test::ToolRun damaged = Run(with("damaged"));
        EXPECT_GE(damaged.code, 1);
        EXPECT_LE(damaged.code, 127);
        EXPECT_EQ(damaged.err.rfind("datatool " + name + ": ", 0), 0u) << damaged.err;
        EXPECT_EQ(damaged.err.find("no such file"), std::string::npos) << damaged.err;
        EXPECT_EQ(damaged.err.find("it is a folder"), std::string::npos) << damaged.err;
        // Commands that write must make no output when their input fails, so "out" never appears.
        EXPECT_FALSE(test::Exists(dir / "out"));
    }
}

// What is not a regular file is refused unread, at once: a pipe (which would wait for a writer
// and then never end) and a device that never ends. A pipe still waited on is given a writer
// after 30 s, which leaves a mark; a reader of /dev/zero runs out of its memory bound or of its
// 5 s of processor time. So a wait or a read fails the test instead of holding it, measured on
// the tool and not on the clock of a machine that may be loaded.
TEST_F(DatatoolCommandLineTest, WhatIsNotARegularFileIsRefusedUnread)
{
    // `zero` is a link to /dev/zero. The expected message names the path as given on the command
    // line, not the link's target.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero").c_str()), 0);
    std::vector<std::string> commands(std::begin(kReadingCommands), std::end(kReadingCommands));
    for (const char* more : {"vmv-play FILE --dib", "vmv-frame FILE 0 OUT", "vmv-audio FILE OUT", "subtitles FILE",
                             "puzzle-run Robinet FILE", "raster-draw FILE OUT", "spw-build FILE OUT"})
        commands.push_back(more);
    for (const std::string& command : commands)
        for (const char* file : {"pipe", "zero"})
        {
            const std::string name = command.substr(0, command.find(' '));
            SCOPED_TRACE(command + " on " + file);
            // In the background, this waits 30 s, creates the "writer" mark, then opens the pipe
            // for reading and writing, which releases a tool blocked on opening it. The pid is
            // kept so the helper can be killed once the tool has ended.
            const std::string rescue = "; { (sleep 30; : >" + Q("writer") + "; exec 3<>" + Q("pipe") +
                                       ") >/dev/null 2>&1 & echo $! >" + Q("writer.pid") + "; }";
            // The memory bound and the 5 s processor limit apply to the tool. The pipe helper is
            // added only when the file is the pipe.
            const test::ToolRun run = Run(With(command, file), test::ChildMemoryLimit(4000) + "; ulimit -t 5" +
                                                                   (file == std::string("pipe") ? rescue : ""));
            if (file == std::string("pipe"))
            {
                // The writer is not needed once the tool has ended.
                kill(std::atoi(test::ReadFile(dir / "writer.pid").c_str()), SIGKILL);
                // The mark exists only if the helper's 30 s ran out before it was killed, that is,
                // only if the tool was still waiting.
                EXPECT_FALSE(test::Exists(dir / "writer")) << "the tool waited for a writer";
                // The folder is shared by every command in the loop, so the mark must be removed
                // or the next check would see it.
                std::remove((dir / "writer").c_str());
            }
            EXPECT_EQ(run.code, 1);
            EXPECT_NE(run.err.find("datatool " + name + ": cannot read " + dir / file + ": not a regular file"),
                      std::string::npos)
                << run.err;
            EXPECT_FALSE(test::Exists(dir / "out"));
        }
}

TEST_F(DatatoolCommandLineTest, ABadOptionValueNamesTheOption)
{
    // A valid 1 x 1 picture, so any refusal comes from the option value and not from the input.
    test::WriteFile(dir / "in.ppm", "P6\n1 1\n255\nabc");
    const struct
    {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"tga-build " + Q("in.ppm") + " " + Q("out") + " --depth 12", "tga-build: bad value '12' for --depth"},
        {"spr-build " + Q("out") + " " + Q("in.ppm") + " --offset 3", "spr-build: bad value '3' for --offset"},
        {"face-draw " + Q("out") + " 0 --size 5", "face-draw: bad value '5' for --size"},
        {"view-draw " + Q("out") + " 64 64 --exit 1,2", "view-draw: bad value '1,2' for --exit"},
        {"face-draw " + Q("out") + " 0 --room cellar", "face-draw: bad value 'cellar' for --room"},
        {"view-draw " + Q("out") + " 64 64 --view hall", "view-draw: bad value 'hall' for --view"},
        {"view-draw " + Q("out") + " 64 64 --thumb cellar", "view-draw: bad value 'cellar' for --thumb"},
        {"place-zones cellar", "place-zones: bad value 'cellar' for NAME"},
        {"subtitles " + Q("in.ppm") + " --base fast", "subtitles: bad value 'fast' for --base"},
        {"subtitles " + Q("in.ppm") + " --at 1,later", "subtitles: bad value '1,later' for --at"},
        {"ix-decode " + Q("in.ppm") + " " + Q("out") + " --format 17", "ix-decode: bad value '17' for --format"},
        {"ix-encode " + Q("out") + " --format 16 --quality 101 " + Q("in.ppm"),
         "ix-encode: bad value '101' for --quality"},
        {"pano-view " + Q("in.ppm") + " " + Q("out") + " --yaw 0 --pitch 0 --fov 200",
         "pano-view: bad value '200' for --fov"},
        {"pano-view " + Q("in.ppm") + " " + Q("out") + " --yaw 0 --pitch 0 --renderer gl",
         "pano-view: bad value 'gl' for --renderer"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        test::ToolRun r = Run(c.arguments);
        // A bad value is a usage error: status 2, then the usage line right after the message on
        // standard error.
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(std::string("datatool ") + c.message + "\nusage: datatool "), std::string::npos)
            << r.err;
        EXPECT_FALSE(test::Exists(dir / "out"));
    }
}

TEST_F(DatatoolCommandLineTest, SubtitlesSaysWhenAFileHoldsNone)
{
    // 00:00:00,300 and 00:00:01,600 come out as 300 and 1600 ms; the CRLF endings must not leave
    // anything in the text.
    test::WriteFile(dir / "ok.srt", "1\r\n00:00:00,300 --> 00:00:01,600\r\nAldane\r\n\r\n");
    test::WriteFile(dir / "picture.ppm", "P6\n1 1\n255\nabc");
    test::ToolRun ok = Run("subtitles " + Q("ok.srt"));
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, "300 1600 Aldane\n");
    EXPECT_EQ(ok.err, "");
    // The file is read, so the status stays 0; the message says it held nothing.
    test::ToolRun none = Run("subtitles " + Q("picture.ppm"));
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "datatool subtitles: " + dir / "picture.ppm" +
                            " holds no subtitles (empty, or not a subtitle file)\n");
}

TEST_F(DatatoolCommandLineTest, LuaRunErrorsCarryTheCommandsName)
{
    test::WriteFile(dir / "bad.lua", "write('before\\n')\nlocal t = nil\nt.x = 1\n");
    for (const char* bare : {"--bare ", ""})
    {
        SCOPED_TRACE(bare);
        test::ToolRun r = Run(std::string("lua-run ") + bare + Q("bad.lua"));
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "before\n");
        EXPECT_EQ(r.err.rfind("datatool lua-run: error: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("bad.lua:3: attempt to index local 't' (a nil value)"), std::string::npos) << r.err;
    }
}

TEST_F(DatatoolCommandLineTest, Jp6FaceSizesTheFaceFromItsPictureBeforeMakingIt)
{
    std::string faces;
    for (int j = 0; j < 6; ++j)
    {
        // Each face is 16 x 8 with 3 bytes a pixel, which is 384 bytes of 'a'.
        test::WriteFile(dir / ("face" + std::to_string(j) + ".ppm"), "P6\n16 8\n255\n" + std::string(16 * 8 * 3, 'a'));
        faces += " " + Q("face" + std::to_string(j) + ".ppm");
    }
    ASSERT_EQ(Run("jp6-build " + Q("pano.jp6") + faces).code, 0);
    const std::string pano = test::ReadFile(dir / "pano.jp6");
    // The header must reach offset 12 so that the four bytes at offset 8 can be replaced.
    ASSERT_GT(pano.size(), 12u);
    ASSERT_EQ(Run("jp6-face " + Q("pano.jp6") + " 3 " + Q("face.ppm")).code, 0);
    EXPECT_EQ(test::ReadFile(dir / "face.ppm").substr(0, 11), "P6\n16 8\n255");

    // A header announcing 65535 x 65535 faces (12 GB of pixels) over the 16 x 8 pictures: refused
    // from the face's own size, with no face buffer made. The memory is bounded so that a buffer
    // of the header's size could not be filled either.
    std::string huge = pano;
    // These four bytes are what the expected message reads back as the header's 65535 x 65535.
    huge.replace(8, 4, "\xff\xff\xff\xff");
    test::WriteFile(dir / "huge.jp6", huge);
    // The memory bound means a buffer of the header's size would fail, so success here shows the
    // size came from the face's own picture.
    test::ToolRun r = Run("jp6-face " + Q("huge.jp6") + " 3 " + Q("huge.ppm"), test::ChildMemoryLimit(4000));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "datatool jp6-face: " + dir / "huge.jp6" + ": face 3 is 16 x 8, not the header's 65535 x 65535\n");
    EXPECT_FALSE(test::Exists(dir / "huge.ppm"));
}

namespace
{
// True when the text is exactly one line that ends with a line feed.
bool IsOneLine(const std::string& text)
{
    // The first line feed must be the last character, and no carriage return may appear. "a\n"
    // passes, while "", "a" and "a\nb\n" fail.
    return !text.empty() && text.find('\n') == text.size() - 1 && text.find('\r') == std::string::npos;
}
} // namespace

TEST_F(DatatoolCommandLineTest, ARefusalIsOneLineThatNamesTheFile)
{
    // 20000 repeated bytes compress well. Cutting the stream in half leaves a header that promises
    // more than the stream can deliver.
    test::WriteFile(dir / "text", std::string(20000, 'a') + "the end");
    ASSERT_EQ(Run("lz-encode " + Q("text") + " " + Q("text.lz")).code, 0);
    const std::string lz = test::ReadFile(dir / "text.lz");
    test::WriteFile(dir / "cut.lz", lz.substr(0, lz.size() / 2));

    test::MakeDirs(dir / "tree");
    test::WriteFile(dir / "tree/a.txt", std::string(20000, 'a'));
    test::WriteFile(dir / "tree/b.txt", "the last entry");
    // Dropping the last 10 bytes of the archive cuts into b.txt, which the expected message names
    // as the entry cut short.
    ASSERT_EQ(Run("bf-pack --lz " + Q("whole.bf") + " " + Q("tree")).code, 0);
    const std::string archive = test::ReadFile(dir / "whole.bf");
    test::WriteFile(dir / "cut.bf", archive.substr(0, archive.size() - 10));

    test::WriteFile(dir / "control.lua", "x = 1\n\x01\n");
    test::WriteFile(dir / "unknown.mix", "bogus 1 2\nend 100\n");
    test::WriteFile(dir / "endless.mix", "# no end\n");
    test::WriteFile(dir / "movie.txt", "movie width=8 height=8\nbogus\n");
    test::WriteFile(dir / "frameless.txt", "movie width=8 height=8\nframe\n");

    const struct
    {
        std::string arguments;
        const char* file; // the file the message names
        const char* says;
    } cases[] = {
        {"lz-decode " + Q("cut.lz") + " " + Q("out"), "cut.lz", "stream cut short or corrupt"},
        {"bf-cat " + Q("cut.bf") + " b.txt", "cut.bf", "entry 'b.txt' cut short"},
        {"lua-run " + Q("control.lua"), "control.lua", "last token read"},
        {"lua-run --bare " + Q("control.lua"), "control.lua", "last token read"},
        {"mix-render " + Q("unknown.mix") + " " + Q("out"), "unknown.mix", "line 1: unknown operation \"bogus\""},
        {"mix-render " + Q("endless.mix") + " " + Q("out"), "endless.mix", "no \"end\" line"},
        {"vmv-build " + Q("movie.txt") + " " + Q("out"), "movie.txt", "line 2: unknown keyword 'bogus'"},
        {"vmv-build " + Q("frameless.txt") + " " + Q("out"), "frameless.txt", "line 2: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        test::ToolRun r = Run(c.arguments);
        // Any failing status is accepted here, but the message must fit on one line and name the
        // file it refused.
        EXPECT_GE(r.code, 1);
        const std::string name = c.arguments.substr(0, c.arguments.find(' '));
        EXPECT_EQ(r.err.rfind("datatool " + name + ": ", 0), 0u) << r.err;
        EXPECT_TRUE(IsOneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find(dir / c.file), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(test::Exists(dir / "out"));
    }
}

TEST_F(DatatoolCommandLineTest, AFailedWriteIsOneLineWithItsReason)
{
    // Each command is given a valid input, and `text.lz` is made first for lz-decode, so that
    // writing is the only step that can fail.
    test::WriteFile(dir / "text", "abc");
    ASSERT_EQ(Run("lz-encode " + Q("text") + " " + Q("text.lz")).code, 0);
    test::WriteFile(dir / "picture.ppm", "P6\n1 1\n255\nabc");
    test::WriteFile(dir / "level.txt", "level Test\n");
    test::WriteFile(dir / "scene.txt", "env a b\n");
    test::WriteFile(dir / "strings.txt", "1\tNAME\tText\n");
    // "text" is a file, so nothing can be made inside it.
    const std::string out = dir / "text/out";
    const std::string commands[] = {
        "lz-encode " + Q("text") + " OUT",
        "lz-decode " + Q("text.lz") + " OUT",
        "tga-build " + Q("picture.ppm") + " OUT",
        "level-build " + Q("level.txt") + " OUT",
        "db-build " + Q("scene.txt") + " OUT",
        "str-build " + Q("strings.txt") + " OUT",
        "face-draw OUT 0",
    };
    for (std::string arguments : commands)
    {
        // face-draw takes its output first and has no input file, so OUT is the only placeholder
        // to replace.
        arguments.replace(arguments.find("OUT"), 3, "'" + out + "'");
        SCOPED_TRACE(arguments);
        test::ToolRun r = Run(arguments);
        EXPECT_EQ(r.code, 1);
        const std::string name = arguments.substr(0, arguments.find(' '));
        EXPECT_EQ(r.err.rfind("datatool " + name + ": cannot write ", 0), 0u) << r.err;
        EXPECT_TRUE(IsOneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
        // The system's reason must appear in the message, not only the path.
        EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
    }
}

TEST_F(DatatoolCommandLineTest, AnEmptyDescriptionIsRefused)
{
    test::WriteFile(dir / "empty.txt", "");
    // A file of blank lines and comments counts as empty, just like a zero-length file.
    test::WriteFile(dir / "blank.txt", "\n# only a comment\n\n");
    for (const char* command : {"level-build", "db-build", "str-build"})
        for (const char* file : {"empty.txt", "blank.txt"})
        {
            SCOPED_TRACE(std::string(command) + " " + file);
            test::ToolRun r = Run(std::string(command) + " " + Q(file) + " " + Q("out"));
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err.rfind(std::string("datatool ") + command + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(dir / file), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("is empty"), std::string::npos) << r.err;
            EXPECT_FALSE(test::Exists(dir / "out"));
        }
}
