// Source translation of Lua 4.0 chunks for the Lua 5.1 loader.
//
// What differs between the two languages in the scripts' own text:
//  - "%name" reads the upvalue name; Lua 5.1 reaches the enclosing local by its plain name;
//  - "for k, v in t do" walks the table t; it becomes "for k, v in _FORIN40(t) do", whose helper
//    answers next and the table (and passes the explist of a Lua 5.1 loop through unchanged);
//  - "--[[" and "--[==[" are line comments in Lua 4.0 but open block comments in Lua 5.1;
//  - long strings "[[...]]" nest in Lua 4.0; a nested one is rewritten with a level bracket;
//  - "true" and "false" are plain names in Lua 4.0 (globals "__true" and "__false" here).
// Everything else (strings, numbers, line ends, spacing) is copied unchanged, so that line
// numbers in error messages stay those of the file.
#include "script/Lua40.h"

#include <cctype>
#include <vector>

namespace lua40
{
namespace
{
enum class TokenKind
{
    Name,
    Keyword,
    Symbol,
    Other
};

struct Token
{
    TokenKind kind;
    std::string text;
};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsKeyword(const std::string& word)
{
    static const char* const keywords[] = {"and",   "break", "do",  "else",  "elseif", "end",    "for",
                                           "function", "if", "in",  "local", "nil",    "not",    "or",
                                           "repeat", "return", "then", "until", "while"};
    for (const char* keyword : keywords)
        if (word == keyword)
            return true;
    return false;
}

class Translator
{
public:
    Translator(const char* source, size_t size) : m_Source(source), m_Size(size) { m_Out.reserve(size + size / 8 + 16); }

    std::string Run()
    {
        while (m_Pos < m_Size)
        {
            char c = m_Source[m_Pos];
            if (c == '-' && Peek(1) == '-')
                Comment();
            else if (c == '"' || c == '\'')
                QuotedString(c);
            else if (c == '[' && Peek(1) == '[')
                LongString();
            else if (c == '%')
                Percent();
            else if (std::isdigit(static_cast<unsigned char>(c)) ||
                     (c == '.' && std::isdigit(static_cast<unsigned char>(Peek(1)))))
                Number();
            else if (IsNameStart(c))
                Word();
            else if (std::isspace(static_cast<unsigned char>(c)))
                m_Out += m_Source[m_Pos++];
            else
                Symbol();
        }
        // An unterminated "for ... in" keeps its parenthesis open: the loader reports the error.
        return std::move(m_Out);
    }

private:
    char Peek(size_t offset) const { return m_Pos + offset < m_Size ? m_Source[m_Pos + offset] : '\0'; }

    void Remember(TokenKind kind, std::string text)
    {
        m_LastTokenEnd = m_Out.size();
        m_History.push_back({kind, std::move(text)});
        if (m_History.size() > 5)
            m_History.erase(m_History.begin());
    }

    void Comment()
    {
        m_Out += "--";
        m_Pos += 2;
        if (m_Pos < m_Size && m_Source[m_Pos] == '[')
            m_Out += ' '; // stays a line comment
        while (m_Pos < m_Size && m_Source[m_Pos] != '\n')
            m_Out += m_Source[m_Pos++];
    }

    void QuotedString(char quote)
    {
        m_Out += m_Source[m_Pos++];
        while (m_Pos < m_Size)
        {
            char c = m_Source[m_Pos];
            if (c == '\\' && m_Pos + 1 < m_Size)
            {
                m_Out += c;
                m_Out += m_Source[m_Pos + 1];
                m_Pos += 2;
                continue;
            }
            m_Out += c;
            ++m_Pos;
            if (c == quote || c == '\n')
                break;
        }
        Remember(TokenKind::Other, "string");
    }

    void LongString()
    {
        size_t start = m_Pos + 2;
        size_t pos = start;
        int depth = 1;
        bool nested = false;
        while (pos < m_Size)
        {
            if (m_Source[pos] == '[' && pos + 1 < m_Size && m_Source[pos + 1] == '[')
            {
                ++depth;
                nested = true;
                pos += 2;
            }
            else if (m_Source[pos] == ']' && pos + 1 < m_Size && m_Source[pos + 1] == ']')
            {
                if (--depth == 0)
                    break;
                pos += 2;
            }
            else
                ++pos;
        }
        if (depth != 0)
        {
            // Unterminated: copied as it is, the loader reports it.
            m_Out.append(m_Source + m_Pos, m_Size - m_Pos);
            m_Pos = m_Size;
            return;
        }
        std::string content(m_Source + start, pos - start);
        if (!nested)
            m_Out += "[[" + content + "]]";
        else
        {
            std::string level = "=";
            while (content.find("]" + level + "]") != std::string::npos)
                level += '=';
            m_Out += "[" + level + "[" + content + "]" + level + "]";
        }
        m_Pos = pos + 2;
        Remember(TokenKind::Other, "string");
    }

    void Percent()
    {
        size_t next = m_Pos + 1;
        while (next < m_Size && std::isspace(static_cast<unsigned char>(m_Source[next])))
            ++next;
        if (next < m_Size && IsNameStart(m_Source[next]))
        {
            ++m_Pos; // the upvalue is its plain name
            return;
        }
        Symbol();
    }

    void Number()
    {
        size_t start = m_Pos;
        while (m_Pos < m_Size)
        {
            char c = m_Source[m_Pos];
            if (IsNameChar(c) || c == '.')
                ++m_Pos;
            else if ((c == '+' || c == '-') && (m_Source[m_Pos - 1] == 'e' || m_Source[m_Pos - 1] == 'E'))
                ++m_Pos;
            else
                break;
        }
        m_Out.append(m_Source + start, m_Pos - start);
        Remember(TokenKind::Other, "number");
    }

    void Word()
    {
        size_t start = m_Pos;
        while (m_Pos < m_Size && IsNameChar(m_Source[m_Pos]))
            ++m_Pos;
        std::string word(m_Source + start, m_Pos - start);
        if (word == "true" || word == "false")
        {
            size_t dot = m_Out.find_last_not_of(" \t\r\n");
            if (!m_History.empty() && m_History.back().kind == TokenKind::Symbol && m_History.back().text == "." &&
                dot != std::string::npos && m_Out[dot] == '.' && (dot == 0 || m_Out[dot - 1] != '.'))
            {
                // A field of that name: t.true is t["true"].
                m_Out.erase(dot, 1);
                m_Out += "[\"" + word + "\"]";
            }
            else
                m_Out += "__" + word;
            Remember(TokenKind::Name, word);
            return;
        }
        if (!IsKeyword(word))
        {
            m_Out += word;
            Remember(TokenKind::Name, word);
            return;
        }
        if (word == "in" && StartsForIn())
        {
            m_Out += "in _FORIN40(";
            m_PendingForIn.push_back(m_BlockDepth);
            Remember(TokenKind::Keyword, word);
            return;
        }
        if (word == "do")
        {
            if (!m_PendingForIn.empty() && m_PendingForIn.back() == m_BlockDepth)
            {
                m_PendingForIn.pop_back();
                m_Out.insert(m_LastTokenEnd, ")");
            }
            ++m_BlockDepth;
        }
        else if (word == "function" || word == "if" || word == "repeat")
            ++m_BlockDepth;
        else if (word == "end" || word == "until")
        {
            if (m_BlockDepth > 0)
                --m_BlockDepth;
        }
        m_Out += word;
        Remember(TokenKind::Keyword, word);
    }

    // "for NAME in" or "for NAME , NAME in".
    bool StartsForIn() const
    {
        size_t n = m_History.size();
        auto is = [&](size_t back, TokenKind kind, const char* text) {
            if (back > n)
                return false;
            const Token& token = m_History[n - back];
            return token.kind == kind && (!text || token.text == text);
        };
        if (is(1, TokenKind::Name, nullptr) && is(2, TokenKind::Keyword, "for"))
            return true;
        return is(1, TokenKind::Name, nullptr) && is(2, TokenKind::Symbol, ",") && is(3, TokenKind::Name, nullptr) &&
               is(4, TokenKind::Keyword, "for");
    }

    void Symbol()
    {
        char c = m_Source[m_Pos++];
        m_Out += c;
        Remember(TokenKind::Symbol, std::string(1, c));
    }

    const char* m_Source;
    size_t m_Size;
    size_t m_Pos = 0;
    std::string m_Out;
    std::vector<Token> m_History;
    std::vector<int> m_PendingForIn;
    int m_BlockDepth = 0;
    size_t m_LastTokenEnd = 0; // output position after the last token (not comment or blank)
};
} // namespace

std::string Translate(const char* source, size_t size)
{
    if (!source || size == 0)
        return std::string();
    return Translator(source, size).Run();
}
} // namespace lua40
