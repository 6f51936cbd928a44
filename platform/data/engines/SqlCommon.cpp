// What the SQL drivers share: type names, ISO dates, quoting.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "DateTime.h"
#include "SqlDriver.h"
#include "SysUtils.h"

namespace vcl::sql {

namespace {

// Has is a substring test on the upper-cased declaration, so "VARCHAR2" contains CHAR.
bool Has(const std::string& Upper, const char* Part) { return Upper.find(Part) != std::string::npos; }

// The numbers in "(12, 2)" after a type name; -1 when absent.
void TypeArgs(const std::string& Declared, int& A, int& B) {
    // Only the first number is kept when it is within 0–1000000, and the second within 0–1000.
    // "numeric(12, 2)" gives 12 and 2, while "varchar" leaves both at -1. The space in the format
    // matches any whitespace, including none.
    A = B = -1;
    const size_t open = Declared.find('(');
    if (open == std::string::npos) return;
    int a = 0, b = 0;
    const int n = std::sscanf(Declared.c_str() + open + 1, "%d , %d", &a, &b);
    if (n >= 1 && a >= 0 && a <= 1000000) A = a;
    if (n >= 2 && b >= 0 && b <= 1000) B = b;
}

// A plain identifier starts with an ASCII letter or underscore, and digits are allowed only after
// the first character.
bool IsPlainIdent(const std::string& S) {
    if (S.empty()) return false;
    for (size_t i = 0; i < S.size(); ++i) {
        const char c = S[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!alpha && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

}  // namespace

// Embedded double quotes are doubled, so a"b becomes "a""b".
std::string TDriver::QuoteExact(const std::string& Name) const {
    std::string q = "\"";
    for (char c : Name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// Plain names stay unquoted so the server applies its usual case folding. Any other name, such as
// one containing a space, is quoted exactly.
std::string TDriver::QuoteUser(const std::string& Name) const {
    return IsPlainIdent(Name) ? Name : QuoteExact(Name);
}

// Runs the statement, collects the first column of each row as text, then closes the statement.
// The result must have at least one column.
std::vector<std::string> FirstColumn(TStatement& Statement, const std::vector<TDBValue>& Params,
                                     const std::vector<TFieldType>& Types) {
    Statement.Execute(Params, Types);
    std::vector<std::string> out;
    std::vector<TDBValue> row;
    while (Statement.Next(row)) out.push_back(DBValueToText(row[0]));
    Statement.Close();
    return out;
}

// The first matching branch wins, so the order matters. BIGINT is tested before INT, and DATETIME
// and TIMESTAMP before DATE, which comes before TIME. An empty declaration maps to ftBlob, and an
// unrecognised one to ftString.
void MapDeclaredType(const std::string& Declared, TColumn& C) {
    const std::string u = UpperCase(Declared);
    int a, b;
    TypeArgs(Declared, a, b);
    C.Size = 0;
    C.Precision = 0;
    if (Has(u, "BOOL")) {
        C.Type = ftBoolean;
    } else if (Has(u, "BIGINT") || Has(u, "INT8")) {
        C.Type = ftLargeint;
    } else if (Has(u, "SMALLINT") || Has(u, "TINYINT") || Has(u, "INT2")) {
        C.Type = ftSmallint;
    } else if (Has(u, "INT")) {
        C.Type = ftInteger;
    } else if (Has(u, "DATETIME") || Has(u, "TIMESTAMP")) {
        C.Type = ftDateTime;
    } else if (Has(u, "DATE")) {
        C.Type = ftDate;
    } else if (Has(u, "TIME")) {
        C.Type = ftTime;
    } else if (Has(u, "MEMO") || Has(u, "CLOB")) {
        C.Type = ftMemo;
    } else if (Has(u, "CHAR") || Has(u, "TEXT") || Has(u, "STRING")) {
        C.Type = ftString;
        if (a > 0) C.Size = a;
    } else if (Has(u, "GRAPHIC") || Has(u, "IMAGE") || Has(u, "PICTURE")) {
        C.Type = ftGraphic;
    } else if (Has(u, "BLOB") || Has(u, "BYTEA") || Has(u, "BINARY") || u.empty()) {
        C.Type = ftBlob;
    } else if (Has(u, "MONEY") || Has(u, "CURRENCY")) {
        C.Type = ftCurrency;
    } else if (Has(u, "DEC") || Has(u, "NUMERIC")) {
        // "DECIMAL(10,2)" gives ftBCD with Precision 10 and Size 2. A bare "NUMERIC" has no
        // precision and falls back to ftFloat.
        if (a > 0) {
            C.Type = ftBCD;
            C.Precision = a;
            C.Size = b > 0 ? b : 0;
        } else {
            C.Type = ftFloat;
        }
    } else if (Has(u, "REAL") || Has(u, "FLOA") || Has(u, "DOUB")) {
        C.Type = ftFloat;
    } else {
        C.Type = ftString;
    }
}

std::string DateTimeToIso(TDateTime Value, TFieldType Type) {
    Word y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDate(Value, y, mo, d);
    DecodeTime(Value, h, mi, s, ms);
    char buf[64];
    // ftDate writes only the date and ftTime only the time; every other type writes both.
    // Milliseconds appear only when they are nonzero.
    if (Type == ftDate) {
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", y, mo, d);
    } else if (Type == ftTime) {
        if (ms)
            std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", h, mi, s, ms);
        else
            std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h, mi, s);
    } else if (ms) {
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", y, mo, d, h, mi, s, ms);
    } else {
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", y, mo, d, h, mi, s);
    }
    return buf;
}

// Accepts "YYYY-MM-DD", optionally followed by a space or 'T' and a time. The time is
// "hh:mm[:ss[.fff]]" with an optional zone suffix. Value is left untouched whenever the function
// returns false.
bool IsoToDateTime(const std::string& Text, TDateTime& Value) {
    const char* p = Text.c_str();
    auto digits = [&](int N, int& Out) {
        Out = 0;
        for (int i = 0; i < N; ++i) {
            if (p[i] < '0' || p[i] > '9') return false;
            Out = Out * 10 + (p[i] - '0');
        }
        p += N;
        return true;
    };
    TDateTime date = 0, time = 0;
    int y, mo, d, h, mi, s;
    bool haveDate = false;
    // Date parsing starts only when positions 4 and 7 hold hyphens. Text such as "infinity" then
    // fails the time parse and returns false.
    if (Text.size() >= 10 && Text[4] == '-' && Text[7] == '-') {
        if (!digits(4, y) || *p++ != '-' || !digits(2, mo) || *p++ != '-' || !digits(2, d)) return false;
        if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d), date)) return false;
        haveDate = true;
        if (*p == ' ' || *p == 'T') ++p;
        else if (*p == 0) {
            Value = date;
            return true;
        }
    }
    if (!digits(2, h) || *p++ != ':' || !digits(2, mi)) return false;
    s = 0;
    int ms = 0;
    if (*p == ':') {
        ++p;
        if (!digits(2, s)) return false;
        if (*p == '.') {
            ++p;
            double frac = 0, scale = 0.1;
            while (*p >= '0' && *p <= '9') {
                frac += (*p++ - '0') * scale;
                scale /= 10;
            }
            // The fraction rounds to milliseconds, and rounding can reach 1000, so ".9996" is
            // clamped to 999.
            ms = static_cast<int>(std::lround(frac * 1000));
            if (ms > 999) ms = 999;
        }
    }
    // A time zone suffix (+02, +05:30, Z) keeps the wall time shown.
    if (*p == '+' || *p == '-' || *p == 'Z') p += std::strlen(p);
    if (*p != 0) return false;
    if (!TryEncodeTime(static_cast<Word>(h), static_cast<Word>(mi), static_cast<Word>(s), static_cast<Word>(ms), time))
        return false;
    // For a negative date, the time of day is subtracted. Date -1 at 06:00 therefore becomes
    // -1.25.
    Value = haveDate ? (date >= 0 ? date + time : date - time) : time;
    return true;
}

}  // namespace vcl::sql
