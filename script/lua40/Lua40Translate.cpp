// Translation of Lua 4.0 chunks into Lua 5.1 source with the same meaning.
//
// The parser (Lua40Parser.cpp) gives the chunk's tree; this file writes it back as Lua 5.1:
//  - comparisons and "not" give 1 or nil where their value is used ("(a < b and 1 or nil)"),
//    and stay plain where only their truth counts (conditions, operands of and/or there);
//  - "and" and "or" keep Lua 4.0's single priority: parentheses are written where 5.1's
//    priorities would group otherwise;
//  - "%name" is a copy made when the closure is made: the function is wrapped in one that
//    takes the copies as parameters and is called at once;
//  - "..", "^" and table constructors go through helpers that convert numbers with "%.16g",
//    call the number tag's "pow" method and give plain tables their tag's metatable;
//  - a call inside a table constructor gives one value; parentheses do not cut results;
//  - "for k, v in t" walks the table's own fields; a numeric loop whose index the body
//    assigns runs as Lua 4.0's does, with the index as its counter;
//  - vararg functions get their table "arg";
//  - names that Lua 5.1 reserves ("true", "false", "in") stay usable.
// The chunk starts with one line of locals holding the helpers (handed over as the chunk's
// arguments, see DoBuffer), and every token is written on its source line, so errors and
// hooks report the script's own line numbers.
#include "script/lua40/Lua40.h"
#include "script/lua40/Lua40Syntax.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lua40
{
using namespace syntax;

const char* const HELPER_NAMES[HELPER_COUNT] = {"_40E",  "_40T",  "_40cat", "_40pow", "_40fi",
                                                "_40fp", "_40fn", "_40pk",  "_40self"};

namespace
{
enum class Context
{
    Value,    // the value is used: truth values are 1 or nil
    Condition // only the truth of the value counts
};

// How an emitted expression reads to Lua 5.1's parser.
struct Form
{
    enum Kind
    {
        Atom,
        Binary,
        Unary
    } kind = Atom;
    int left = 0;
    int right = 0;
};

constexpr int UNARY_PRIORITY_51 = 8;

bool IsComparison(BinaryOp op)
{
    return op == BinaryOp::Eq || op == BinaryOp::Ne || op == BinaryOp::Lt || op == BinaryOp::Le ||
           op == BinaryOp::Gt || op == BinaryOp::Ge;
}

const char* OperatorText(BinaryOp op)
{
    switch (op)
    {
    case BinaryOp::Add:
        return "+";
    case BinaryOp::Sub:
        return "-";
    case BinaryOp::Mul:
        return "*";
    case BinaryOp::Div:
        return "/";
    case BinaryOp::Pow:
        return "^";
    case BinaryOp::Concat:
        return "..";
    case BinaryOp::Eq:
        return "==";
    case BinaryOp::Ne:
        return "~=";
    case BinaryOp::Lt:
        return "<";
    case BinaryOp::Le:
        return "<=";
    case BinaryOp::Gt:
        return ">";
    case BinaryOp::Ge:
        return ">=";
    case BinaryOp::And:
        return "and";
    case BinaryOp::Or:
        return "or";
    }
    return "";
}

Form FormOf(const Expr& e, Context context)
{
    Form form;
    if (e.kind == ExprKind::Binary)
    {
        switch (e.binary)
        {
        case BinaryOp::Add:
        case BinaryOp::Sub:
            return {Form::Binary, 6, 6};
        case BinaryOp::Mul:
        case BinaryOp::Div:
            return {Form::Binary, 7, 7};
        case BinaryOp::Pow:
        case BinaryOp::Concat:
            return form;
        case BinaryOp::And:
            return {Form::Binary, 2, 2};
        case BinaryOp::Or:
            return {Form::Binary, 1, 1};
        default:
            return context == Context::Value ? form : Form{Form::Binary, 3, 3};
        }
    }
    if (e.kind == ExprKind::Unary && (e.unary == UnaryOp::Minus || context == Context::Condition))
        form.kind = Form::Unary;
    return form;
}

bool NeedsParentheses(const Form& child, const Form& parent, bool leftSide)
{
    if (child.kind == Form::Atom)
        return false;
    if (parent.kind == Form::Unary)
        return child.kind == Form::Binary && child.left <= UNARY_PRIORITY_51;
    if (leftSide)
        return child.kind == Form::Binary ? parent.left > child.right : parent.left > UNARY_PRIORITY_51;
    return child.kind == Form::Binary && child.left <= parent.right;
}

bool IsName51(std::string_view name)
{
    return name != "true" && name != "false" && name != "in" && name.compare(0, 3, "_40") != 0;
}

bool IsMultiple(const Expr& e) { return e.kind == ExprKind::Call || e.kind == ExprKind::Method; }

int StartLine(const Expr& e)
{
    if ((e.kind == ExprKind::Binary || e.kind == ExprKind::Index || e.kind == ExprKind::Call ||
         e.kind == ExprKind::Method) &&
        e.a)
        return std::min(e.line, StartLine(*e.a));
    return e.line;
}

// The value Lua 5.1's compiler folds an arithmetic expression of constants into, as it folds
// it (no division by zero, no result that is not a number); false when it does not fold it.
bool FoldedNumber(const Expr& e, double& value)
{
    double a = 0;
    double b = 0;
    switch (e.kind)
    {
    case ExprKind::Number:
        value = e.number;
        return true;
    case ExprKind::Unary:
        if (e.unary != UnaryOp::Minus || !FoldedNumber(*e.a, a))
            return false;
        value = -a;
        return true;
    case ExprKind::Binary:
        if ((e.binary != BinaryOp::Add && e.binary != BinaryOp::Sub && e.binary != BinaryOp::Mul &&
             e.binary != BinaryOp::Div) ||
            !FoldedNumber(*e.a, a) || !FoldedNumber(*e.b, b))
            return false;
        switch (e.binary)
        {
        case BinaryOp::Add:
            value = a + b;
            break;
        case BinaryOp::Sub:
            value = a - b;
            break;
        case BinaryOp::Mul:
            value = a * b;
            break;
        case BinaryOp::Div:
            if (b == 0)
                return false;
            value = a / b;
            break;
        default:
            return false;
        }
        return !std::isnan(value);
    default:
        return false;
    }
}

// Lua 4.0 computes arithmetic when it runs, so "0 * -1" is -0. Lua 5.1 folds it into a constant,
// and its constants are shared by value: a -0 would become the function's 0, or its 0 a -0.
bool FoldsToNegativeZero(const Expr& e)
{
    double value = 0;
    return (e.kind == ExprKind::Binary || e.kind == ExprKind::Unary) && FoldedNumber(e, value) && value == 0 &&
           std::signbit(value);
}

class Emitter
{
public:
    explicit Emitter(size_t sizeHint) { m_Out.reserve(sizeHint + sizeHint / 4 + 128); }

    std::string Run(const Function& main, int lastLine)
    {
        Put("local");
        for (int i = 0; i < HELPER_COUNT; ++i)
        {
            if (i > 0)
                Put(",");
            Put(HELPER_NAMES[i]);
        }
        Put("= ... ;");
        EmitBlock(main.body);
        MoveTo(lastLine);
        return std::move(m_Out);
    }

private:
    // Output

    void MoveTo(int line)
    {
        while (m_Line < line)
        {
            m_Out += '\n';
            ++m_Line;
        }
    }

    void Put(const char* text)
    {
        if (!m_Out.empty() && m_Out.back() != '\n')
            m_Out += ' ';
        m_Out += text;
    }
    void Put(const std::string& text) { Put(text.c_str()); }
    void Put(std::string_view text)
    {
        if (!m_Out.empty() && m_Out.back() != '\n')
            m_Out += ' ';
        m_Out += text;
    }
    // Pieces written as one token.
    template <class... Pieces> void PutJoined(const Pieces&... pieces)
    {
        if (!m_Out.empty() && m_Out.back() != '\n')
            m_Out += ' ';
        (m_Out.append(std::string_view(pieces)), ...);
    }

    void PutAt(const char* text, int line)
    {
        MoveTo(line);
        Put(text);
    }
    void PutAt(const std::string& text, int line) { PutAt(text.c_str(), line); }
    void PutAt(std::string_view text, int line)
    {
        MoveTo(line);
        Put(text);
    }

    void PutLiteral(std::string_view literal, int line)
    {
        PutAt(literal, line);
        m_Line += static_cast<int>(std::count(literal.begin(), literal.end(), '\n'));
    }

    std::string NextTemporary(const char* kind) { return std::string("_40") + kind + std::to_string(++m_Temporaries); }

    // Statements

    void EmitBlock(const Block& block)
    {
        for (const StatPtr& stat : block.stats)
            EmitStat(*stat);
    }

    void EmitStat(const Stat& stat)
    {
        switch (stat.kind)
        {
        case StatKind::Local:
            PutAt("local", stat.line);
            EmitNames(stat.locals);
            if (!stat.exprs.empty())
            {
                Put("=");
                EmitList(stat.exprs);
            }
            Put(";");
            break;
        case StatKind::Assign:
            for (size_t i = 0; i < stat.targets.size(); ++i)
            {
                if (i > 0)
                    Put(",");
                EmitExpr(*stat.targets[i], Context::Value);
            }
            Put("=");
            EmitList(stat.exprs);
            Put(";");
            break;
        case StatKind::Call:
            EmitExpr(*stat.exprs[0], Context::Value);
            Put(";");
            break;
        case StatKind::Do:
            PutAt("do", stat.line);
            EmitBlock(stat.blocks[0]);
            PutAt("end", stat.endLine);
            break;
        case StatKind::While:
            PutAt("while", stat.line);
            EmitExpr(*stat.exprs[0], Context::Condition);
            Put("do");
            EmitBlock(stat.blocks[0]);
            PutAt("end", stat.endLine);
            break;
        case StatKind::Repeat:
            // The condition does not see the locals of the loop's block.
            PutAt("repeat do", stat.line);
            EmitBlock(stat.blocks[0]);
            Put("end until");
            EmitExpr(*stat.exprs[0], Context::Condition);
            break;
        case StatKind::If:
            for (size_t i = 0; i < stat.exprs.size(); ++i)
            {
                PutAt(i == 0 ? "if" : "elseif", i == 0 ? stat.line : StartLine(*stat.exprs[i]));
                EmitExpr(*stat.exprs[i], Context::Condition);
                Put("then");
                EmitBlock(stat.blocks[i]);
            }
            if (stat.hasElse)
            {
                Put("else");
                EmitBlock(stat.blocks.back());
            }
            PutAt("end", stat.endLine);
            break;
        case StatKind::NumericFor:
            EmitNumericFor(stat);
            break;
        case StatKind::TableFor:
            PutAt("for", stat.line);
            EmitNames(stat.locals);
            Put("in _40fi(");
            EmitSingle(*stat.exprs[0]);
            Put(") do");
            EmitBlock(stat.blocks[0]);
            PutAt("end", stat.endLine);
            break;
        case StatKind::Return:
            PutAt("return", stat.line);
            EmitList(stat.exprs);
            break;
        case StatKind::Break:
            PutAt("break", stat.line);
            break;
        }
    }

    void EmitNumericFor(const Stat& stat)
    {
        const LocalVar* index = stat.locals[0];
        if (!index->assigned)
        {
            PutAt("for", stat.line);
            Put(index->emitted);
            Put("=");
            EmitList(stat.exprs);
            Put("do");
            EmitBlock(stat.blocks[0]);
            PutAt("end", stat.endLine);
            return;
        }
        // The body changes the index: the index is the loop's counter, as in Lua 4.0.
        std::string limit = NextTemporary("l");
        std::string step = NextTemporary("s");
        PutAt("do local", stat.line);
        PutJoined(index->emitted, ",", limit, ",", step, "= _40fp(");
        for (size_t i = 0; i < stat.exprs.size(); ++i)
        {
            if (i > 0)
                Put(",");
            EmitSingle(*stat.exprs[i]);
        }
        PutJoined(") while (", step, "> 0 and ", index->emitted, "<=", limit, ") or (", step, "<= 0 and ",
                  index->emitted, ">=", limit, ") do do");
        EmitBlock(stat.blocks[0]);
        PutAt("end", stat.endLine);
        PutJoined(index->emitted, "= _40fn(", index->emitted, ",", step, ") end end");
    }

    void EmitNames(const List<LocalVar*>& locals)
    {
        for (size_t i = 0; i < locals.size(); ++i)
        {
            if (i > 0)
                Put(",");
            Put(locals[i]->emitted);
        }
    }

    // An expression list: the last expression keeps all its results.
    void EmitList(const ExprList& list)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (i > 0)
                Put(",");
            EmitExpr(*list[i], Context::Value);
        }
    }

    // An expression that must give exactly one value (helper arguments, list items).
    void EmitSingle(const Expr& e)
    {
        if (IsMultiple(e))
        {
            PutAt("(", StartLine(e));
            EmitExpr(e, Context::Value);
            Put(")");
        }
        else
            EmitExpr(e, Context::Value);
    }

    // Expressions

    void EmitOperand(const Expr& child, Context context, const Form& parent, bool leftSide)
    {
        if (NeedsParentheses(FormOf(child, context), parent, leftSide))
        {
            PutAt("(", StartLine(child));
            EmitExpr(child, context);
            Put(")");
        }
        else
            EmitExpr(child, context);
    }

    void EmitExpr(const Expr& e, Context context)
    {
        switch (e.kind)
        {
        case ExprKind::Nil:
            PutAt("nil", e.line);
            break;
        case ExprKind::Number:
            PutAt(NumberText(e.number), e.line);
            break;
        case ExprKind::String:
            PutLiteral(e.text, e.line);
            break;
        case ExprKind::Function:
            EmitFunction(*e.function);
            break;
        case ExprKind::Table:
            EmitTable(e);
            break;
        case ExprKind::Local:
            PutAt(e.local->emitted, e.line);
            break;
        case ExprKind::Global:
            if (IsName51(e.text))
                PutAt(e.text, e.line);
            else
            {
                MoveTo(e.line);
                PutJoined("_40E[\"", e.text, "\"]");
            }
            break;
        case ExprKind::Upvalue:
            MoveTo(e.line);
            PutJoined("_40v_", e.text);
            break;
        case ExprKind::Index:
            EmitExpr(*e.a, Context::Value);
            EmitKey(*e.b);
            break;
        case ExprKind::Call:
            EmitExpr(*e.a, Context::Value);
            EmitArguments(e.args);
            break;
        case ExprKind::Method:
            if (IsName51(e.text))
            {
                EmitExpr(*e.a, Context::Value);
                PutJoined(":", e.text);
                EmitArguments(e.args);
            }
            else
            {
                PutAt("_40self(", StartLine(e));
                EmitSingle(*e.a);
                PutJoined(", \"", e.text, "\"");
                for (const ExprPtr& arg : e.args)
                {
                    Put(",");
                    if (&arg == &e.args.back())
                        EmitExpr(*arg, Context::Value);
                    else
                        EmitSingle(*arg);
                }
                Put(")");
            }
            break;
        case ExprKind::Binary:
        case ExprKind::Unary:
            if (FoldsToNegativeZero(e))
                PutAt("(-1/(1/0))", StartLine(e)); // computed when it runs: -0, and no constant
            else if (e.kind == ExprKind::Binary)
                EmitBinary(e, context);
            else
                EmitUnary(e, context);
            break;
        }
    }

    void EmitKey(const Expr& key)
    {
        // A field written "t.name" arrives as a string flagged as a name.
        if (key.kind == ExprKind::String && key.number == 1)
        {
            if (IsName51(key.text))
                PutJoined(".", key.text);
            else
                PutJoined("[\"", key.text, "\"]");
            return;
        }
        Put("[");
        EmitExpr(key, Context::Value);
        Put("]");
    }

    void EmitArguments(const ExprList& args)
    {
        // The parenthesis stays on the line of the function: Lua 5.1 would read a call on a
        // new line as a new statement.
        Put("(");
        EmitList(args);
        Put(")");
    }

    static std::string NumberText(double value)
    {
        char buffer[64];
        if (std::isinf(value))
            return value > 0 ? "(1/0)" : "(-1/0)";
        if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0)
            std::snprintf(buffer, sizeof(buffer), "%.0f", value);
        else
            std::snprintf(buffer, sizeof(buffer), "%.17g", value);
        if (value < 0)
            return std::string("(") + buffer + ")";
        return buffer;
    }

    void EmitTable(const Expr& e)
    {
        PutAt("_40T{", e.line);
        for (size_t i = 0; i < e.fields.size(); ++i)
        {
            const TableField& field = e.fields[i];
            if (i > 0)
                Put(",");
            if (field.key)
            {
                Put("[");
                EmitExpr(*field.key, Context::Value);
                Put("] =");
            }
            else if (!field.name.empty())
            {
                MoveTo(field.value->line);
                if (IsName51(field.name))
                    PutJoined(field.name, " =");
                else
                    PutJoined("[\"", field.name, "\"] =");
            }
            // A call gives one value here, even as the last item.
            EmitSingle(*field.value);
        }
        Put("}");
    }

    void EmitBinary(const Expr& e, Context context)
    {
        if (e.binary == BinaryOp::Concat)
        {
            // "a .. b .. c" is one concatenation of three values, as Lua 4.0 runs it.
            PutAt("_40cat(", StartLine(e));
            const Expr* node = &e;
            bool first = true;
            while (node->kind == ExprKind::Binary && node->binary == BinaryOp::Concat)
            {
                if (!first)
                    Put(",");
                first = false;
                EmitSingle(*node->a);
                node = node->b;
            }
            Put(",");
            EmitSingle(*node);
            Put(")");
            return;
        }
        if (e.binary == BinaryOp::Pow)
        {
            PutAt("_40pow(", StartLine(e));
            EmitSingle(*e.a);
            Put(",");
            EmitSingle(*e.b);
            Put(")");
            return;
        }
        bool comparison = IsComparison(e.binary);
        bool wrap = comparison && context == Context::Value;
        if (wrap)
            PutAt("(", StartLine(e));
        Context operands = e.binary == BinaryOp::And || e.binary == BinaryOp::Or ? context : Context::Value;
        Form form = wrap ? Form{Form::Binary, 3, 3} : FormOf(e, context);
        EmitOperand(*e.a, operands, form, true);
        PutAt(OperatorText(e.binary), e.line);
        EmitOperand(*e.b, operands, form, false);
        if (wrap)
            Put("and 1 or nil)");
    }

    void EmitUnary(const Expr& e, Context context)
    {
        Form form{Form::Unary, 0, 0};
        if (e.unary == UnaryOp::Minus)
        {
            PutAt("-", e.line);
            EmitOperand(*e.a, Context::Value, form, false);
            return;
        }
        bool wrap = context == Context::Value;
        if (wrap)
            PutAt("(", e.line);
        PutAt("not", e.line);
        EmitOperand(*e.a, Context::Condition, form, false);
        if (wrap)
            Put("and 1 or nil)");
    }

    // A function; its upvalues are copies handed to a wrapper called at once.
    void EmitFunction(const Function& f)
    {
        bool wrapped = !f.upvalues.empty();
        if (wrapped)
        {
            PutAt("(function(", f.line);
            for (size_t i = 0; i < f.upvalues.size(); ++i)
            {
                if (i > 0)
                    Put(",");
                PutJoined("_40v_", f.upvalues[i].name);
            }
            Put(") return");
        }
        PutAt("function(", f.line);
        for (size_t i = 0; i < f.params.size(); ++i)
        {
            if (i > 0)
                Put(",");
            Put(f.params[i]->emitted);
        }
        if (f.vararg)
            Put(f.params.empty() ? "..." : ", ...");
        Put(")");
        if (f.vararg)
            PutJoined("local ", f.argLocal->emitted, "= _40pk(...);");
        EmitBlock(f.body);
        PutAt("end", f.endLine);
        if (wrapped)
        {
            Put("end)(");
            for (size_t i = 0; i < f.upvalues.size(); ++i)
            {
                if (i > 0)
                    Put(",");
                const Upvalue& upvalue = f.upvalues[i];
                if (upvalue.local)
                    Put(upvalue.local->emitted);
                else if (IsName51(upvalue.name))
                    Put(upvalue.name);
                else
                    PutJoined("_40E[\"", upvalue.name, "\"]");
            }
            Put(")");
        }
    }

    std::string m_Out;
    int m_Line = 1;
    int m_Temporaries = 0;
};
} // namespace

bool Translate(const char* source, size_t size, const std::string& sourceName, std::string& code, std::string& error)
{
    code.clear();
    error.clear();
    if (!source)
        size = 0;
    try
    {
        Arena arena;
        Function* main = Parse(arena, source ? source : "", size, sourceName);
        int lastLine = 1 + static_cast<int>(std::count(source, source + size, '\n'));
        code = Emitter(size).Run(*main, lastLine);
        return true;
    }
    catch (const SyntaxError& e)
    {
        error = e.what();
    }
    catch (const std::bad_alloc&)
    {
        error = "not enough memory";
    }
    return false;
}

std::string Translate(const char* source, size_t size)
{
    std::string code;
    std::string error;
    std::string name = source ? std::string(source, std::min<size_t>(size, 200)) : std::string();
    Translate(source, size, name, code, error);
    return code;
}
} // namespace lua40
