// The Lua 4.0 parser: builds the syntax tree of a chunk with its names resolved.
//
// It follows the grammar and the messages of Lua 4.0's own parser, so a script that 4.0
// refuses is refused here with the same text.
#include "script/lua40/Lua40Syntax.h"

namespace lua40
{
namespace syntax
{
namespace
{
// Blocks of the finished trees of this thread, handed to the next tree: a script's tree is
// written into memory already touched instead of fresh pages. At most this many are kept.
constexpr size_t SPARE_BLOCKS = 128;
// Pool of raw blocks kept per thread. Pointers enter it from Arena's destructor and leave it
// through NewBlock's pop_back, so a block is owned either by one arena or by the pool, never both.
struct SpareBlocks
{
    // Runs when the thread's storage is destroyed and frees each block still pooled; blocks reused
    // by a live arena were popped first and are not touched here.
    ~SpareBlocks()
    {
        for (char* block : blocks)
            delete[] block;
    }
    // Vector-like wrappers for the arena code; back() and pop_back() need a non-empty pool, which
    // NewBlock checks with empty() first.
    size_t size() const { return blocks.size(); }
    bool empty() const { return blocks.empty(); }
    char* back() const { return blocks.back(); }
    void pop_back() { blocks.pop_back(); }
    void push_back(char* block) { blocks.push_back(block); }

    std::vector<char*> blocks;
};
// thread_local gives each thread its own pool, so pushing and popping need no locking. An arena
// destroyed on another thread than the one that filled it gives its blocks to the destroying
// thread's pool.
thread_local SpareBlocks t_SpareBlocks;
} // namespace

// Only blocks of exactly BLOCK_SIZE are pooled, because NewBlock reuses a spare only for a request
// of that size. Oversized blocks, and any block beyond SPARE_BLOCKS, are freed with delete[].
Arena::~Arena()
{
    for (const Held& block : m_Blocks)
    {
        if (block.size == BLOCK_SIZE && t_SpareBlocks.size() < SPARE_BLOCKS)
            t_SpareBlocks.push_back(block.bytes);
        else
            delete[] block.bytes;
    }
}

// Makes a new current block with room for at least atLeast bytes. A small request gets BLOCK_SIZE
// and may reuse a spare, whose old bytes are not cleared. A request above BLOCK_SIZE gets a fresh
// block of exactly that size. Earlier blocks stay in m_Blocks until the arena dies, so pointers
// into them stay valid.
void Arena::NewBlock(size_t atLeast)
{
    Held block{nullptr, std::max(atLeast, BLOCK_SIZE)};
    if (block.size == BLOCK_SIZE && !t_SpareBlocks.empty())
    {
        block.bytes = t_SpareBlocks.back();
        t_SpareBlocks.pop_back();
    }
    else
        block.bytes = new char[block.size];
    m_Blocks.push_back(block);
    // Allocation restarts at offset 0 of the new block; whatever was left unused in the previous
    // block is abandoned.
    m_Block = block.bytes;
    m_Capacity = block.size;
    m_Used = 0;
}

namespace
{
constexpr int MAX_LEVELS = 200;   // nesting of blocks and expressions
constexpr int MAX_LOCALS = 200;   // active locals of one function
constexpr int MAX_UPVALUES = 32;  // upvalues of one function
constexpr int MAX_PARAMS = 100;   // parameters of one function
constexpr int UNARY_PRIORITY = 7; // above every binary operator but '^'

// left is compared with the caller's limit to decide whether an operator is taken. right is the
// limit used for its right operand. Equal values make an operator left-associative; right below
// left makes it right-associative.
struct Priority
{
    int left;
    int right;
};

// Example for a^b^c: b is read with limit 8, and the second '^' has left 9 > 8, so it joins the
// right operand, giving a^(b^c). For a-b-c: b is read with limit 5, the second '-' has left 5,
// which is not > 5, so the result is (a-b)-c.
Priority PriorityOf(BinaryOp op)
{
    switch (op)
    {
    case BinaryOp::Add:
    case BinaryOp::Sub:
        return {5, 5};
    case BinaryOp::Mul:
    case BinaryOp::Div:
        return {6, 6};
    case BinaryOp::Pow:
        return {9, 8};
    case BinaryOp::Concat:
        return {4, 3};
    case BinaryOp::And:
    case BinaryOp::Or:
        return {1, 1};
    default:
        // The six comparisons, Eq through Ge, fall here. Their priority 2 sits between and/or (1)
        // and concat (4), so "a or b == c" parses as a or (b == c).
        return {2, 2};
    }
}

// Leaves op untouched and answers false for any other token; that false ends SubExpression's
// operator loop.
bool BinaryOf(int token, BinaryOp& op)
{
    switch (token)
    {
    case '+':
        op = BinaryOp::Add;
        return true;
    case '-':
        op = BinaryOp::Sub;
        return true;
    case '*':
        op = BinaryOp::Mul;
        return true;
    case '/':
        op = BinaryOp::Div;
        return true;
    case '^':
        op = BinaryOp::Pow;
        return true;
    case TK_CONCAT:
        op = BinaryOp::Concat;
        return true;
    case TK_EQ:
        op = BinaryOp::Eq;
        return true;
    case TK_NE:
        op = BinaryOp::Ne;
        return true;
    case '<':
        op = BinaryOp::Lt;
        return true;
    case TK_LE:
        op = BinaryOp::Le;
        return true;
    case '>':
        op = BinaryOp::Gt;
        return true;
    case TK_GE:
        op = BinaryOp::Ge;
        return true;
    case TK_AND:
        op = BinaryOp::And;
        return true;
    case TK_OR:
        op = BinaryOp::Or;
        return true;
    default:
        return false;
    }
}

// Tokens that close a block. ParseChunk stops at them, and a bare return may stand directly before
// them.
bool BlockFollows(int token)
{
    return token == TK_ELSE || token == TK_ELSEIF || token == TK_END || token == TK_UNTIL || token == TK_EOS;
}

// Names that Lua 5.1 reserves or that the emitter's own names use get another name.
std::string_view EmittedLocalName(Arena& arena, std::string_view name)
{
    // For example, a local named "in" is emitted as "_40uin", and "_40x" as "_40u_40x". Prefixing
    // again keeps rewritten names distinct from each other. The rewritten string is copied into
    // the arena, so the view lives as long as the tree.
    if (name == "true" || name == "false" || name == "in" || name.compare(0, 3, "_40") == 0)
        return arena.Copy("_40u" + std::string(name));
    return name;
}

// A function being parsed and its active locals.
struct FuncState
{
    // Links to the enclosing function's state. SearchLocal walks this chain outward, and Body
    // restores m_Fs from it. Each FuncState lives on the stack of Chunk or Body.
    Function* function;
    FuncState* previous;
    // Kept in declaration order, so a scan from the back finds the innermost shadowing local
    // first. ParseBlock and ForStat truncate it to close scopes.
    std::vector<LocalVar*> active;
};

class Parser
{
public:
    Parser(Arena& arena, const char* source, size_t size, const std::string& sourceName)
        : m_Arena(arena), m_Lexer(source, size, ChunkId(sourceName))
    {
        // Primes m_Token so every parse routine can inspect the current token before consuming
        // anything.
        m_Lexer.Next(m_Token);
    }

    // The main function has no previous state. Its body uses ParseChunk directly because top-level
    // locals never need popping. ParseChunk stops at any block follower, so a stray `end' or
    // `until' at top level is reported as "<eof> expected".
    Function* Chunk()
    {
        Function* main = m_Arena.New<Function>();
        FuncState fs{main, nullptr, {}};
        m_Fs = &fs;
        ParseChunk(main->body);
        if (m_Token.type != TK_EOS)
            Error("<eof> expected");
        main->endLine = m_Token.line;
        return main;
    }

private:
    // Tokens

    void Next()
    {
        // A peeked token becomes current. The swapped-out token left in m_Ahead is stale, and
        // m_HasAhead = false marks it so.
        if (m_HasAhead)
        {
            std::swap(m_Token, m_Ahead);
            m_HasAhead = false;
        }
        else
            m_Lexer.Next(m_Token);
    }

    // Only one token of lookahead exists: calling this again before Next returns the same token.
    // ConstructorPart uses it to tell "name = value" from a list item that starts with a name.
    const TokenInfo& LookAhead()
    {
        if (!m_HasAhead)
        {
            m_Lexer.Next(m_Ahead);
            m_HasAhead = true;
        }
        return m_Ahead;
    }

    // Statement and SimpleExpression end their default branches with this call, which is why they
    // need no return after it.
    [[noreturn]] void Error(const std::string& message) { m_Lexer.ErrorAt(message, m_Token); }

    // Token text is cut to 20 characters in the message.
    [[noreturn]] void ErrorExpected(int token) { Error("`" + TokenText(token).substr(0, 20) + "' expected"); }

    void Check(int token)
    {
        if (m_Token.type != token)
            ErrorExpected(token);
    }

    void CheckNext(int token)
    {
        Check(token);
        Next();
    }

    bool Optional(int token)
    {
        if (m_Token.type != token)
            return false;
        Next();
        return true;
    }

    void CheckMatch(int what, int who, int where)
    {
        if (m_Token.type != what)
        {
            if (where == m_Lexer.Line())
                ErrorExpected(what);
            Error("`" + TokenText(what).substr(0, 20) + "' expected (to close `" + TokenText(who).substr(0, 20) +
                  "' at line " + std::to_string(where) + ")");
        }
        Next();
    }

    // Takes the name from m_Token before Next overwrites it.
    std::string_view CheckName()
    {
        if (m_Token.type != TK_NAME)
            Error("<name> expected");
        std::string_view name = m_Token.name;
        Next();
        return name;
    }

    // The limit itself is allowed: with limit 200, the 200th local passes and the 201st fails.
    void CheckLimit(int value, int limit, const char* what)
    {
        if (value > limit)
            Error(std::string("too many ") + what + " (limit=" + std::to_string(limit) + ")");
    }

    // Guard that counts the nesting of ParseChunk and SubExpression calls; entering level
    // MAX_LEVELS + 1 fails. The destructor undoes the count when a call returns.
    struct Level
    {
        explicit Level(Parser& parser) : m_Parser(parser)
        {
            if (++m_Parser.m_Levels > MAX_LEVELS)
                m_Parser.Error("function or expression too complex");
        }
        ~Level() { --m_Parser.m_Levels; }
        Parser& m_Parser;
    };

    // Names

    LocalVar* NewLocal(std::string_view name)
    {
        // Creates a local but does not put it in scope. Callers activate it later, so in "local x
        // = x" the right-hand x still resolves to the outer binding.
        LocalVar* local = m_Arena.New<LocalVar>();
        local->name = name;
        local->emitted = EmittedLocalName(m_Arena, name);
        return local;
    }

    void Activate(LocalVar* local)
    {
        m_Fs->active.push_back(local);
        // Counts every active local of the current function, including parameters, self and arg.
        CheckLimit(static_cast<int>(m_Fs->active.size()), MAX_LOCALS, "local variables");
    }

    // The level of the function whose local this is: 0 current, 1 enclosing...; -1 global.
    int SearchLocal(std::string_view name, LocalVar*& found)
    {
        // Searches the current function first, newest local first, then each enclosing function.
        // level counts the hops, so a local of the enclosing function answers 1.
        int level = 0;
        for (FuncState* fs = m_Fs; fs; fs = fs->previous, ++level)
            for (auto it = fs->active.rbegin(); it != fs->active.rend(); ++it)
                if ((*it)->name == name)
                {
                    found = *it;
                    return level;
                }
        found = nullptr;
        return -1;
    }

    ExprPtr NewExpr(ExprKind kind, int line)
    {
        Expr* expr = m_Arena.New<Expr>();
        expr->kind = kind;
        expr->line = line;
        return expr;
    }

    // A function may use only its own locals or globals. A name bound in an enclosing function is
    // rejected here and must be reached with %name. The error message quotes the offending name.
    ExprPtr SingleVar(std::string_view name, int line)
    {
        LocalVar* local = nullptr;
        int level = SearchLocal(name, local);
        if (level >= 1)
            m_Lexer.Error("cannot access a variable in outer scope", name);
        if (level == 0)
        {
            ExprPtr expr = NewExpr(ExprKind::Local, line);
            expr->local = local;
            return expr;
        }
        ExprPtr expr = NewExpr(ExprKind::Global, line);
        expr->text = name;
        return expr;
    }

    // Resolves %name. It accepts a local of the directly enclosing function (level 1) or a global
    // (-1), but not a global in main. The function's own locals (0) and deeper levels are refused.
    // Repeated %x in one function shares one slot, matched by name and binding.
    ExprPtr UpvalueVar(std::string_view name, int line)
    {
        LocalVar* local = nullptr;
        int level = SearchLocal(name, local);
        if (level == -1 && !m_Fs->previous)
            m_Lexer.Error("cannot access upvalue in main", name);
        if (level != -1 && level != 1)
            m_Lexer.Error("upvalue must be global or local to immediately outer scope", name);
        List<Upvalue>& upvalues = m_Fs->function->upvalues;
        size_t index = 0;
        while (index < upvalues.size() && !(upvalues[index].name == name && upvalues[index].local == local))
            ++index;
        if (index == upvalues.size())
        {
            // Checked before adding, as size + 1, so the 33rd distinct upvalue fails.
            CheckLimit(static_cast<int>(upvalues.size()) + 1, MAX_UPVALUES, "upvalues");
            upvalues.push_back(m_Arena, Upvalue{name, local});
        }
        ExprPtr expr = NewExpr(ExprKind::Upvalue, line);
        expr->text = name;
        // The expression carries its slot index in number, e.g. the second distinct upvalue gets
        // 1.0.
        expr->number = static_cast<double>(index);
        return expr;
    }

    // Statements

    void ParseChunk(Block& block)
    {
        // Counted here as well, so deeply nested blocks hit the same MAX_LEVELS limit as deep
        // expressions.
        Level level(*this);
        bool last = false;
        // The loop stops after return or break. If more code follows, e.g. "return 1 x = 2", the
        // enclosing CheckMatch or Chunk reports the error on x.
        while (!last && !BlockFollows(m_Token.type))
        {
            last = Statement(block);
            Optional(';');
        }
    }

    void ParseBlock(Block& block)
    {
        size_t active = m_Fs->active.size();
        ParseChunk(block);
        // Dropping back to the entry size closes the scope of every local declared inside. The
        // LocalVar objects stay in the tree.
        m_Fs->active.resize(active);
    }

    StatPtr NewStat(StatKind kind, int line)
    {
        Stat* stat = m_Arena.New<Stat>();
        stat->kind = kind;
        stat->line = line;
        return stat;
    }

    // Answers true for a statement that must be the last of its block.
    bool Statement(Block& block)
    {
        int line = m_Token.line;
        switch (m_Token.type)
        {
        case TK_IF:
            block.stats.push_back(m_Arena, IfStat(line));
            return false;
        case TK_WHILE: {
            StatPtr stat = NewStat(StatKind::While, line);
            Next();
            stat->exprs.push_back(m_Arena, Expression());
            CheckNext(TK_DO);
            stat->blocks.emplace_back(m_Arena);
            ParseBlock(stat->blocks.back());
            // endLine is taken before CheckMatch consumes the token, so it is the line of `end'.
            stat->endLine = m_Token.line;
            CheckMatch(TK_END, TK_WHILE, line);
            block.stats.push_back(m_Arena, stat);
            return false;
        }
        case TK_DO: {
            StatPtr stat = NewStat(StatKind::Do, line);
            Next();
            stat->blocks.emplace_back(m_Arena);
            ParseBlock(stat->blocks.back());
            stat->endLine = m_Token.line;
            CheckMatch(TK_END, TK_DO, line);
            block.stats.push_back(m_Arena, stat);
            return false;
        }
        case TK_FOR:
            block.stats.push_back(m_Arena, ForStat(line));
            return false;
        case TK_REPEAT: {
            StatPtr stat = NewStat(StatKind::Repeat, line);
            Next();
            stat->blocks.emplace_back(m_Arena);
            ParseBlock(stat->blocks.back());
            CheckMatch(TK_UNTIL, TK_REPEAT, line);
            // The condition is read after ParseBlock has popped the body's locals, so a local
            // declared in the body is not visible in `until'.
            stat->exprs.push_back(m_Arena, Expression());
            block.stats.push_back(m_Arena, stat);
            return false;
        }
        case TK_FUNCTION:
            block.stats.push_back(m_Arena, FunctionStat(line));
            return false;
        case TK_LOCAL:
            block.stats.push_back(m_Arena, LocalStat(line));
            return false;
        case TK_NAME:
        case '%':
            block.stats.push_back(m_Arena, ExprStat(line));
            return false;
        case TK_RETURN: {
            StatPtr stat = NewStat(StatKind::Return, line);
            Next();
            // A bare return is allowed before a block follower or ';', as in "return end" or
            // "return;".
            if (!BlockFollows(m_Token.type) && m_Token.type != ';')
                ExpressionList(stat->exprs);
            block.stats.push_back(m_Arena, stat);
            return true;
        }
        case TK_BREAK:
            Next();
            block.stats.push_back(m_Arena, NewStat(StatKind::Break, line));
            return true;
        default:
            Error("<statement> expected");
        }
    }

    // exprs[i] is the condition of blocks[i]. With `else', blocks has one extra entry and hasElse
    // is set. For example "if a then .. elseif b then .. else .. end" gives 2 exprs and 3 blocks.
    StatPtr IfStat(int line)
    {
        StatPtr stat = NewStat(StatKind::If, line);
        do
        {
            // Consumes `if' on the first pass and `elseif' on later ones.
            Next(); // if or elseif
            stat->exprs.push_back(m_Arena, Expression());
            CheckNext(TK_THEN);
            stat->blocks.emplace_back(m_Arena);
            ParseBlock(stat->blocks.back());
        } while (m_Token.type == TK_ELSEIF);
        if (m_Token.type == TK_ELSE)
        {
            Next();
            stat->hasElse = true;
            stat->blocks.emplace_back(m_Arena);
            ParseBlock(stat->blocks.back());
        }
        stat->endLine = m_Token.line;
        CheckMatch(TK_END, TK_IF, line);
        return stat;
    }

    // A numeric loop gets 2 or 3 exprs (start, limit, optional step) and one local. "for k, v in t
    // do" gets 1 expr and 2 locals. Loop variables are activated only after the exprs, so "for i =
    // i, 10" reads the outer i.
    StatPtr ForStat(int line)
    {
        Next();
        std::string_view name = CheckName();
        StatPtr stat = nullptr;
        if (m_Token.type == '=')
        {
            stat = NewStat(StatKind::NumericFor, line);
            Next();
            stat->exprs.push_back(m_Arena, Expression());
            CheckNext(',');
            stat->exprs.push_back(m_Arena, Expression());
            if (Optional(','))
                stat->exprs.push_back(m_Arena, Expression());
            stat->locals.push_back(m_Arena, NewLocal(name));
        }
        else if (m_Token.type == ',')
        {
            stat = NewStat(StatKind::TableFor, line);
            Next();
            std::string_view value = CheckName();
            // "in" is not a reserved word of Lua 4.0.
            if (!(m_Token.type == TK_NAME && m_Token.name == "in"))
                Error("`in' expected");
            Next();
            stat->exprs.push_back(m_Arena, Expression());
            stat->locals.push_back(m_Arena, NewLocal(name));
            stat->locals.push_back(m_Arena, NewLocal(value));
        }
        else
            Error("`=' or `,' expected");
        CheckNext(TK_DO);
        size_t active = m_Fs->active.size();
        for (LocalVar* local : stat->locals)
            Activate(local);
        stat->blocks.emplace_back(m_Arena);
        ParseBlock(stat->blocks.back());
        // Closes the loop variables' scope, which ParseBlock alone would not do because they were
        // activated before it ran.
        m_Fs->active.resize(active);
        stat->endLine = m_Token.line;
        CheckMatch(TK_END, TK_FOR, line);
        return stat;
    }

    // Accepts "function f", "function a.b" or "function a:b", with at most one '.' or ':' step.
    // The method form adds a leading self parameter. Only the plain form that names a local marks
    // that local assigned.
    StatPtr FunctionStat(int line)
    {
        Next();
        int nameLine = m_Token.line;
        ExprPtr target = SingleVar(CheckName(), nameLine);
        bool method = false;
        if (m_Token.type == ':' || m_Token.type == '.')
        {
            method = m_Token.type == ':';
            Next();
            ExprPtr index = NewExpr(ExprKind::Index, nameLine);
            index->b = NewExpr(ExprKind::String, m_Token.line);
            // The field text is read before CheckName checks the token and consumes it.
            index->b->text = m_Token.name;
            index->b->number = 1; // a field name
            CheckName();
            index->a = target;
            target = index;
        }
        else if (target->kind == ExprKind::Local)
            target->local->assigned = true;
        StatPtr stat = NewStat(StatKind::Assign, line);
        stat->targets.push_back(m_Arena, target);
        stat->exprs.push_back(m_Arena, Body(method, line));
        return stat;
    }

    // The counts may differ: "local a, b = 1" gives 2 locals and 1 expr. The new locals are
    // activated only after the exprs, so the exprs see the outer bindings.
    StatPtr LocalStat(int line)
    {
        StatPtr stat = NewStat(StatKind::Local, line);
        do
        {
            Next(); // local or ','
            stat->locals.push_back(m_Arena, NewLocal(CheckName()));
        } while (m_Token.type == ',');
        if (Optional('='))
            ExpressionList(stat->exprs);
        for (LocalVar* local : stat->locals)
            Activate(local);
        return stat;
    }

    // A statement led by a name or '%'. If the chain ends in a call it is a call statement;
    // otherwise it is an assignment list, e.g. "a.b, c = 1, 2" gives 2 targets and 2 exprs.
    StatPtr ExprStat(int line)
    {
        ExprPtr first = VarOrFunc();
        if (first->kind == ExprKind::Call || first->kind == ExprKind::Method)
        {
            StatPtr stat = NewStat(StatKind::Call, line);
            stat->exprs.push_back(m_Arena, first);
            return stat;
        }
        StatPtr stat = NewStat(StatKind::Assign, line);
        CheckAssignable(*first);
        stat->targets.push_back(m_Arena, first);
        while (Optional(','))
        {
            ExprPtr target = VarOrFunc();
            CheckAssignable(*target);
            stat->targets.push_back(m_Arena, target);
        }
        CheckNext('=');
        ExpressionList(stat->exprs);
        return stat;
    }

    // Only Local, Global and Index may be assigned. Upvalues, calls and method calls fail, e.g.
    // "%x = 1" gives "syntax error".
    void CheckAssignable(Expr& target)
    {
        if (target.kind != ExprKind::Local && target.kind != ExprKind::Global && target.kind != ExprKind::Index)
            Error("syntax error");
        if (target.kind == ExprKind::Local)
            target.local->assigned = true;
    }

    // Functions

    ExprPtr Body(bool method, int line)
    {
        ExprPtr expr = NewExpr(ExprKind::Function, line);
        expr->function = m_Arena.New<Function>();
        Function* function = expr->function;
        function->line = line;
        FuncState fs{function, m_Fs, {}};
        m_Fs = &fs;
        CheckNext('(');
        if (method)
        {
            function->params.push_back(m_Arena, NewLocal("self"));
            Activate(function->params.back());
        }
        if (m_Token.type != ')')
        {
            do
            {
                // `...' ends the list, so nothing may follow it but ')'.
                if (m_Token.type == TK_DOTS)
                {
                    Next();
                    function->vararg = true;
                    break;
                }
                if (m_Token.type != TK_NAME)
                    Error("<name> or `...' expected");
                function->params.push_back(m_Arena, NewLocal(CheckName()));
                Activate(function->params.back());
            } while (Optional(','));
        }
        // Counted after the whole list, including self, so an error is reported at the token after
        // the list.
        CheckLimit(static_cast<int>(function->params.size()), MAX_PARAMS, "parameters");
        if (function->vararg)
        {
            // A vararg function gets a hidden local `arg' after its parameters. For example
            // "function(a, ...)" gives params [a], vararg, and argLocal.
            function->argLocal = NewLocal("arg");
            Activate(function->argLocal);
        }
        CheckNext(')');
        ParseChunk(function->body);
        function->endLine = m_Token.line;
        CheckMatch(TK_END, TK_FUNCTION, line);
        m_Fs = fs.previous;
        return expr;
    }

    // Expressions

    void ExpressionList(ExprList& list)
    {
        // At least one expression is always read.
        list.push_back(m_Arena, Expression());
        while (Optional(','))
            list.push_back(m_Arena, Expression());
    }

    ExprPtr Expression()
    {
        ExprPtr expr = nullptr;
        // Limit -1 is below every left priority, so any binary operator is accepted at the top.
        SubExpression(expr, -1);
        return expr;
    }

    // Reads an expression whose operators bind tighter than limit; answers the first
    // operator left (false when there is none).
    bool SubExpression(ExprPtr& result, int limit)
    {
        // Precedence climbing. For "1 + 2 * 3": 1 is read, and '+' has left 5 > -1. Its right side
        // is read with limit 5, where '*' (6 > 5) is taken, so the result is 1 + (2*3).
        Level level(*this);
        int line = m_Token.line;
        if (m_Token.type == TK_NOT || m_Token.type == '-')
        {
            UnaryOp op = m_Token.type == TK_NOT ? UnaryOp::Not : UnaryOp::Minus;
            Next();
            ExprPtr operand = nullptr;
            // The operand is read with limit 7. So "-x^2" is -(x^2), since '^' left 9 > 7, while
            // "-x*2" is (-x)*2.
            SubExpression(operand, UNARY_PRIORITY);
            result = MakeUnary(op, std::move(operand), line);
        }
        else
            result = SimpleExpression();
        BinaryOp op;
        while (BinaryOf(m_Token.type, op) && PriorityOf(op).left > limit)
        {
            int opLine = m_Token.line;
            Next();
            ExprPtr right = nullptr;
            SubExpression(right, PriorityOf(op).right);
            ExprPtr node = NewExpr(ExprKind::Binary, opLine);
            node->binary = op;
            // A long left-associative chain such as a+a+...+a loops here without recursion, so
            // Level never grows. Each operator adds one to depth, and this check bounds the chain.
            node->depth = std::max(result->depth, right->depth) + 1;
            if (node->depth > MAX_LEVELS)
                Error("function or expression too complex");
            node->a = std::move(result);
            node->b = std::move(right);
            result = std::move(node);
        }
        return false;
    }

    // Only minus on a Number is folded; the result keeps the number's line. `not' is never folded.
    // "-2^2" is not folded either, because its operand is the Binary 2^2.
    ExprPtr MakeUnary(UnaryOp op, ExprPtr operand, int line)
    {
        // A minus before a numeric constant is folded into it: "-0" is 0.
        if (op == UnaryOp::Minus && operand->kind == ExprKind::Number)
        {
            operand->number = operand->number == 0 ? 0.0 : -operand->number;
            return operand;
        }
        ExprPtr node = NewExpr(ExprKind::Unary, line);
        node->unary = op;
        node->depth = operand->depth + 1;
        node->a = std::move(operand);
        return node;
    }

    ExprPtr SimpleExpression()
    {
        int line = m_Token.line;
        switch (m_Token.type)
        {
        case TK_NUMBER: {
            ExprPtr expr = NewExpr(ExprKind::Number, line);
            expr->number = m_Token.number;
            Next();
            return expr;
        }
        case TK_STRING: {
            // A string uses the line where the literal starts. The literal's text is copied into
            // the arena.
            ExprPtr expr = NewExpr(ExprKind::String, m_Token.startLine);
            expr->text = m_Arena.Copy(m_Token.literal);
            Next();
            return expr;
        }
        case TK_NIL:
            Next();
            return NewExpr(ExprKind::Nil, line);
        case '{':
            return Constructor();
        case TK_FUNCTION:
            Next();
            return Body(false, line);
        case '(': {
            // Parentheses only group: a call inside keeps all its results.
            Next();
            ExprPtr expr = Expression();
            CheckNext(')');
            return expr;
        }
        case TK_NAME:
        case '%':
            return VarOrFunc();
        default:
            Error("<expression> expected");
        }
    }

    // Reads a name or %name and then any run of suffixes. For example "a.b[c]:d'x'" builds
    // Method(Index(Index(a, "b"), c), d, ["x"]).
    ExprPtr VarOrFunc()
    {
        int line = m_Token.line;
        ExprPtr expr = nullptr;
        if (Optional('%'))
        {
            line = m_Token.line;
            expr = UpvalueVar(CheckName(), line);
        }
        else
            expr = SingleVar(CheckName(), line);
        for (;;)
        {
            line = m_Token.line;
            switch (m_Token.type)
            {
            case '.': {
                Next();
                ExprPtr index = NewExpr(ExprKind::Index, line);
                index->b = NewExpr(ExprKind::String, m_Token.line);
                index->b->text = m_Token.name;
                index->b->number = 1; // a field name
                CheckName();
                index->a = expr;
                expr = index;
                break;
            }
            case '[': {
                Next();
                ExprPtr index = NewExpr(ExprKind::Index, line);
                index->b = Expression();
                CheckNext(']');
                index->a = std::move(expr);
                expr = std::move(index);
                break;
            }
            case ':': {
                Next();
                ExprPtr call = NewExpr(ExprKind::Method, line);
                call->text = CheckName();
                call->a = std::move(expr);
                FunctionArgs(*call);
                expr = std::move(call);
                break;
            }
            case '(':
            case TK_STRING:
            case '{': {
                ExprPtr call = NewExpr(ExprKind::Call, line);
                call->a = std::move(expr);
                FunctionArgs(*call);
                expr = std::move(call);
                break;
            }
            default:
                return expr;
            }
            // After each suffix, depth is one more than the deepest of the prefix, each argument
            // and, for Index, the key.
            expr->depth = expr->a->depth + 1;
            for (const ExprPtr& arg : expr->args)
                expr->depth = std::max(expr->depth, arg->depth + 1);
            if (expr->kind == ExprKind::Index)
                expr->depth = std::max(expr->depth, expr->b->depth + 1);
            if (expr->depth > MAX_LEVELS)
                Error("function or expression too complex");
        }
    }

    // Takes the three argument forms f(...), f{...} and f"s"; the last two always give exactly one
    // argument.
    void FunctionArgs(Expr& call)
    {
        switch (m_Token.type)
        {
        case '(': {
            // Records the line of '(' so an unclosed list names it in CheckMatch's message.
            int line = m_Lexer.Line();
            Next();
            if (m_Token.type != ')')
                ExpressionList(call.args);
            CheckMatch(')', '(', line);
            break;
        }
        case '{':
            call.args.push_back(m_Arena, Constructor());
            break;
        case TK_STRING: {
            ExprPtr arg = NewExpr(ExprKind::String, m_Token.startLine);
            arg->text = m_Arena.Copy(m_Token.literal);
            Next();
            call.args.push_back(m_Arena, arg);
            break;
        }
        default:
            Error("function arguments expected");
        }
    }

    // Constructors: a list part and a record part, either first, separated by ';'.

    ExprPtr Constructor()
    {
        int line = m_Token.line;
        ExprPtr table = NewExpr(ExprKind::Table, line);
        CheckNext('{');
        int first = ConstructorPart(*table);
        if (Optional(';'))
        {
            int second = ConstructorPart(*table);
            if (first == second)
                Error("invalid constructor syntax");
        }
        CheckMatch('}', '{', line);
        // The table's depth is one more than the deepest value or bracketed key.
        for (const TableField& field : table->fields)
        {
            table->depth = std::max(table->depth, field.value->depth + 1);
            if (field.key)
                table->depth = std::max(table->depth, field.key->depth + 1);
        }
        if (table->depth > MAX_LEVELS)
            Error("function or expression too complex");
        return table;
    }

    // Empty parts get two distinct negative codes, so "{;}" (-1 then -2) passes. Two parts match
    // only when both are of the same kind: two lists, two records, or ';' seen twice.
    enum PartKind
    {
        PART_EMPTY_SEMICOLON = -1,
        PART_EMPTY_BRACE = -2,
        PART_LIST = 0,
        PART_RECORD = 1
    };

    // A name followed by '=' starts a record, as does '['. Any other token, including a name not
    // followed by '=' as in "{x, y}", starts a list.
    int ConstructorPart(Expr& table)
    {
        switch (m_Token.type)
        {
        case ';':
            return PART_EMPTY_SEMICOLON;
        case '}':
            return PART_EMPTY_BRACE;
        case TK_NAME:
            if (LookAhead().type != '=')
                break;
            [[fallthrough]];
        case '[':
            RecordFields(table);
            return PART_RECORD;
        default:
            break;
        }
        ListFields(table);
        return PART_LIST;
    }

    void RecordFields(Expr& table)
    {
        // A trailing comma is accepted before ';' or '}', as in "{x = 1,}".
        RecordField(table);
        while (Optional(','))
        {
            if (m_Token.type == ';' || m_Token.type == '}')
                break;
            RecordField(table);
        }
    }

    void RecordField(Expr& table)
    {
        // A name field stores the name and leaves key empty; a bracketed field stores the key
        // expression instead.
        TableField field;
        switch (m_Token.type)
        {
        case TK_NAME:
            field.name = CheckName();
            break;
        case '[':
            Next();
            field.key = Expression();
            CheckNext(']');
            break;
        default:
            Error("<name> or `[' expected");
        }
        CheckNext('=');
        field.value = Expression();
        table.fields.push_back(m_Arena, field);
    }

    void ListFields(Expr& table)
    {
        // Positional fields have neither a name nor a key. Like records, a trailing comma is
        // accepted.
        TableField field;
        field.value = Expression();
        table.fields.push_back(m_Arena, field);
        while (Optional(','))
        {
            if (m_Token.type == ';' || m_Token.type == '}')
                break;
            TableField next;
            next.value = Expression();
            table.fields.push_back(m_Arena, next);
        }
    }

    Arena& m_Arena;
    Lexer m_Lexer;
    // The current token; m_Ahead holds the peeked one only while m_HasAhead is true.
    TokenInfo m_Token;
    TokenInfo m_Ahead;
    bool m_HasAhead = false;
    // The innermost function being parsed; it is null until Chunk runs.
    FuncState* m_Fs = nullptr;
    // Current nesting count maintained by Level.
    int m_Levels = 0;
};
} // namespace

// Parses a whole chunk and answers its main function. Every node is allocated in arena, so the
// tree lives as long as the arena.
Function* Parse(Arena& arena, const char* source, size_t size, const std::string& sourceName)
{
    Parser parser(arena, source, size, sourceName);
    return parser.Chunk();
}
} // namespace syntax
} // namespace lua40
