// Small Lua 4.0 scripts and what Lua 4.0 prints for them, run through the layer on a state
// with the Lua 4.0 library only (as "datatool lua-run --bare" runs them).
#include "script/lua40/Lua40.h"
#include "support/TestSupport.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// The result of one run: the status DoBuffer returned, and the text the process wrote to stdout
// and to stderr while the chunk ran.
struct Output
{
    // Compared by the tests with lua40::STATUS_OK, STATUS_SYNTAX or STATUS_RUN.
    int status;
    std::string out;
    std::string err;
};

// Runs a chunk on a fresh state, with the process's stdout and stderr caught in files.
Output RunBare(const std::string& script, const char* chunkName = "=case")
{
    // The capture files live in a temporary directory. ReadFile runs in the return expression,
    // before the local destructors run, so the files still exist when they are read.
    test::TempDir dir;
    std::string outPath = dir / "out";
    std::string errPath = dir / "err";
    // Flushing before redirecting sends text the test process had already buffered to the real
    // stdout and stderr, not into the capture files.
    std::fflush(stdout);
    std::fflush(stderr);
    // These copies of descriptors 1 and 2 are what lets the terminal outputs be put back once the
    // chunk has run.
    int savedOut = dup(1);
    int savedErr = dup(2);
    // O_TRUNC makes each run start from empty files, so a case sees only its own output.
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptors 1 and 2 now point at the files, so anything written through the C stdout and
    // stderr streams lands there, whether it comes from print, write or error reports.
    dup2(out, 1);
    dup2(err, 2);
    // Each run gets its own state, so globals and tag methods that one case sets never reach the
    // next case.
    lua_State* L = lua40::OpenState();
    int status = lua40::DoBuffer(L, script.data(), script.size(), chunkName);
    lua_close(L);
    // This second flush must come before the descriptors are restored. Otherwise text the chunk
    // left in the stdio buffers would reach the terminal later instead of the files.
    std::fflush(stdout);
    std::fflush(stderr);
    // Putting 1 and 2 back and closing all four spare descriptors keeps each call from leaking
    // descriptors across the many cases run in one process.
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(out);
    close(err);
    // The files are read only after the redirection is undone and the descriptors are closed, so
    // everything the chunk wrote is already in them.
    return {status, test::ReadFile(outPath), test::ReadFile(errPath)};
}

// One script paired with the exact text it must print; print separates its values with a tab and
// ends with a newline.
struct ScriptCase
{
    const char* script;
    const char* expected; // what the script prints
};

// Runs each case on its own fresh state and checks both the status and the exact stdout. Failure
// messages carry the script and the captured stderr, so a failing case shows Lua's own error text.
void ExpectOutputs(const ScriptCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Output r = RunBare(cases[i].script);
        EXPECT_EQ(r.status, lua40::STATUS_OK) << cases[i].script << "\n" << r.err;
        EXPECT_EQ(r.out, cases[i].expected) << cases[i].script << "\n" << r.err;
    }
}

// The count comes from the array's size, so the argument must be a real array in scope, not a
// pointer; ten entries give a count of 10.
#define EXPECT_OUTPUTS(cases) ExpectOutputs(cases, sizeof(cases) / sizeof(cases[0]))

// In this dialect a true comparison or not yields the number 1 and a false one yields nil. That is
// why (2 > 1) + 1 prints 2 and 'r' .. (2 > 1) prints r1.
TEST(Lua40Scripts, ComparisonsAndNotGiveOneOrNil)
{
    // In the last case, (1 == 1) == 1 compares the number 1 with 1, so a is 1. Two true
    // comparisons are equal as 1 == 1, while a true and a false one compare 1 with nil.
    const ScriptCase cases[] = {
        {"x = (3 > 2) if x == 1 then print('one') else print('other') end", "one\n"},
        {"print(type(3 > 2), type(2 > 3), type(not nil), type(not 1))", "number\tnil\tnumber\tnil\n"},
        {"print('r' .. (2 > 1), (2 > 1) + 1)", "r1\t2\n"},
        {"print(1 == 1, 1 ~= 1, 'a' < 'b', 2 <= 1, 2 >= 2, not not 5)", "1\tnil\t1\tnil\t1\t1\n"},
        // inside table constructors, arguments and returns
        {"local t = {1 < 2, 2 < 1; x = 3 == 3} print(t[1], t[2], t.x, getn(t))", "1\tnil\t1\t1\n"},
        {"function f(a, b) return a < b, not a end print(f(1, 2)) print(f(2, 1))", "1\tnil\nnil\tnil\n"},
        {"function id(...) return arg.n, arg[1], arg[2] end print(id(1 > 0, nil))", "2\t1\tnil\n"},
        // in conditions they only count as true or false
        {"local n = 0 while n < 3 do n = n + 1 end repeat n = n - 1 until not (n > 0) print(n)", "0\n"},
        {"if 1 > 2 or not (3 < 4) then print('no') elseif 2 == 2 and 'x' ~= 'y' then print('yes') end", "yes\n"},
        {"local a = (1 == 1) == 1 print(a, (1 < 2) == (3 < 4), (1 < 2) == (4 < 3))", "1\t1\tnil\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// %name copies the value when the closure is built. In the first case, setting x = 2 afterwards is
// not seen and f() still gives 1. A table upvalue is copied as a reference, so changes through it
// are shared.
TEST(Lua40Scripts, UpvaluesAreCopiesMadeWithTheClosure)
{
    // Worked case: mk(1) sets k = 2, so mk(1)(10) gives 1 + 2 + 10 = 13. mk(2) sets k = 4, giving
    // 2 + 4 + 10 = 16. In the while case, the f kept is the one from the last pass, with j = 20.
    const ScriptCase cases[] = {
        {"local x = 1 f = function() return %x end x = 2 print(f())", "1\n"},
        {"g = 10 f = function() return %g end g = 20 print(f(), g)", "10\t20\n"},
        {"local t = {} for i = 1, 3 do t[i] = function() return %i end end print(t[1](), t[2](), t[3]())",
         "1\t2\t3\n"},
        {"function mk(n) local k = n * 2 return function(a) return %n + %k + a end end print(mk(1)(10), mk(2)(10))",
         "13\t16\n"},
        // nested closures: each level copies from the one around it
        {"function outer(a) return function(b) local c = %a + b return function() return %c end end end "
         "print(outer(1)(2)())",
         "3\n"},
        // a table upvalue is the same table
        {"local t = {n = 0} local inc = function() %t.n = %t.n + 1 end inc() inc() print(t.n)", "2\n"},
        {"local i = 1 while i <= 2 do local j = i * 10 f = function() return %j end i = i + 1 end print(f())",
         "20\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// Numbers become text with 16 significant digits. 1/3 prints as 0. followed by sixteen 3s, which
// is why strlen(1/3) is 18. 1e15 still prints in full, while 1e16 switches to exponent form.
TEST(Lua40Scripts, NumbersConvertWithSixteenDigits)
{
    // The cases also show that %d drops the fraction of 7.9, giving 7. Since ^ binds tighter than
    // unary minus and groups to the right, -2^2 is -4 and 2^3^2 is 2^9 = 512. Adding + 0 to -0
    // gives plain 0.
    const ScriptCase cases[] = {
        {"print(1/3)", "0.3333333333333333\n"},
        {"print(tostring(1/3), 1/3 .. '', 1e15, 1e16, 0.1, 100, -2.5)",
         "0.3333333333333333\t0.3333333333333333\t1000000000000000\t1e+16\t0.1\t100\t-2.5\n"},
        {"print(format('%s|%5.1f|%d', 2/3, 2.25, 7.9), strlen(1/3))", "0.6666666666666666|  2.2|7\t18\n"},
        {"write(1/3, ' ', 10, '\\n')", "0.3333333333333333 10\n"},
        {"print(-0, - 0, -(0), 0 - 0)", "0\t0\t0\t0\n"},
        // arithmetic on constants is computed as it runs: -0 stays -0 beside a constant 0
        {"local z = 0 print(0 * -1, z)", "-0\t0\n"},
        {"print(0 * -1) print(0)", "-0\n0\n"},
        {"print(-(0 * 1), 1 * 0 / -1, 0, -0, (0 * -1) + 0, 0 * -1 * 1)", "-0\t-0\t0\t0\t0\t-0\n"},
        {"print(2^3, 2^-1, -2^2, 2^3^2)", "8\t0.5\t-4\t512\n"},
        {"print(10 .. 20, 1 .. '', 'a' .. 1.5)", "1020\t1\ta1.5\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// and and or share one level and group left to right. With x = 1 the first case reads as (((x == 1
// and 'one') or x == 2) and 'two') or 'many', which yields 'one', then 'two'. With x = 3 it falls
// through nil to 'many'.
TEST(Lua40Scripts, AndOrShareOnePriority)
{
    // Further traces: nil or 1 and 2 is (nil or 1) and 2, which is 2. 1 or nil and nil is (1 or
    // nil) and nil, which is nil. not 1 == nil is (not 1) == nil, which is nil == nil, so 1.
    const ScriptCase cases[] = {
        {"local x = 1 print(x == 1 and 'one' or x == 2 and 'two' or 'many')", "two\n"},
        {"local x = 3 print(x == 1 and 'one' or x == 2 and 'two' or 'many')", "many\n"},
        {"print(nil or 1 and 2, 1 or nil and nil, nil and 1 or 2)", "2\tnil\t2\n"},
        {"print(1 and (nil or 3), (1 and nil) or 3)", "3\t3\n"},
        {"if nil and 1 or 1 then print('a') end if (nil or 1) and nil then print('b') end", "a\n"},
        {"print(1 + 2 * 3 - 4 / 2, (1 + 2) * 3, 2 * 3 ^ 2, 'a' .. 'b' == 'ab')", "5\t9\t18\t1\n"},
        {"print(1 < 2 == 1, not 1 == nil)", "1\t1\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// A call inside a table constructor gives one value, so {f()} has getn 1 and {f(), f()} holds 1,
// 1. Wrapping a call in parentheses keeps all its results, so print((f())) prints 1, 2 and 3.
TEST(Lua40Scripts, CallsInConstructorsGiveOneValueButParenthesesDoNotCut)
{
    // Everywhere else, only the last call in a list expands: print(f(), (f())) gives 1 from the
    // first call and all three from the second.
    const ScriptCase cases[] = {
        {"function f() return 1, 2, 3 end local t = {f()} print(getn(t))", "1\n"},
        {"function f() return 1, 2, 3 end local t = {f(), f()} print(getn(t), t[2])", "2\t1\n"},
        {"function f() return 1, 2, 3 end print((f()))", "1\t2\t3\n"},
        {"function f() return 1, 2, 3 end print(f(), (f()))", "1\t1\t2\t3\n"},
        {"function f() return 1, 2 end local a, b, c = f() print(a, b, c)", "1\t2\tnil\n"},
        {"function f() return 1, 2 end function g() return f() end print(g())", "1\t2\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// The newline right after [[ is kept, so [[\nline]] has length 5. Brackets may nest inside a long
// string. --[[ starts only a line comment. '\z' is just z. [[\r\n]] keeps both bytes, so the first
// byte is 13 and the length is 2.
TEST(Lua40Scripts, LongStringsAndComments)
{
    const ScriptCase cases[] = {
        {"s = [[\nline]] print(strlen(s), s)", "5\t\nline\n"},
        {"s = [[a[[b]]c]] print(s)", "a[[b]]c\n"},
        {"print([[x]]..--[[ a line comment\n[[y]])", "xy\n"},
        {"x = 1 --[[ not a block\nprint(x)", "1\n"},
        {"print(1 + -- comment\n2, 'a\\\nb')", "3\ta\nb\n"},
        {"print(\"\\65\\066\\t|\", '\\'', \"\\z\")", "AB\t|\t'\tz\n"},
        {"s = [[\r\n]] print(strbyte(s, 1), strlen(s))", "13\t2\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// for k, v in t walks a table. Assigning to the numeric loop variable moves the loop on: i runs 1,
// 3, 5, 7, 9, so n ends at 5. true, false and in are plain names. A table's n field sets getn, so
// {1, 2; n = 5} gives 5.
TEST(Lua40Scripts, TablesForLoopsAndNames)
{
    const ScriptCase cases[] = {
        {"t = {a = 1} s = 0 for k, v in t do s = s + v end print(s)", "1\n"},
        {"local n = 0 for i = 1, 10 do n = n + 1 i = i + 1 end print(n)", "5\n"},
        {"for i = 3, 1, -1 do write(i) end for i = 1, 0 do write('x') end print()", "321\n"},
        {"true = 1 false = 2 in = 3 print(true, false, in) local t = {true = 4} print(t.true)", "1\t2\t3\n4\n"},
        {"local in = 5 print(in + 1)", "6\n"},
        {"t = {} function t.f(self) return 1 end function t:g(x) return self == t, x end print(t.f(), t:g(7))",
         "1\t1\t7\n"},
        {"function v(a, ...) return a, arg.n, arg[2] end print(v(1, 2, 3))", "1\t2\t3\n"},
        {"local t = {1, 2; n = 5} print(getn(t), t.n)", "5\t5\n"},
        {"local x = 1 repeat local x = 2 until x == 1 print('done')", "done\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// globals(t) makes t the global table and returns the old one. f reads y from whichever table is
// current when f runs, so f prints 5 first and nil after the switch back. print looks up tostring
// in the new table, so the replacement formats every value.
TEST(Lua40Scripts, GlobalsSwitchRunningCode)
{
    const ScriptCase cases[] = {
        {"local old = globals({print = print, tostring = tostring}) x = 1 print(x, old.x)", "1\tnil\n"},
        {"local g = globals() local new = {print = print, tostring = tostring, globals = globals} "
         "local f = function() return y end globals(new) y = 5 print(f()) globals(g) print(f())",
         "5\nnil\n"},
        {"local t = {print = print, tostring = function(v) return '<' .. %type(v) .. '>' end} globals(t) print(1, 'a')",
         "<number>\t<string>\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// In the tag-number case, the type tags print as user data 0 up to function 5. The first newtag()
// on a fresh state answers 8 and the next one 9.
TEST(Lua40Scripts, TagMethods)
{
    // In the sort case, o[1] = 9 goes to a settable method that stores nothing, so the raw table
    // stays {3, 1, 2}. sort, foreachi and tinsert work on the raw entries and give 1, 2, 3 and
    // then 4. o[1] still reads 'm' through gettable.
    const ScriptCase cases[] = {
        // gettable and settable see every access of a tagged table
        {"local tg = newtag() settagmethod(tg, 'gettable', function(t, k) write('get ', k, ';') return rawget(t, k) end) "
         "settagmethod(tg, 'settable', function(t, k, v) write('set ', k, ';') rawset(t, k, v) end) "
         "local o = settag({a = 1}, tg) o.a = 5 print(o.a, rawget(o, 'a'))",
         "set a;get a;5\t5\n"},
        {"local tg = newtag() settagmethod(tg, 'index', function(t, k) return k .. '?' end) "
         "local o = settag({a = 1}, tg) print(o.a, o.b) local n = 0 for k, v in o do n = n + 1 end print(n)",
         "1\tb?\n1\n"},
        // binary methods receive the event name
        {"local tg = newtag() local o = settag({}, tg) "
         "settagmethod(tg, 'unm', function(a, b, e) print(type(a), b, e) return 1 end) "
         "settagmethod(tg, 'add', function(a, b, e) return e end) "
         "settagmethod(tg, 'concat', function(a, b, e) return e .. type(a) .. type(b) end) "
         "settagmethod(tg, 'lt', function(a, b, e) print(e) return 1 end) "
         "print(-o, o + 1, 1 + o, o .. 'x', 2 .. o) print(o < o)",
         "table\tnil\tunm\n1\tadd\tadd\tconcattablestring\tconcatstringtable\nlt\n1\n"},
        // "^" goes through the number tag's pow method
        {"print(2^3) settagmethod(tag(1), 'pow', function(a, b, e) return a .. e .. b end) print(2^3)",
         "8\n2pow3\n"},
        {"local f = gettagmethod(tag(1), 'pow') print(type(f), f(2, 10))", "function\t1024\n"},
        // an index method on the table tag covers every plain table
        {"settagmethod(tag({}), 'index', function(t, k) return 'idx:' .. k end) local p = {} print(p.foo, p[1]) "
         "settagmethod(tag({}), 'index', nil) print(p.foo)",
         "idx:foo\tidx:1\nnil\n"},
        // getglobal on the nil tag and on new tags, setglobal also on the function tag
        {"settagmethod(tag(nil), 'getglobal', function(n, v) return 'undef ' .. n end) print(nothing) "
         "settagmethod(tag(nil), 'getglobal', nil) print(nothing)",
         "undef nothing\nnil\n"},
        {"local tg = newtag() G = settag({}, tg) settagmethod(tg, 'getglobal', function(n, v) return 'got ' .. n end) "
         "settagmethod(tg, 'setglobal', function(n, old, new) print('set', n, new) end) print(G) G = 5 "
         "print(tag(rawget(globals(), 'G')) == tg, getglobal('G'))",
         "got G\nset\tG\t5\n1\tgot G\n"},
        {"F = print settagmethod(tag(print), 'setglobal', function(n, old, new) print('set', n, new) "
         "rawset(globals(), n, new) end) F = 1 settagmethod(tag(print), 'setglobal', nil) print(F)",
         "set\tF\t1\n1\n"},
        // function, and tags of values
        {"local tg = newtag() settagmethod(tg, 'function', function(self, a) return a * 2 end) print(settag({}, tg)(21))",
         "42\n"},
        {"print(tag(1), tag(''), tag({}), tag(nil), tag(print), newtag(), tag(settag({}, newtag())))", "2\t3\t4\t1\t5\t8\t9\n"},
        {"local a, b = newtag(), newtag() settagmethod(a, 'add', function() return 'a' end) copytagmethods(b, a) "
         "print(settag({}, b) + 1, gettagmethod(b, 'sub'))",
         "a\tnil\n"},
        // raw access and the library's walks bypass the methods
        {"local tg = newtag() settagmethod(tg, 'gettable', function() return 'm' end) "
         "settagmethod(tg, 'settable', function() end) local o = settag({3, 1, 2}, tg) o[1] = 9 "
         "sort(o) print(getn(o), rawget(o, 1), o[1]) foreachi(o, function(i, v) write(v) end) "
         "tinsert(o, 4) print(' ', rawget(o, 4), next(o) ~= nil)",
         "3\t1\tm\n123 \t4\t1\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// Each refusal is caught by call's error handler, which prints the message. call then returns nil,
// which is the trailing nil line in every expected output.
TEST(Lua40Scripts, TagMethodsAreRefusedAs40RefusesThem)
{
    const ScriptCase cases[] = {
        {"print(call(settagmethod, {tag({}), 'gettable', print}, 'x', function(m) print(m) end))",
         "cannot change `gettable' tag method for type `table' with default tag\nnil\n"},
        {"print(call(settagmethod, {tag({}), 'settable', print}, 'x', function(m) print(m) end))",
         "cannot change `settable' tag method for type `table' with default tag\nnil\n"},
        {"print(call(settagmethod, {tag(1), 'add', print}, 'x', function(m) print(m) end))",
         "cannot change `add' tag method for type `number'\nnil\n"},
        {"print(call(settagmethod, {newtag(), 'gc', print}, 'x', function(m) print(m) end))",
         "deprecated use: cannot set the `gc' tag method from Lua\nnil\n"},
        {"print(call(settagmethod, {newtag(), 'le', print}, 'x', function(m) print(m) end))",
         "event `le' is deprecated\nnil\n"},
        {"print(call(gettagmethod, {newtag(), 'gc'}, 'x', function(m) print(m) end))",
         "deprecated use: cannot get the `gc' tag method from Lua\nnil\n"},
        {"print(call(gettagmethod, {tag(nil), 'gc'}, 'x', function(m) print(m) end))",
         "deprecated use: cannot get the `gc' tag method from Lua\nnil\n"},
        {"print(call(gettagmethod, {newtag(), 'gt'}, 'x', function(m) print(m) end))",
         "event `gt' is deprecated\nnil\n"},
        {"print(call(settagmethod, {newtag(), 'foo', print}, 'x', function(m) print(m) end))",
         "`foo' is not a valid event name\nnil\n"},
        {"print(call(settag, {{}, 4}, 'x', function(m) print(m) end))", "tag 4 was not created by `newtag'\nnil\n"},
        {"print(call(tag, {}, 'x', function(m) print(m) end))", "bad argument #1 to `?' (value expected)\nnil\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// Which events each type's tag takes a method for: one line per type tag (user data, nil,
// number, string, table, function), one mark per event in the order of the list, '+' where
// settagmethod takes it and '-' where it refuses it; tags made by newtag take every event.
TEST(Lua40Scripts, EachTypeTagTakesThe40Events)
{
    // try saves the current method, sets a dummy one and then restores the saved one, so probing
    // changes nothing. A refused settagmethod raises an error, and call's handler marks it by
    // setting REFUSED. The inner loop goes through events in the same order as the marks in each
    // expected line.
    const char* script =
        "local events = {'gettable', 'settable', 'index', 'getglobal', 'setglobal', 'add', 'sub', 'mul', 'div', "
        "'pow', 'unm', 'lt', 'concat', 'function'}\n"
        "local tags = {0, 1, 2, 3, 4, 5, newtag()}\n"
        "local set, get, f = settagmethod, gettagmethod, function() end\n"
        "function try(t, e) local old = %get(t, e) %set(t, e, %f) %set(t, e, old) end\n"
        "for i = 1, getn(tags) do\n"
        "  local line = ''\n"
        "  for j = 1, getn(events) do\n"
        "    REFUSED = nil\n"
        "    call(try, {tags[i], events[j]}, 'x', function(m) REFUSED = 1 end)\n"
        "    if REFUSED then line = line .. '-' else line = line .. '+' end\n"
        "  end\n"
        "  print(line)\n"
        "end\n";
    // events: gettable settable index getglobal setglobal add sub mul div pow unm lt concat function
    const char* const lines[] = {
        "++---+++++++++", // user data
        "++++++++++++++", // nil
        "++-------+---+", // number
        "++-----------+", // string
        "--+--+++++++++", // table
        "++--+++++++++-", // function
        "++++++++++++++", // a tag from newtag
    };
    // Joins the seven expected lines, each ending in a newline, into the whole expected stdout.
    std::string want;
    for (const char* line : lines)
        want += std::string(line) + "\n";
    Output r = RunBare(script);
    EXPECT_EQ(r.status, lua40::STATUS_OK) << r.err;
    EXPECT_EQ(r.out, want) << r.err;
}

// Opening the io and debug libraries (which use Lua 5.1's string library) leaves strings with
// their tag: they index only through a gettable method of the string tag.
TEST(Lua40Scripts, StringsIndexOnlyThroughTheirTag)
{
    // Reading S.len or S[1] raises an error that the handler reports as refused, while the string
    // library functions keep working. Once the string tag has a gettable method, s.len becomes
    // 'abc' .. '.' .. 'len'.
    const ScriptCase cases[] = {
        {"S = 'abc' print(call(function() return S.len end, {}, 'x', function(m) print('refused') end))",
         "refused\nnil\n"},
        {"S = 'abc' print(call(function() return S[1] end, {}, 'x', function(m) print('refused') end))",
         "refused\nnil\n"},
        {"settagmethod(tag(''), 'gettable', function(s, k) return s .. '.' .. k end) local s = 'abc' "
         "print(s.len, s[1])",
         "abc.len\tabc.1\n"},
        {"print(strlen('abc'), strupper('x'))", "3\tX\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

// Every read of a table with a nil key is an error, unless a gettable method takes the read.
TEST(Lua40Scripts, ReadingATableWithANilKeyIsAnError)
{
    // The tail that closes the call expression built below, with a handler that prints the error
    // message.
    const char* handler = ", {}, 'x', function(m) print(m) end))";
    // The first four setups raise the error even when an index method is set. Only a gettable
    // method receives the nil key, so the fifth prints got nil and has no handler line.
    const ScriptCase cases[] = {
        {"T = {a = 1}", "table index is nil\nnil\n"},
        {"settagmethod(tag({}), 'index', function() return 'i' end) T = {}", "table index is nil\nnil\n"},
        {"T = settag({}, newtag())", "table index is nil\nnil\n"},
        {"local tg = newtag() settagmethod(tg, 'index', function() return 'i' end) T = settag({}, tg)",
         "table index is nil\nnil\n"},
        {"local tg = newtag() settagmethod(tg, 'gettable', function(t, k) return 'got ' .. type(k) end) "
         "T = settag({}, tg)",
         "got nil\n"},
    };
    for (const ScriptCase& c : cases)
    {
        // Each setup defines T; the script then reads T[nil] inside call, so the handler prints
        // the error message.
        std::string script = std::string(c.script) + " print(call(function() return T[nil] end" + handler;
        Output r = RunBare(script);
        EXPECT_EQ(r.status, lua40::STATUS_OK) << script << "\n" << r.err;
        EXPECT_EQ(r.out, c.expected) << script << "\n" << r.err;
    }
    // rawget with a nil key fails the same way. Reads with ordinary keys, and index methods for
    // missing string keys, still work.
    const ScriptCase others[] = {
        {"print(call(function() return rawget({}, nil) end, {}, 'x', function(m) print(m) end))", "table index is nil\nnil\n"},
        {"local t = {a = 1} local k = 'a' print(t[k], t.b, rawget(t, 'a'))", "1\tnil\t1\n"},
        {"settagmethod(tag({}), 'index', function(t, k) return k .. '?' end) local p = {} print(p.x)", "x?\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(others);
}

// A failed file operation answers three values as Lua 4.0 does: nil, the system's reason
// (without the file's name) and the error number.
TEST(Lua40Scripts, FileFailuresGiveTheSystemReasonAndNumber)
{
    // The paths lie under a missing directory, so each open, remove or rename of them fails with
    // ENOENT.
    test::TempDir dir;
    std::string missing = dir / "missing/file.txt";
    std::string other = dir / "missing/other.txt";
    // One Lua call with the error number it must report. The expected line is nil, then strerror
    // of that number, then the number itself.
    const struct
    {
        std::string call;
        int error;
    } cases[] = {
        {"openfile(P, 'r')", ENOENT},
        {"openfile(P, 'w')", ENOENT},
        {"openfile(D, 'w')", EISDIR},
        {"readfrom(P)", ENOENT},
        {"writeto(P)", ENOENT},
        {"appendto(P)", ENOENT},
        {"remove(P)", ENOENT},
        {"rename(P, Q)", ENOENT},
        // More than the stream's buffer: the write itself fails.
        {"write(F, strrep('x', 100000))", ENOSPC},
        // One byte waits in the buffer: the flush and the close fail.
        {"flush(write(F, 'x'))", ENOSPC},
        {"closefile(write(F, 'x'))", ENOSPC},
    };
    // P, Q and D are set as globals in each script. F is opened on /dev/full, where writes fail
    // with ENOSPC. Opening D, the directory itself, for writing gives EISDIR.
    for (const auto& c : cases)
    {
        std::string script = "P = '" + missing + "' Q = '" + other + "' D = '" + dir.Path() +
                             "' F = openfile('/dev/full', 'w') print(" + c.call + ")";
        Output r = RunBare(script);
        EXPECT_EQ(r.status, lua40::STATUS_OK) << c.call << "\n" << r.err;
        EXPECT_EQ(r.out, std::string("nil\t") + std::strerror(c.error) + "\t" + std::to_string(c.error) + "\n")
            << c.call;
    }
}

// Only the last call in an argument list expands, so gsub('hello', ...) and strfind('a.c', '.', 1)
// show their first result only. A fourth strfind argument, even nil, makes the search plain, so
// '.' is found at 2. sin takes degrees, so sin(90) is 1.
TEST(Lua40Scripts, Library)
{
    // %2$s takes b and %1$s takes a. The plain %s that follows takes the argument after #1, which
    // is b again. gsub('ab', '', '-') matches the empty pattern three times, giving -a-b-.
    const ScriptCase cases[] = {
        {"print(format('%2$s %1$s %s', 'a', 'b', 'c'))", "b a b\n"},
        {"print(format('%q', 'a\"b\\n'))", "\"a\\\"b\\\n\"\n"},
        {"print(gsub('hello', '%f', 'F'), gsub('if', '%f', 'F'))", "hello\tiF\t1\n"},
        {"print(strfind('abc', '()'))", "1\t0\t\n"},
        {"print(gsub('abc', '(b)', '[%1]'))", "a[b]c\t1\n"},
        {"print(call(gsub, {'abc', 'b', '%0'}, 'x', function(m) print(m) end))", "invalid capture index\nnil\n"},
        {"print(call(gsub, {'abc', 'b', '%1'}, 'x', function(m) print(m) end))", "invalid capture index\nnil\n"},
        {"print(call(gsub, {'abc', 'b', {}}, 'x', function(m) print(m) end))",
         "bad argument #3 to `?' (string or function expected)\nnil\n"},
        {"print(gsub('a1b2', '(%d)', function(d) return d + 1 end), gsub('ab', '', '-'))", "a2b3\t-a-b-\t3\n"},
        // without captures the function gets no argument
        {"print(gsub('ab', 'a', function(...) return arg.n end))", "0b\t1\n"},
        {"print(strfind('a.c', '.', 1, nil), strfind('a.c', '.', 1), strfind('abc', 'b', -2))", "2\t1\t2\t2\n"},
        {"print(call(strfind, {'abc', 'b', 10}, 'x', function(m) print(m) end))",
         "bad argument #3 to `?' (out of range)\nnil\n"},
        {"print(strsub('abcdef', 2, -2), strsub('abc', -10, 10), strbyte('A'), strchar(72, 105), strrep('ab', 3))",
         "bcde\tabc\t65\tHi\tababab\n"},
        {"print(strupper('aBc'), strlower('AbC'), strfind('x(y)', '%((%a)%)'))", "ABC\tabc\t2\t4\ty\n"},
        {"print(write('a', 1, '\\n') == _STDOUT)", "a1\n1\n"},
        {"print(strsub(tostring(_STDOUT), 1, 12), type(_STDIN), tag(_STDERR))", "userdata(6):\tuserdata\t6\n"},
        {"foreachi({1, nil, 3; n = 3}, function(i, v) print(i, v) end)", "1\t1\n2\tnil\n3\t3\n"},
        {"print(foreach({5}, function(k, v) return k + v end), foreachi({7}, function(i, v) return nil end))", "6\n"},
        {"print(call(error, {{}}, 'x', function(m) print(m) end))",
         "bad argument #1 to `?' (string expected, got table)\nnil\n"},
        {"print(call(assert, {nil, 'm'}, 'x', function(m) print('[' .. m .. ']') end), assert(1))",
         "[assertion failed!  m]\nnil\n"},
        {"print(call(error, {'e'}, 'x', nil), call(function(a, b) return b, a end, {1, 2}))", "nil\t2\t1\n"},
        {"tostring = function(v) return 'T' end print(1, nil)", "T\tT\n"},
        {"print(rawget({a = 1}, 'a'), rawset({}, 'b', 2).b, getglobal('print') == print)", "1\t2\t1\n"},
        {"print(type(pairs), type(string), type(setmetatable), _VERSION)", "nil\tnil\tnil\tLua 4.0\n"},
        {"print(dostring('return 1 + 2'), dostring('x ='))", "3\tnil\tsyntax error\n"},
        {"print(floor(sin(90) + 0.5), mod(7, 3), max(1, 5, 3), PI > 3)", "1\t1\t5\t1\n"},
    };
    // Each case runs on its own state through ExpectOutputs.
    EXPECT_OUTPUTS(cases);
}

TEST(Lua40Scripts, ReadAtTheEndOfAFileGivesNothing)
{
    test::TempDir dir;
    std::string path = dir / "in.txt";
    // The file has no trailing newline, so three is the last word and everything after it reads at
    // the end of the file.
    test::WriteFile(path, "one\n2 three");
    // read() gives one, and read('*n', '*w') gives 2 and three. Every later read is at the end of
    // the file, so each print shows an empty line. The final readfrom() with no argument goes back
    // to the default input.
    std::string script = "readfrom('" + path + "') print(read()) print(read('*n', '*w')) print(read()) "
                         "print(read('*l', '*l')) print(read('*a')) readfrom()";
    Output r = RunBare(script);
    EXPECT_EQ(r.status, lua40::STATUS_OK) << r.err;
    EXPECT_EQ(r.out, "one\n2\tthree\n\n\n\n");
}

// What Lua 4.0 refuses is refused with its own message; the layer reports it as 4.0 does.
TEST(Lua40Scripts, SyntaxErrorsReadAs40Reports)
{
    // The chunk name passed is the script itself, so messages read `in string "..."`. A script
    // longer than one line is cut at its first newline and followed by ..., as in "local x =
    // 1...".
    const ScriptCase cases[] = {
        {"x = = 1", "<expression> expected;\n  last token read: `=' at line 1 in string \"x = = 1\""},
        {"a = 5 % 3", "<name> expected;\n  last token read: `3' at line 1 in string \"a = 5 % 3\""},
        {"function a.b.c() end", "`(' expected;\n  last token read: `.' at line 1 in string \"function a.b.c() end\""},
        {"local x = 1\nfunction f() return x end",
         "cannot access a variable in outer scope;\n  last token read: `x' at line 2 in string \"local x = 1...\""},
        {"local x f = function() local y return %y end",
         "upvalue must be global or local to immediately outer scope;\n  last token read: `y' at line 1 in string"
         " \"local x f = function() local y return %y end\""},
        {"print(%x)", "cannot access upvalue in main;\n  last token read: `x' at line 1 in string \"print(%x)\""},
        {"t = {1, x = 2}", "`}' expected;\n  last token read: `=' at line 1 in string \"t = {1, x = 2}\""},
        {"for k in t do end", "`=' or `,' expected;\n  last token read: `in' at line 1 in string \"for k in t do end\""},
        {"for k, v in next, t do end",
         "`do' expected;\n  last token read: `,' at line 1 in string \"for k, v in next, t do end\""},
        {"if x then\n\nx = 1", "`end' expected (to close `if' at line 1);\n  last token read: `<eof>' at line 3 in "
                              "string \"if x then...\""},
        {"x = 3..2", "ambiguous syntax (decimal point x string concatenation);\n  last token read: `3..' at line 1 in "
                     "string \"x = 3..2\""},
        {"s = 'abc", "unfinished string;\n  last token read: `'abc' at line 1 in string \"s = 'abc\""},
        {"s = [[abc", "unfinished long string;\n  last token read: `<eof>' at line 1 in string \"s = [[abc\""},
        {"x = 1;;", "<statement> expected;\n  last token read: `;' at line 1 in string \"x = 1;;\""},
        {"return 1 x = 2", "<eof> expected;\n  last token read: `x' at line 1 in string \"return 1 x = 2\""},
        {"%x = 1", "cannot access upvalue in main;\n  last token read: `x' at line 1 in string \"%x = 1\""},
        {"f = function() %print = 1 end",
         "syntax error;\n  last token read: `=' at line 1 in string \"f = function() %print = 1 end\""},
    };
    // Translate must return false for each case and give exactly the 4.0 message.
    for (const ScriptCase& c : cases)
    {
        std::string code;
        std::string error;
        EXPECT_FALSE(lua40::Translate(c.script, std::strlen(c.script), c.script, code, error)) << c.script;
        EXPECT_EQ(error, c.expected) << c.script;
    }
    std::string code;
    std::string error;
    // A chunk name starting with @ names a file. The message then reads in file `scp\Level.scp',
    // without the @.
    EXPECT_FALSE(lua40::Translate("x = = 1", 7, "@scp\\Level.scp", code, error));
    EXPECT_EQ(error, "<expression> expected;\n  last token read: `=' at line 1 in file `scp\\Level.scp'");

    // Through DoBuffer the same error gives STATUS_SYNTAX, and stderr starts with error: followed
    // by the message.
    Output r = RunBare("x = = 1", "x = = 1");
    EXPECT_EQ(r.status, lua40::STATUS_SYNTAX);
    EXPECT_EQ(r.err.rfind("error: <expression> expected;\n  last token read: `=' at line 1 in string \"x = = 1\"", 0),
              0u)
        << r.err;
}

// Every token stays on its line: errors and hooks name the script's own lines.
TEST(Lua40Scripts, LinesAreKept)
{
    const char* script = "local a = [[\n\n]]\n"
                         "local b = 'x\\\ny'\n"
                         "f = function(x)\n"
                         "  return %a .. x\n"
                         "end\n"
                         "\n"
                         "local t = {1,\n"
                         "  2 < 3}\n"
                         "print(getinfo(1, 'l').currentline)\n"
                         "local c = nil + 1\n";
    // The @ chunk name makes the error name lines.lua:13.
    Output r = RunBare(script, "@lines.lua");
    EXPECT_EQ(r.status, lua40::STATUS_RUN);
    EXPECT_EQ(r.out, "12\n");
    EXPECT_NE(r.err.find("lines.lua:13: attempt to perform arithmetic"), std::string::npos) << r.err;

    // Translation must keep every newline of the source, so lines in the translated code match the
    // script's own lines one for one.
    std::string translated = lua40::Translate(script, std::strlen(script));
    EXPECT_EQ(std::count(translated.begin(), translated.end(), '\n'), std::count(script, script + std::strlen(script), '\n'));
}

// The error report starts with error: boom and a stack traceback, which names f and the line that
// defined it in e.lua.
TEST(Lua40Scripts, RuntimeErrorsReachErrorMessage)
{
    Output r = RunBare("function f() error('boom') end\nf()", "@e.lua");
    EXPECT_EQ(r.status, lua40::STATUS_RUN);
    EXPECT_EQ(r.err.rfind("error: boom\nstack traceback:\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("function `f' at line 1 [e.lua]"), std::string::npos) << r.err;

    // After assert fails, the chunk stops: after is never printed, and the message is assertion
    // failed! followed by two spaces and then why.
    r = RunBare("print('before') assert(nil, 'why') print('after')");
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.err.rfind("error: assertion failed!  why\n", 0), 0u) << r.err;
}
} // namespace

// Reserved words are told from names by their whole text: each word is reserved, and a name that
// shares its length, its first letter or its start stays a name.
TEST(Lua40Scripts, ReservedWordsAndTheNamesBesideThem)
{
    // Assigning to any of these words must fail to translate, because each one is reserved.
    const char* const words[] = {"and",   "break", "do",  "else", "elseif", "end",    "for",  "function", "if",
                                 "local", "nil",   "not", "or",   "repeat", "return", "then", "until",    "while"};
    for (const char* word : words)
    {
        std::string script = std::string(word) + " = 1";
        std::string code;
        std::string error;
        EXPECT_FALSE(lua40::Translate(script.data(), script.size(), script, code, error)) << word;
    }
    // Each name shares a length, a first letter or a start with a reserved word, or differs only
    // in case or by an underscore. All 21 must assign as names, and their values 1 to 21 add up to
    // 231.
    Output r = RunBare("an, dox, els, elsif, ends, fo, functio, iff, locals, nit, note, o, repeal, returns, thin, "
                       "untie, whilst, End, NIL, _and, and_ = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, "
                       "17, 18, 19, 20, 21\n"
                       "print(an + dox + els + elsif + ends + fo + functio + iff + locals + nit + note + o + repeal + "
                       "returns + thin + untie + whilst + End + NIL + _and + and_)");
    EXPECT_EQ(r.status, lua40::STATUS_OK) << r.err;
    EXPECT_EQ(r.out, "231\n");
}
