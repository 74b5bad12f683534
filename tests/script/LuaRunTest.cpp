// "datatool lua-run [--bare] FILE", run as the program.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{
struct Result
{
    int code;
    std::string out;
    std::string err;
};

class LuaRunTest : public ::testing::Test
{
protected:
    // Builds one shell command that quotes the tool path and sends stdout and stderr to files in
    // the temporary directory, then reads both files back. The arguments go in unquoted, so
    // callers quote file paths themselves, as Script does. Stdin is /dev/null, so a script that
    // reads input gets end of file at once.
    Result Run(const std::string& arguments)
    {
        // ALDANE_BIN_DIR picks the tool's directory; without it the relative build/bin is used,
        // which resolves against the test's working directory.
        const char* bin = std::getenv("ALDANE_BIN_DIR");
        std::string tool = std::string(bin ? bin : "build/bin") + "/datatool";
        std::string command = "'" + tool + "' lua-run " + arguments + " >'" + (dir / "stdout") + "' 2>'" +
                              (dir / "stderr") + "' </dev/null";
        // std::system returns a wait status, so a run killed by a signal reports code -1 instead
        // of an exit code.
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadFile(dir / "stdout"),
                test::ReadFile(dir / "stderr")};
    }
    // Writes the script into the temporary directory and returns its path in single quotes, ready
    // to pass to Run.
    std::string Script(const std::string& name, const std::string& text)
    {
        test::WriteFile(dir / name, text);
        return "'" + (dir / name) + "'";
    }

    test::TempDir dir;
};

TEST_F(LuaRunTest, PrintsWhatTheScriptPrints)
{
    Result r = Run("--bare " + Script("ok.lua", "x = 2 > 1\nprint(x, 1/3)\nwrite('end\\n')\n"));
    EXPECT_EQ(r.code, 0) << r.err;
    // Lua 4.0 has no booleans, so 2 > 1 prints as 1; print separates its values with a tab, and
    // 1/3 is shown with 16 significant digits.
    EXPECT_EQ(r.out, "1\t0.3333333333333333\nend\n");
    EXPECT_EQ(r.err, "");
    // With the command package, tostring is the engine's command (numbers only): write shows.
    r = Run(Script("engine.lua", "write(2 > 1, ' ', 1/3, ' ', type(SendCommand), '\\n')\n"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1 0.3333333333333333 function\n");
}

TEST_F(LuaRunTest, ErrorsGoToStderrWithExitCodeOne)
{
    Result r = Run("--bare " + Script("bad.lua", "print('before')\nlocal t = nil\nt.x = 1\nprint('after')\n"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_NE(r.err.find("bad.lua:3: attempt to index local 't' (a nil value)"), std::string::npos) << r.err;

    r = Run("--bare " + Script("syntax.lua", "x = 1\nif x then\n"));
    EXPECT_EQ(r.code, 1);
    // The layer's two-line message is printed as one line.
    EXPECT_NE(r.err.find("error: `end' expected (to close `if' at line 2); last token read: `<eof>' at line 3 in "
                         "file `"),
              std::string::npos)
        << r.err;
    // The only newline is the last character, so the whole message is one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;

    // The file is never written, so the tool fails before any Lua runs.
    r = Run("--bare '" + (dir / "missing.lua") + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("datatool lua-run: cannot read"), std::string::npos) << r.err;
}

TEST_F(LuaRunTest, BareOpensOnlyTheLua40Library)
{
    std::string script = Script("commands.lua", "write(type(SendCommand), type(strfind), type(string))\n");
    // Both modes lack a string table, as Lua 4.0 does; only the full mode adds SendCommand.
    EXPECT_EQ(Run("--bare " + script).out, "nilfunctionnil");
    EXPECT_EQ(Run(script).out, "functionfunctionnil");
}

TEST_F(LuaRunTest, BadArgumentsExitWithTwo)
{
    // No file, a flag with no file, two files, or an unknown option each give exit code 2.
    EXPECT_EQ(Run("").code, 2);
    EXPECT_EQ(Run("--bare").code, 2);
    EXPECT_EQ(Run("a.lua b.lua").code, 2);
    EXPECT_EQ(Run("--what a.lua").code, 2);
}
} // namespace
