// Filter expressions: parser and evaluator.
#include "DBFilter.h"

#include <cmath>

#include "DateTime.h"
#include "SysUtils.h"

namespace vcl {

namespace {

// Recursion limit for the parser; each Parse* call adds one level, so one parenthesis pair costs
// five levels (Or, And, Not, Compare, Operand), twelve nested pairs still parse and the thirteenth
// fails, and each extra 'not' costs one more.
constexpr int kMaxDepth = 64;

// Pos is the offset where the token starts after whitespace is skipped; Fail adds one to it for a
// 1-based position in its message.
struct TToken {
    enum TType { tEnd, tIdent, tString, tNumber, tOp, tLParen, tRParen } Type = tEnd;
    std::string Text;
    size_t Pos = 0;
};

// Recursive-descent parser whose constructor reads the first token, so FTok always holds the
// current lookahead and each Parse* method consumes its tokens with Advance before returning.
class TFilterParser {
public:
    explicit TFilterParser(const std::string& Text) : FText(Text) { Advance(); }

    // The whole input must form one expression; leftover tokens such as the 'b' in "a = 1 b" are
    // an error.
    std::unique_ptr<TDataSet::TFilterExpr> ParseAll() {
        auto e = ParseOr(0);
        if (FTok.Type != TToken::tEnd) Fail("unexpected '" + FTok.Text + "'");
        return e;
    }

private:
    using TExpr = TDataSet::TFilterExpr;

    [[noreturn]] void Fail(const std::string& What) const {
        throw EDatabaseError("Filter expression '" + FText + "': " + What + " at position " +
                             std::to_string(FTok.Pos + 1));
    }

    static bool IsKeyword(const TToken& T, const char* Word) {
        return T.Type == TToken::tIdent && SameText(T.Text, Word);
    }

    // Tokenizer: skips whitespace, then classifies by the first character and leaves FPos just
    // past the token; at end of input FTok stays tEnd.
    void Advance() {
        const std::string& s = FText;
        while (FPos < s.size() && (s[FPos] == ' ' || s[FPos] == '\t' || s[FPos] == '\r' || s[FPos] == '\n')) ++FPos;
        FTok = TToken();
        FTok.Pos = FPos;
        if (FPos >= s.size()) return;
        const char c = s[FPos];
        if (c == '(' || c == ')') {
            FTok.Type = c == '(' ? TToken::tLParen : TToken::tRParen;
            FTok.Text = std::string(1, c);
            ++FPos;
        } else if (c == '\'') {
            FTok.Type = TToken::tString;
            ++FPos;
            for (;;) {
                if (FPos >= s.size()) Fail("unterminated string");
                if (s[FPos] == '\'') {
                    // A doubled quote inside a string is an escaped quote, so 'O''Neil' yields
                    // O'Neil.
                    if (FPos + 1 < s.size() && s[FPos + 1] == '\'') {
                        FTok.Text += '\'';
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                FTok.Text += s[FPos++];
            }
        } else if (c == '[') {
            const size_t e = s.find(']', FPos + 1);
            if (e == std::string::npos) Fail("missing ']'");
            FTok.Type = TToken::tIdent;
            FTok.Text = s.substr(FPos + 1, e - FPos - 1);
            // The early return skips the reset at the end, so FQuotedIdent is true only while a
            // bracketed name is the current token, letting [or] or [null] name fields instead of
            // acting as keywords.
            FQuotedIdent = true;
            FPos = e + 1;
            return;
        } else if ((c >= '0' && c <= '9') || (c == '.' && FPos + 1 < s.size() && s[FPos + 1] >= '0' && s[FPos + 1] <= '9')) {
            FTok.Type = TToken::tNumber;
            // A sign is taken only straight after e or E, so "1.5e-3" stays one token.
            while (FPos < s.size() && ((s[FPos] >= '0' && s[FPos] <= '9') || s[FPos] == '.' || s[FPos] == 'e' ||
                                       s[FPos] == 'E' ||
                                       ((s[FPos] == '-' || s[FPos] == '+') && (s[FPos - 1] == 'e' || s[FPos - 1] == 'E'))))
                FTok.Text += s[FPos++];
        } else if (c == '=' || c == '<' || c == '>') {
            FTok.Type = TToken::tOp;
            FTok.Text = std::string(1, c);
            ++FPos;
            // Builds the two-character operators <>, <= and >=; any other character after the
            // operator is left for the next token.
            if (FPos < s.size() && ((c == '<' && (s[FPos] == '>' || s[FPos] == '=')) || (c == '>' && s[FPos] == '='))) FTok.Text += s[FPos++];
        } else if (c == '-' || c == '+') {
            // A signed number.
            FTok.Type = TToken::tNumber;
            FTok.Text = std::string(1, c);
            ++FPos;
            // A lone sign is rejected here instead of being read as an operator.
            if (FPos >= s.size() || !((s[FPos] >= '0' && s[FPos] <= '9') || s[FPos] == '.')) Fail("a number must follow the sign");
            while (FPos < s.size() && ((s[FPos] >= '0' && s[FPos] <= '9') || s[FPos] == '.' || s[FPos] == 'e' || s[FPos] == 'E'))
                FTok.Text += s[FPos++];
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            FTok.Type = TToken::tIdent;
            while (FPos < s.size() && ((s[FPos] >= 'A' && s[FPos] <= 'Z') || (s[FPos] >= 'a' && s[FPos] <= 'z') ||
                                       (s[FPos] >= '0' && s[FPos] <= '9') || s[FPos] == '_' ||
                                       static_cast<unsigned char>(s[FPos]) >= 0x80))
                FTok.Text += s[FPos++];
        } else {
            Fail(std::string("unexpected character '") + c + "'");
        }
        FQuotedIdent = false;
    }

    std::unique_ptr<TExpr> Node(TExpr::TKind Kind) {
        auto e = std::make_unique<TExpr>();
        e->Kind = Kind;
        return e;
    }

    void CheckDepth(int Depth) const {
        if (Depth > kMaxDepth) Fail("nested too deeply");
    }

    // Left-associative: "a or b or c" becomes Or(Or(a, b), c); 'or' binds looser than 'and', which
    // binds looser than 'not'.
    std::unique_ptr<TExpr> ParseOr(int Depth) {
        CheckDepth(Depth);
        auto left = ParseAnd(Depth + 1);
        while (IsKeyword(FTok, "or") && !FQuotedIdent) {
            Advance();
            auto n = Node(TExpr::kOr);
            n->Args.push_back(std::move(left));
            n->Args.push_back(ParseAnd(Depth + 1));
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<TExpr> ParseAnd(int Depth) {
        CheckDepth(Depth);
        auto left = ParseNot(Depth + 1);
        while (IsKeyword(FTok, "and") && !FQuotedIdent) {
            Advance();
            auto n = Node(TExpr::kAnd);
            n->Args.push_back(std::move(left));
            n->Args.push_back(ParseNot(Depth + 1));
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<TExpr> ParseNot(int Depth) {
        CheckDepth(Depth);
        // Recurses into itself, so "not not x" nests two kNot nodes.
        if (IsKeyword(FTok, "not") && !FQuotedIdent) {
            Advance();
            auto n = Node(TExpr::kNot);
            n->Args.push_back(ParseNot(Depth + 1));
            return n;
        }
        return ParseCompare(Depth + 1);
    }

    std::unique_ptr<TExpr> ParseCompare(int Depth) {
        CheckDepth(Depth);
        auto left = ParseOperand(Depth + 1);
        // "X is null" and "X is not null" produce one kIsNull node, with Negate set for the 'not'
        // form.
        if (IsKeyword(FTok, "is") && !FQuotedIdent) {
            Advance();
            auto n = Node(TExpr::kIsNull);
            if (IsKeyword(FTok, "not")) {
                n->Negate = true;
                Advance();
            }
            if (!IsKeyword(FTok, "null")) Fail("'null' expected");
            Advance();
            n->Args.push_back(std::move(left));
            return n;
        }
        // Without an operator the operand stands alone, and Matches then tests it as a Boolean.
        if (FTok.Type != TToken::tOp) return left;
        auto n = Node(TExpr::kCompare);
        const std::string& op = FTok.Text;
        // The only tOp texts the tokenizer makes are =, <>, <, >, <= and >=, so the final fallback
        // is >=.
        n->Op = op == "=" ? TExpr::opEq : op == "<>" ? TExpr::opNe : op == "<" ? TExpr::opLt : op == ">" ? TExpr::opGt
                : op == "<=" ? TExpr::opLe : TExpr::opGe;
        Advance();
        n->Args.push_back(std::move(left));
        // The right side is a single operand, so "a = b = c" leaves the second '=' unread and
        // ParseAll fails on it.
        n->Args.push_back(ParseOperand(Depth + 1));
        return n;
    }

    std::unique_ptr<TExpr> ParseOperand(int Depth) {
        CheckDepth(Depth);
        switch (FTok.Type) {
            case TToken::tLParen: {
                Advance();
                auto e = ParseOr(Depth + 1);
                if (FTok.Type != TToken::tRParen) Fail("')' expected");
                Advance();
                return e;
            }
            case TToken::tString: {
                auto e = Node(TExpr::kLiteral);
                e->Value = FTok.Text;
                Advance();
                return e;
            }
            case TToken::tNumber: {
                auto e = Node(TExpr::kLiteral);
                int64_t i = 0;
                double d = 0;
                // Integer parsing is tried first, so "12" becomes an int64_t and "1.5" a double.
                if (TryStrToInt64(FTok.Text, i))
                    e->Value = i;
                else if (TryStrToFloatDot(FTok.Text, d))
                    e->Value = d;
                else
                    Fail("'" + FTok.Text + "' is not a number");
                Advance();
                return e;
            }
            case TToken::tIdent: {
                auto e = Node(TExpr::kField);
                // Unbracketed true, false and null become literals; the null literal leaves Value
                // default-constructed.
                if (!FQuotedIdent && (SameText(FTok.Text, "true") || SameText(FTok.Text, "false"))) {
                    e->Kind = TExpr::kLiteral;
                    e->Value = SameText(FTok.Text, "true");
                } else if (!FQuotedIdent && SameText(FTok.Text, "null")) {
                    e->Kind = TExpr::kLiteral;
                } else {
                    e->Name = FTok.Text;
                }
                Advance();
                return e;
            }
            case TToken::tEnd: Fail("unexpected end");
            default: Fail("unexpected '" + FTok.Text + "'");
        }
    }

    // FText is a reference, so the string passed to the constructor must outlive the parser.
    const std::string& FText;
    size_t FPos = 0;
    TToken FTok;
    bool FQuotedIdent = false;
};

// Pairs a value with the field it came from, or nullptr for a literal; Compare uses Field to spot
// BCD and date fields and to tell the pattern side from the field side.
struct TOperand {
    TDBValue Value;
    const TField* Field = nullptr;
};

// Literals return their stored value; any other node is looked up by name in DS and yields that
// field's current value.
TOperand Evaluate(const TDataSet::TFilterExpr& E, const TDataSet& DS) {
    if (E.Kind == TDataSet::TFilterExpr::kLiteral) return {E.Value, nullptr};
    const TField* f = DS.FieldByName(E.Name);
    return {f->Value(), f};
}

// Maps the variant alternatives bool, int64_t and double directly and parses strings with a dot
// decimal separator; every other alternative, including null, gives false.
bool ToNumber(const TDBValue& V, double& Out) {
    switch (V.index()) {
        case 1: Out = std::get<bool>(V); return true;
        case 2: Out = static_cast<double>(std::get<int64_t>(V)); return true;
        case 3: Out = std::get<double>(V); return true;
        case 4: return TryStrToFloatDot(std::get<std::string>(V), Out);
        default: return false;
    }
}

// Converts a text literal compared with a date field into its date.
bool TextAsDate(const TField* F, const TDBValue& V, double& Out) {
    // Applies only when the value is text and F is a date, time or date-time field; the text is
    // tried as date-time, then date, then time.
    if (!F || V.index() != 4) return false;
    const TFieldType t = F->DataType();
    if (t != ftDate && t != ftTime && t != ftDateTime) return false;
    const std::string& s = std::get<std::string>(V);
    return TryStrToDateTime(s, Out) || TryStrToDate(s, Out) || TryStrToTime(s, Out);
}

// Tries, in order, a numeric comparison, a date comparison and a text comparison, reducing each to
// cmp of -1, 0 or 1 before the operator is applied.
bool Compare(const TDataSet::TFilterExpr& E, const TDataSet& DS, TFilterOptions Options) {
    using TExpr = TDataSet::TFilterExpr;
    const TOperand a = Evaluate(*E.Args[0], DS);
    const TOperand b = Evaluate(*E.Args[1], DS);
    // A null on either side makes every operator false, including <>.
    if (IsNullValue(a.Value) || IsNullValue(b.Value)) return false;
    int cmp = 0;
    double x = 0, y = 0;
    // String values from BCD fields count as numbers, not text, so they take the numeric path.
    const bool textA = a.Value.index() == 4 && !(a.Field && a.Field->DataType() == ftBCD);
    const bool textB = b.Value.index() == 4 && !(b.Field && b.Field->DataType() == ftBCD);
    if (!textA && !textB && ToNumber(a.Value, x) && ToNumber(b.Value, y)) {
        cmp = x < y ? -1 : x > y ? 1 : 0;
    } else if ((!textA && TextAsDate(a.Field ? a.Field : b.Field, b.Value, y) && ToNumber(a.Value, x)) ||
               (!textB && TextAsDate(b.Field ? b.Field : a.Field, a.Value, x) && ToNumber(b.Value, y))) {
        cmp = x < y ? -1 : x > y ? 1 : 0;
    } else {
        std::string sa = DBValueToText(a.Value), sb = DBValueToText(b.Value);
        const bool ci = Options.Contains(foCaseInsensitive);
        // 'Abc*' compares the beginning only.
        if ((E.Op == TExpr::opEq || E.Op == TExpr::opNe) && !Options.Contains(foNoPartialCompare)) {
            auto prefix = [&](std::string& field, std::string& pattern) {
                if (!pattern.empty() && pattern.back() == '*') {
                    pattern.pop_back();
                    if (field.size() > pattern.size()) field.resize(pattern.size());
                }
            };
            // The right side is treated as the pattern when it is not a field, else the left side
            // when it is not; when both sides are fields no star is stripped.
            if (b.Field == nullptr) prefix(sa, sb);
            else if (a.Field == nullptr) prefix(sb, sa);
        }
        cmp = ci ? AnsiCompareText(sa, sb) : CompareStr(sa, sb);
        // Normalised because the string comparers may return any signed magnitude.
        cmp = cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
    }
    switch (E.Op) {
        case TExpr::opEq: return cmp == 0;
        case TExpr::opNe: return cmp != 0;
        case TExpr::opLt: return cmp < 0;
        case TExpr::opGt: return cmp > 0;
        case TExpr::opLe: return cmp <= 0;
        default: return cmp >= 0;
    }
}

}  // namespace

// The parser borrows Text only during this call; an EDatabaseError from a syntax error reaches the
// caller, and the unique_ptr tree is moved into a shared_ptr.
std::shared_ptr<TDataSet::TFilterExpr> TDataSet::TFilterExpr::Parse(const std::string& Text) {
    TFilterParser p(Text);
    return std::shared_ptr<TFilterExpr>(p.ParseAll());
}

bool TDataSet::TFilterExpr::Matches(const TDataSet& DS, TFilterOptions Options) const {
    switch (Kind) {
        // && and || short-circuit, so the right subtree is not evaluated once the left decides the
        // result.
        case kAnd: return Args[0]->Matches(DS, Options) && Args[1]->Matches(DS, Options);
        case kOr: return Args[0]->Matches(DS, Options) || Args[1]->Matches(DS, Options);
        case kNot: return !Args[0]->Matches(DS, Options);
        // Comparing with Negate flips the test: a null value with Negate set gives true != true,
        // that is false.
        case kIsNull: return IsNullValue(Evaluate(*Args[0], DS).Value) != Negate;
        case kCompare: return Compare(*this, DS, Options);
        default: {
            // A bare operand: true for a true Boolean or a non-zero number.
            const TOperand v = Evaluate(*this, DS);
            double d = 0;
            // Strings count when they parse as non-zero numbers, so a field holding "1" matches,
            // while null or non-numeric text does not.
            return ToNumber(v.Value, d) && d != 0;
        }
    }
}

}  // namespace vcl
