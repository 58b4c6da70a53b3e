/*
 * Parses report expression text into a tree and evaluates it against a ReportEvalContext.
 * ReportExpressionParser reads tokens from Lexer and descends by precedence, loosest first: OR,
 * AND, NOT, comparisons, + and -, then *, /, MOD and DIV, unary signs, and last constants, groups,
 * names and calls. Every node it makes is owned by the ReportExpression being built. Field names
 * are resolved to a data set and column while parsing, and aggregates get records whose running
 * values the context supplies by their address. A parse failure is a ParseError that parse() turns
 * into a null result and a message.
 */
#include "ReportExpression.h"

#include "../common/DecimalRounding.h"

#include "ReportDataSet.h"
#include "ReportDataSources.h"
#include "ReportFormat.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <stdexcept>

// Which members matter depends on kind: constant for Constant, field for Field, variable for
// Variable, op and two args for Binary, function and args for Call, aggregate for Aggregate, and
// one arg for Negate and Not. The args point at nodes owned by the same ReportExpression.
struct ReportExpression::Node
{
    enum class Kind { Constant, Field, Variable, Negate, Not, Binary, Call, Aggregate };
    enum class Op { Add, Sub, Mul, Div, Mod, IntDiv, Eq, Ne, Lt, Gt, Le, Ge, And, Or };
    enum class Function {
        Iif,
        Upper,
        Lower,
        Trim,
        Length,
        Copy,
        Pos,
        Str,
        Int,
        Round,
        Abs,
        Frac,
        FormatFloat,
        FormatDateTime
    };

    Kind kind = Kind::Constant;
    ReportValue constant;
    FieldRef field;
    ReportEvalContext::Variable variable = ReportEvalContext::Variable::Date;
    Op op = Op::Add;
    Function function = Function::Iif;
    const Aggregate* aggregate = nullptr;
    std::vector<const Node*> args;
};

namespace {

using Node = ReportExpression::Node;

// For names and punctuation, text holds the spelling; for strings, text holds the contents without
// quotes. number holds a Number's value and pos its offset in the text.
struct Token
{
    enum class Type { End, Number, String, QuotedName, Name, Punct };
    Type type = Type::End;
    QString text;
    double number = 0.0;
    int pos = 0;
};

class ParseError : public std::runtime_error
{
public:
    explicit ParseError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Caps on input length and on parser nesting, so oversized or deeply nested input is refused
// instead of recursing without bound.
constexpr int kMaxLength = 4096;
constexpr int kMaxDepth = 64;

// Reads one token per call to next(); it keeps a reference to the text, which must outlive it.
class Lexer
{
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    Token next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        Token t;
        t.pos = m_pos;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text[m_pos];
        if (c.isDigit() ||
            (c == QLatin1Char('.') && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit())) {
            int end = m_pos;
            while (end < m_text.size() && (m_text[end].isDigit() || m_text[end] == QLatin1Char('.')))
                ++end;
            bool ok = false;
            t.type = Token::Type::Number;
            t.text = m_text.mid(m_pos, end - m_pos);
            t.number = t.text.toDouble(&ok);
            if (!ok)
                throw ParseError(QStringLiteral("bad number %1").arg(t.text));
            m_pos = end;
            return t;
        }
        // Single quotes make a text constant and double quotes a quoted name; the quote character
        // doubled stands for itself, so 'it''s' reads as it's.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            t.type = c == QLatin1Char('\'') ? Token::Type::String : Token::Type::QuotedName;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    throw ParseError(QStringLiteral("unterminated text"));
                if (m_text[m_pos] == c) {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == c) {
                        t.text += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                t.text += m_text[m_pos++];
            }
            return t;
        }
        // After the first letter or underscore a name may hold '#', which lets PAGE# and LINE# lex
        // as single names.
        if (c.isLetter() || c == QLatin1Char('_')) {
            int end = m_pos;
            while (end < m_text.size() &&
                   (m_text[end].isLetterOrNumber() || m_text[end] == QLatin1Char('_') ||
                    m_text[end] == QLatin1Char('#')))
                ++end;
            t.type = Token::Type::Name;
            t.text = m_text.mid(m_pos, end - m_pos);
            m_pos = end;
            return t;
        }
        // Two-character operators are tried first so that '<=' is not split into '<' and '='.
        static const char* const twoChar[] = {"<>", "<=", ">="};
        for (const char* op : twoChar) {
            if (m_text.mid(m_pos, 2) == QLatin1String(op)) {
                t.type = Token::Type::Punct;
                t.text = QLatin1String(op);
                m_pos += 2;
                return t;
            }
        }
        if (QStringLiteral("+-*/=<>()[],.").contains(c)) {
            t.type = Token::Type::Punct;
            t.text = c;
            ++m_pos;
            return t;
        }
        throw ParseError(QStringLiteral("unexpected character %1").arg(c));
    }

private:
    const QString& m_text;
    int m_pos = 0;
};

} // namespace

// Recursive-descent parser with one token of lookahead in m_tok. The constructor reads the first
// token, and parseAll() requires the whole input to be consumed.
class ReportExpressionParser
{
public:
    ReportExpressionParser(const QString& text, const ReportDataSources& sources, ReportExpression& out)
        : m_lexer(text), m_sources(sources), m_out(out)
    {
        advance();
    }

    const Node* parseAll()
    {
        const Node* n = parseOr();
        if (m_tok.type != Token::Type::End)
            throw ParseError(QStringLiteral("unexpected '%1'").arg(m_tok.text));
        return n;
    }

private:
    void advance() { m_tok = m_lexer.next(); }
    bool isPunct(const char* p) const
    {
        return m_tok.type == Token::Type::Punct && m_tok.text == QLatin1String(p);
    }
    bool isKeyword(const char* k) const
    {
        return m_tok.type == Token::Type::Name &&
               m_tok.text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    }
    void expect(const char* p)
    {
        if (!isPunct(p))
            throw ParseError(QStringLiteral("'%1' expected").arg(QLatin1String(p)));
        advance();
    }

    // Each node is appended to the expression's store and returned as a raw pointer; it stays
    // valid as long as that ReportExpression lives, even as more nodes are added.
    Node* make(Node::Kind kind)
    {
        m_out.m_nodes.push_back(std::make_unique<Node>());
        Node* n = m_out.m_nodes.back().get();
        n->kind = kind;
        return n;
    }
    const Node* binary(Node::Op op, const Node* a, const Node* b)
    {
        Node* n = make(Node::Kind::Binary);
        n->op = op;
        n->args = {a, b};
        return n;
    }

    // Raises the nesting count on entry and lowers it on exit, also when a ParseError unwinds.
    // Guards sit in parseOr, parsePrimary, NOT and unary minus, so each pair of parentheses costs
    // two levels. The innermost primary of k nested groups sits at depth 2k + 2, which allows 31
    // groups within the limit of 64.
    struct Depth
    {
        explicit Depth(int& d) : d(d)
        {
            if (++d > kMaxDepth)
                throw ParseError(QStringLiteral("expression nested too deeply"));
        }
        ~Depth() { --d; }
        int& d;
    };

    const Node* parseOr()
    {
        Depth guard(m_depth);
        const Node* n = parseAnd();
        while (isKeyword("OR")) {
            advance();
            n = binary(Node::Op::Or, n, parseAnd());
        }
        return n;
    }
    const Node* parseAnd()
    {
        const Node* n = parseNot();
        while (isKeyword("AND")) {
            advance();
            n = binary(Node::Op::And, n, parseNot());
        }
        return n;
    }
    const Node* parseNot()
    {
        // NOT binds looser than comparisons, so NOT a = b means NOT (a = b); it recurses so that
        // NOT NOT x nests.
        if (isKeyword("NOT")) {
            Depth guard(m_depth);
            advance();
            Node* n = make(Node::Kind::Not);
            n->args = {parseNot()};
            return n;
        }
        return parseComparison();
    }
    const Node* parseComparison()
    {
        const Node* n = parseAdditive();
        static const struct
        {
            const char* text;
            Node::Op op;
        } ops[] = {{"=", Node::Op::Eq}, {"<>", Node::Op::Ne}, {"<", Node::Op::Lt},
                   {">", Node::Op::Gt}, {"<=", Node::Op::Le}, {">=", Node::Op::Ge}};
        // At most one comparison is taken: in a < b < c the second '<' is left over and parseAll()
        // reports it as unexpected.
        for (const auto& o : ops) {
            if (isPunct(o.text)) {
                advance();
                return binary(o.op, n, parseAdditive());
            }
        }
        return n;
    }
    const Node* parseAdditive()
    {
        const Node* n = parseMultiplicative();
        // The loop makes these operators left-associative: 10 - 3 - 2 builds (10 - 3) - 2 and
        // gives 5.
        for (;;) {
            if (isPunct("+")) {
                advance();
                n = binary(Node::Op::Add, n, parseMultiplicative());
            } else if (isPunct("-")) {
                advance();
                n = binary(Node::Op::Sub, n, parseMultiplicative());
            } else {
                return n;
            }
        }
    }
    const Node* parseMultiplicative()
    {
        const Node* n = parseUnary();
        for (;;) {
            // MOD and DIV are keywords matched case-insensitively, and they bind like * and /.
            Node::Op op;
            if (isPunct("*"))
                op = Node::Op::Mul;
            else if (isPunct("/"))
                op = Node::Op::Div;
            else if (isKeyword("MOD"))
                op = Node::Op::Mod;
            else if (isKeyword("DIV"))
                op = Node::Op::IntDiv;
            else
                return n;
            advance();
            n = binary(op, n, parseUnary());
        }
    }
    const Node* parseUnary()
    {
        // A leading '-' makes a Negate node; a leading '+' is dropped.
        if (isPunct("-")) {
            Depth guard(m_depth);
            advance();
            Node* n = make(Node::Kind::Negate);
            n->args = {parseUnary()};
            return n;
        }
        if (isPunct("+")) {
            advance();
            return parseUnary();
        }
        return parsePrimary();
    }

    const Node* parsePrimary()
    {
        Depth guard(m_depth);
        if (m_tok.type == Token::Type::Number) {
            Node* n = make(Node::Kind::Constant);
            n->constant = ReportValue::number(m_tok.number);
            advance();
            return n;
        }
        // Double-quoted text standing alone is a text constant; it serves as a name only after a
        // '.'.
        if (m_tok.type == Token::Type::String || m_tok.type == Token::Type::QuotedName) {
            Node* n = make(Node::Kind::Constant);
            n->constant = ReportValue::text(m_tok.text);
            advance();
            return n;
        }
        if (isPunct("(")) {
            advance();
            const Node* n = parseOr();
            expect(")");
            return n;
        }
        // Square brackets group exactly like parentheses.
        if (isPunct("[")) {
            advance();
            const Node* n = parseOr();
            expect("]");
            return n;
        }
        if (m_tok.type == Token::Type::Name)
            return parseName();
        throw ParseError(m_tok.type == Token::Type::End ? QStringLiteral("unexpected end")
                                                        : QStringLiteral("unexpected '%1'").arg(m_tok.text));
    }

    const Node* parseName()
    {
        QStringList path{m_tok.text};
        advance();
        if (isPunct("("))
            return parseCall(path.first());
        while (isPunct(".")) {
            advance();
            if (m_tok.type != Token::Type::Name && m_tok.type != Token::Type::QuotedName)
                throw ParseError(QStringLiteral("name expected after '.'"));
            path << m_tok.text;
            advance();
        }
        // A single name is a variable or TRUE/FALSE. In a dotted path the last part is the field
        // and the rest, rejoined with dots, is the data set's name, so A.B.C looks for field C of
        // set "A.B". Both are resolved here, so unknown names fail at parse time.
        if (path.size() == 1)
            return variable(path.first());
        const QString field = path.takeLast();
        const QString setName = path.join(QLatin1Char('.'));
        ReportDataSet* set = m_sources.find(setName);
        if (!set)
            throw ParseError(QStringLiteral("unknown data set %1").arg(setName));
        const int index = set->fieldIndex(field);
        if (index < 0)
            throw ParseError(QStringLiteral("unknown field %1 of %2").arg(field, setName));
        Node* n = make(Node::Kind::Field);
        n->field = {set, index};
        // m_fields lists each distinct field the expression reads once, however often it appears.
        if (!m_out.m_fields.contains(n->field))
            m_out.m_fields << n->field;
        return n;
    }

    const Node* variable(const QString& name)
    {
        const QString up = name.toUpper();
        using V = ReportEvalContext::Variable;
        if (up == QLatin1String("TRUE") || up == QLatin1String("FALSE")) {
            Node* n = make(Node::Kind::Constant);
            n->constant = ReportValue::boolean(up == QLatin1String("TRUE"));
            return n;
        }
        static const struct
        {
            const char* name;
            V v;
        } vars[] = {{"DATE", V::Date},
                    {"TIME", V::Time},
                    {"PAGE#", V::Page},
                    {"TOTALPAGES", V::TotalPages},
                    {"LINE#", V::Line}};
        for (const auto& v : vars) {
            if (up == QLatin1String(v.name)) {
                Node* n = make(Node::Kind::Variable);
                n->variable = v.v;
                // Marks that TOTALPAGES occurs anywhere in the expression, unlike isTotalPages(),
                // which asks whether it is the whole expression.
                if (v.v == V::TotalPages)
                    m_out.m_totalPages = true;
                return n;
            }
        }
        throw ParseError(QStringLiteral("unknown name %1").arg(name));
    }

    QVector<const Node*> arguments()
    {
        QVector<const Node*> args;
        expect("(");
        // Empty parentheses give no arguments; a trailing comma, as in UPPER(a,), fails because
        // ')' cannot start an argument.
        if (isPunct(")")) {
            advance();
            return args;
        }
        for (;;) {
            args << parseOr();
            if (isPunct(",")) {
                advance();
                continue;
            }
            expect(")");
            return args;
        }
    }

    const Node* parseCall(const QString& name)
    {
        const QString up = name.toUpper();
        static const struct
        {
            const char* name;
            ReportExpression::AggregateKind kind;
        } aggregates[] = {{"SUM", ReportExpression::AggregateKind::Sum},
                          {"COUNT", ReportExpression::AggregateKind::Count},
                          {"AVG", ReportExpression::AggregateKind::Avg},
                          {"MIN", ReportExpression::AggregateKind::Min},
                          {"MAX", ReportExpression::AggregateKind::Max}};
        for (const auto& a : aggregates) {
            if (up != QLatin1String(a.name))
                continue;
            // The flag is raised only while an aggregate's own arguments are parsed, so
            // SUM(MAX(x)) is refused while SUM(x) + MAX(y) is accepted.
            if (m_inAggregate)
                throw ParseError(QStringLiteral("an aggregate inside an aggregate"));
            m_inAggregate = true;
            const QVector<const Node*> args = arguments();
            m_inAggregate = false;
            const bool count = a.kind == ReportExpression::AggregateKind::Count;
            // COUNT alone may have no argument; SUM, AVG, MIN and MAX need exactly one.
            if (args.size() > 1 || (args.isEmpty() && !count))
                throw ParseError(QStringLiteral("%1 takes one argument").arg(up));
            // The record is owned by m_aggregateStore and also listed in m_aggregates; its address
            // is the identity the node later passes to the context's aggregate().
            auto agg = std::make_unique<ReportExpression::Aggregate>();
            agg->kind = a.kind;
            agg->argument = args.isEmpty() ? nullptr : args.first();
            Node* n = make(Node::Kind::Aggregate);
            n->aggregate = agg.get();
            m_out.m_aggregates.push_back(agg.get());
            m_out.m_aggregateStore.push_back(std::move(agg));
            return n;
        }
        using F = Node::Function;
        static const struct
        {
            const char* name;
            F f;
            int minArgs, maxArgs;
        } functions[] = {{"IIF", F::Iif, 3, 3},
                         {"UPPER", F::Upper, 1, 1},
                         {"LOWER", F::Lower, 1, 1},
                         {"TRIM", F::Trim, 1, 1},
                         {"LENGTH", F::Length, 1, 1},
                         {"COPY", F::Copy, 3, 3},
                         {"POS", F::Pos, 2, 2},
                         {"STR", F::Str, 1, 1},
                         {"INT", F::Int, 1, 1},
                         {"ROUND", F::Round, 1, 2},
                         {"ABS", F::Abs, 1, 1},
                         {"FRAC", F::Frac, 1, 1},
                         {"FORMATFLOAT", F::FormatFloat, 2, 2},
                         {"FORMATDATETIME", F::FormatDateTime, 2, 2}};
        for (const auto& f : functions) {
            if (up != QLatin1String(f.name))
                continue;
            const QVector<const Node*> args = arguments();
            // The counts are checked against the table, so ROUND accepts one or two arguments and
            // IIF exactly three.
            if (args.size() < f.minArgs || args.size() > f.maxArgs)
                throw ParseError(QStringLiteral("wrong number of arguments for %1").arg(up));
            Node* n = make(Node::Kind::Call);
            n->function = f.f;
            n->args.assign(args.begin(), args.end());
            return n;
        }
        throw ParseError(QStringLiteral("unknown function %1").arg(name));
    }

    Lexer m_lexer;
    Token m_tok;
    const ReportDataSources& m_sources;
    ReportExpression& m_out;
    int m_depth = 0;
    bool m_inAggregate = false;
};

namespace {

ReportValue eval(const Node* n, const ReportEvalContext& ctx);


// Infinite and NaN results become null instead of a number.
ReportValue numberOrNull(double v)
{
    return std::isfinite(v) ? ReportValue::number(v) : ReportValue();
}

ReportValue binaryOp(Node::Op op, const ReportValue& a, const ReportValue& b)
{
    using Op = Node::Op;
    switch (op) {
    case Op::Add:
        // A date plus or minus a number shifts by that many days, fractions included: 1.5 adds
        // 129,600,000 ms, a day and a half.
        if (a.isDate() && (b.isNumber() || b.isNull()))
            return ReportValue::date(a.toDate().addMSecs(qint64(std::llround(b.toNumber() * 86400000.0))));
        // Otherwise, if either side is text, + joins both as text; only after that does it add
        // numbers.
        if ((a.isText() || b.isText()))
            return ReportValue::text(a.toText() + b.toText());
        return numberOrNull(a.toNumber() + b.toNumber());
    case Op::Sub:
        if (a.isDate() && (b.isNumber() || b.isNull()))
            return ReportValue::date(a.toDate().addMSecs(-qint64(std::llround(b.toNumber() * 86400000.0))));
        return numberOrNull(a.toNumber() - b.toNumber());
    case Op::Mul:
        return numberOrNull(a.toNumber() * b.toNumber());
    case Op::Div:
        // Division by zero gives null instead of an infinite value.
        return b.toNumber() == 0.0 ? ReportValue() : numberOrNull(a.toNumber() / b.toNumber());
    case Op::Mod: {
        // MOD and DIV truncate both operands first and give null for a zero divisor. So 7.9 MOD
        // 2.5 is 7 mod 2 = 1, and -7 DIV 2 is trunc(-3.5) = -3; fmod keeps the dividend's sign, so
        // -7 MOD 2 is -1.
        const double d = std::trunc(b.toNumber());
        return d == 0.0 ? ReportValue() : numberOrNull(std::fmod(std::trunc(a.toNumber()), d));
    }
    case Op::IntDiv: {
        const double d = std::trunc(b.toNumber());
        return d == 0.0 ? ReportValue() : numberOrNull(std::trunc(std::trunc(a.toNumber()) / d));
    }
    case Op::Eq:
        return ReportValue::boolean(ReportValue::compare(a, b) == 0);
    case Op::Ne:
        return ReportValue::boolean(ReportValue::compare(a, b) != 0);
    case Op::Lt:
        return ReportValue::boolean(ReportValue::compare(a, b) < 0);
    case Op::Gt:
        return ReportValue::boolean(ReportValue::compare(a, b) > 0);
    case Op::Le:
        return ReportValue::boolean(ReportValue::compare(a, b) <= 0);
    case Op::Ge:
        return ReportValue::boolean(ReportValue::compare(a, b) >= 0);
    case Op::And:
    case Op::Or:
        break; // short-circuited by the caller
    }
    return ReportValue();
}

ReportValue call(const Node* n, const ReportEvalContext& ctx)
{
    using F = Node::Function;
    // IIF evaluates the condition and then only the chosen branch; every other function evaluates
    // all its arguments first.
    if (n->function == F::Iif)
        return eval(n->args[0], ctx).toBool() ? eval(n->args[1], ctx) : eval(n->args[2], ctx);
    QVector<ReportValue> a;
    for (const Node* arg : n->args)
        a << eval(arg, ctx);
    switch (n->function) {
    case F::Upper:
        return ReportValue::text(a[0].toText().toUpper());
    case F::Lower:
        return ReportValue::text(a[0].toText().toLower());
    case F::Trim:
        return ReportValue::text(a[0].toText().trimmed());
    case F::Length:
        return ReportValue::number(a[0].toText().size());
    case F::Copy: {
        // 1-based start, as the desktop string functions count.
        const QString s = a[0].toText();
        const double from = a[1].toNumber(), len = a[2].toNumber();
        // The start counts from 1 and must lie within the text, and the length must be positive,
        // otherwise the result is empty; NaN fails these tests too. The length is clamped to the
        // text size before the int conversion, so COPY('Report', 2, 3) gives 'epo'.
        if (!(from >= 1) || !(len > 0) || from > s.size())
            return ReportValue::text(QString());
        return ReportValue::text(s.mid(int(from) - 1, int(std::min<double>(len, s.size()))));
    }
    case F::Pos:
        // The first argument is searched for in the second. The 0-based index plus 1 gives a
        // 1-based position, or 0 when the text is absent, so POS('b', 'abc') is 2.
        return ReportValue::number(a[1].toText().indexOf(a[0].toText()) + 1);
    case F::Str:
        return ReportValue::text(a[0].toText());
    case F::Int:
        return numberOrNull(std::trunc(a[0].toNumber()));
    case F::Round: {
        const double decimals = a.size() > 1 ? a[1].toNumber() : 0.0;
        // The decimal count is clamped to 0..15, so ROUND(x, -1) rounds to a whole number.
        return numberOrNull(roundHalfAway(a[0].toNumber(), int(std::clamp(decimals, 0.0, 15.0))));
    }
    case F::Abs:
        return numberOrNull(std::fabs(a[0].toNumber()));
    case F::Frac: {
        const double v = a[0].toNumber();
        return numberOrNull(v - std::trunc(v));
    }
    case F::FormatFloat:
        // The format comes first and the value second in both FORMATFLOAT and FORMATDATETIME.
        // FORMATDATETIME uses the default locale and gives empty text for a value that is not a
        // date.
        return ReportValue::text(ReportFormat::formatNumber(a[1].toNumber(), a[0].toText()));
    case F::FormatDateTime:
        return ReportValue::text(a[1].isDate() ? QLocale().toString(a[1].toDate(), a[0].toText())
                                               : QString());
    case F::Iif:
        break;
    }
    return ReportValue();
}

ReportValue eval(const Node* n, const ReportEvalContext& ctx)
{
    using K = Node::Kind;
    switch (n->kind) {
    case K::Constant:
        return n->constant;
    case K::Field:
        return ctx.field(n->field.set, n->field.index);
    case K::Variable:
        return ctx.variable(n->variable);
    case K::Negate: {
        const ReportValue v = eval(n->args[0], ctx);
        // Negating null keeps null.
        return v.isNull() ? v : numberOrNull(-v.toNumber());
    }
    case K::Not:
        return ReportValue::boolean(!eval(n->args[0], ctx).toBool());
    case K::Binary:
        // AND and OR short-circuit: the right side is evaluated only when the left side does not
        // decide the result.
        if (n->op == Node::Op::And)
            return ReportValue::boolean(eval(n->args[0], ctx).toBool() && eval(n->args[1], ctx).toBool());
        if (n->op == Node::Op::Or)
            return ReportValue::boolean(eval(n->args[0], ctx).toBool() || eval(n->args[1], ctx).toBool());
        return binaryOp(n->op, eval(n->args[0], ctx), eval(n->args[1], ctx));
    case K::Call:
        return call(n, ctx);
    case K::Aggregate:
        return ctx.aggregate(n->aggregate);
    }
    return ReportValue();
}

} // namespace

// Defined here, where Node is a complete type, so the owning pointers to nodes can be destroyed.
ReportExpression::~ReportExpression() = default;

std::unique_ptr<ReportExpression> ReportExpression::parse(const QString& text,
                                                          const ReportDataSources& sources, QString* error)
{
    // Overlong text is refused before any parsing.
    if (text.size() > kMaxLength) {
        if (error)
            *error = QStringLiteral("expression too long");
        return nullptr;
    }
    // On a ParseError the partly built expression is discarded with its nodes and nullptr is
    // returned; error, when given, receives the message.
    std::unique_ptr<ReportExpression> e(new ReportExpression);
    try {
        ReportExpressionParser parser(text, sources, *e);
        e->m_root = parser.parseAll();
    } catch (const ParseError& err) {
        if (error)
            *error = QString::fromStdString(err.what());
        return nullptr;
    }
    return e;
}

ReportValue ReportExpression::evaluate(const ReportEvalContext& context) const
{
    return eval(m_root, context);
}

ReportValue ReportExpression::evaluateArgument(const Aggregate& aggregate, const ReportEvalContext& context)
{
    // COUNT() has no argument and yields 1 on every evaluation.
    return aggregate.argument ? eval(aggregate.argument, context) : ReportValue::number(1);
}

bool ReportExpression::isTotalPages() const
{
    // True only when the whole expression is TOTALPAGES, not when it merely contains it.
    return m_root && m_root->kind == Node::Kind::Variable &&
           m_root->variable == ReportEvalContext::Variable::TotalPages;
}

bool ReportExpression::isPlainField() const
{
    // True when the expression is nothing but one field reference.
    return m_root && m_root->kind == Node::Kind::Field;
}
