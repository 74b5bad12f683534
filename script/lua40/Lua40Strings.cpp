// Lua 4.0's string library: strlen, strsub, strlower, strupper, strchar, strrep, strbyte,
// format, strfind and gsub, with 4.0's patterns.
//
// Where 4.0 differs from 5.1: numbers given as texts convert with "%.16g"; format takes
// positional items ("%2$s"); in patterns "%f" is a literal f, "()" captures an empty string
// and "%0" (or a capture index beyond the captures) is an error; strfind with a fourth
// argument, even nil, searches plainly, and refuses a start outside the text; gsub takes a
// text or a function as replacement, nothing else.
#include "script/lua40/Lua40.h"
#include "script/lua40/Lua40Internal.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace lua40
{
namespace detail
{
namespace
{
constexpr int MAX_CAPTURES = 32;
constexpr long CAP_UNFINISHED = -1;
constexpr char ESC = '%';
constexpr const char* SPECIALS = "^$*+?.([%-";
constexpr int MAX_MATCH_DEPTH = 5000; // nested pattern items (the C stack's guard)

// Turns a negative position into one counted from the end, with -1 as the last character. For
// length 5, -1 gives 5 and -5 gives 1, while -6 gives 0, which callers either clamp or refuse.
// Non-negative positions pass through unchanged.
long Relative(long position, size_t length)
{
    return position >= 0 ? position : static_cast<long>(length) + position + 1;
}

int StrLen(lua_State* L)
{
    size_t length = 0;
    CheckText(L, 1, &length);
    lua_pushnumber(L, static_cast<double>(length));
    return 1;
}

// Positions are 1-based and inclusive, and out-of-range ends are clamped rather than refused. For
// "hello", strsub(s, -3) gives start 3 and end 5, so "llo"; strsub(s, 4, 2) gives the empty
// string.
int StrSub(lua_State* L)
{
    size_t length = 0;
    const char* s = CheckText(L, 1, &length);
    long start = Relative(CheckLong(L, 2), length);
    long end = Relative(OptLong(L, 3, -1), length);
    // A start of 0 or below, including a negative start beyond the length, begins at the first
    // character.
    if (start < 1)
        start = 1;
    if (end > static_cast<long>(length))
        end = static_cast<long>(length);
    if (start <= end)
        lua_pushlstring(L, s + start - 1, static_cast<size_t>(end - start + 1));
    else
        lua_pushstring(L, "");
    return 1;
}

// Copies the text with its length so that embedded zeros survive, then maps each byte through the
// given ctype function. Each byte is passed as an unsigned char value, because these functions
// take only EOF or such values.
int ChangeCase(lua_State* L, int (*change)(int))
{
    size_t length = 0;
    const char* s = CheckText(L, 1, &length);
    std::string result(s, length);
    for (char& c : result)
        c = static_cast<char>(change(static_cast<unsigned char>(c)));
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

int StrLower(lua_State* L) { return ChangeCase(L, std::tolower); }
int StrUpper(lua_State* L) { return ChangeCase(L, std::toupper); }

// Every argument becomes exactly one byte of the result, in argument order.
int StrChar(lua_State* L)
{
    int n = lua_gettop(L);
    std::string result;
    for (int i = 1; i <= n; ++i)
    {
        int c = static_cast<int>(CheckNumber(L, i));
        // Refuses numbers outside 0..255: 256 truncates to byte 0, which compares unequal to 256,
        // so it raises instead of wrapping.
        if (static_cast<unsigned char>(c) != c)
            ArgError(L, i, "invalid value");
        result += static_cast<char>(c);
    }
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

// A count of zero or below gives the empty string; otherwise the text is appended count times to a
// luaL_Buffer.
int StrRep(lua_State* L)
{
    size_t length = 0;
    const char* s = CheckText(L, 1, &length);
    long n = CheckLong(L, 2);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    while (n-- > 0)
        luaL_addlstring(&buffer, s, length);
    luaL_pushresult(&buffer);
    return 1;
}

// Unlike strsub, a position outside 1..length raises instead of being clamped: strbyte("ab", -2)
// is 97, and strbyte("ab", 3) raises.
int StrByte(lua_State* L)
{
    size_t length = 0;
    const char* s = CheckText(L, 1, &length);
    long position = Relative(OptLong(L, 2, 1), length);
    if (!(position > 0 && static_cast<size_t>(position) <= length))
        ArgError(L, 2, "out of range");
    lua_pushnumber(L, static_cast<unsigned char>(s[position - 1]));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Patterns

struct Capture
{
    // One past the subject's last byte. Every matcher stops here instead of at a zero, so embedded
    // zeros in the subject match like any other byte.
    const char* sourceEnd;
    // Captures opened so far in the current attempt; StrFind and Gsub reset it to zero before each
    // attempt.
    int level;
    // Current Match nesting, raised and lowered by DepthGuard; StrFind and Gsub set it to zero
    // before matching.
    int depth;
    struct
    {
        const char* init;
        // Stays at CAP_UNFINISHED from "(" until the matching ")" closes the capture.
        long length;
    } capture[MAX_CAPTURES];
};

// Receives the capture digit as a character, so '1' maps to slot 0. "%0" becomes -1 and is
// refused, as is a digit above the captures opened so far or one naming a capture that is still
// open.
int CheckCapture(lua_State* L, int l, Capture& cap)
{
    l -= '1';
    if (!(0 <= l && l < cap.level && cap.capture[l].length != CAP_UNFINISHED))
        Raise(L, "invalid capture index");
    return l;
}

// Scans from the most recent capture, so ")" closes the innermost "(" still open; a ")" with no
// capture open is an error.
int CaptureToClose(lua_State* L, Capture& cap)
{
    int level = cap.level;
    for (--level; level >= 0; --level)
        if (cap.capture[level].length == CAP_UNFINISHED)
            return level;
    Raise(L, "invalid pattern capture");
}

// Returns the position just past one item at p, without any quantifier. "%x" spans two characters,
// a "[...]" set runs through its closing bracket, and anything else is one character.
const char* ClassEnd(lua_State* L, const char* p)
{
    switch (*p++)
    {
    case ESC:
        if (*p == '\0')
            Raise(L, "malformed pattern (ends with `%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            ++p;
        // Because this is a do-while, a "]" right after "[" or "[^" is a member rather than the
        // end, so "[]]" is a set holding "]". An escaped character is skipped, so "%]" does not
        // close the set.
        do
        {
            if (*p == '\0')
                Raise(L, "malformed pattern (missing `]')");
            if (*(p++) == ESC && *p != '\0')
                ++p;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// Upper-case class letters give the complement: "%d" matches digits and "%D" matches everything
// else. Any other character after "%" matches only itself, which is how "%f" and "%." are
// literals.
bool MatchClass(int c, int cl)
{
    bool result;
    switch (std::tolower(cl))
    {
    case 'a':
        result = std::isalpha(c);
        break;
    case 'c':
        result = std::iscntrl(c);
        break;
    case 'd':
        result = std::isdigit(c);
        break;
    case 'l':
        result = std::islower(c);
        break;
    case 'p':
        result = std::ispunct(c);
        break;
    case 's':
        result = std::isspace(c);
        break;
    case 'u':
        result = std::isupper(c);
        break;
    case 'w':
        result = std::isalnum(c);
        break;
    case 'x':
        result = std::isxdigit(c);
        break;
    case 'z':
        result = c == 0;
        break;
    default:
        return cl == c;
    }
    return std::islower(cl) ? result : !result;
}

// p points at "[" and endClass at the closing "]". A leading "^" flips every result. A range such
// as "a-z" compares unsigned bytes. A "-" placed last is literal, because the range test needs a
// character after it inside the set.
bool MatchBracketClass(int c, const char* p, const char* endClass)
{
    bool sign = true;
    if (*(p + 1) == '^')
    {
        sign = false;
        ++p;
    }
    while (++p < endClass)
    {
        if (*p == ESC)
        {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p)))
                return sign;
        }
        else if (*(p + 1) == '-' && p + 2 < endClass)
        {
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                return sign;
        }
        else if (static_cast<unsigned char>(*p) == c)
            return sign;
    }
    return !sign;
}

bool SingleMatch(int c, const char* p, const char* ep)
{
    switch (*p)
    {
    case '.':
        return true;
    case ESC:
        return MatchClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[':
        // ep comes from ClassEnd and lies just past the set, so ep - 1 is its "]".
        return MatchBracketClass(c, p, ep - 1);
    default:
        return static_cast<unsigned char>(*p) == c;
    }
}

const char* Match(lua_State* L, const char* s, const char* p, Capture& cap);

// Counts one Match nesting on construction and gives it back in the destructor, so every return
// path of Match restores the count.
struct DepthGuard
{
    DepthGuard(lua_State* L, Capture& cap) : m_Cap(cap)
    {
        if (++m_Cap.depth > MAX_MATCH_DEPTH)
            Raise(L, "pattern too complex");
    }
    ~DepthGuard() { --m_Cap.depth; }
    Capture& m_Cap;
};

// For "%bxy", p points at x with y after it. The subject must start with x; the count then rises
// at each x and falls at each y until it reaches zero. "%b()" on "(a(b))c" ends just after the
// second ")". With x equal to y, the next y closes, because the closing test comes first.
const char* MatchBalance(lua_State* L, const char* s, const char* p, Capture& cap)
{
    if (*p == 0 || *(p + 1) == 0)
        Raise(L, "unbalanced pattern");
    if (s >= cap.sourceEnd || *s != *p)
        return nullptr;
    int b = *p;
    int e = *(p + 1);
    int count = 1;
    while (++s < cap.sourceEnd)
    {
        if (*s == e)
        {
            if (--count == 0)
                return s + 1;
        }
        else if (*s == b)
            ++count;
    }
    return nullptr;
}

// Greedy repetition counts the run of characters the item matches, then tries the rest of the
// pattern from the longest run down to an empty one. For "a*b" on "aaab", the run of 3 is tried
// first.
const char* MaxExpand(lua_State* L, const char* s, const char* p, const char* ep, Capture& cap)
{
    long i = 0;
    while (s + i < cap.sourceEnd && SingleMatch(static_cast<unsigned char>(*(s + i)), p, ep))
        ++i;
    while (i >= 0)
    {
        const char* result = Match(L, s + i, ep + 1, cap);
        if (result)
            return result;
        --i;
    }
    return nullptr;
}

// Lazy "-" tries the rest of the pattern first, and takes one more matching character only when
// that fails.
const char* MinExpand(lua_State* L, const char* s, const char* p, const char* ep, Capture& cap)
{
    for (;;)
    {
        const char* result = Match(L, s, ep + 1, cap);
        if (result)
            return result;
        if (s < cap.sourceEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep))
            ++s;
        else
            return nullptr;
    }
}

// Opens a capture at s and matches the rest of the pattern. On failure the slot is given back, so
// a retry can reuse it. "()" closes at once with length 0, giving an empty string.
const char* StartCapture(lua_State* L, const char* s, const char* p, Capture& cap)
{
    int level = cap.level;
    if (level >= MAX_CAPTURES)
        Raise(L, "too many captures");
    cap.capture[level].init = s;
    cap.capture[level].length = CAP_UNFINISHED;
    cap.level = level + 1;
    const char* result = Match(L, s, p + 1, cap);
    if (!result)
        --cap.level;
    return result;
}

// Records the capture's length up to s. If the rest of the pattern fails, the capture is reopened
// so that a backtracking caller can close it again at another point.
const char* EndCapture(lua_State* L, const char* s, const char* p, Capture& cap)
{
    int l = CaptureToClose(L, cap);
    cap.capture[l].length = s - cap.capture[l].init;
    const char* result = Match(L, s, p + 1, cap);
    if (!result)
        cap.capture[l].length = CAP_UNFINISHED;
    return result;
}

// A back-reference such as "%1" needs at least the capture's length of bytes left in the subject,
// equal byte for byte to the capture.
const char* MatchCapture(lua_State* L, const char* s, int level, Capture& cap)
{
    int l = CheckCapture(L, level, cap);
    size_t length = static_cast<size_t>(cap.capture[l].length);
    if (static_cast<size_t>(cap.sourceEnd - s) >= length && std::memcmp(cap.capture[l].init, s, length) == 0)
        return s + length;
    return nullptr;
}

// Returns the end of a match of p at s, or null when there is none. Plain items advance within the
// loop, while captures, repetitions and "?" recurse so that a failure can backtrack.
const char* Match(lua_State* L, const char* s, const char* p, Capture& cap)
{
    DepthGuard guard(L, cap);
    for (;;)
    {
        switch (*p)
        {
        case '(':
            return StartCapture(L, s, p, cap);
        case ')':
            return EndCapture(L, s, p, cap);
        case ESC:
            if (std::isdigit(static_cast<unsigned char>(*(p + 1))))
            {
                s = MatchCapture(L, s, *(p + 1), cap);
                if (!s)
                    return nullptr;
                p += 2;
                continue;
            }
            if (*(p + 1) == 'b')
            {
                s = MatchBalance(L, s, p + 2, cap);
                if (!s)
                    return nullptr;
                // Skips "%bxy", four pattern characters; other escapes fall through to be matched
                // as a single class item.
                p += 4;
                continue;
            }
            break;
        case '\0':
            return s;
        // "$" anchors only as the pattern's last character; anywhere else it is an ordinary
        // character.
        case '$':
            if (*(p + 1) == '\0')
                return s == cap.sourceEnd ? s : nullptr;
            break;
        default:
            break;
        }
        // A single item, possibly repeated.
        const char* ep = ClassEnd(L, p);
        bool m = s < cap.sourceEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep);
        switch (*ep)
        {
        // "?" first tries the rest of the pattern with the character consumed, then without it.
        case '?': {
            const char* result;
            if (m && (result = Match(L, s + 1, ep + 1, cap)) != nullptr)
                return result;
            p = ep + 1;
            continue;
        }
        case '*':
            return MaxExpand(L, s, p, ep, cap);
        case '+':
            // "+" needs one match, then repeats greedily like "*".
            return m ? MaxExpand(L, s + 1, p, ep, cap) : nullptr;
        case '-':
            return MinExpand(L, s, p, ep, cap);
        default:
            if (!m)
                return nullptr;
            ++s;
            p = ep;
            continue;
        }
    }
}

// A capture left open at the end, as with the pattern "(a", cannot be returned and raises an
// error.
void PushOneCapture(lua_State* L, int i, const Capture& cap)
{
    long length = cap.capture[i].length;
    if (length == CAP_UNFINISHED)
        Raise(L, "unfinished capture");
    lua_pushlstring(L, cap.capture[i].init, static_cast<size_t>(length));
}

int PushCaptures(lua_State* L, const Capture& cap)
{
    // Reserves stack room for every capture plus some spare slots before pushing them.
    if (!lua_checkstack(L, cap.level + 20))
        Raise(L, "too many captures");
    for (int i = 0; i < cap.level; ++i)
        PushOneCapture(L, i, cap);
    return cap.level;
}

// An empty needle matches at the start of the text. Otherwise every offset is compared byte by
// byte, zeros included.
const char* FindPlain(const char* s, size_t length, const char* p, size_t patternLength)
{
    if (patternLength == 0)
        return s;
    if (patternLength > length)
        return nullptr;
    const char* last = s + (length - patternLength);
    for (const char* at = s; at <= last; ++at)
        if (std::memcmp(at, p, patternLength) == 0)
            return at;
    return nullptr;
}

int StrFind(lua_State* L)
{
    size_t length = 0;
    size_t patternLength = 0;
    const char* s = CheckText(L, 1, &length);
    const char* p = CheckText(L, 2, &patternLength);
    // init is 0-based. A start equal to length + 1 is accepted and searches the empty tail.
    long init = Relative(OptLong(L, 3, 1), length) - 1;
    if (!(0 <= init && static_cast<size_t>(init) <= length))
        ArgError(L, 3, "out of range");
    // Any fourth argument counts, even nil, because lua_gettop sees it. strpbrk stops at the
    // pattern's first zero, so a special character after a zero is not seen.
    if (lua_gettop(L) > 3 || std::strpbrk(p, SPECIALS) == nullptr)
    {
        const char* found = FindPlain(s + init, length - init, p, patternLength);
        if (found)
        {
            // The end is start plus length minus one: "abc" in "xabc" is found at offset 1 and
            // gives 2 and 4.
            lua_pushnumber(L, static_cast<double>(found - s + 1));
            lua_pushnumber(L, static_cast<double>(found - s + patternLength));
            return 2;
        }
    }
    else
    {
        std::string pattern(p); // patterns end at their first zero, as in Lua 4.0
        const char* pp = pattern.c_str();
        bool anchor = *pp == '^';
        if (anchor)
            ++pp;
        const char* s1 = s + init;
        Capture cap;
        cap.sourceEnd = s + length;
        cap.depth = 0;
        // Tries each start from init through the end itself, so an empty match at the very end is
        // found; a "^" pattern tries only the first start.
        do
        {
            // A failed attempt may leave captures behind, so the count is cleared before each
            // start.
            cap.level = 0;
            const char* result = Match(L, s1, pp, cap);
            if (result)
            {
                lua_pushnumber(L, static_cast<double>(s1 - s + 1));
                lua_pushnumber(L, static_cast<double>(result - s));
                return PushCaptures(L, cap) + 2;
            }
        } while (s1++ < cap.sourceEnd && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

// A text replacement inserts capture d for "%d", and "%" followed by any other character inserts
// that character; a trailing "%" adds nothing. Because only captures count, "%1" raises when the
// pattern has none. A function replacement is called with all captures, or with no arguments when
// the pattern has none. Its result is appended when ToText accepts it and dropped otherwise.
void AddReplacement(lua_State* L, luaL_Buffer& buffer, const Capture& cap)
{
    if (lua_type(L, 3) == LUA_TSTRING || lua_type(L, 3) == LUA_TNUMBER)
    {
        size_t length = 0;
        const char* text = CheckText(L, 3, &length);
        for (size_t i = 0; i < length; ++i)
        {
            if (text[i] != ESC)
            {
                luaL_addchar(&buffer, text[i]);
                continue;
            }
            ++i;
            if (i >= length || !std::isdigit(static_cast<unsigned char>(text[i])))
            {
                if (i < length)
                    luaL_addchar(&buffer, text[i]);
                continue;
            }
            // CheckCapture takes a non-const reference but only reads the capture.
            Capture& mutableCap = const_cast<Capture&>(cap);
            int level = CheckCapture(L, text[i], mutableCap);
            PushOneCapture(L, level, cap);
            luaL_addvalue(&buffer);
        }
        return;
    }
    lua_pushvalue(L, 3);
    int n = PushCaptures(L, cap);
    lua_call(L, n, 1);
    if (ToText(L, -1))
        luaL_addvalue(&buffer);
    else
        lua_pop(L, 1);
}

int Gsub(lua_State* L)
{
    size_t length = 0;
    const char* src = CheckText(L, 1, &length);
    std::string pattern(CheckText(L, 2));
    // The default of length + 1 allows one replacement at every position, including the end.
    long maxReplacements = OptLong(L, 4, static_cast<long>(length) + 1);
    if (!(lua_gettop(L) >= 3 && (lua_type(L, 3) == LUA_TSTRING || lua_type(L, 3) == LUA_TNUMBER ||
                                 lua_isfunction(L, 3))))
        ArgError(L, 3, "string or function expected");
    const char* p = pattern.c_str();
    bool anchor = *p == '^';
    if (anchor)
        ++p;
    // The replacements may run Lua code: keep the source text anchored on the stack.
    lua_pushvalue(L, 1);
    int keep = lua_gettop(L);
    Capture cap;
    cap.sourceEnd = src + length;
    cap.depth = 0;
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    long n = 0;
    // Each round either replaces a match or copies one byte. A non-empty match jumps past its
    // text, while an empty match or none copies one byte. So gsub("ab", "x*", "-") gives "-a-b-"
    // with count 3.
    while (n < maxReplacements)
    {
        cap.level = 0;
        const char* e = Match(L, src, p, cap);
        if (e)
        {
            ++n;
            AddReplacement(L, buffer, cap);
        }
        if (e && e > src)
            src = e;
        else if (src < cap.sourceEnd)
            luaL_addchar(&buffer, *src++);
        else
            break;
        if (anchor)
            break;
    }
    // Appends the rest of the source that the loop left untouched, which may be empty.
    luaL_addlstring(&buffer, src, static_cast<size_t>(cap.sourceEnd - src));
    luaL_pushresult(&buffer);
    lua_pushnumber(L, static_cast<double>(n));
    (void)keep;
    return 2;
}

// ---------------------------------------------------------------------------------------------
// format

void AddQuoted(lua_State* L, luaL_Buffer& buffer, int arg)
{
    // Wraps the text in double quotes. A quote, a backslash or a newline is preceded by a
    // backslash, so the newline stays a real line break. A zero byte becomes \000, and every other
    // byte is copied as is.
    size_t length = 0;
    const char* s = CheckText(L, arg, &length);
    luaL_addchar(&buffer, '"');
    for (size_t i = 0; i < length; ++i)
    {
        switch (s[i])
        {
        case '"':
        case '\\':
        case '\n':
            luaL_addchar(&buffer, '\\');
            luaL_addchar(&buffer, s[i]);
            break;
        case '\0':
            luaL_addlstring(&buffer, "\\000", 4);
            break;
        default:
            luaL_addchar(&buffer, s[i]);
        }
    }
    luaL_addchar(&buffer, '"');
}

// Builds the result item by item, with each item formatted by snprintf into a 512-byte buffer.
// Widths and precisions are held to two digits so that an item fits that buffer.
int Format(lua_State* L)
{
    int arg = 1;
    size_t formatLength = 0;
    const char* format = CheckText(L, arg, &formatLength);
    const char* end = format + formatLength;
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    while (format < end)
    {
        if (*format != '%')
        {
            luaL_addchar(&buffer, *format++);
            continue;
        }
        if (++format < end && *format == '%')
        {
            luaL_addchar(&buffer, *format++);
            continue;
        }
        // An item: [n$] flags width .precision conversion.
        const char* init = format;
        // "n$" takes a single digit and selects argument n + 1, since argument 1 is the format.
        // Later items without a position continue from it: format("%2$s %s", "a", "b", "c") gives
        // "b c".
        if (init + 1 < end && std::isdigit(static_cast<unsigned char>(*init)) && *(init + 1) == '$')
        {
            arg = *init - '0';
            init += 2;
        }
        ++arg;
        const char* q = init;
        while (q < end && std::strchr("-+ #0", *q))
            ++q;
        int width = 0;
        while (q < end && std::isdigit(static_cast<unsigned char>(*q)))
            ++q, ++width;
        int precision = 0;
        bool hasPrecision = false;
        if (q < end && *q == '.')
        {
            ++q;
            hasPrecision = true;
            while (q < end && std::isdigit(static_cast<unsigned char>(*q)))
                ++q, ++precision;
        }
        // "%100d" has a three-digit width and is refused. The 20-character limit keeps "%", the
        // spec, the conversion and the final zero within form.
        if (width > 2 || precision > 2 || q - init > 20)
            Raise(L, "invalid format (width or precision too long)");
        char form[32];
        form[0] = '%';
        size_t formLength = static_cast<size_t>(q - init);
        std::memcpy(form + 1, init, formLength);
        // A "%" ending the format yields conversion '\0', which reaches the invalid-option error.
        char conversion = q < end ? *q : '\0';
        form[formLength + 1] = conversion;
        form[formLength + 2] = '\0';
        format = q < end ? q + 1 : end;
        char item[512];
        switch (conversion)
        {
        case 'c':
        case 'd':
        case 'i':
            std::snprintf(item, sizeof(item), form, static_cast<int>(CheckNumber(L, arg)));
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            // Going through long long makes a negative number wrap instead of being undefined, so
            // -1 with "%x" prints all bits set.
            std::snprintf(item, sizeof(item), form,
                          static_cast<unsigned int>(static_cast<long long>(CheckNumber(L, arg))));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            std::snprintf(item, sizeof(item), form, CheckNumber(L, arg));
            break;
        case 'q':
            // "%q" appends the quoted text directly and ignores any flags, width or precision.
            AddQuoted(L, buffer, arg);
            continue;
        case 's': {
            size_t length = 0;
            const char* s = CheckText(L, arg, &length);
            // A text of 100 bytes or more without a precision skips snprintf, and its width with
            // it. "%.5s" still goes through snprintf and is cut to five bytes.
            if (!hasPrecision && length >= 100)
            {
                // Too long to be formatted: kept whole.
                lua_pushvalue(L, arg);
                luaL_addvalue(&buffer);
                continue;
            }
            std::snprintf(item, sizeof(item), form, s);
            break;
        }
        default:
            Raise(L, "invalid option in `format'");
        }
        luaL_addstring(&buffer, item);
    }
    luaL_pushresult(&buffer);
    return 1;
}
} // namespace

// Registers the ten functions under their Lua 4.0 names through SetFunctions.
void OpenStringLibrary(lua_State* L)
{
    static const luaL_Reg functions[] = {{"strlen", StrLen},     {"strsub", StrSub},   {"strlower", StrLower},
                                         {"strupper", StrUpper}, {"strchar", StrChar}, {"strrep", StrRep},
                                         {"strbyte", StrByte},   {"format", Format},   {"strfind", StrFind},
                                         {"gsub", Gsub},         {nullptr, nullptr}};
    SetFunctions(L, functions);
}
} // namespace detail
} // namespace lua40
