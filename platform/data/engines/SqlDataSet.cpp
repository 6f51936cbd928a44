// TDatabase, TTable and TQuery over the SQL drivers.
#include <algorithm>

#include "DBTables.h"
#include "Lists.h"
#include "SqlDriver.h"
#include "SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------------------
// TDatabase

VCL_PUBLISHED(TDatabase, TComponent) {
    // Each property goes through its setter when streamed, so a streamed Connected reaches
    // SetConnected, which only records it while the component is loading.
    B.Property("Driver", &TDatabase::Driver, &TDatabase::SetDriver).Default(ddSQLite);
    B.Property("FileName", &TDatabase::FileName, &TDatabase::SetFileName).DefaultStr("");
    B.Property("ConnectionString", &TDatabase::ConnectionString, &TDatabase::SetConnectionString).DefaultStr("");
    B.Property("BusyTimeout", &TDatabase::BusyTimeout, &TDatabase::SetBusyTimeout).Default(5000);
    B.Property("Connected", &TDatabase::Connected, &TDatabase::SetConnected).Default(0);
}

TDatabase::TDatabase(TComponent* AOwner) : TComponent(AOwner) {}

// Disconnects first and swallows any error, because a destructor must not throw. It then detaches
// every remaining data set; each SetDatabase(nullptr) erases that data set from FDataSets, so the
// loop shrinks the list until it is empty.
TDatabase::~TDatabase() {
    Destroying();
    try {
        SetConnected(false);
    } catch (...) {
    }
    while (!FDataSets.empty()) FDataSets.back()->SetDatabase(nullptr);
}

// Guards the connection settings: changing Driver, FileName, ConnectionString or BusyTimeout while
// connected throws, because the engine built from the old settings is still in use.
void TDatabase::CheckDisconnected() const {
    if (Connected()) DatabaseError("Cannot change the connection of a connected database", this);
}

void TDatabase::SetDriver(TDatabaseDriver Value) {
    if (Value == FDriver) return;
    CheckDisconnected();
    FDriver = Value;
    // Drops the driver built from the old settings; Engine() builds a new one from the current
    // settings on its next call.
    FEngine.reset();
}

void TDatabase::SetFileName(const std::string& Value) {
    if (Value == FFileName) return;
    CheckDisconnected();
    FFileName = Value;
    FEngine.reset();
}

void TDatabase::SetConnectionString(const std::string& Value) {
    if (Value == FConnectionString) return;
    CheckDisconnected();
    FConnectionString = Value;
    FEngine.reset();
}

void TDatabase::SetBusyTimeout(int32_t Value) {
    // Negative timeouts are clamped, so -1 and 0 both store 0 and the second of them returns early
    // as unchanged.
    if (Value < 0) Value = 0;
    if (Value == FBusyTimeout) return;
    CheckDisconnected();
    FBusyTimeout = Value;
    FEngine.reset();
}

// A database whose engine has been reset or never built counts as disconnected, and asking does
// not build one.
bool TDatabase::Connected() const { return FEngine && FEngine->Connected(); }

// Builds the driver lazily and leaves it unconnected. SQLite takes FileName and BusyTimeout; any
// other driver value takes ConnectionString with the Pg driver.
sql::TDriver& TDatabase::Engine() {
    if (!FEngine)
        FEngine = FDriver == ddSQLite ? sql::MakeSQLiteDriver(FFileName, FBusyTimeout)
                                      : sql::MakePgDriver(FConnectionString);
    return *FEngine;
}

// While loading, only the wanted state is kept; Loaded applies it after every property has been
// streamed, so the file name and other settings are in place before the connection opens.
void TDatabase::SetConnected(bool Value) {
    if (IsLoading()) {
        FStreamedConnected = Value;
        return;
    }
    if (Value == Connected()) return;
    if (Value) {
        Engine().Connect();
    } else {
        // Closes every data set before the engine disconnects, so no cursor outlives its
        // connection. The loop walks a copy, so it does not depend on FDataSets staying unchanged
        // while data sets close.
        for (TSqlDataSet* ds : std::vector<TSqlDataSet*>(FDataSets)) ds->Close();
        // The transaction is forgotten along with the connection; no COMMIT or ROLLBACK is sent.
        FInTransaction = false;
        if (FEngine) FEngine->Disconnect();
    }
}

// The deferred Connected value is cleared before SetConnected(true) is called, so a failed connect
// does not leave it pending.
void TDatabase::Loaded() {
    TComponent::Loaded();
    if (FStreamedConnected) {
        FStreamedConnected = false;
        SetConnected(true);
    }
}

// Called by ExecSQL, Commit and the data sets when the engine reports EDBConnectionLost. Only the
// transaction flag changes; the engine is left as it is.
void TDatabase::LostConnection() {
    // The server's side is gone: the transaction with it.
    FInTransaction = false;
}

// A nested call throws. The flag is set only after BEGIN succeeds, so a failed BEGIN leaves no
// transaction recorded.
void TDatabase::StartTransaction() {
    Open();
    if (FInTransaction) DatabaseError("A transaction is already active", this);
    Engine().Exec("BEGIN");
    FInTransaction = true;
}

// After an ordinary failed COMMIT the flag stays set, so the caller can still call Rollback. A
// lost connection clears the flag before the exception is rethrown.
void TDatabase::Commit() {
    if (!FInTransaction) DatabaseError("No transaction is active", this);
    try {
        Engine().Exec("COMMIT");
    } catch (const EDBConnectionLost&) {
        LostConnection();
        throw;
    }
    FInTransaction = false;
}

void TDatabase::Rollback() {
    if (!FInTransaction) DatabaseError("No transaction is active", this);
    // The flag is cleared before ROLLBACK runs, so even a failing ROLLBACK leaves the database
    // with no transaction recorded.
    FInTransaction = false;
    Engine().Exec("ROLLBACK");
}

// ParseSQLParams rewrites each named parameter to the driver's placeholder (?1, ?2, … for SQLite)
// and collects the names. Params must hold one value per placeholder, in order. The result is the
// engine's count of affected rows.
int64_t TDatabase::ExecSQL(const std::string& SQL, const std::vector<TDBValue>& Params) {
    Open();
    std::vector<std::string> names;
    sql::TDriver& d = Engine();
    const std::string text = ParseSQLParams(SQL, [&](int i) { return d.Placeholder(i); }, names);
    // Text without named parameters goes to the driver exactly as written, not as rewritten by the
    // parser.
    auto st = d.Prepare(names.empty() ? SQL : text);
    try {
        st->Execute(Params, {});
    } catch (const EDBConnectionLost&) {
        LostConnection();
        throw;
    }
    // The count is read before Close resets the statement.
    const int64_t n = st->RowsAffected();
    st->Close();
    return n;
}

std::vector<std::string> TDatabase::TableNames() {
    Open();
    return Engine().Tables();
}

// ---------------------------------------------------------------------------
// TSqlDataSet

VCL_PUBLISHED(TSqlDataSet, TDataSet) {
    B.Property("Database", &TSqlDataSet::Database, &TSqlDataSet::SetDatabase);
    B.Property("ReadOnly", &TSqlDataSet::ReadOnly, &TSqlDataSet::SetReadOnly).Default(0);
}

TSqlDataSet::TSqlDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TSqlDataSet::~TSqlDataSet() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    SetDatabase(nullptr);
}

// Moves the data set between the databases' FDataSets lists and free-notification links. This is
// how a database closes its data sets on disconnect, and how the data set learns when its database
// is freed. An open data set cannot switch databases unless it is being destroyed.
void TSqlDataSet::SetDatabase(TDatabase* Value) {
    if (Value == FDatabase) return;
    if (!ComponentState().Contains(csDestroying)) CheckInactive();
    if (FDatabase) {
        auto& list = FDatabase->FDataSets;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        RemoveFreeNotification(FDatabase);
    }
    FDatabase = Value;
    if (FDatabase) {
        FDatabase->FDataSets.push_back(this);
        FreeNotification(FDatabase);
    }
}

// When the database is freed, the pointer and the cursor are dropped without calling the cursor's
// Close.
void TSqlDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDatabase) {
        FDatabase = nullptr;
        FCursor.reset();
    }
}

// On an open data set, a pending edit must first be posted or cancelled (CheckBrowseMode).
// DataEvent then tells linked controls that editability changed.
void TSqlDataSet::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    if (Active()) CheckBrowseMode();
    FReadOnly = Value;
    if (Active()) DataEvent(deUpdateState, 0);
}

// Editable only when all of these hold: the base class allows it, ReadOnly is off, a cursor is
// open, and the cursor names a table to write to. For example, a query whose cursor reports an
// empty UpdateTable stays read-only.
bool TSqlDataSet::CanModify() const {
    return TDataSet::CanModify() && !FReadOnly && FCursor && !FCursor->UpdateTable().empty();
}

// Must run inside a catch block, because a bare throw with no active exception calls
// std::terminate. It always rethrows; on a lost connection it first tells the database so its
// transaction flag is cleared.
void TSqlDataSet::Rethrow() {
    try {
        throw;
    } catch (const EDBConnectionLost&) {
        if (FDatabase) FDatabase->LostConnection();
        throw;
    }
}

// MakeCursor is supplied by TTable or TQuery. FieldDefs are rebuilt from the cursor's columns, and
// FCursor takes the cursor only at the end. A failure while opening frees the new cursor and
// leaves the previous state untouched.
void TSqlDataSet::InternalOpen() {
    if (!FDatabase) DatabaseError("No database assigned", this);
    FDatabase->Open();
    std::unique_ptr<sql::TCursor> cursor = MakeCursor(FDatabase->Engine());
    try {
        cursor->Open();
    } catch (...) {
        Rethrow();
    }
    FieldDefs().Clear();
    for (const sql::TColumn& c : cursor->Columns()) {
        // Columns whose type could not be told before the first row (SQLite expressions) become
        // string fields.
        TFieldType t = c.Type == ftUnknown ? ftString : c.Type;
        // A column that repeats a name (a join) gets a number.
        std::string name = c.Name;
        // Duplicate names get the first free numeric suffix. For example, columns id, name, id, id
        // become id, name, id_1, id_2: the fourth tries id, then id_1, then takes id_2.
        for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n) name = c.Name + "_" + std::to_string(n);
        TFieldDef& d = FieldDefs().Add(name, t, c.Size, c.Required);
        d.Precision = c.Precision;
    }
    FUpdateTable = cursor->UpdateTable();
    FCursor = std::move(cursor);
}

void TSqlDataSet::InternalClose() {
    if (FCursor) FCursor->Close();
    FCursor.reset();
}

// A false from the cursor maps by mode: gmNext gives grEOF, gmPrior gives grBOF, and gmCurrent
// gives grError.
TGetResult TSqlDataSet::GetRecord(TRecordBuffer& Buffer, TGetMode GetMode, bool) {
    try {
        if (FCursor->Get(GetMode, Buffer.Values, Buffer.Bookmark)) return grOK;
    } catch (...) {
        Rethrow();
    }
    return GetMode == gmNext ? grEOF : GetMode == gmPrior ? grBOF : grError;
}

void TSqlDataSet::InternalFirst() { FCursor->First(); }
void TSqlDataSet::InternalLast() { FCursor->Last(); }

void TSqlDataSet::InternalSetToRecord(const TRecordBuffer& Buffer) {
    try {
        // Per the cursor's contract, a bookmark whose row was deleted positions on the row after
        // it.
        FCursor->SetTo(Buffer.Bookmark);
    } catch (...) {
        Rethrow();
    }
}

void TSqlDataSet::InternalGotoBookmark(const std::string& Bookmark) {
    try {
        FCursor->SetTo(Bookmark);
    } catch (...) {
        Rethrow();
    }
}

// No cursor, or any EDatabaseError while checking, makes the bookmark count as invalid instead of
// throwing.
bool TSqlDataSet::InternalBookmarkValid(const std::string& Bookmark) const {
    try {
        return FCursor && FCursor->Valid(Bookmark);
    } catch (const EDatabaseError&) {
        return false;
    }
}

// Without a cursor every pair of bookmarks compares as equal.
int TSqlDataSet::InternalCompareBookmarks(const std::string& A, const std::string& B) const {
    return FCursor ? FCursor->Compare(A, B) : 0;
}

void TSqlDataSet::InternalEdit() {
    const TRecordBuffer* b = ActiveBuffer();
    // Copies only the first DataSlotCount values, the stored data; the buffer holds further slots
    // after them. InternalPost passes this copy as Original so the cursor can find the row as it
    // was before the edit.
    FEditOriginal.assign(b->Values.begin(), b->Values.begin() + DataSlotCount());
}

void TSqlDataSet::InternalPost(TRecordBuffer& Buffer) {
    // bfEOF marks an append: it is posted as an insert with Appended true. bfInserted is an insert
    // at the cursor. Both pass an empty Original, which tells the cursor to insert.
    const bool inserting = Buffer.Flag == bfInserted || Buffer.Flag == bfEOF;
    std::vector<TDBValue> row(Buffer.Values.begin(), Buffer.Values.begin() + DataSlotCount());
    std::string bookmark = Buffer.Bookmark;
    try {
        // The cursor works on the copy in row. A failed post leaves the user's edits in the buffer
        // and keeps FEditOriginal for a retry.
        FCursor->Post(row, inserting ? std::vector<TDBValue>() : FEditOriginal, bookmark, Buffer.Flag == bfEOF);
    } catch (...) {
        Rethrow();
    }
    // Only now, with the row stored, does the buffer take the stored values.
    for (size_t i = 0; i < row.size(); ++i) Buffer.Values[i] = std::move(row[i]);
    Buffer.Bookmark = bookmark;
    FEditOriginal.clear();
}

void TSqlDataSet::InternalDelete() {
    try {
        FCursor->Delete();
    } catch (...) {
        Rethrow();
    }
}

void TSqlDataSet::InternalRefresh() {
    try {
        FCursor->Refresh();
    } catch (...) {
        Rethrow();
    }
}

// Returns -1 when closed, inserting, filtered, or when the engine fails. Filtered rows are
// excluded because the cursor numbers all rows, not just the visible ones. Returns 0 when there is
// no active buffer.
int32_t TSqlDataSet::RecNo() const {
    if (!Active() || State() == dsInsert) return -1;
    const TRecordBuffer* b = ActiveBuffer();
    if (!b) return 0;
    if (FilterActive()) return -1;
    try {
        return FCursor->RecNo(b->Bookmark);
    } catch (const EDatabaseError&) {
        return -1;
    }
}

// Numbers below 1 are ignored silently. BeforeScroll fires before the move; if the cursor has no
// such row, nothing is resynced and AfterScroll does not fire.
void TSqlDataSet::SetRecNo(int32_t Value) {
    CheckBrowseMode();
    if (Value < 1) return;
    DoBeforeScroll();
    bool found = false;
    try {
        found = FCursor->SetRecNo(Value);
    } catch (...) {
        Rethrow();
    }
    if (!found) return;
    Resync(true, true);
    DoAfterScroll();
}

// Unfiltered, the cursor counts. Filtered, every row is read from the start, its calculated fields
// are computed and the filter is applied. The cursor then returns to the saved bookmark, and
// CursorPosChanged records that it moved.
int32_t TSqlDataSet::RecordCount() const {
    if (!Active()) return -1;
    auto* self = const_cast<TSqlDataSet*>(this);
    if (!FilterActive()) {
        try {
            return FCursor->Count();
        } catch (...) {
            // Rethrow never returns, so a failed count cannot fall through to the filtered path.
            self->Rethrow();
        }
    }
    // With a filter the records are counted by reading them.
    TRecordBuffer tmp;
    // Room for the data slots plus one slot per field, so CalculateFields and the filter have
    // space for calculated values.
    tmp.Values.resize(static_cast<size_t>(DataSlotCount() + FieldCount()));
    const TRecordBuffer* cur = ActiveBuffer();
    const std::string keep = cur ? cur->Bookmark : std::string();
    int32_t n = 0;
    FCursor->First();
    while (FCursor->Get(gmNext, tmp.Values, tmp.Bookmark)) {
        self->CalculateFields(tmp);
        if (self->RecordPassesFilter(tmp)) ++n;
    }
    // An empty bookmark means there was no current row, so the cursor stays where the loop left
    // it, past the last row.
    if (!keep.empty()) FCursor->SetTo(keep);
    self->CursorPosChanged();
    return n;
}

// A filter breaks the cursor's row numbering, so a filtered data set never reports itself as
// sequenced.
bool TSqlDataSet::IsSequenced() const { return FCursor && FCursor->Sequenced() && !FilterActive(); }

// ---------------------------------------------------------------------------
// TTable

VCL_PUBLISHED(TTable, TSqlDataSet) {
    B.Property("TableName", &TTable::TableName, &TTable::SetTableName).DefaultStr("");
    B.Property("IndexFieldNames", &TTable::IndexFieldNames, &TTable::SetIndexFieldNames).DefaultStr("");
}

TTable::TTable(TComponent* AOwner) : TSqlDataSet(AOwner) {}

void TTable::SetTableName(const std::string& Value) {
    if (Value == FTableName) return;
    CheckInactive();
    FTableName = Value;
}

// While closed, the new order is simply stored for the next open. While open, the edit is checked,
// then the table is reopened in the new order. If that fails, the old order is restored and the
// table reopened before the error is rethrown.
void TTable::SetIndexFieldNames(const std::string& Value) {
    if (Value == FIndexFieldNames) return;
    if (!Active()) {
        FIndexFieldNames = Value;
        return;
    }
    // Reorder the open table and stay on the same row.
    CheckBrowseMode();
    const std::vector<TDBValue> keep = [&] {
        std::vector<TDBValue> v;
        for (int i = 0; i < FieldCount(); ++i) v.push_back(Fields()[i]->Value());
        return v;
    }();
    const std::string old = FIndexFieldNames;
    FIndexFieldNames = Value;
    try {
        Close();
        Open();
    } catch (...) {
        FIndexFieldNames = old;
        Open();
        throw;
    }
    (void)keep;
}

// IndexFieldNames is split at ';', each part is trimmed, and empty parts are skipped: " name ;
// ;id" gives name, id.
std::unique_ptr<sql::TCursor> TTable::MakeCursor(sql::TDriver& Driver) {
    if (FTableName.empty()) DatabaseError("No table name given", this);
    std::vector<std::string> order;
    size_t start = 0;
    // The test allows start to equal size, so the last part is still read. For "", the single pass
    // finds an empty name and the loop ends with start at 1.
    while (start <= FIndexFieldNames.size()) {
        size_t end = FIndexFieldNames.find(';', start);
        if (end == std::string::npos) end = FIndexFieldNames.size();
        const std::string name = Trim(FIndexFieldNames.substr(start, end - start));
        if (!name.empty()) order.push_back(name);
        start = end + 1;
    }
    // The SQLite driver always returns at least rowid, so with it this read-only branch is never
    // taken.
    std::vector<std::string> keys = Driver.KeyColumns(FTableName);
    if (keys.empty()) {
        // Rows that cannot be told apart are read whole and only read.
        std::string sql = "SELECT * FROM " + Driver.QuoteUser(FTableName);
        if (!order.empty()) {
            sql += " ORDER BY ";
            for (size_t i = 0; i < order.size(); ++i) sql += (i ? ", " : "") + Driver.QuoteUser(order[i]);
        }
        return sql::MakeQueryCursor(Driver, sql, {}, {});
    }
    return sql::MakeTableCursor(Driver, FTableName, order);
}

// Enters dsSetKey; values then assigned to the index fields become the search key for GotoKey.
void TTable::SetKey() { BeginSetKey(); }

// Reads the values typed into the index fields, leaves SetKey state, then locates the first row
// that matches all of the index fields.
bool TTable::GotoKey() {
    if (State() != dsSetKey) DatabaseError("SetKey must come before GotoKey", this);
    std::vector<TField*> fields = GetFieldList(FIndexFieldNames);
    if (fields.empty()) DatabaseError("The table has no IndexFieldNames to search by", this);
    std::vector<TDBValue> values;
    for (TField* f : fields) values.push_back(f->Value());
    EndSetKey();
    std::string names;
    for (TField* f : fields) names += (names.empty() ? "" : ";") + f->FieldName();
    return Locate(names, values, {});
}

// Matches as many index fields as there are values. With IndexFieldNames "a;b;c" and two values,
// only a and b are searched, and extra values are ignored.
bool TTable::FindKey(const std::vector<TDBValue>& KeyValues) {
    std::vector<TField*> fields = GetFieldList(FIndexFieldNames);
    if (fields.empty()) DatabaseError("The table has no IndexFieldNames to search by", this);
    std::string names;
    for (size_t i = 0; i < fields.size() && i < KeyValues.size(); ++i)
        names += (names.empty() ? "" : ";") + fields[i]->FieldName();
    std::vector<TDBValue> values(KeyValues.begin(), KeyValues.begin() + std::min(KeyValues.size(), fields.size()));
    return Locate(names, values, {});
}

// Builds CREATE TABLE from FieldDefs, which FieldDefsFromFields fills first. For example, an
// ftAutoInc id and a required 40-character ftString name give (id INTEGER PRIMARY KEY, name
// VARCHAR(40) NOT NULL), with the names quoted by the driver. NOT NULL is left off the AutoInc
// column.
void TTable::CreateTable() {
    CheckInactive();
    if (!Database()) DatabaseError("No database assigned", this);
    if (FTableName.empty()) DatabaseError("No table name given", this);
    FieldDefsFromFields();
    if (FieldDefs().Count() == 0) DatabaseError(DBConsts::SNoFieldDefs, this);
    Database()->Open();
    sql::TDriver& d = Database()->Engine();
    std::string sql = "CREATE TABLE " + d.QuoteUser(FTableName) + " (";
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef& def = FieldDefs().Items(i);
        sql += (i ? ", " : "") + d.QuoteUser(def.Name) + " " + d.TypeName(def);
        if (def.Required && def.DataType != ftAutoInc) sql += " NOT NULL";
    }
    sql += ")";
    d.Exec(sql);
}

void TTable::DeleteTable() {
    CheckInactive();
    if (!Database()) DatabaseError("No database assigned", this);
    Database()->Open();
    Database()->Engine().Exec("DROP TABLE " + Database()->Engine().QuoteUser(FTableName));
}

// Unlike CreateTable and DeleteTable, this works on an open table. After the DELETE, the cursor
// rereads and ReopenWindow runs, so the buffered rows match the now empty table.
void TTable::EmptyTable() {
    if (!Database()) DatabaseError("No database assigned", this);
    if (Active()) CheckBrowseMode();
    Database()->Open();
    Database()->Engine().Exec("DELETE FROM " + Database()->Engine().QuoteUser(FTableName));
    if (Active()) {
        InternalRefresh();
        ReopenWindow();
    }
}

// Connects if needed. The names compare ignoring case, so "Customers" matches "customers". Without
// a database the result is false.
bool TTable::Exists() {
    if (!Database()) return false;
    Database()->Open();
    for (const std::string& t : Database()->TableNames())
        if (SameText(t, FTableName)) return true;
    return false;
}

// ---------------------------------------------------------------------------
// TQuery

VCL_PUBLISHED(TQuery, TSqlDataSet) {
    // The cast picks the TStrings overload of SetSQL out of the two.
    B.Property("SQL", &TQuery::SQL, static_cast<void (TQuery::*)(const TStrings*)>(&TQuery::SetSQL));
}

TQuery::TQuery(TComponent* AOwner) : TSqlDataSet(AOwner), FSQL(std::make_unique<TStringList>()) {
    // Every change to the SQL list, through either SetSQL or direct edits, runs SQLChanged.
    FSQL->SetOnChange([this](TObject*) { SQLChanged(); });
}

TQuery::~TQuery() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    // The handler is removed before FSQL is destroyed with the members, so the list cannot call
    // back into a query that is being torn down.
    FSQL->SetOnChange(nullptr);
}

TStrings* TQuery::SQL() const { return FSQL.get(); }

void TQuery::SetSQL(const TStrings* Value) {
    if (Value)
        FSQL->Assign(*Value);
    else
        FSQL->Clear();
}

void TQuery::SetSQL(const std::string& Text) { FSQL->SetText(Text); }

void TQuery::SQLChanged() {
    if (Active()) Close();
    // The parameters follow the text; values of names that stay are kept.
    TParams fresh;
    std::vector<std::string> names;
    // Only the names matter here, so a plain "?" stands in for each placeholder and the rewritten
    // text is discarded.
    ParseSQLParams(FSQL->Text(), [](int) { return std::string("?"); }, names);
    for (const std::string& n : names) fresh.CreateParam(n);
    fresh.AssignValues(FParams);
    // FParams is refilled item by item with name, data type and value. It stays the same object,
    // just with new contents.
    FParams.Clear();
    for (int i = 0; i < fresh.Count(); ++i) {
        TParam& p = FParams.CreateParam(fresh.Items(i).Name());
        p.SetDataType(fresh.Items(i).DataType());
        p.SetValue(fresh.Items(i).Value());
    }
}

// Rewrites the text for the driver and appends each named parameter's value and type in
// placeholder order, matching what Execute expects. Text that is empty or only whitespace throws.
std::string TQuery::BoundText(sql::TDriver& Driver, std::vector<TDBValue>& Values, std::vector<TFieldType>& Types) {
    std::vector<std::string> names;
    const std::string text = ParseSQLParams(FSQL->Text(), [&](int i) { return Driver.Placeholder(i); }, names);
    if (Trim(text).empty()) DatabaseError("No SQL statement given", this);
    for (const std::string& n : names) {
        TParam& p = FParams.ParamByName(n);
        Values.push_back(p.Value());
        Types.push_back(p.DataType());
    }
    return text;
}

std::unique_ptr<sql::TCursor> TQuery::MakeCursor(sql::TDriver& Driver) {
    std::vector<TDBValue> values;
    std::vector<TFieldType> types;
    const std::string text = BoundText(Driver, values, types);
    return sql::MakeQueryCursor(Driver, text, values, types);
}

// Runs a statement without opening the query as a data set; the affected row count is kept in
// FRowsAffected. The query must be closed.
void TQuery::ExecSQL() {
    CheckInactive();
    if (!Database()) DatabaseError("No database assigned", this);
    Database()->Open();
    sql::TDriver& d = Database()->Engine();
    std::vector<TDBValue> values;
    std::vector<TFieldType> types;
    const std::string text = BoundText(d, values, types);
    try {
        auto st = d.Prepare(text);
        st->Execute(values, types);
        FRowsAffected = st->RowsAffected();
        st->Close();
    } catch (...) {
        Rethrow();
    }
}

}  // namespace vcl
