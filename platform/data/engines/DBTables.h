// DBTables.h - SQL databases: the connection (TDatabase), tables (TTable)
// and queries (TQuery), over SQLite (embedded, the default) or PostgreSQL.
//
//     auto* db = new TDatabase(Form);
//     db->SetFileName("shop.db");               // SQLite: a file
//     // db->SetDriver(ddPostgreSQL);            // or a server:
//     // db->SetConnectionString("host=... dbname=shop");
//     auto* items = new TTable(Form);
//     items->SetDatabase(db);
//     items->SetTableName("items");
//     items->SetIndexFieldNames("name");
//     items->Open();                              // connects on demand
//
//     auto* q = new TQuery(Form);
//     q->SetDatabase(db);
//     q->SetSQL("select * from items where price < :limit");
//     q->Params().ParamByName("limit").SetAsFloat(9.5);
//     q->Open();
//
// Tables read their rows in pages ordered by IndexFieldNames and then the
// table's key (SQLite's rowid or the primary key), so a grid over a table of
// millions of rows reads only what it shows, at the top as at the end.
// Queries read their whole result when opened; a query is editable when it
// selects plain columns of one table including that table's key, read-only
// otherwise.  Parameters are always bound, never put into the SQL text.
//
// Errors of the engine raise EDBEngineError with the engine's message and
// code (SQLSTATE for PostgreSQL, the result code name for SQLite);
// EDBConnectionLost when the server connection broke.  A failed Post leaves
// the data set in edit mode with the values typed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DB.h"

namespace vcl {

class TStrings;
class TStringList;

namespace sql {
class TDriver;
class TCursor;
}  // namespace sql

VCL_ENUM(TDatabaseDriver, ddSQLite, ddPostgreSQL)

class TSqlDataSet;

// A connection to one database.
class TDatabase : public TComponent {
    VCL_DECLARE_CLASS(TDatabase)
public:
    explicit TDatabase(TComponent* AOwner);
    ~TDatabase() override;

    TDatabaseDriver Driver() const { return FDriver; }
    void SetDriver(TDatabaseDriver Value);
    // SQLite: the database file (made when missing; ":memory:" for a
    // private database in memory).
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);
    // PostgreSQL: a libpq connection string ("host=/tmp port=5433
    // dbname=shop"); empty takes the PG* environment variables.
    const std::string& ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const std::string& Value);
    // SQLite: how long to wait for another process's lock (milliseconds).
    int32_t BusyTimeout() const { return FBusyTimeout; }
    void SetBusyTimeout(int32_t Value);

    bool Connected() const;
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    // Closes the data sets that use the database first.
    void Close() { SetConnected(false); }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FInTransaction; }

    // Runs a statement that returns no rows with these parameters (:name
    // in order of appearance, or by position); returns the rows affected.
    int64_t ExecSQL(const std::string& SQL, const std::vector<TDBValue>& Params = {});
    // The table names of the database.
    std::vector<std::string> TableNames();

    int DataSetCount() const { return static_cast<int>(FDataSets.size()); }
    TSqlDataSet* DataSets(int Index) const { return FDataSets.at(static_cast<size_t>(Index)); }

    // The driver (for the data sets of this unit).
    sql::TDriver& Engine();

    void Loaded() override;

private:
    friend class TSqlDataSet;
    void CheckDisconnected() const;
    void LostConnection();
    TDatabaseDriver FDriver = ddSQLite;
    std::string FFileName;
    std::string FConnectionString;
    int32_t FBusyTimeout = 5000;
    bool FStreamedConnected = false;
    bool FInTransaction = false;
    std::unique_ptr<sql::TDriver> FEngine;
    std::vector<TSqlDataSet*> FDataSets;
};

// The common part of tables and queries.
class TSqlDataSet : public TDataSet {
    VCL_DECLARE_CLASS(TSqlDataSet)
public:
    ~TSqlDataSet() override;

    TDatabase* Database() const { return FDatabase; }
    void SetDatabase(TDatabase* Value);
    // True refuses every change, whatever the source allows.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);

    bool CanModify() const override;
    int32_t RecNo() const override;
    void SetRecNo(int32_t Value) override;
    int32_t RecordCount() const override;
    bool IsSequenced() const override;
    // The table rows are written to ("" for a read-only query).
    const std::string& UpdateTableName() const { return FUpdateTable; }

protected:
    explicit TSqlDataSet(TComponent* AOwner);
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The cursor over the rows, made by the descendant on open.
    virtual std::unique_ptr<sql::TCursor> MakeCursor(sql::TDriver& Driver) = 0;

    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FCursor != nullptr; }
    TGetResult GetRecord(TRecordBuffer& Buffer, TGetMode GetMode, bool DoCheck) override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalSetToRecord(const TRecordBuffer& Buffer) override;
    void InternalGotoBookmark(const std::string& Bookmark) override;
    bool InternalBookmarkValid(const std::string& Bookmark) const override;
    int InternalCompareBookmarks(const std::string& A, const std::string& B) const override;
    void InternalEdit() override;
    void InternalPost(TRecordBuffer& Buffer) override;
    void InternalDelete() override;
    void InternalRefresh() override;

    // Engine errors pass through here: a lost connection is noted.
    [[noreturn]] void Rethrow();
    std::string FUpdateTable;

private:
    TDatabase* FDatabase = nullptr;
    bool FReadOnly = false;
    std::unique_ptr<sql::TCursor> FCursor;
    std::vector<TDBValue> FEditOriginal;
};

// A table, read in pages in the order of IndexFieldNames and its key.
class TTable : public TSqlDataSet {
    VCL_DECLARE_CLASS(TTable)
public:
    explicit TTable(TComponent* AOwner);

    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);
    // "A;B": the order of the rows (the key decides among equal values).
    // Changing it on an open table reorders it and keeps the current row.
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& Value);

    // Searching by the index fields: SetKey, set the fields, GotoKey; or
    // FindKey with the values.  True when a row matched (it is current).
    void SetKey();
    bool GotoKey();
    bool FindKey(const std::vector<TDBValue>& KeyValues);

    // Table management: CREATE TABLE from FieldDefs, DROP TABLE, DELETE all.
    void CreateTable();
    void DeleteTable();
    void EmptyTable();
    bool Exists();

protected:
    std::unique_ptr<sql::TCursor> MakeCursor(sql::TDriver& Driver) override;

private:
    std::string FTableName;
    std::string FIndexFieldNames;
};

// A query.  SQL holds the statement; its parameters (":name") are filled
// from Params when it runs.
class TQuery : public TSqlDataSet {
    VCL_DECLARE_CLASS(TQuery)
public:
    explicit TQuery(TComponent* AOwner);
    ~TQuery() override;

    TStrings* SQL() const;
    void SetSQL(const TStrings* Value);
    void SetSQL(const std::string& Text);
    TParams& Params() { return FParams; }
    // Runs a statement that returns no rows; RowsAffected tells how many
    // rows it changed.
    void ExecSQL();
    int64_t RowsAffected() const { return FRowsAffected; }

protected:
    std::unique_ptr<sql::TCursor> MakeCursor(sql::TDriver& Driver) override;

private:
    void SQLChanged();
    // The SQL text with the engine's placeholders, and the values bound.
    std::string BoundText(sql::TDriver& Driver, std::vector<TDBValue>& Values, std::vector<TFieldType>& Types);
    std::unique_ptr<TStringList> FSQL;
    TParams FParams;
    int64_t FRowsAffected = -1;
};

}  // namespace vcl
