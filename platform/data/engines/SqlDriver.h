// SqlDriver.h - the seam between the SQL data sets and an engine (internal).
//
// A driver connects, prepares statements and describes tables; a statement
// runs with bound parameters and hands out rows already converted to the
// data layer's values (TDBValue) by the column types it reports.  Dates
// travel as TDateTime numbers, decimals as exact text, blobs as bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DB.h"

namespace vcl::sql {

struct TColumn {
    std::string Name;
    TFieldType Type = ftString;
    int32_t Size = 0;       // characters of a string, decimals of a BCD
    int32_t Precision = 0;  // digits of a BCD
    bool Required = false;
    bool AutoInc = false;
    std::string OriginTable;   // the table and column a result column reads,
    std::string OriginColumn;  // empty for expressions
};

class TStatement {
public:
    virtual ~TStatement() = default;
    // Runs the statement with one value per placeholder.  Types (when
    // given) say how to send a value: dates as the engine's dates, blobs as
    // bytes.
    virtual void Execute(const std::vector<TDBValue>& Params, const std::vector<TFieldType>& Types) = 0;
    // The next row into Row (resized to the column count); false at the end.
    virtual bool Next(std::vector<TDBValue>& Row) = 0;
    // The result's columns (after Execute).
    virtual const std::vector<TColumn>& Columns() = 0;
    virtual int64_t RowsAffected() const = 0;
    // Lets go of the result (and of the engine's read locks).
    virtual void Close() = 0;
};

class TDriver {
public:
    virtual ~TDriver() = default;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    // SQL with placeholders made by Placeholder(1..n).
    virtual std::unique_ptr<TStatement> Prepare(const std::string& Sql) = 0;
    virtual std::string Placeholder(int Index) const = 0;
    // A name as the catalog spells it (always quoted), and a name a user
    // typed (quoted only when it is not a plain identifier, so the engine
    // folds its case as it does in SQL text).
    virtual std::string QuoteExact(const std::string& Name) const;
    virtual std::string QuoteUser(const std::string& Name) const;
    // A statement without parameters or rows.
    virtual void Exec(const std::string& Sql) = 0;
    // The declared columns of a table in order (EDBEngineError when the
    // table does not exist).
    virtual std::vector<TColumn> TableColumns(const std::string& Table) = 0;
    // The columns that identify a row: the primary key, or a hidden row id
    // ("rowid" for SQLite); empty when rows cannot be told apart.
    virtual std::vector<std::string> KeyColumns(const std::string& Table) = 0;
    virtual std::vector<std::string> Tables() = 0;
    // The column type for CREATE TABLE.
    virtual std::string TypeName(const TFieldDef& Def) const = 0;
};

// Runs a statement and returns the text of its first column, row by row.
std::vector<std::string> FirstColumn(TStatement& Statement, const std::vector<TDBValue>& Params,
                                     const std::vector<TFieldType>& Types);

std::unique_ptr<TDriver> MakeSQLiteDriver(const std::string& FileName, int32_t BusyTimeout);
std::unique_ptr<TDriver> MakePgDriver(const std::string& ConnectionString);

// Declared SQL type names to field types (shared by the drivers for the
// types they describe by name).
void MapDeclaredType(const std::string& Declared, TColumn& Column);

// Dates as ISO text and back ("2024-05-01", "2024-05-01 12:30:00.250",
// "12:30:00"); false for text that is not one.
std::string DateTimeToIso(TDateTime Value, TFieldType Type);
bool IsoToDateTime(const std::string& Text, TDateTime& Value);

// The rows a data set reads: kept by the cursor, handed out one at a time.
class TCursor {
public:
    virtual ~TCursor() = default;
    // The visible columns (field definitions come from them).
    virtual const std::vector<TColumn>& Columns() const = 0;
    virtual void Open() = 0;
    // Reads a row: gmNext after the cursor, gmPrior before it, gmCurrent the
    // cursor's own; false at an end (the cursor then stands on the crack).
    virtual bool Get(TGetMode Mode, std::vector<TDBValue>& Row, std::string& Bookmark) = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    // To the bookmarked row; when it is gone, to the row after it.
    virtual void SetTo(const std::string& Bookmark) = 0;
    virtual bool Valid(const std::string& Bookmark) = 0;
    virtual int Compare(const std::string& A, const std::string& B) const = 0;
    virtual int32_t RecNo(const std::string& Bookmark) = 0;
    virtual bool SetRecNo(int32_t RecNo) = 0;
    virtual int32_t Count() = 0;
    virtual bool Sequenced() const = 0;
    // Editing: the table written to ("" when the rows cannot be changed).
    virtual const std::string& UpdateTable() const = 0;
    // Inserts (Original empty) or updates a row; Row comes back as stored
    // and the cursor stands on it.  Appended: the row goes at the end.
    virtual void Post(std::vector<TDBValue>& Row, const std::vector<TDBValue>& Original, std::string& Bookmark,
                      bool Appended) = 0;
    virtual void Delete() = 0;
    // Reads again, keeping the cursor's row (or the next one).
    virtual void Refresh() = 0;
    virtual void Close() = 0;
};

// A cursor over a table: pages ordered by OrderBy then the key.
std::unique_ptr<TCursor> MakeTableCursor(TDriver& Driver, const std::string& Table,
                                         const std::vector<std::string>& OrderBy);
// A cursor over a query's whole result.
std::unique_ptr<TCursor> MakeQueryCursor(TDriver& Driver, const std::string& Sql, const std::vector<TDBValue>& Params,
                                         const std::vector<TFieldType>& Types);

}  // namespace vcl::sql
