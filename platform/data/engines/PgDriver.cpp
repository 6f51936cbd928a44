// The PostgreSQL driver (libpq).  Values travel as text, blobs as binary;
// NUMERIC keeps its exact digits.
#include <libpq-fe.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "SqlDriver.h"
#include "SysUtils.h"

namespace vcl::sql {

namespace {

// Type OIDs of the built-in types the driver knows.
enum : Oid {
    // Each value is the OID of a built-in PostgreSQL type. Execute sends them as parameter types,
    // and Describe and Next compare the column types reported in a result against them. In
    // Describe, any OID not listed here falls to the ftString default.
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700,
    kFloat8 = 701, kMoney = 790, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083,
    kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700
};

// TPgResult owns one PGresult and clears it when it is destroyed or Reset. Copying is deleted so
// that two holders never clear the same result.
struct TPgResult {
    PGresult* R = nullptr;
    TPgResult() = default;
    explicit TPgResult(PGresult* Res) : R(Res) {}
    TPgResult(const TPgResult&) = delete;
    TPgResult& operator=(const TPgResult&) = delete;
    ~TPgResult() { PQclear(R); }
    void Reset(PGresult* Res) {
        PQclear(R);
        R = Res;
    }
};

// Returns 0–15 for a hex digit of either case and -1 for anything else. Next stops decoding a
// bytea value at the first -1.
int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

class TPgDriver;

// TPgStatement keeps only the SQL text and sends it with PQexecParams on every Execute, so nothing
// is prepared on the server. The whole result stays buffered in FResult, and Next walks it row by
// row.
class TPgStatement : public TStatement {
public:
    TPgStatement(TPgDriver& Driver, std::string Sql) : FDriver(Driver), FSql(std::move(Sql)) {}
    void Execute(const std::vector<TDBValue>& Params, const std::vector<TFieldType>& Types) override;
    bool Next(std::vector<TDBValue>& Row) override;
    const std::vector<TColumn>& Columns() override { return FColumns; }
    int64_t RowsAffected() const override { return FAffected; }
    // Closing frees the buffered rows, so Next returns false until the next Execute. FColumns is
    // left as it was.
    void Close() override {
        FResult.Reset(nullptr);
        FRow = 0;
        FRows = 0;
    }

private:
    void Describe();
    TPgDriver& FDriver;
    std::string FSql;
    TPgResult FResult;
    std::vector<TColumn> FColumns;
    std::vector<Oid> FTypes;
    // FRow is the index of the next row Next will read, and FRows is PQntuples of the current
    // result.
    int FRow = 0, FRows = 0;
    int64_t FAffected = 0;
};

class TPgDriver : public TDriver {
public:
    explicit TPgDriver(std::string Conn) : FConn(std::move(Conn)) {}
    ~TPgDriver() override { Disconnect(); }

    // Connect does nothing when already connected. On failure it frees the half-made connection
    // and raises EDBConnectionLost with SQLSTATE 08001.
    void Connect() override {
        if (FPg) return;
        PGconn* c = PQconnectdb(FConn.c_str());
        if (!c || PQstatus(c) != CONNECTION_OK) {
            const std::string msg = c ? Trim(PQerrorMessage(c)) : "out of memory";
            PQfinish(c);
            throw EDBConnectionLost("Cannot connect to the PostgreSQL server: " + msg, "08001");
        }
        // This empty notice processor drops server notices and warnings instead of leaving them to
        // libpq's default handling.
        PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        FPg = c;
        // FPg must be set before Exec, because Exec calls Check. The ISO, YMD datestyle gives the
        // "YYYY-MM-DD hh:mm:ss" text that IsoToDateTime parses in Next.
        Exec("SET client_encoding = 'UTF8'; SET datestyle = 'ISO, YMD'; SET intervalstyle = 'iso_8601'");
    }

    void Disconnect() override {
        if (!FPg) return;
        PQfinish(FPg);
        FPg = nullptr;
    }

    bool Connected() const override { return FPg != nullptr; }

    // Prepare only checks the connection. Nothing reaches the server until the statement's Execute
    // runs.
    std::unique_ptr<TStatement> Prepare(const std::string& Sql) override {
        Check();
        return std::make_unique<TPgStatement>(*this, Sql);
    }

    std::string Placeholder(int Index) const override { return "$" + std::to_string(Index); }

    // PQexec accepts several semicolon-separated commands in one string, which the session setup
    // in Connect relies on.
    void Exec(const std::string& Sql) override {
        Check();
        TPgResult r(PQexec(FPg, Sql.c_str()));
        CheckResult(r.R);
    }

    // LIMIT 0 returns no rows but a full result description, so Describe fills in the types,
    // origin tables, required flags and serial columns.
    std::vector<TColumn> TableColumns(const std::string& Table) override {
        auto st = Prepare("SELECT * FROM " + QuoteUser(Table) + " LIMIT 0");
        st->Execute({}, {});
        return st->Columns();
    }

    // Returns the primary-key column names in index-key order. The table name is a parameter to
    // to_regclass, quoted by QuoteUser so mixed-case names resolve. An unknown table gives a NULL
    // regclass and so an empty list.
    std::vector<std::string> KeyColumns(const std::string& Table) override {
        auto st = Prepare(
            "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
            "WHERE i.indrelid = to_regclass($1) AND i.indisprimary ORDER BY array_position(i.indkey::int2[], a.attnum)");
        return FirstColumn(*st, {QuoteUser(Table)}, {ftString});
    }

    std::vector<std::string> Tables() override {
        auto st = Prepare("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1");
        return FirstColumn(*st, {}, {});
    }

    // ftString with Size 0 becomes unbounded text. ftBCD takes Size as its scale and defaults the
    // precision to 18, so Precision 0 with Size 2 gives numeric(18,2). Types not listed become
    // bytea.
    std::string TypeName(const TFieldDef& D) const override {
        switch (D.DataType) {
            case ftString: return D.Size > 0 ? "varchar(" + std::to_string(D.Size) + ")" : "text";
            case ftSmallint: return "smallint";
            case ftInteger: case ftWord: return "integer";
            case ftLargeint: return "bigint";
            case ftAutoInc: return "serial PRIMARY KEY";
            case ftBoolean: return "boolean";
            case ftFloat: return "double precision";
            case ftCurrency: return "numeric(19,4)";
            case ftBCD: return "numeric(" + std::to_string(D.Precision > 0 ? D.Precision : 18) + "," + std::to_string(D.Size) + ")";
            case ftDate: return "date";
            case ftTime: return "time";
            case ftDateTime: return "timestamp";
            case ftMemo: return "text";
            default: return "bytea";
        }
    }

    // Table OID -> name, and (OID, column) -> name, not-null, serial.
    struct TColumnInfo {
        std::string Name;
        bool NotNull = false;
        bool Serial = false;
    };
    // Caches one name per table OID. An OID with no pg_class row caches an empty string, so it is
    // not queried again. The returned reference stays valid because std::map never moves its
    // elements when others are inserted.
    const std::string& TableName(Oid Table) {
        auto it = FTableNames.find(Table);
        if (it != FTableNames.end()) return it->second;
        std::string name;
        const std::string sql = "SELECT relname FROM pg_class WHERE oid = " + std::to_string(Table);
        TPgResult r(PQexec(FPg, sql.c_str()));
        CheckResult(r.R);
        if (PQntuples(r.R) == 1) name = PQgetvalue(r.R, 0, 0);
        return FTableNames[Table] = name;
    }
    // On a cache miss, one query loads every live column of the table, keyed by attnum, so later
    // columns of the same table are found in the cache. Returns null when the column is not among
    // them.
    const TColumnInfo* ColumnInfo(Oid Table, int Column) {
        auto key = std::make_pair(Table, Column);
        auto it = FColumnInfo.find(key);
        if (it != FColumnInfo.end()) return &it->second;
        // Serial is true for identity columns and for columns whose default expression begins with
        // nextval(.
        const std::string sql =
            "SELECT a.attnum, a.attname, a.attnotnull, "
            "(a.attidentity <> '' OR coalesce(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false)) "
            "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
            "WHERE a.attrelid = " + std::to_string(Table) + " AND a.attnum > 0 AND NOT a.attisdropped";
        TPgResult r(PQexec(FPg, sql.c_str()));
        CheckResult(r.R);
        for (int i = 0; i < PQntuples(r.R); ++i) {
            TColumnInfo info;
            info.Name = PQgetvalue(r.R, i, 1);
            // Query results come back as text, so booleans read as 't' or 'f'.
            info.NotNull = PQgetvalue(r.R, i, 2)[0] == 't';
            info.Serial = PQgetvalue(r.R, i, 3)[0] == 't';
            FColumnInfo[{Table, std::atoi(PQgetvalue(r.R, i, 0))}] = info;
        }
        it = FColumnInfo.find(key);
        return it == FColumnInfo.end() ? nullptr : &it->second;
    }

    PGconn* Conn() {
        Check();
        return FPg;
    }

    // Raises for a failed result; a broken connection raises
    // EDBConnectionLost and lets the connection go.
    void CheckResult(PGresult* R) {
        // A null result, which libpq can return when out of memory, is treated as a fatal error.
        const ExecStatusType s = R ? PQresultStatus(R) : PGRES_FATAL_ERROR;
        if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY) return;
        std::string state = R && PQresultErrorField(R, PG_DIAG_SQLSTATE) ? PQresultErrorField(R, PG_DIAG_SQLSTATE) : "";
        // The message comes from the result's primary error field when present, and otherwise from
        // the connection's last error message.
        std::string msg = R && PQresultErrorField(R, PG_DIAG_MESSAGE_PRIMARY) ? PQresultErrorField(R, PG_DIAG_MESSAGE_PRIMARY)
                                                                             : Trim(PQerrorMessage(FPg));
        if (const char* detail = R ? PQresultErrorField(R, PG_DIAG_MESSAGE_DETAIL) : nullptr) msg += ". " + std::string(detail);
        // A bad connection status, SQLSTATE class 08 or 57P01 (admin shutdown) counts as a lost
        // connection. The handle is freed and FPg cleared, so later calls raise "not connected"
        // until Connect succeeds again.
        if (PQstatus(FPg) == CONNECTION_BAD || state.rfind("08", 0) == 0 || state == "57P01") {
            if (state.empty()) state = "08006";
            PQfinish(FPg);
            FPg = nullptr;
            throw EDBConnectionLost("The connection to the server was lost: " + msg + " (SQLSTATE " + state + ")", state);
        }
        throw EDBEngineError(msg + " (SQLSTATE " + state + ")", state);
    }

private:
    void Check() const {
        if (!FPg) throw EDBConnectionLost("The database is not connected", "08003");
    }
    std::string FConn;
    PGconn* FPg = nullptr;
    // Both caches are kept across Disconnect and Connect, and only TableName and ColumnInfo fill
    // them.
    std::map<Oid, std::string> FTableNames;
    std::map<std::pair<Oid, int>, TColumnInfo> FColumnInfo;
};

// Every parameter is sent as text except non-memo blobs, which go as binary. An OID of 0 lets the
// server infer the type from context.
void TPgStatement::Execute(const std::vector<TDBValue>& Params, const std::vector<TFieldType>& Types) {
    const size_t n = Params.size();
    std::vector<std::string> text(n);
    std::vector<const char*> values(n, nullptr);
    std::vector<int> lengths(n, 0), formats(n, 0);
    std::vector<Oid> types(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const TDBValue& v = Params[i];
        // Types may be shorter than Params. Missing entries count as ftUnknown.
        const TFieldType t = i < Types.size() ? Types[i] : ftUnknown;
        switch (v.index()) {
            // The continue skips setting values[i], which stays nullptr, so the server receives
            // SQL NULL.
            case 0: continue;
            case 1:
                text[i] = std::get<bool>(v) ? "t" : "f";
                types[i] = kBool;
                break;
            case 2:
                text[i] = std::to_string(std::get<int64_t>(v));
                types[i] = kInt8;
                break;
            case 3: {
                const double d = std::get<double>(v);
                if (t == ftDate || t == ftTime || t == ftDateTime) {
                    // A TDateTime double tagged as a date or time field goes as ISO text typed
                    // date, time or timestamp.
                    text[i] = DateTimeToIso(d, t);
                    types[i] = t == ftDate ? kDate : t == ftTime ? kTime : kTimestamp;
                } else if (std::isnan(d)) {
                    text[i] = "NaN";
                    types[i] = kFloat8;
                } else if (std::isinf(d)) {
                    text[i] = d > 0 ? "Infinity" : "-Infinity";
                    types[i] = kFloat8;
                } else {
                    char buf[40];
                    // %.17g prints enough digits for the value to read back as the same double;
                    // for example, 0.1 prints as 0.10000000000000001.
                    std::snprintf(buf, sizeof buf, "%.17g", d);
                    text[i] = buf;
                    types[i] = t == ftBCD || t == ftCurrency ? kNumeric : kFloat8;
                }
                break;
            }
            default:
                text[i] = std::get<std::string>(v);
                // Binary blobs pass their length explicitly, so embedded zero bytes survive. ftBCD
                // strings are typed numeric so their exact digits reach the server unchanged.
                if (IsBlobType(t) && t != ftMemo) {
                    formats[i] = 1;
                    types[i] = kBytea;
                    lengths[i] = static_cast<int>(text[i].size());
                } else if (t == ftBCD) {
                    types[i] = kNumeric;
                }
        }
        values[i] = text[i].c_str();
        // libpq ignores lengths for text parameters, which are NUL-terminated, so only binary ones
        // keep a length.
        if (!formats[i]) lengths[i] = 0;
    }
    // The final 0 asks for every result column as text, which is why Next parses text, including
    // hex bytea.
    FResult.Reset(PQexecParams(FDriver.Conn(), FSql.c_str(), static_cast<int>(n), types.data(), values.data(),
                               lengths.data(), formats.data(), 0));
    FDriver.CheckResult(FResult.R);
    FRow = 0;
    FRows = PQntuples(FResult.R);
    const char* affected = PQcmdTuples(FResult.R);
    // PQcmdTuples gives an empty string for commands that report no count, and that case yields 0
    // here.
    FAffected = affected && *affected ? std::atoll(affected) : 0;
    Describe();
}

void TPgStatement::Describe() {
    const int n = PQnfields(FResult.R);
    FColumns.assign(static_cast<size_t>(n), TColumn());
    FTypes.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        TColumn& c = FColumns[static_cast<size_t>(i)];
        c.Name = PQfname(FResult.R, i);
        const Oid type = PQftype(FResult.R, i);
        const int mod = PQfmod(FResult.R, i);
        FTypes[static_cast<size_t>(i)] = type;
        switch (type) {
            case kBool: c.Type = ftBoolean; break;
            case kBytea: c.Type = ftBlob; break;
            case kInt8: c.Type = ftLargeint; break;
            case kInt2: c.Type = ftSmallint; break;
            case kInt4: case kOid: c.Type = ftInteger; break;
            case kFloat4: case kFloat8: c.Type = ftFloat; break;
            case kMoney: c.Type = ftCurrency; break;
            case kNumeric:
                // A numeric typmod is ((precision << 16) | scale) + 4. For numeric(10,2) it is
                // 655366; subtracting 4 gives 655362, which yields precision 10 and scale 2.
                if (mod >= 4) {
                    c.Type = ftBCD;
                    c.Precision = ((mod - 4) >> 16) & 0xFFFF;
                    c.Size = (mod - 4) & 0xFFFF;
                } else {
                    c.Type = ftBCD;  // no precision given: every digit as it comes
                }
                break;
            case kDate: c.Type = ftDate; break;
            case kTime: c.Type = ftTime; break;
            case kTimestamp: case kTimestamptz: c.Type = ftDateTime; break;
            case kVarchar: case kBpchar:
                c.Type = ftString;
                // A varchar(30) has typmod 34 and so Size 30. With no length the typmod is -1,
                // which gives Size 0.
                c.Size = mod > 4 ? mod - 4 : 0;
                break;
            default: c.Type = ftString;
        }
        // A column taken straight from a table reports that table's OID and attribute number.
        // Computed columns report InvalidOid or 0 and keep no origin.
        const Oid table = PQftable(FResult.R, i);
        const int col = PQftablecol(FResult.R, i);
        if (table != InvalidOid && col > 0) {
            c.OriginTable = FDriver.TableName(table);
            if (const auto* info = FDriver.ColumnInfo(table, col)) {
                c.OriginColumn = info->Name;
                c.Required = info->NotNull;
                // Serial integer columns become ftAutoInc and are not Required, since the server
                // supplies their values.
                if (info->Serial && (c.Type == ftInteger || c.Type == ftLargeint || c.Type == ftSmallint)) {
                    c.Type = ftAutoInc;
                    c.AutoInc = true;
                    c.Required = false;
                }
            }
        }
    }
}

bool TPgStatement::Next(std::vector<TDBValue>& Row) {
    if (!FResult.R || FRow >= FRows) return false;
    const int n = static_cast<int>(FColumns.size());
    // Row is resized only when its width differs. A reused row keeps its strings, which the
    // default branch then assigns in place.
    if (static_cast<int>(Row.size()) != n) Row.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TDBValue& out = Row[static_cast<size_t>(i)];
        if (PQgetisnull(FResult.R, FRow, i)) {
            out = std::monostate{};
            continue;
        }
        const char* v = PQgetvalue(FResult.R, FRow, i);
        const int len = PQgetlength(FResult.R, FRow, i);
        switch (FTypes[static_cast<size_t>(i)]) {
            case kBool: out = v[0] == 't'; break;
            case kInt2: case kInt4: case kInt8: case kOid: out = static_cast<int64_t>(std::strtoll(v, nullptr, 10)); break;
            case kFloat4: case kFloat8: {
                double d = 0;
                if (std::strcmp(v, "NaN") == 0) d = std::nan("");
                else if (std::strcmp(v, "Infinity") == 0) d = HUGE_VAL;
                else if (std::strcmp(v, "-Infinity") == 0) d = -HUGE_VAL;
                else d = std::strtod(v, nullptr);
                out = d;
                break;
            }
            case kDate: case kTime: case kTimestamp: case kTimestamptz: {
                TDateTime d = 0;
                if (IsoToDateTime(v, d)) out = d;
                else out = std::string(v, static_cast<size_t>(len));  // infinity and the like stay text
                break;
            }
            case kBytea: {
                std::string bytes;
                // Hex bytea output is "\x" followed by two digits per byte, so "\x41ff" gives the
                // bytes 0x41 and 0xFF. Decoding stops at the first invalid pair, a trailing odd
                // digit is dropped, and text without the \x prefix is copied unchanged.
                if (len >= 2 && v[0] == '\\' && v[1] == 'x') {
                    bytes.reserve(static_cast<size_t>(len - 2) / 2);
                    for (int k = 2; k + 1 < len; k += 2) {
                        const int hi = HexDigit(v[k]), lo = HexDigit(v[k + 1]);
                        if (hi < 0 || lo < 0) break;
                        bytes += static_cast<char>(hi * 16 + lo);
                    }
                } else {
                    bytes.assign(v, static_cast<size_t>(len));
                }
                out = std::move(bytes);
                break;
            }
            default:
                if (auto* s = std::get_if<std::string>(&out))
                    s->assign(v, static_cast<size_t>(len));
                else
                    out = std::string(v, static_cast<size_t>(len));
        }
    }
    ++FRow;
    return true;
}

}  // namespace

// The driver is created unconnected, and Connect must run before Prepare or Exec.
std::unique_ptr<TDriver> MakePgDriver(const std::string& ConnectionString) {
    return std::make_unique<TPgDriver>(ConnectionString);
}

}  // namespace vcl::sql
