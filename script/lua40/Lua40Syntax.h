// The Lua 4.0 front end: tokens, the syntax tree of a chunk and the parser that builds it.
//
// The parser follows Lua 4.0's grammar and its compiler's rules: operator priorities ("and"
// and "or" share one), "%name" upvalues (a global or a local of the immediately enclosing
// function), no access to the locals of an enclosing function, table constructors in at most
// two parts, "for k, v in t" over one table. It resolves every name as local, upvalue or
// global, so that the emitter (Lua40Translate.cpp) can write Lua 5.1 that behaves as 4.0.
// Errors are raised as SyntaxError with Lua 4.0's text ("...;\n  last token read: `x' at line
// N in string \"...\"").
#pragma once
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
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
    std::string text;    // names, numbers, strings as read (shown in error messages)
    std::string literal; // strings: a Lua 5.1 quoted literal with the same line breaks
    int startLine = 1;
    int line = 1; // line of the token's end
};

// Reads the tokens of a chunk as Lua 4.0's scanner does.
class Lexer
{
public:
    Lexer(const char* source, size_t size, std::string chunkId);
    void Next(TokenInfo& token);
    int Line() const { return m_Line; }
    [[noreturn]] void Error(const std::string& message, const std::string& tokenText) const;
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

std::string TokenText(int token);
// The chunk as Lua 4.0 names it in messages: file `name', string "first line...", or the name.
std::string ChunkId(const std::string& source);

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
    std::string name;
    std::string emitted;
    bool assigned = false; // assigned after its declaration (for loop indexes)
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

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
    ExprPtr key; // null for list items
    std::string name; // a record field written "name = value"
    ExprPtr value;
};

struct Expr
{
    ExprKind kind;
    int line = 1;
    int depth = 1;
    double number = 0;
    std::string text; // string literal (Lua 5.1 form), global, upvalue or method name
    LocalVar* local = nullptr;
    std::unique_ptr<Function> function;
    std::vector<TableField> fields;
    ExprPtr a, b; // Index: object, key; Binary: operands; Unary: operand; Call/Method: callee/object
    ExprList args;
    BinaryOp binary = BinaryOp::Add;
    UnaryOp unary = UnaryOp::Minus;
};

struct Stat;
using StatPtr = std::unique_ptr<Stat>;

struct Block
{
    std::vector<StatPtr> stats;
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
    std::vector<LocalVar*> locals; // Local; for loops: their variables
    ExprList targets;              // Assign
    ExprList exprs;                // values, conditions (If: one per branch), for ranges
    std::vector<Block> blocks;     // If: one per branch, then the else part when there is one
    bool hasElse = false;
};

// An upvalue "%name": the enclosing function's local, or a global read when the closure is made.
struct Upvalue
{
    std::string name;
    LocalVar* local = nullptr; // null: global
};

struct Function
{
    int line = 1;
    int endLine = 1;
    std::vector<LocalVar*> params; // with "self" first for methods
    bool vararg = false;
    LocalVar* argLocal = nullptr; // "arg" of a vararg function
    std::vector<Upvalue> upvalues;
    Block body;
    std::vector<std::unique_ptr<LocalVar>> locals; // owns every local of the function
};

// Parses a chunk; throws SyntaxError. The main function has no parameters.
std::unique_ptr<Function> Parse(const char* source, size_t size, const std::string& sourceName);
} // namespace syntax
} // namespace lua40
