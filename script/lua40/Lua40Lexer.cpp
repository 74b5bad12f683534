// The Lua 4.0 scanner.
//
// Differences from Lua 5.1's that matter to scripts: "--" always comments to the end of the
// line ("--[[" too); long strings "[[...]]" nest and keep a newline that follows "[[" at once;
// only "\n" ends a line ("\r" is a blank); "true", "false" and "in" are names. Strings are given
// to the emitter as Lua 5.1 quoted literals whose line breaks stand where the source's are,
// so that line numbers survive the translation.
#include "script/lua40/Lua40Syntax.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lua40
{
namespace syntax
{
namespace
{
// Scans Lua 4.0 source into tokens for the translator: Next skips blanks and comments and fills a
// TokenInfo with its type, lines, source text and, for strings, a Lua 5.1 double-quoted literal
// built by AppendEscaped and AppendLineBreak. Names are matched against the reserved words by
// ReservedWord, and names point into the source buffer. Every scanning error goes through Error,
// which throws SyntaxError with Lua 4.0's message layout; ChunkId builds the chunk part of that
// message. RESERVED is indexed by token minus TK_AND, so its order must match the reserved tokens
// from TK_AND to TK_WHILE.
const char* const RESERVED[] = {"and",   "break", "do",  "else", "elseif", "end",    "for",  "function", "if",
                                "local", "nil",   "not", "or",   "repeat", "return", "then", "until",    "while"};

// Appends a character of a string's value to its Lua 5.1 literal.
void AppendEscaped(std::string& literal, unsigned char c)
{
    // The literal is always double-quoted whatever the source delimiter, so only '"' and '\\' need
    // a backslash here.
    if (c == '"' || c == '\\')
    {
        literal += '\\';
        literal += static_cast<char>(c);
    }
    else if (c >= 32 && c < 127)
        literal += static_cast<char>(c);
    else
    {
        char buffer[8];
        // Three padded digits keep a following digit out of the escape: byte 1 before "2" becomes
        // "\0012", not "\12".
        std::snprintf(buffer, sizeof(buffer), "\\%03u", c);
        literal += buffer;
    }
}

// A line break of the source inside a string: the same break in the literal.
void AppendLineBreak(std::string& literal) { literal += "\\\n"; }
} // namespace

// Picks the word by length and first letter, so memcmp over length bytes only meets words of
// exactly that length; "true", "false" and "in" are not listed and come back as TK_NAME.
int ReservedWord(const char* name, size_t length)
{
    // By length and first letter, then one comparison at most.
    auto is = [&](const char* word, int token) { return std::memcmp(name, word, length) == 0 ? token : TK_NAME; };
    switch (length)
    {
    case 2:
        switch (name[0])
        {
        case 'd':
            return is("do", TK_DO);
        case 'i':
            return is("if", TK_IF);
        case 'o':
            return is("or", TK_OR);
        }
        break;
    case 3:
        switch (name[0])
        {
        case 'a':
            return is("and", TK_AND);
        case 'e':
            return is("end", TK_END);
        case 'f':
            return is("for", TK_FOR);
        case 'n':
            // "nil" and "not" share length and first letter; the second letter tells them apart.
            return name[1] == 'i' ? is("nil", TK_NIL) : is("not", TK_NOT);
        }
        break;
    case 4:
        switch (name[0])
        {
        case 'e':
            return is("else", TK_ELSE);
        case 't':
            return is("then", TK_THEN);
        }
        break;
    case 5:
        switch (name[0])
        {
        case 'b':
            return is("break", TK_BREAK);
        case 'l':
            return is("local", TK_LOCAL);
        case 'u':
            return is("until", TK_UNTIL);
        case 'w':
            return is("while", TK_WHILE);
        }
        break;
    case 6:
        switch (name[0])
        {
        case 'e':
            return is("elseif", TK_ELSEIF);
        case 'r':
            // "repeat" and "return" differ first at the third letter.
            return name[2] == 'p' ? is("repeat", TK_REPEAT) : is("return", TK_RETURN);
        }
        break;
    case 8:
        return is("function", TK_FUNCTION);
    }
    return TK_NAME;
}

// Gives the fixed spelling of a token; names, numbers and strings have none and give "", which
// ErrorAt uses to fall back to the token's own text.
std::string TokenText(int token)
{
    if (token < 256)
        return std::string(1, static_cast<char>(token));
    if (token >= TK_AND && token <= TK_WHILE)
        return RESERVED[token - TK_AND];
    switch (token)
    {
    case TK_CONCAT:
        return "..";
    case TK_DOTS:
        return "...";
    case TK_EQ:
        return "==";
    case TK_GE:
        return ">=";
    case TK_LE:
        return "<=";
    case TK_NE:
        return "~=";
    case TK_EOS:
        return "<eof>";
    default:
        return "";
    }
}

// Lua 4.0's chunk name within an 80-character buffer. For "@" the room is 80 minus 13 = 67, so a
// longer path keeps its last 67 characters after "...". For source text the room is 63; "x=1\ny=2"
// gives string "x=1...".
std::string ChunkId(const std::string& source)
{
    constexpr size_t BUFFER = 80;
    if (!source.empty() && source[0] == '=')
        return source.substr(1, BUFFER - 1);
    if (!source.empty() && source[0] == '@')
    {
        std::string name = source.substr(1);
        size_t room = BUFFER - sizeof("file `...%s'");
        if (name.size() > room)
            return "file `..." + name.substr(name.size() - room) + "'";
        return "file `" + name + "'";
    }
    size_t room = BUFFER - sizeof("string \"%.*s...\"");
    size_t length = source.find('\n');
    if (length == std::string::npos)
        length = source.size();
    if (length > room)
        length = room;
    if (length < source.size())
        return "string \"" + source.substr(0, length) + "...\"";
    return "string \"" + source + "\"";
}

Lexer::Lexer(const char* source, size_t size, std::string chunkId)
    : m_Source(source), m_Size(size), m_ChunkId(std::move(chunkId))
{
}

void Lexer::Error(const std::string& message, std::string_view tokenText) const
{
    // The message is cut to 99 characters, the token to 30 and the chunk name to 80; the line is
    // the scanner's current line, not the token's start.
    std::string text = message.substr(0, 99) + ";\n  last token read: `" + std::string(tokenText.substr(0, 30)) +
                       "' at line " +
                       std::to_string(m_Line) + " in " + m_ChunkId.substr(0, 80);
    throw SyntaxError(text);
}

void Lexer::ErrorAt(const std::string& message, const TokenInfo& token) const
{
    std::string text = TokenText(token.type);
    // Error throws, so the second call runs only for tokens without a fixed spelling.
    if (!text.empty())
        Error(message, text);
    Error(message, token.type == TK_NAME ? token.name : std::string_view(token.text));
}

void Lexer::Next(TokenInfo& token)
{
    token.text.clear();
    token.literal.clear();
    token.name = {};
    for (;;)
    {
        // Set on every pass so that it is the line where the token begins after skipped blanks and
        // comments; token.line is set after the token and is later for long strings spanning
        // lines.
        token.startLine = m_Line;
        int c = Current();
        switch (c)
        {
        // End of input; the reported line is the last one.
        case -1:
            token.type = TK_EOS;
            token.line = m_Line;
            return;
        case '\n':
            ++m_Pos;
            ++m_Line;
            continue;
        case ' ':
        case '\t':
        case '\r':
            ++m_Pos;
            continue;
        case '-':
            ++m_Pos;
            if (Current() != '-')
            {
                token.type = '-';
                break;
            }
            // The newline is left in place so the next pass counts it; "--[[" is treated the same
            // way.
            while (Current() != -1 && Current() != '\n')
                ++m_Pos;
            continue;
        case '[':
            ++m_Pos;
            if (Current() != '[')
            {
                token.type = '[';
                break;
            }
            ReadLongString(token);
            break;
        case '=':
        case '<':
        case '>':
        case '~': {
            ++m_Pos;
            // A lone '=', '<', '>' or '~' is returned as its own character.
            if (Current() != '=')
            {
                token.type = c;
                break;
            }
            ++m_Pos;
            token.type = c == '=' ? TK_EQ : c == '<' ? TK_LE : c == '>' ? TK_GE : TK_NE;
            break;
        }
        case '"':
        case '\'':
            ReadString(c, token);
            break;
        case '.':
            ++m_Pos;
            if (Current() == '.')
            {
                ++m_Pos;
                if (Current() == '.')
                {
                    ++m_Pos;
                    token.type = TK_DOTS;
                }
                else
                    token.type = TK_CONCAT;
                break;
            }
            if (!std::isdigit(Current()))
            {
                token.type = '.';
                break;
            }
            // Steps back onto the point so that ReadNumber reads ".5" whole.
            --m_Pos;
            ReadNumber(token);
            break;
        default:
            if (c >= '0' && c <= '9')
            {
                ReadNumber(token);
                break;
            }
            if (std::isalpha(c) || c == '_')
            {
                size_t start = m_Pos;
                while (Current() != -1 && (std::isalnum(Current()) || Current() == '_'))
                    ++m_Pos;
                // The view points into the source, so the source must outlive the token.
                token.name = std::string_view(m_Source + start, m_Pos - start);
                token.type = ReservedWord(token.name.data(), token.name.size());
                break;
            }
            if (std::iscntrl(c))
            {
                char buffer[8];
                // A control byte is shown in hex, e.g. byte 1 as "0x01".
                std::snprintf(buffer, sizeof(buffer), "0x%02X", c);
                Error("invalid control char", buffer);
            }
            // Any other character is a token of its own.
            ++m_Pos;
            token.type = c;
            break;
        }
        token.line = m_Line;
        return;
    }
}

void Lexer::ReadNumber(TokenInfo& token)
{
    size_t start = m_Pos;
    auto digits = [&] {
        while (Current() >= '0' && Current() <= '9')
            ++m_Pos;
    };
    digits();
    if (Current() == '.')
    {
        ++m_Pos;
        // "1..x" is rejected rather than read as 1 followed by concatenation.
        if (Current() == '.')
        {
            ++m_Pos;
            token.text.assign(m_Source + start, m_Pos - start);
            Error("ambiguous syntax (decimal point x string concatenation)", token.text);
        }
    }
    digits();
    if (Current() == 'e' || Current() == 'E')
    {
        ++m_Pos;
        if (Current() == '+' || Current() == '-')
            ++m_Pos;
        digits();
    }
    token.text.assign(m_Source + start, m_Pos - start);
    char* end = nullptr;
    // strtod must consume the whole text: "1e" stops at 'e' and is reported as a malformed number.
    token.number = std::strtod(token.text.c_str(), &end);
    if (end == token.text.c_str() || *end != '\0')
        Error("malformed number", token.text);
    token.type = TK_NUMBER;
}

void Lexer::ReadString(int delimiter, TokenInfo& token)
{
    // text holds the delimiters and the decoded characters; literal holds the Lua 5.1 form.
    token.text = static_cast<char>(delimiter);
    token.literal = "\"";
    ++m_Pos;
    while (Current() != delimiter)
    {
        int c = Current();
        // An unescaped newline or the end of input inside a quoted string is an error.
        if (c == -1 || c == '\n')
            Error("unfinished string", token.text);
        if (c != '\\')
        {
            token.text += static_cast<char>(c);
            AppendEscaped(token.literal, static_cast<unsigned char>(c));
            ++m_Pos;
            continue;
        }
        ++m_Pos;
        c = Current();
        int value;
        switch (c)
        {
        case 'a':
            value = '\a';
            break;
        case 'b':
            value = '\b';
            break;
        case 'f':
            value = '\f';
            break;
        case 'n':
            value = '\n';
            break;
        case 'r':
            value = '\r';
            break;
        case 't':
            value = '\t';
            break;
        case 'v':
            value = '\v';
            break;
        // A backslash before a newline keeps a newline in the value and a line break in the
        // literal, and the line is counted.
        case '\n':
            ++m_Pos;
            ++m_Line;
            token.text += '\n';
            AppendLineBreak(token.literal);
            continue;
        case -1:
            // Consuming nothing, the loop next sees -1 and raises the unfinished string error.
            continue; // reported as an unfinished string
        default:
            if (c >= '0' && c <= '9')
            {
                int number = 0;
                int count = 0;
                do
                {
                    number = number * 10 + (Current() - '0');
                    ++m_Pos;
                } while (++count < 3 && Current() >= '0' && Current() <= '9');
                if (number > 255)
                    Error("escape sequence too large", token.text);
                token.text += static_cast<char>(number);
                AppendEscaped(token.literal, static_cast<unsigned char>(number));
                continue;
            }
            // An unknown escape stands for its character, so "\q" is q.
            value = c;
            break;
        }
        ++m_Pos;
        token.text += static_cast<char>(value);
        AppendEscaped(token.literal, static_cast<unsigned char>(value));
    }
    ++m_Pos;
    token.text += static_cast<char>(delimiter);
    token.literal += '"';
    token.type = TK_STRING;
}

void Lexer::ReadLongString(TokenInfo& token)
{
    // At the second '['.
    ++m_Pos;
    token.text = "[[";
    token.literal = "\"";
    // Counts the inner "[[" pairs still open; "]]" closes the string only at zero.
    int nesting = 0;
    auto keep = [&](unsigned char c) {
        token.text += static_cast<char>(c);
        AppendEscaped(token.literal, c);
        ++m_Pos;
    };
    for (;;)
    {
        int c = Current();
        switch (c)
        {
        case -1:
            // Error throws, so this case does not fall into the next one.
            Error("unfinished long string", "<eof>");
        case '[':
            keep('[');
            if (Current() == '[')
            {
                ++nesting;
                keep('[');
            }
            continue;
        case ']':
            // The bound check comes before reading the second ']'.
            if (m_Pos + 1 < m_Size && m_Source[m_Pos + 1] == ']' && nesting == 0)
            {
                m_Pos += 2;
                token.text += "]]";
                token.literal += '"';
                token.type = TK_STRING;
                return;
            }
            keep(']');
            if (Current() == ']')
            {
                // A "]]" inside a nested pair closes that pair and stays in the value.
                --nesting;
                keep(']');
            }
            continue;
        case '\n':
            ++m_Pos;
            ++m_Line;
            token.text += '\n';
            // Every newline, including one right after the opening "[[", stays in the value and as
            // a line break in the literal.
            AppendLineBreak(token.literal);
            continue;
        default:
            keep(static_cast<unsigned char>(c));
            continue;
        }
    }
}
} // namespace syntax
} // namespace lua40
