// Lua 4.0 behaviour on the engine's state: the 4.0 library, errors and truth values.
#include "ScriptFixture.h"

#include "script/lua40/Lua40.h"

#include <cstring>

using scripttest::ScriptFixture;

namespace
{
struct LibraryCase
{
    const char* script; // sets the global R
    const char* expected;
};

class Lua40Library : public ScriptFixture
{
};

TEST_F(Lua40Library, ScriptsGiveTheirLua40Results)
{
    // Each case assigns its result to R. %x and %n read upvalues; for k, v in t walks a table;
    // getn uses an n field when one exists, and tinsert and tremove keep t.n; sort's comparator
    // returns 1 or nil for its truth; trigonometry works in degrees, so sin(90) is 1; tag numbers
    // run number 2, string 3, table 4, nil 1, function 5; true is an ordinary assignable name.
    const LibraryCase cases[] = {
        // upvalues and table iteration
        {"local x = 5 f = function() return %x + 1 end R = f()", "6"},
        {"function mk(n) return function() return %n * 2 end end R = mk(4)()", "8"},
        {"t = {a = 1, b = 2, c = 3} s = 0 for k, v in t do s = s + v end R = s", "6"},
        {"s = '' for k, v in {'x', 'y'} do s = s .. k .. v end R = s", "1x2y"},
        // tables
        {"R = getn({n = 5}) .. ',' .. getn({1, 2, nil, 4})", "5,4"},
        {"t = {} tinsert(t, 'a') tinsert(t, 1, 'b') R = t[1] .. t[2] .. t.n", "ba2"},
        {"t = {'a', 'b', 'c'} x = tremove(t, 1) R = x .. t[1] .. t[2] .. t.n", "abc2"},
        {"t = {10, 20} s = 0 foreach(t, function(k, v) s = s + v end) R = s", "30"},
        {"R = foreachi({5, 6, 7}, function(i, v) if v == 6 then return i end end)", "2"},
        {"t = {3, 1, 2} sort(t) R = t[1] .. t[2] .. t[3]", "123"},
        {"t = {3, 1, 2} sort(t, function(a, b) if a > b then return 1 end end) R = t[1] .. t[2] .. t[3]", "321"},
        {"setglobal('G1', 7) R = getglobal('G1')", "7"},
        {"R = rawget(globals(), 'tinsert') == tinsert and 'same'", "same"},
        // strings
        {"local s, e = strfind('hello world', 'o w') R = s .. ',' .. e", "5,7"},
        {"R = strfind('a.b', '.', 1, 1)", "2"},
        {"R = gsub('hello', 'l', 'L')", "heLLo"},
        {"local s, n = gsub('a1b2', '(%d)', '<%1>') R = s .. n", "a<1>b<2>2"},
        {"R = gsub('a1b2', '%d', function(d) end)", "ab"},
        {"R = gsub('a1b2', '(%d)', function(d) return d + 1 end)", "a2b3"},
        {"R = strsub('abcdef', 2, 4) .. strsub('abcdef', -2) .. strupper('x') .. strlower('Y')", "bcdefXy"},
        {"R = strlen('abc') .. strbyte('A') .. strbyte('AB', 2) .. strchar(66, 67) .. strrep('z', 2)", "36566BCzz"},
        {"R = format('%03d-%s-%5.2f-%%', 7, 'x', 3.14159)", "007-x- 3.14-%"},
        {"R = strlen([[a[[b]]c]])", "7"},
        // maths in degrees
        {"R = sin(90) .. ',' .. cos(180) .. ',' .. floor(tan(45) * 1000 + 0.5)", "1,-1,1000"},
        {"R = atan2(1, 1) .. ',' .. floor(asin(1) + 0.5) .. ',' .. floor(acos(0) + 0.5) .. ',' .. atan(1)",
         "45,90,90,45"},
        {"R = floor(deg(PI) + 0.5) .. ',' .. rad(180) / PI", "180,1"},
        {"R = mod(7, 3) .. ',' .. abs(-2) .. ',' .. max(1, 5, 3) .. ',' .. min(4, 2) .. ',' .. sqrt(16)",
         "1,2,5,2,4"},
        {"randomseed(5) a = random(100) randomseed(5) b = random(100) if a == b and a >= 1 and a <= 100 then R = 1 "
         "end",
         "1"},
        // calls and chunks
        {"R = call(function(a, b) return a + b end, {2, 3})", "5"},
        {"R = call(function() error('boom') end, {}, 'x', nil)", "nil"},
        {"R = dostring('return 1 + 2')", "3"},
        {"R = dostring('x = 1') and 'ran'", "ran"},
        {"local a, b = dostring('error(\"e\")') R = tostring == nil or b", "run-time error"},
        {"R = getinfo(1, 'S').what", "main"},
        {"R = type(getlocal) .. type(setlocal)", "functionfunction"},
        // truth values: true and false are names holding nil
        {"true = 5 R = true", "5"},
        {"if false then R = 1 else R = 2 end", "2"},
        // tags
        {"local tg = newtag() local o = settag({}, tg) if tag(o) == tg and tg > 5 then R = 1 end", "1"},
        {"R = tag(1) .. tag('') .. tag({}) .. tag(nil) .. tag(print)", "23415"},
        {"local tg = newtag() settagmethod(tg, 'index', function(t, k) return k .. '!' end) "
         "local o = settag({}, tg) R = o.hello",
         "hello!"},
        {"local tg = newtag() settagmethod(tg, 'add', function(a, b) return 42 end) R = settag({}, tg) + 1", "42"},
        {"local tg = newtag() local f = function() end settagmethod(tg, 'lt', f) "
         "R = gettagmethod(tg, 'lt') == f and gettagmethod(tg, 'add') == nil and 'yes'",
         "yes"},
        {"local a, b = newtag(), newtag() settagmethod(a, 'concat', function() return 'cc' end) copytagmethods(b, a) "
         "R = settag({}, b) .. 'x'",
         "cc"},
        {"settagmethod(tag(nil), 'getglobal', function(name, value) return 'undef:' .. name end) "
         "R = not_defined settagmethod(tag(nil), 'getglobal', nil)",
         "undef:not_defined"},
        {"local tg = newtag() settagmethod(tg, 'function', function(self, a) return a * 2 end) "
         "R = settag({}, tg)(21)",
         "42"},
        {"R = _VERSION", "Lua 4.0"},
    };
    for (const LibraryCase& c : cases)
    {
        // Clearing R first means a case that never sets R reads "nil" and not the previous case's
        // answer.
        Run("R = nil");
        // EXPECT rather than ASSERT, so every case runs and reports even after one fails.
        EXPECT_EQ(Run(c.script), lua40::STATUS_OK) << c.script << "\n" << LogText();
        EXPECT_EQ(Global("R"), c.expected) << c.script;
    }
}

TEST_F(Lua40Library, ErrorsAreLoggedAndHandedToErrorMessage)
{
    // Every reported error message is appended to msgs, which is counted further down.
    Run("msgs = {} _ERRORMESSAGE = function(m) tinsert(msgs, m) end");
    // Drops whatever the log already holds so the searches below see only this test's output.
    capture.Clear();

    EXPECT_EQ(Run("error('first')"), lua40::STATUS_RUN);
    // The log gets its own header and the message even though a script handler is installed.
    EXPECT_NE(LogText().find("\n/** LUA ERROR\nfirst"), std::string::npos) << LogText();

    EXPECT_EQ(Run("x = = 1"), lua40::STATUS_SYNTAX);
    EXPECT_EQ(Run("local t = nil  t.x = 1"), lua40::STATUS_RUN);
    EXPECT_EQ(Run("assert(nil, 'why')"), lua40::STATUS_RUN);
    EXPECT_NE(LogText().find("assertion failed!  why"), std::string::npos) << LogText();

    // error() without a message stops the chunk without a report.
    capture.Clear();
    EXPECT_EQ(Run("error()"), lua40::STATUS_RUN);
    // A bare error() still fails the run but writes no LUA ERROR block.
    EXPECT_EQ(LogText().find("LUA ERROR"), std::string::npos);

    EXPECT_EQ(Global("R"), "nil");
    // msgs holds the four runs above that reported a message: error('first'), the syntax error,
    // the nil index and the failed assert; the bare error() added nothing.
    EXPECT_EQ(Run("R = getn(msgs) .. '|' .. msgs[1]"), lua40::STATUS_OK);
    std::string r = Global("R");
    EXPECT_EQ(r.substr(0, 8), "4|first") << r;

    // The handler given to call replaces _ERRORMESSAGE for that call only.
    EXPECT_EQ(Run("seen = nil call(function() error('in call') end, {}, 'x', function(m) seen = m end)"),
              lua40::STATUS_OK);
    EXPECT_EQ(Global("seen"), "in call");
    EXPECT_EQ(Run("R = getn(msgs)"), lua40::STATUS_OK);
    // The handler given to call took the message, so msgs was not touched and is still 4.
    EXPECT_EQ(Global("R"), "4");

    // Without 'x' the error goes on, reported once.
    capture.Clear();
    EXPECT_EQ(Run("call(function() error('passes') end, {})"), lua40::STATUS_RUN);
    std::string log = LogText();
    // Equal first and last positions mean "passes" is in the log no more than once.
    EXPECT_EQ(log.find("passes"), log.rfind("passes"));

    // A failing error handler does not stop anything.
    Run("_ERRORMESSAGE = function(m) error('again') end");
    EXPECT_EQ(Run("error('third')"), lua40::STATUS_RUN);
    // After a handler that itself fails, the next chunk still runs normally.
    EXPECT_EQ(Run("R = 'still running'"), lua40::STATUS_OK);
    EXPECT_EQ(Global("R"), "still running");
}

TEST_F(Lua40Library, DefaultErrorMessageAlertsWithPosition)
{
    Run("alerts = '' _ALERT = function(m) alerts = alerts .. m end");
    EXPECT_EQ(Run("x = 1\nerror('where')"), lua40::STATUS_RUN);
    std::string alerts = Global("alerts");
    // rfind starting at 0 can only match at the front, so this checks that alerts begins with
    // "error: where".
    EXPECT_EQ(alerts.rfind("error: where", 0), 0u) << alerts;
    // The position is the chunk's second line, where error is called.
    EXPECT_NE(alerts.find("line 2"), std::string::npos) << alerts;
}

TEST_F(Lua40Library, BinaryChunksAreRefused)
{
    // The chunk starts with the escape byte and "Lua", the mark of a precompiled chunk.
    const char chunk[] = "\033Lua\x51\x00\x01\x04";
    // The trailing terminator is left out of the length; the embedded zero bytes are passed
    // because the size is given.
    EXPECT_EQ(lua40::DoBuffer(L, chunk, sizeof(chunk) - 1, "bin"), lua40::STATUS_SYNTAX);
    EXPECT_NE(LogText().find("binary chunks are not accepted"), std::string::npos);
}

TEST_F(Lua40Library, DoFileFindsWindowsPathsInAnyCaseAndSkipsTheHashLine)
{
    test::MakeDirs(dir / "Sub");
    test::WriteFile(dir / "Sub/Chunk.scp", "#!/bin/lua\nFROMFILE = 7\nlocal t = nil t.x = 1");
    // The file was made as Sub/Chunk.scp; this path differs in case and uses backslashes.
    std::string windowsPath = dir.Path() + "\\SUB\\chunk.SCP";
    EXPECT_EQ(lua40::DoFile(L, windowsPath.c_str()), lua40::STATUS_RUN);
    EXPECT_EQ(Global("FROMFILE"), "7");
    EXPECT_NE(LogText().find(":3: attempt to index"), std::string::npos) << LogText();
    // A file that does not exist answers STATUS_FILE rather than a run or syntax error.
    EXPECT_EQ(lua40::DoFile(L, (dir / "missing.scp").c_str()), lua40::STATUS_FILE);

    std::string script = "R = dofile('" + dir.Path() + "/SUB/CHUNK.scp')";
    Run(script);
    // dofile of a chunk that fails returns nil to the calling script.
    EXPECT_EQ(Global("R"), "nil");
}

TEST_F(Lua40Library, IoNamesReadAndWriteFiles)
{
    std::string path = dir / "io.txt";
    std::string script = "local p = '" + path +
                         "'\n"
                         "R1 = writeto(p) and 1\n"
                         "write('12 words here\\n', 3, '\\nsecond\\n')\n"
                         "writeto()\n"
                         "readfrom(p)\n"
                         "N = read('*n') W = read('*w') L1 = read() L2 = read() L3 = read() L4 = read()\n"
                         "readfrom()\n"
                         "local f = openfile(p, 'r') A = read(f, '*a') closefile(f)\n"
                         "appendto(p) write('x') writeto()\n"
                         "R2 = remove(p)\n";
    // The file holds "12 words here\n3\nsecond\n": '*n' takes 12, '*w' takes "words", each plain
    // read takes the rest of a line (" here", "3", "second") and the fourth finds the end and
    // gives nil; '*a' on a separate handle returns the whole text.
    ASSERT_EQ(Run(script), lua40::STATUS_OK) << LogText();
    EXPECT_EQ(Global("R1"), "1");
    EXPECT_EQ(Global("N"), "12");
    EXPECT_EQ(Global("W"), "words");
    EXPECT_EQ(Global("L1"), " here");
    EXPECT_EQ(Global("L2"), "3");
    EXPECT_EQ(Global("L3"), "second");
    EXPECT_EQ(Global("L4"), "nil");
    EXPECT_EQ(Global("A"), "12 words here\n3\nsecond\n");
    EXPECT_EQ(Global("R2"), "1");
    // remove answered 1 and the file is gone.
    EXPECT_FALSE(test::Exists(path));
}

TEST_F(Lua40Library, CallAndLineHooks)
{
    std::string script = "events = '' lines = 0\n"
                         "local f = function() return 1 end\n"
                         "setcallhook(function(e) events = events .. e .. ';' end)\n"
                         "f()\n"
                         "setcallhook(nil)\n"
                         "old = setlinehook(function(l) lines = lines + 1 end)\n"
                         "local a = 1\n"
                         "local b = 2\n"
                         "setlinehook(nil)\n";
    ASSERT_EQ(Run(script), lua40::STATUS_OK) << LogText();
    EXPECT_NE(Global("events").find("call;return;"), std::string::npos) << Global("events");
    // The line hook counts the three lines after it is set: both local lines and the
    // setlinehook(nil) line itself.
    EXPECT_EQ(Global("lines"), "3");
    // setlinehook returns the hook it replaces, and none was set before.
    EXPECT_EQ(Global("old"), "nil");
}

TEST_F(Lua40Library, TruthValuesCrossAsOneOrNil)
{
    // Truth crosses into Lua as 1 for true and nil for false.
    lua40::PushTruth(L, true);
    EXPECT_EQ(lua_tonumber(L, -1), 1.0);
    lua40::PushTruth(L, false);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);

    lua_pushboolean(L, 1);
    lua_pushboolean(L, 0);
    lua_pushstring(L, "2");
    // ToNumber reads true as 1, false as 0 and a numeric string as its number.
    EXPECT_EQ(lua40::ToNumber(L, 1), 1.0);
    EXPECT_EQ(lua40::ToNumber(L, 2), 0.0);
    EXPECT_EQ(lua40::ToNumber(L, 3), 2.0);
    // Called with 1, it turned the true at index 1 into a number and the false at index 2 into
    // nil, and left the string at index 3 as a string.
    lua40::NormalizeTruth(L, 1);
    EXPECT_EQ(lua_type(L, 1), LUA_TNUMBER);
    EXPECT_EQ(lua_type(L, 2), LUA_TNIL);
    EXPECT_EQ(lua_type(L, 3), LUA_TSTRING);
    // Leaves the stack empty for the fixture's later use.
    lua_settop(L, 0);
}
} // namespace
