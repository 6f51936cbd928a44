// The SQLite driver.
#include <sqlite3.h>

#include <cmath>
#include <cstring>

#include "SqlDriver.h"
#include "SysUtils.h"

namespace vcl::sql {

namespace {

// Names a result code for messages; any code not listed becomes "SQLITE_" followed by its number.
// The constraint kinds appear only because the driver turns on extended result codes.
std::string CodeName(int Code) {
    switch (Code) {
        case SQLITE_ERROR: return "SQLITE_ERROR";
        case SQLITE_BUSY: return "SQLITE_BUSY";
        case SQLITE_LOCKED: return "SQLITE_LOCKED";
        case SQLITE_READONLY: return "SQLITE_READONLY";
        case SQLITE_IOERR: return "SQLITE_IOERR";
        case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
        case SQLITE_FULL: return "SQLITE_FULL";
        case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
        case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
        case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
        case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
        case SQLITE_NOTADB: return "SQLITE_NOTADB";
        case SQLITE_CONSTRAINT_CHECK: return "SQLITE_CONSTRAINT_CHECK";
        case SQLITE_CONSTRAINT_FOREIGNKEY: return "SQLITE_CONSTRAINT_FOREIGNKEY";
        case SQLITE_CONSTRAINT_NOTNULL: return "SQLITE_CONSTRAINT_NOTNULL";
        case SQLITE_CONSTRAINT_PRIMARYKEY: return "SQLITE_CONSTRAINT_PRIMARYKEY";
        case SQLITE_CONSTRAINT_UNIQUE: return "SQLITE_CONSTRAINT_UNIQUE";
        case SQLITE_BUSY_SNAPSHOT: return "SQLITE_BUSY_SNAPSHOT";
        default: return "SQLITE_" + std::to_string(Code);
    }
}

// With a connection handle, the extended code and message come from the connection's last error
// and Code itself is not used. Without a handle, Code's generic text is used. Context is put
// first, as in "binding parameter 2: <message> [SQLITE_MISMATCH]".
[[noreturn]] void Fail(sqlite3* Db, int Code, const std::string& Context = "") {
    const int ext = Db ? sqlite3_extended_errcode(Db) : Code;
    std::string msg = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(Code);
    if (!Context.empty()) msg = Context + ": " + msg;
    throw EDBEngineError(msg + " [" + CodeName(ext) + "]", CodeName(ext), ext);
}

bool IsInt(TFieldType T) {
    return T == ftSmallint || T == ftInteger || T == ftWord || T == ftLargeint || T == ftAutoInc;
}
bool IsDate(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

// Owns one prepared statement and finalizes it on destruction. The sqlite3 connection is borrowed
// and must outlive the statement. Column descriptions are gathered once, at construction.
class TSqliteStatement : public TStatement {
public:
    TSqliteStatement(sqlite3* Db, sqlite3_stmt* Stmt) : FDb(Db), FStmt(Stmt) { Describe(); }
    ~TSqliteStatement() override { sqlite3_finalize(FStmt); }

    // Each run starts fresh: the statement is reset and old bindings are cleared. The number of
    // values must equal the number of placeholders exactly. Binding positions are 1-based, and the
    // variant index picks the kind: 0 null, 1 bool, 2 integer, 3 double, otherwise string.
    void Execute(const std::vector<TDBValue>& Params, const std::vector<TFieldType>& Types) override {
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
        const int n = sqlite3_bind_parameter_count(FStmt);
        if (static_cast<int>(Params.size()) != n)
            throw EDatabaseError("The statement takes " + std::to_string(n) + " parameters, " +
                                 std::to_string(Params.size()) + " were given");
        for (int i = 0; i < n; ++i) {
            const TDBValue& v = Params[static_cast<size_t>(i)];
            // Missing type entries count as ftUnknown, so with no Types at all, doubles go as REAL
            // and strings as TEXT.
            const TFieldType t = static_cast<size_t>(i) < Types.size() ? Types[static_cast<size_t>(i)] : ftUnknown;
            int rc = SQLITE_OK;
            switch (v.index()) {
                case 0: rc = sqlite3_bind_null(FStmt, i + 1); break;
                case 1: rc = sqlite3_bind_int64(FStmt, i + 1, std::get<bool>(v) ? 1 : 0); break;
                case 2: rc = sqlite3_bind_int64(FStmt, i + 1, std::get<int64_t>(v)); break;
                case 3:
                    // A double typed as a date is stored as ISO text such as "2024-05-01", not as
                    // a number.
                    if (IsDate(t)) {
                        const std::string iso = DateTimeToIso(std::get<double>(v), t);
                        rc = sqlite3_bind_text(FStmt, i + 1, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
                    } else {
                        rc = sqlite3_bind_double(FStmt, i + 1, std::get<double>(v));
                    }
                    break;
                default: {
                    const std::string& s = std::get<std::string>(v);
                    // A string becomes a BLOB only when its type says bytes; otherwise it is bound
                    // as UTF-8 text.
                    if (IsBlobType(t) || t == ftBytes || t == ftVarBytes)
                        rc = sqlite3_bind_blob64(FStmt, i + 1, s.data(), s.size(), SQLITE_TRANSIENT);
                    else
                        rc = sqlite3_bind_text64(FStmt, i + 1, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                }
            }
            if (rc != SQLITE_OK) Fail(FDb, rc, "binding parameter " + std::to_string(i + 1));
        }
        FPending = true;
        FDone = false;
        FChanges = 0;
        // Statements without rows run now, so their errors come from Execute.
        if (sqlite3_column_count(FStmt) == 0) Step();
    }

    // Returns false once the statement is done. Row is resized to the column count, and each value
    // is converted by its column's type.
    bool Next(std::vector<TDBValue>& Row) override {
        if (FDone) return false;
        if (!Step()) return false;
        const int n = static_cast<int>(FColumns.size());
        if (static_cast<int>(Row.size()) != n) Row.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) ReadColumn(i, Row[static_cast<size_t>(i)]);
        return true;
    }

    const std::vector<TColumn>& Columns() override { return FColumns; }
    int64_t RowsAffected() const override { return FChanges; }
    // Resetting releases the result, and FDone keeps Next returning false until the next Execute.
    void Close() override {
        sqlite3_reset(FStmt);
        FDone = true;
    }

private:
    // Returns true on a row. At the end it records the rows changed by the statement, as
    // sqlite3_changes64 reports them, and resets. On an error it resets and throws through Fail.
    bool Step() {
        const int rc = sqlite3_step(FStmt);
        FPending = false;
        if (rc == SQLITE_ROW) return true;
        FDone = true;
        if (rc == SQLITE_DONE) {
            FChanges = sqlite3_changes64(FDb);
            sqlite3_reset(FStmt);
            return false;
        }
        sqlite3_reset(FStmt);
        Fail(FDb, rc);
    }

    // For each column: the name (COLUMN2 for an unnamed second column), the origin table and
    // column, and a type from the declared type, or ftUnknown for expressions. Columns read
    // straight from a table also get NOT NULL and auto-numbering from the table's metadata.
    void Describe() {
        const int n = sqlite3_column_count(FStmt);
        FColumns.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            TColumn& c = FColumns[static_cast<size_t>(i)];
            const char* name = sqlite3_column_name(FStmt, i);
            c.Name = name ? name : "COLUMN" + std::to_string(i + 1);
            const char* decl = sqlite3_column_decltype(FStmt, i);
            const char* table = sqlite3_column_table_name(FStmt, i);
            const char* origin = sqlite3_column_origin_name(FStmt, i);
            if (table) c.OriginTable = table;
            if (origin) c.OriginColumn = origin;
            if (decl) {
                MapDeclaredType(decl, c);
            } else {
                c.Type = ftUnknown;  // an expression: typed by its first value
            }
            if (table && origin) {
                const char* dt = nullptr;
                const char* coll = nullptr;
                int notNull = 0, pk = 0, autoinc = 0;
                if (sqlite3_table_column_metadata(FDb, sqlite3_column_database_name(FStmt, i), table, origin, &dt,
                                                  &coll, &notNull, &pk, &autoinc) == SQLITE_OK) {
                    c.Required = notNull != 0;
                    // An INTEGER PRIMARY KEY is the row id: SQLite numbers it.
                    if (pk && dt && SameText(dt, "INTEGER")) {
                        c.AutoInc = true;
                        c.Type = ftAutoInc;
                        c.Required = false;
                    }
                }
            }
        }
    }

    // SQL NULL always becomes the empty value. A column of unknown type takes its type from the
    // first non-null value: INTEGER gives ftLargeint, FLOAT gives ftFloat, BLOB gives ftBlob,
    // anything else gives ftString. Later rows keep that type.
    void ReadColumn(int I, TDBValue& Out) {
        TColumn& c = FColumns[static_cast<size_t>(I)];
        const int st = sqlite3_column_type(FStmt, I);
        if (st == SQLITE_NULL) {
            Out = std::monostate{};
            return;
        }
        if (c.Type == ftUnknown) {
            c.Type = st == SQLITE_INTEGER ? ftLargeint : st == SQLITE_FLOAT ? ftFloat : st == SQLITE_BLOB ? ftBlob : ftString;
        }
        const TFieldType t = c.Type;
        // Reuses a string already in Out so its buffer is kept. sqlite3_column_text runs before
        // sqlite3_column_bytes, so the length is that of the converted text.
        auto text = [&] {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, I));
            const int len = sqlite3_column_bytes(FStmt, I);
            if (auto* s = std::get_if<std::string>(&Out))
                s->assign(p ? p : "", static_cast<size_t>(len));
            else
                Out = std::string(p ? p : "", static_cast<size_t>(len));
        };
        // SQLite lets a column hold any storage class, so an integer column holding a real yields
        // a double, and one holding text yields the text.
        if (IsInt(t)) {
            if (st == SQLITE_INTEGER) Out = static_cast<int64_t>(sqlite3_column_int64(FStmt, I));
            else if (st == SQLITE_FLOAT) Out = sqlite3_column_double(FStmt, I);
            else text();
        } else if (t == ftBoolean) {
            // A number is true when it is not zero. Text is recognised ignoring case and
            // surrounding spaces as true/t/1 or false/f/0; any other text stays a string.
            if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) {
                Out = sqlite3_column_double(FStmt, I) != 0;
            } else {
                text();
                const std::string s = Trim(std::get<std::string>(Out));
                if (SameText(s, "true") || SameText(s, "t") || s == "1") Out = true;
                else if (SameText(s, "false") || SameText(s, "f") || s == "0") Out = false;
            }
        } else if (t == ftFloat || t == ftCurrency) {
            if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) Out = sqlite3_column_double(FStmt, I);
            else text();
        } else if (t == ftBCD) {
            // Decimals travel as exact text. Integers print as digits, and reals are formatted
            // with Size decimals, or 6 when Size is 0: a REAL with Size 2 is formatted to two
            // decimals. The text is then normalised to Size; if that fails, the raw text is kept.
            std::string src;
            if (st == SQLITE_INTEGER) src = std::to_string(sqlite3_column_int64(FStmt, I));
            else if (st == SQLITE_FLOAT) src = FloatToStrF(sqlite3_column_double(FStmt, I), ffFixed, 18, c.Size > 0 ? c.Size : 6);
            else {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, I));
                src.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(FStmt, I)));
            }
            std::string norm;
            if (NormalizeDecimal(src, c.Size, norm)) Out = norm;
            else Out = src;
        } else if (IsDate(t)) {
            // Numbers are taken as TDateTime values directly; ISO text is parsed, and text that
            // does not parse stays a string.
            if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) {
                Out = sqlite3_column_double(FStmt, I);
            } else {
                text();
                TDateTime d = 0;
                if (IsoToDateTime(std::get<std::string>(Out), d)) Out = d;
            }
        } else if (t == ftBlob || t == ftGraphic || t == ftBytes || t == ftVarBytes) {
            // A zero-length BLOB gives a null pointer, which becomes an empty string.
            const void* p = sqlite3_column_blob(FStmt, I);
            const int len = sqlite3_column_bytes(FStmt, I);
            const char* b = static_cast<const char*>(p);
            if (auto* s = std::get_if<std::string>(&Out))
                s->assign(b ? b : "", static_cast<size_t>(len));
            else
                Out = std::string(b ? b : "", static_cast<size_t>(len));
        } else {
            text();
        }
    }

    sqlite3* FDb;
    sqlite3_stmt* FStmt;
    std::vector<TColumn> FColumns;
    bool FPending = false;
    // Starts as done, so Next before any Execute returns false.
    bool FDone = true;
    int64_t FChanges = 0;
};

// Owns one connection, opened by Connect and closed by Disconnect or the destructor. Statements
// borrow the handle.
class TSqliteDriver : public TDriver {
public:
    TSqliteDriver(std::string FileName, int32_t BusyTimeout) : FFileName(std::move(FileName)), FBusy(BusyTimeout) {}
    ~TSqliteDriver() override { Disconnect(); }

    // Does nothing when already connected. The file is opened read-write and created if missing.
    // NOMUTEX gives the connection no mutex of its own, so two threads must not use it at once.
    void Connect() override {
        if (FDb) return;
        if (FFileName.empty()) throw EDatabaseError("No database file name given");
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(FFileName.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            // An open that fails may still allocate a handle, and sqlite3_close_v2 also accepts a
            // null one.
            sqlite3_close_v2(db);
            throw EDBEngineError("Cannot open database \"" + FFileName + "\": " + msg + " [" + CodeName(rc) + "]",
                                 CodeName(rc), rc);
        }
        // Extended codes let Fail report kinds such as SQLITE_CONSTRAINT_UNIQUE. The busy timeout,
        // in milliseconds, makes a locked database wait up to FBusy before reporting SQLITE_BUSY.
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, FBusy);
        FDb = db;
        // A file that is not a database fails here rather than later.
        try {
            // FDb is set first because Exec checks for a connection. Foreign keys are turned on
            // per connection, since SQLite leaves them off otherwise.
            Exec("PRAGMA schema_version");
            Exec("PRAGMA foreign_keys = ON");
        } catch (...) {
            sqlite3_close_v2(FDb);
            FDb = nullptr;
            throw;
        }
    }

    void Disconnect() override {
        if (!FDb) return;
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }

    bool Connected() const override { return FDb != nullptr; }

    // Text holding only comments yields no statement and throws. Trailing text other than
    // whitespace or a lone ';' is rejected, so "SELECT 1; SELECT 2" fails.
    std::unique_ptr<TStatement> Prepare(const std::string& Sql) override {
        CheckConnected();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(FDb, Sql.c_str(), static_cast<int>(Sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &stmt, &tail);
        if (rc != SQLITE_OK) Fail(FDb, rc);
        if (!stmt) throw EDatabaseError("The SQL text holds no statement");
        // One statement at a time: text after it would be silently ignored.
        if (tail && *tail) {
            const std::string rest = Trim(tail);
            if (!rest.empty() && rest != ";") {
                sqlite3_finalize(stmt);
                throw EDatabaseError("The SQL text holds more than one statement");
            }
        }
        return std::make_unique<TSqliteStatement>(FDb, stmt);
    }

    // Numbered placeholders, so the parsed parameter names map to ?1, ?2, … in order.
    std::string Placeholder(int Index) const override { return "?" + std::to_string(Index); }

    // Any error text is freed at once; Fail reads the message again through sqlite3_errmsg.
    void Exec(const std::string& Sql) override {
        CheckConnected();
        char* err = nullptr;
        const int rc = sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &err);
        if (err) sqlite3_free(err);
        if (rc != SQLITE_OK) Fail(FDb, rc);
    }

    // LIMIT 0 means the columns come from the description made at prepare time, without reading a
    // row.
    std::vector<TColumn> TableColumns(const std::string& Table) override {
        auto st = Prepare("SELECT * FROM " + QuoteUser(Table) + " LIMIT 0");
        return st->Columns();
    }

    // Rows with pk > 0, ordered by pk, list a composite key in key order; FirstColumn keeps only
    // the names.
    std::vector<std::string> KeyColumns(const std::string& Table) override {
        auto st = Prepare("SELECT name, pk, type FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk");
        std::vector<std::string> keys = FirstColumn(*st, {Table}, {});
        if (keys.empty()) {
            // Rows of an ordinary table are told apart by their row id,
            // unless the table is WITHOUT ROWID (which always has a key).
            keys.push_back("rowid");
        }
        return keys;
    }

    // Only ordinary tables are listed, sorted by name, with SQLite's own tables left out.
    std::vector<std::string> Tables() override {
        auto st = Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
        return FirstColumn(*st, {}, {});
    }

    // SQLite keeps these names as declared, and MapDeclaredType reads them back. For example,
    // Precision 10 and Size 2 give DECIMAL(10,2), and Precision 0 gives precision 18. Types not
    // listed become BLOB.
    std::string TypeName(const TFieldDef& D) const override {
        switch (D.DataType) {
            case ftString: return D.Size > 0 ? "VARCHAR(" + std::to_string(D.Size) + ")" : "TEXT";
            case ftSmallint: return "SMALLINT";
            case ftInteger: case ftWord: return "INTEGER";
            case ftLargeint: return "BIGINT";
            case ftAutoInc: return "INTEGER PRIMARY KEY";
            case ftBoolean: return "BOOLEAN";
            case ftFloat: return "DOUBLE";
            case ftCurrency: return "MONEY";
            case ftBCD: return "DECIMAL(" + std::to_string(D.Precision > 0 ? D.Precision : 18) + "," + std::to_string(D.Size) + ")";
            case ftDate: return "DATE";
            case ftTime: return "TIME";
            case ftDateTime: return "DATETIME";
            case ftMemo: return "CLOB";
            case ftGraphic: return "GRAPHIC";
            default: return "BLOB";
        }
    }

    // SQLite compares names ignoring case, quoted or not.
    std::string QuoteUser(const std::string& Name) const override { return QuoteExact(Name); }

private:
    // Every call that reaches the database fails with EDatabaseError when there is no connection.
    void CheckConnected() const {
        if (!FDb) throw EDatabaseError("The database is not connected");
    }
    std::string FFileName;
    int32_t FBusy;
    sqlite3* FDb = nullptr;
};

}  // namespace

// The driver starts unconnected; nothing is opened until Connect.
std::unique_ptr<TDriver> MakeSQLiteDriver(const std::string& FileName, int32_t BusyTimeout) {
    return std::make_unique<TSqliteDriver>(FileName, BusyTimeout);
}

}  // namespace vcl::sql
