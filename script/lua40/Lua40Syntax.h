// The Lua 4.0 front end: tokens, the syntax tree of a chunk and the parser that builds it.
//
// The parser follows Lua 4.0's grammar and its compiler's rules: operator priorities ("and"
// and "or" share one), "%name" upvalues (a global or a local of the immediately enclosing
// function), no access to the locals of an enclosing function, table constructors in at most
// two parts, "for k, v in t" over one table. It resolves every name as local, upvalue or
// global, so that the emitter (Lua40Translate.cpp) can write Lua 5.1 that behaves as 4.0.
// The tree lives in an arena: one allocation per block of nodes, none per node, and no
// destructor to run. Errors are raised as SyntaxError with Lua 4.0's text ("...;\n  last token
// read: `x' at line N in string \"...\"").
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lua40
{
namespace syntax
{
// A syntax error with Lua 4.0's message.
class SyntaxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum Token : int
{
    // Single characters are their own code (below 256).
    TK_AND = 257,
    TK_BREAK,
    TK_DO,
    TK_ELSE,
    TK_ELSEIF,
    TK_END,
    TK_FOR,
    TK_FUNCTION,
    TK_IF,
    TK_LOCAL,
    TK_NIL,
    TK_NOT,
    TK_OR,
    TK_REPEAT,
    TK_RETURN,
    TK_THEN,
    TK_UNTIL,
    TK_WHILE,
    TK_NAME,
    TK_CONCAT,
    TK_DOTS,
    TK_EQ,
    TK_GE,
    TK_LE,
    TK_NE,
    TK_NUMBER,
    TK_STRING,
    TK_EOS
};

struct TokenInfo
{
    int type = TK_EOS;
    double number = 0;
    std::string_view name; // names: their bytes in the source
    std::string text;      // numbers and strings as read (shown in error messages)
    std::string literal;   // strings: a Lua 5.1 quoted literal with the same line breaks
    int startLine = 1;
    int line = 1; // line of the token's end
};

// Reads the tokens of a chunk as Lua 4.0's scanner does. Names are views of the source, which
// outlives the tokens.
class Lexer
{
public:
    Lexer(const char* source, size_t size, std::string chunkId);
    void Next(TokenInfo& token);
    int Line() const { return m_Line; }
    [[noreturn]] void Error(const std::string& message, std::string_view tokenText) const;
    [[noreturn]] void ErrorAt(const std::string& message, const TokenInfo& token) const;

private:
    int Current() const { return m_Pos < m_Size ? static_cast<unsigned char>(m_Source[m_Pos]) : -1; }
    void ReadNumber(TokenInfo& token);
    void ReadString(int delimiter, TokenInfo& token);
    void ReadLongString(TokenInfo& token);

    const char* m_Source;
    size_t m_Size;
    size_t m_Pos = 0;
    int m_Line = 1;
    std::string m_ChunkId;
};

// The reserved word a name is (TK_AND to TK_WHILE), or TK_NAME.
int ReservedWord(const char* name, size_t length);

std::string TokenText(int token);
// The chunk as Lua 4.0 names it in messages: file `name', string "first line...", or the name.
std::string ChunkId(const std::string& source);

// The memory of one syntax tree: nodes, lists and texts are carved out of large blocks and all
// given back at once. What lives in it is trivially destructible.
class Arena
{
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    void* Allocate(size_t size, size_t align)
    {
        size_t at = (m_Used + align - 1) & ~(align - 1);
        if (!m_Block || at + size > m_Capacity)
        {
            NewBlock(size + align);
            at = 0; // a new block is aligned for every type
        }
        m_Used = at + size;
        return m_Block + at;
    }

    template <class T> T* New()
    {
        static_assert(std::is_trivially_destructible<T>::value, "the arena runs no destructors");
        return new (Allocate(sizeof(T), alignof(T))) T();
    }

    // A copy of the text, kept with the tree.
    std::string_view Copy(std::string_view text)
    {
        if (text.empty())
            return {};
        char* bytes = static_cast<char*>(Allocate(text.size(), 1));
        std::memcpy(bytes, text.data(), text.size());
        return {bytes, text.size()};
    }

    // Blocks have this size unless one request is larger.
    static constexpr size_t BLOCK_SIZE = 64 * 1024;

private:
    void NewBlock(size_t atLeast);

    struct Held
    {
        char* bytes;
        size_t size;
    };
    std::vector<Held> m_Blocks;
    char* m_Block = nullptr;
    size_t m_Capacity = 0;
    size_t m_Used = 0;
};

// A growing array in an arena (its old storage stays in the arena until the tree goes).
template <class T> class List
{
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "list items are plain values");

public:
    void push_back(Arena& arena, const T& item)
    {
        if (m_Size == m_Capacity)
        {
            uint32_t capacity = m_Capacity ? m_Capacity * 2 : 4;
            T* items = static_cast<T*>(arena.Allocate(sizeof(T) * capacity, alignof(T)));
            if (m_Size)
                std::memcpy(static_cast<void*>(items), m_Items, sizeof(T) * m_Size);
            m_Items = items;
            m_Capacity = capacity;
        }
        new (&m_Items[m_Size++]) T(item);
    }
    T& emplace_back(Arena& arena)
    {
        push_back(arena, T());
        return back();
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T& operator[](size_t i) { return m_Items[i]; }
    const T& operator[](size_t i) const { return m_Items[i]; }
    T& back() { return m_Items[m_Size - 1]; }
    const T& back() const { return m_Items[m_Size - 1]; }
    T* begin() { return m_Items; }
    T* end() { return m_Items + m_Size; }
    const T* begin() const { return m_Items; }
    const T* end() const { return m_Items + m_Size; }
    void resize_down(size_t size)
    {
        if (size < m_Size)
            m_Size = static_cast<uint32_t>(size);
    }

private:
    T* m_Items = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};

enum class BinaryOp
{
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    Concat,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or
};

enum class UnaryOp
{
    Minus,
    Not
};

struct Function;
struct Block;

// A local variable of a function; its emitted name differs where Lua 5.1 reserves the name.
struct LocalVar
{
    std::string_view name;
    std::string_view emitted;
    bool assigned = false; // assigned after its declaration (for loop indexes)
};

struct Expr;
using ExprPtr = Expr*;
using ExprList = List<Expr*>;

enum class ExprKind
{
    Nil,
    Number,
    String,
    Function,
    Table,
    Local,
    Global,
    Upvalue,
    Index,
    Call,
    Method,
    Binary,
    Unary
};

struct TableField
{
    ExprPtr key = nullptr;  // null for list items
    std::string_view name;  // a record field written "name = value"
    ExprPtr value = nullptr;
};

struct Expr
{
    ExprKind kind;
    int line = 1;
    int depth = 1;
    double number = 0;
    std::string_view text; // string literal (Lua 5.1 form), global, upvalue or method name
    LocalVar* local = nullptr;
    Function* function = nullptr;
    List<TableField> fields;
    ExprPtr a = nullptr, b = nullptr; // Index: object, key; Binary: operands; Unary: operand; Call/Method: callee/object
    ExprList args;
    BinaryOp binary = BinaryOp::Add;
    UnaryOp unary = UnaryOp::Minus;
};

struct Stat;
using StatPtr = Stat*;

struct Block
{
    List<Stat*> stats;
};

enum class StatKind
{
    Local,
    Assign,
    Call,
    Do,
    While,
    Repeat,
    If,
    NumericFor,
    TableFor,
    Return,
    Break
};

struct Stat
{
    StatKind kind;
    int line = 1;
    int endLine = 1;
    List<LocalVar*> locals; // Local; for loops: their variables
    ExprList targets;       // Assign
    ExprList exprs;         // values, conditions (If: one per branch), for ranges
    List<Block> blocks;     // If: one per branch, then the else part when there is one
    bool hasElse = false;
};

// An upvalue "%name": the enclosing function's local, or a global read when the closure is made.
struct Upvalue
{
    std::string_view name;
    LocalVar* local = nullptr; // null: global
};

struct Function
{
    int line = 1;
    int endLine = 1;
    List<LocalVar*> params; // with "self" first for methods
    bool vararg = false;
    LocalVar* argLocal = nullptr; // "arg" of a vararg function
    List<Upvalue> upvalues;
    Block body;
};

// Parses a chunk into the arena, whose memory holds the tree; names are views of the source,
// which must outlive the tree. Throws SyntaxError. The main function has no parameters.
Function* Parse(Arena& arena, const char* source, size_t size, const std::string& sourceName);
} // namespace syntax
} // namespace lua40
