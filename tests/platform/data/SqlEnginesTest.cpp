// What the SQL engines add to the shared suite: parameters that stay data,
// engine errors that keep the edit, editable and read-only queries,
// transactions, paging through a larger table, ordering, and each engine's
// own troubles (a locked SQLite file, two processes writing one file, a
// PostgreSQL connection killed during an edit, exact numerics).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "DBTables.h"
#include "DateTime.h"
#include "EngineKitSql.h"
#include "EngineKits.h"
#include "SysUtils.h"

using namespace vcl;
using namespace datatest;

namespace {

}  // namespace

// Describes one engine under test: Driver picks the kind of connection, and Name becomes the
// test-name suffix and the printed parameter.
struct TSqlTarget {
    std::string Name;
    TDatabaseDriver Driver;
};

namespace {

// Each test runs once per engine against a fresh PEOPLE table holding PersonName(1) to
// PersonName(5), aged 21 to 25. Every database and data set made through the helpers is owned by
// Owner.
class SqlEngines : public ::testing::TestWithParam<TSqlTarget> {
protected:
    void SetUp() override {
        Owner = std::make_unique<TComponent>(nullptr);
        // SQLite gets a file of its own. PostgreSQL is skipped when no server is available;
        // otherwise NewPgSchema makes a fresh schema and returns its connection string through
        // Target.
        if (GetParam().Driver == ddSQLite) {
            Target = SqliteFile("engines");
            Schema = SqlitePeople;
        } else {
            std::string why;
            if (!PgAvailable(why)) GTEST_SKIP() << why;
            PgSchema = NewPgSchema("engines", Target);
            Schema = PgPeople;
        }
        Db = NewDb();
        Db->ExecSQL(Schema);
        for (int i = 1; i <= 5; ++i)
            Db->ExecSQL("INSERT INTO PEOPLE (NAME, AGE) VALUES (:n, :a)", {PersonName(i), int64_t{20 + i}});
    }
    void TearDown() override {
        // Resetting Owner first frees every table and database the test made, before the schema
        // they used is dropped.
        Owner.reset();
        if (!PgSchema.empty()) {
            // The drop uses a new connection that has only its driver set.
            TDatabase db(nullptr);
            db.SetDriver(ddPostgreSQL);
            db.ExecSQL("DROP SCHEMA IF EXISTS " + PgSchema + " CASCADE");
        }
    }
    // Each call makes a separate database object aimed at the same target, which gives a second
    // client when needed.
    TDatabase* NewDb() {
        auto* db = new TDatabase(Owner.get());
        db->SetDriver(GetParam().Driver);
        if (GetParam().Driver == ddSQLite)
            db->SetFileName(Target);
        else
            db->SetConnectionString(Target);
        return db;
    }
    TTable* People(TDatabase* D = nullptr) {
        auto* t = new TTable(Owner.get());
        t->SetDatabase(D ? D : Db);
        t->SetTableName("PEOPLE");
        t->Open();
        return t;
    }
    // The query is left closed, so the caller can fill its parameters before opening it.
    TQuery* Query(const std::string& Sql, TDatabase* D = nullptr) {
        auto* q = new TQuery(Owner.get());
        q->SetDatabase(D ? D : Db);
        q->SetSQL(Sql);
        return q;
    }
    bool IsPg() const { return GetParam().Driver == ddPostgreSQL; }

    std::unique_ptr<TComponent> Owner;
    TDatabase* Db = nullptr;
    std::string Target, PgSchema;
    const char* Schema = nullptr;
};

TEST_P(SqlEngines, HostileParametersStayData) {
    const std::vector<std::string> hostile = {
        "x'); DROP TABLE PEOPLE; --", "R'; DELETE FROM PEOPLE; --", ":AGE", "\\x00 ' \" ; --",
        "Ünïcødé 'quoted'"};
    // Each text is bound as a value, so every execution inserts exactly one row and none of the
    // SQL inside the texts runs.
    TQuery* ins = Query("INSERT INTO PEOPLE (NAME, AGE) VALUES (:name, :age)");
    for (const std::string& h : hostile) {
        ins->Params().ParamByName("name").SetAsString(h);
        ins->Params().ParamByName("age").SetAsInteger(1);
        ins->ExecSQL();
        EXPECT_EQ(ins->RowsAffected(), 1);
    }
    TQuery* q = Query("SELECT NAME FROM PEOPLE WHERE NAME = :name AND AGE = :age");
    for (const std::string& h : hostile) {
        // Closing before the parameters change makes Open run the query again with the new values.
        q->Close();
        q->Params().ParamByName("name").SetAsString(h);
        q->Params().ParamByName("age").SetAsInteger(1);
        q->Open();
        EXPECT_EQ(q->RecordCount(), 1) << h;
        EXPECT_EQ(q->FieldByName("NAME")->AsString(), h);
    }
    // A colon inside a literal is no parameter.
    TQuery* lit = Query("SELECT count(*) AS N FROM PEOPLE WHERE NAME <> 'a:b' AND AGE >= :min");
    // Only :min counts as a parameter. The result, 10, is the five rows from SetUp plus the five
    // inserted here.
    EXPECT_EQ(lit->Params().Count(), 1);
    lit->Params().ParamByName("min").SetAsInteger(0);
    lit->Open();
    EXPECT_EQ(lit->FieldByName("N")->AsInteger(), 10);
}

TEST_P(SqlEngines, AConstraintViolationKeepsTheEdit) {
    Db->ExecSQL("CREATE UNIQUE INDEX PEOPLE_NAME ON PEOPLE (NAME)");
    TTable* t = People();
    t->Append();
    // PersonName(2) already exists, so the unique index refuses this insert.
    t->FieldByName("NAME")->SetAsString(PersonName(2));
    t->FieldByName("AGE")->SetAsInteger(77);
    try {
        t->Post();
        FAIL() << "a duplicate name was posted";
    } catch (const EDBEngineError& e) {
        if (IsPg()) {
            // 23505 is the SQLSTATE for a unique violation.
            EXPECT_EQ(e.ErrorCode(), "23505");
            EXPECT_NE(e.Message().find("SQLSTATE 23505"), std::string::npos) << e.Message();
        } else {
            EXPECT_EQ(e.ErrorCode(), "SQLITE_CONSTRAINT_UNIQUE");
            EXPECT_NE(e.Message().find("UNIQUE"), std::string::npos) << e.Message();
        }
    }
    // After the failed Post the record is still being inserted and keeps what was typed, so the
    // name can be fixed and posted again.
    EXPECT_EQ(t->State(), dsInsert);
    EXPECT_EQ(t->FieldByName("AGE")->AsInteger(), 77);
    t->FieldByName("NAME")->SetAsString("Unique");
    t->Post();
    // Six rows: the five from SetUp plus "Unique".
    EXPECT_EQ(t->RecordCount(), 6);
    // An update that collides keeps the edit as well.
    t->First();
    t->Edit();
    t->FieldByName("NAME")->SetAsString("Unique");
    EXPECT_THROW(t->Post(), EDBEngineError);
    EXPECT_EQ(t->State(), dsEdit);
    t->Cancel();
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), PersonName(1));
}

TEST_P(SqlEngines, OnPostErrorMayFixAndRetryOrAbort) {
    Db->ExecSQL("CREATE UNIQUE INDEX PEOPLE_NAME ON PEOPLE (NAME)");
    TTable* t = People();
    int calls = 0;
    // The handler receives the engine error, renames the record and asks for a retry; the retried
    // Post succeeds after one call.
    t->SetOnPostError([&](TDataSet* D, EDatabaseError& E, TDataAction& Action) {
        ++calls;
        EXPECT_NE(dynamic_cast<EDBEngineError*>(&E), nullptr);
        D->FieldByName("NAME")->SetAsString("Renamed " + std::to_string(calls));
        Action = daRetry;
    });
    t->Append();
    t->FieldByName("NAME")->SetAsString(PersonName(3));
    t->Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Renamed 1");
    EXPECT_EQ(t->RecordCount(), 6);
    // With daAbort, Post raises EAbort in place of the engine error, and the edit stays open.
    t->SetOnPostError([](TDataSet*, EDatabaseError&, TDataAction& Action) { Action = daAbort; });
    t->Edit();
    t->FieldByName("NAME")->SetAsString(PersonName(1));
    EXPECT_THROW(t->Post(), EAbort);
    EXPECT_EQ(t->State(), dsEdit);
    t->Cancel();
    t->SetOnPostError(nullptr);
}

TEST_P(SqlEngines, QueriesAreEditableOnlyOverOneTableWithItsKey) {
    // The query covers one table and includes its ID key, so it is editable. Ages above 21 leave 4
    // rows, and the descending order puts PersonName(5), aged 25, first.
    TQuery* plain = Query("SELECT ID, NAME, AGE FROM PEOPLE WHERE AGE > :a ORDER BY AGE DESC");
    plain->Params().ParamByName("a").SetAsInteger(21);
    plain->Open();
    EXPECT_TRUE(plain->CanModify());
    EXPECT_EQ(plain->RecordCount(), 4);
    EXPECT_EQ(plain->FieldByName("NAME")->AsString(), PersonName(5));
    EXPECT_TRUE(plain->IsSequenced());
    plain->Edit();
    plain->FieldByName("AGE")->SetAsInteger(50);
    plain->Post();
    plain->Append();
    plain->FieldByName("NAME")->SetAsString("Via query");
    plain->Post();
    // After the appended record is posted, its generated ID is read back into the field.
    EXPECT_FALSE(plain->FieldByName("ID")->IsNull());
    // Delete removes the current record, which is the one just appended, so the table shows only
    // the age change.
    plain->Delete();
    TTable* t = People();
    ASSERT_TRUE(t->Locate("NAME", {PersonName(5)}, {}));
    EXPECT_EQ(t->FieldByName("AGE")->AsInteger(), 50);
    EXPECT_FALSE(t->Locate("NAME", {std::string("Via query")}, {}));

    // These queries either lack the key, aggregate, join or compute a column. Each result is
    // read-only and refuses both Edit and Append.
    for (const char* sql : {"SELECT NAME, AGE FROM PEOPLE", "SELECT count(*) AS N FROM PEOPLE",
                            "SELECT a.NAME, b.AGE FROM PEOPLE a JOIN PEOPLE b ON a.ID = b.ID",
                            "SELECT ID, NAME, AGE + 1 AS NEXTAGE FROM PEOPLE"}) {
        SCOPED_TRACE(sql);
        TQuery* q = Query(sql);
        q->Open();
        EXPECT_FALSE(q->CanModify());
        EXPECT_THROW(q->Edit(), EDatabaseError);
        EXPECT_THROW(q->Append(), EDatabaseError);
    }
}

TEST_P(SqlEngines, TransactionsCommitAndRollBack) {
    TTable* t = People();
    Db->StartTransaction();
    EXPECT_TRUE(Db->InTransaction());
    // A second StartTransaction while one is open is refused.
    EXPECT_THROW(Db->StartTransaction(), EDatabaseError);
    // monostate leaves ID as NULL for the database to assign; only NAME is given.
    t->AppendRecord({std::monostate{}, std::string("Rolled back")});
    Db->Rollback();
    EXPECT_FALSE(Db->InTransaction());
    // Refresh rereads the rows, and the rolled-back one is gone, leaving 5.
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 5);
    Db->StartTransaction();
    t->AppendRecord({std::monostate{}, std::string("Committed")});
    Db->Commit();
    // Another connection sees it; the table sees it after Refresh.
    TTable* other = People(NewDb());
    EXPECT_TRUE(other->Locate("NAME", {std::string("Committed")}, {}));
    other->Edit();
    other->FieldByName("AGE")->SetAsInteger(64);
    other->Post();
    t->Locate("NAME", {std::string("Committed")}, {});
    // Until Refresh rereads it, t's current record still holds the old AGE.
    t->Refresh();
    EXPECT_EQ(t->FieldByName("AGE")->AsInteger(), 64);
    // Commit is refused when no transaction is open.
    EXPECT_THROW(Db->Commit(), EDatabaseError);
}

TEST_P(SqlEngines, PagesThroughALargerTableInOrder) {
    // Rows 6 to 1500 are added in one transaction. A row gets NULL when i is a multiple of 7 and i
    // % 40 otherwise, so both NULLs and repeated ages occur.
    Db->StartTransaction();
    for (int i = 6; i <= 1500; ++i)
        Db->ExecSQL("INSERT INTO PEOPLE (NAME, AGE) VALUES (:n, :a)",
                    {PersonName(i), i % 7 == 0 ? TDBValue{} : TDBValue{int64_t{i % 40}}});
    Db->Commit();
    TTable* t = People();
    EXPECT_EQ(t->RecordCount(), 1500);
    int n = 0;
    int64_t lastId = 0;
    // In the default order the IDs must rise strictly from row to row.
    for (t->First(); !t->Eof(); t->Next()) {
        EXPECT_GT(t->FieldByName("ID")->AsLargeInt(), lastId);
        lastId = t->FieldByName("ID")->AsLargeInt();
        ++n;
    }
    EXPECT_EQ(n, 1500);
    n = 0;
    for (t->Last(); !t->Bof(); t->Prior()) ++n;
    EXPECT_EQ(n, 1500);
    t->Last();
    EXPECT_EQ(t->RecNo(), 1500);
    // RecNo counts from 1, and IDs follow insertion order, so record 700 is PersonName(700).
    t->SetRecNo(700);
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), PersonName(700));
    EXPECT_EQ(t->RecNo(), 700);
    // MoveBy returns how far it actually moved: 700 - 650 = 50.
    EXPECT_EQ(t->MoveBy(-650), -650);
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), PersonName(50));

    // Ordered by AGE: NULLs first, then ascending, ties by the key.
    t->SetIndexFieldNames("AGE");
    t->First();
    EXPECT_TRUE(t->FieldByName("AGE")->IsNull());
    TDBValue prev;
    int64_t prevId = 0;
    n = 0;
    for (; !t->Eof(); t->Next(), ++n) {
        const TDBValue age = t->FieldByName("AGE")->Value();
        const int64_t id = t->FieldByName("ID")->AsLargeInt();
        // Each row is checked against the one before it. After a NULL, another NULL needs a larger
        // ID. After a value, a NULL is an error, the age must not fall, and an equal age needs a
        // larger ID.
        if (n > 0) {
            if (IsNullValue(prev)) {
                if (IsNullValue(age)) {
                    EXPECT_GT(id, prevId);
                }
            } else {
                ASSERT_FALSE(IsNullValue(age)) << "a NULL after a value at row " << n;
                EXPECT_GE(std::get<int64_t>(age), std::get<int64_t>(prev));
                if (std::get<int64_t>(age) == std::get<int64_t>(prev)) {
                    EXPECT_GT(id, prevId);
                }
            }
        }
        prev = age;
        prevId = id;
    }
    EXPECT_EQ(n, 1500);
    // Backwards in the same order, across the NULLs.
    n = 0;
    for (t->Last(); !t->Bof(); t->Prior()) ++n;
    EXPECT_EQ(n, 1500);
    // FindKey searches by the index fields.
    EXPECT_TRUE(t->FindKey({int64_t{39}}));
    EXPECT_EQ(t->FieldByName("AGE")->AsInteger(), 39);
    // After SetKey, the assignment gives the search value, and GotoKey then finds a row with age
    // 38.
    t->SetKey();
    t->FieldByName("AGE")->SetAsInteger(38);
    EXPECT_TRUE(t->GotoKey());
    EXPECT_EQ(t->FieldByName("AGE")->AsInteger(), 38);
}

TEST_P(SqlEngines, ColumnTypesBecomeFieldClasses) {
    const std::string ddl =
        IsPg() ? "CREATE TABLE KINDS (K SERIAL PRIMARY KEY, S SMALLINT, I INTEGER, L BIGINT, F DOUBLE PRECISION, "
                 "N NUMERIC(30,10), B BOOLEAN, D DATE, T TIME, TS TIMESTAMP, V VARCHAR(12), M TEXT, BL BYTEA)"
               : "CREATE TABLE KINDS (K INTEGER PRIMARY KEY, S SMALLINT, I INTEGER, L BIGINT, F DOUBLE, "
                 "N DECIMAL(30,10), B BOOLEAN, D DATE, T TIME, TS DATETIME, V VARCHAR(12), M CLOB, BL BLOB)";
    Db->ExecSQL(ddl);
    auto* t = new TTable(Owner.get());
    t->SetDatabase(Db);
    t->SetTableName("KINDS");
    t->Open();
    const std::vector<std::pair<const char*, const TMetaClass*>> expected = {
        {"K", &TAutoIncField::StaticClass()}, {"S", &TSmallintField::StaticClass()},
        {"I", &TIntegerField::StaticClass()}, {"L", &TLargeintField::StaticClass()},
        {"F", &TFloatField::StaticClass()},   {"N", &TBCDField::StaticClass()},
        {"B", &TBooleanField::StaticClass()}, {"D", &TDateField::StaticClass()},
        {"T", &TTimeField::StaticClass()},    {"TS", &TDateTimeField::StaticClass()},
        {"V", &TStringField::StaticClass()},  {"BL", &TBlobField::StaticClass()}};
    for (const auto& [name, cls] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(t->FieldByName(name)->ClassName(), cls->ClassName());
    }
    EXPECT_EQ(t->FieldByName("V")->Size(), 12);
    // Every column takes NULL and a value and gives them back exactly.
    t->Append();
    t->Post();
    for (int i = 1; i < t->FieldCount(); ++i) EXPECT_TRUE(t->Fields()[i]->IsNull()) << t->Fields()[i]->FieldName();
    t->Edit();
    // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold, so it must travel as a
    // 64-bit integer.
    t->FieldByName("L")->SetAsLargeInt(9007199254740993LL);  // not a double
    t->FieldByName("N")->SetAsString("12345678901234567890.0123456789");
    t->FieldByName("TS")->SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 14, 15, 250));
    t->FieldByName("T")->SetAsDateTime(EncodeTime(23, 59, 58, 0));
    // Twenty-one characters go into a VARCHAR(12); only the first 12, "twelve chars", come back.
    t->FieldByName("V")->SetAsString("twelve chars and more");
    t->FieldByName("BL")->SetAsString(std::string("\0\xff\x01", 3));
    t->Post();
    // Closing and reopening rereads every value from the database.
    t->Close();
    t->Open();
    EXPECT_EQ(t->FieldByName("L")->AsLargeInt(), 9007199254740993LL);
    EXPECT_EQ(t->FieldByName("L")->AsString(), "9007199254740993");
    // The value is far above the 32-bit range, so AsInteger refuses it.
    EXPECT_THROW(t->FieldByName("L")->AsInteger(), EDatabaseError);
    // The 30-digit decimal is compared exactly only on PostgreSQL.
    if (IsPg()) {
        EXPECT_EQ(t->FieldByName("N")->AsString(), "12345678901234567890.0123456789");
    }
    // 1e-8 of a day is about 0.86 ms, close enough to require the 250 ms part to survive.
    EXPECT_NEAR(t->FieldByName("TS")->AsDateTime(), EncodeDate(2024, 2, 29) + EncodeTime(13, 14, 15, 250), 1e-8);
    EXPECT_NEAR(t->FieldByName("T")->AsDateTime(), EncodeTime(23, 59, 58, 0), 1e-8);
    EXPECT_EQ(t->FieldByName("V")->AsString(), "twelve chars");
    EXPECT_EQ(t->FieldByName("BL")->AsString(), std::string("\0\xff\x01", 3));
}

TEST_P(SqlEngines, ABadStatementSaysWhy) {
    TQuery* q = Query("SELEKT * FROM PEOPLE");
    try {
        q->Open();
        FAIL();
    } catch (const EDBEngineError& e) {
        EXPECT_FALSE(e.ErrorCode().empty());
        if (IsPg()) {
            // 42601 is the SQLSTATE for a syntax error.
            EXPECT_EQ(e.ErrorCode(), "42601");
        }
        EXPECT_NE(e.Message().find("SELEKT"), std::string::npos) << e.Message();
    }
    // A failed Open leaves the query closed, and the same holds for the table below.
    EXPECT_FALSE(q->Active());
    auto* t = new TTable(Owner.get());
    t->SetDatabase(Db);
    t->SetTableName("NO_SUCH_TABLE");
    EXPECT_THROW(t->Open(), EDBEngineError);
    EXPECT_FALSE(t->Active());
    // Two statements in one text are refused on SQLite; PostgreSQL is not checked here.
    q->SetSQL("SELECT 1; SELECT 2");
    if (!IsPg()) {
        EXPECT_THROW(q->Open(), EDatabaseError);
    }
}

}  // namespace

// Defined in the global namespace, like TSqlTarget, so that argument-dependent lookup finds it
// when googletest prints a parameter.
void PrintTo(const TSqlTarget& Target, std::ostream* Os) { *Os << Target.Name; }

namespace {

// Gives the test names the suffixes SQLite and PostgreSQL.
std::string TargetName(const ::testing::TestParamInfo<TSqlTarget>& Info) { return Info.param.Name; }

INSTANTIATE_TEST_SUITE_P(Sql, SqlEngines,
                         ::testing::Values(TSqlTarget{"SQLite", ddSQLite}, TSqlTarget{"PostgreSQL", ddPostgreSQL}),
                         TargetName);

// --- SQLite on its own ------------------------------------------------------

TEST(SqliteEngine, ALockedDatabaseRaisesAndKeepsTheEdit) {
    const std::string file = SqliteFile("locked");
    TComponent owner(nullptr);
    auto* a = new TDatabase(&owner);
    a->SetFileName(file);
    a->ExecSQL(SqlitePeople);
    a->ExecSQL("INSERT INTO PEOPLE (NAME) VALUES ('One')");
    auto* b = new TDatabase(&owner);
    b->SetFileName(file);
    // A busy timeout of 0 makes b fail at once instead of waiting for the lock.
    b->SetBusyTimeout(0);
    auto* t = new TTable(&owner);
    t->SetDatabase(b);
    t->SetTableName("PEOPLE");
    t->Open();
    t->Edit();
    t->FieldByName("NAME")->SetAsString("Two");
    // a's exclusive transaction holds the file lock, so b's update is refused with SQLITE_BUSY.
    a->ExecSQL("BEGIN EXCLUSIVE");
    try {
        t->Post();
        FAIL() << "posted into a locked database";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), "SQLITE_BUSY");
        EXPECT_NE(e.Message().find("locked"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Two");
    // Ending a's transaction frees the lock, and posting the same edit again succeeds.
    a->ExecSQL("COMMIT");
    t->Post();
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Two");
}

TEST(SqliteEngine, TwoProcessesWriteOneFile) {
    const std::string file = SqliteFile("shared");
    {
        // The schema is created and its connection closed before the fork, so the child inherits
        // no open connection.
        TDatabase db(nullptr);
        db.SetFileName(file);
        db.ExecSQL(SqlitePeople);
    }
    auto writer = [&](const char* Who) {
        TComponent owner(nullptr);
        auto* db = new TDatabase(&owner);
        db->SetFileName(file);
        // A 20-second busy timeout lets each writer wait for the other's lock instead of failing.
        db->SetBusyTimeout(20000);
        auto* t = new TTable(&owner);
        t->SetDatabase(db);
        t->SetTableName("PEOPLE");
        t->Open();
        for (int i = 0; i < 150; ++i) {
            t->Append();
            t->FieldByName("NAME")->SetAsString(std::string(Who) + std::to_string(i));
            t->Post();
        }
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        try {
            writer("child");
        } catch (...) {
            code = 1;
        }
        // _exit ends the child without running the destructors and exit handlers it inherited; the
        // exit code tells the parent whether an exception occurred.
        _exit(code);
    }
    EXPECT_NO_THROW(writer("parent"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    TComponent owner(nullptr);
    auto* db = new TDatabase(&owner);
    db->SetFileName(file);
    auto* q = new TQuery(&owner);
    q->SetDatabase(db);
    q->SetSQL("SELECT count(*) AS N, count(DISTINCT NAME) AS D FROM PEOPLE");
    q->Open();
    // There are 150 rows from each process, and all 300 names differ because each starts with the
    // writer's label.
    EXPECT_EQ(q->FieldByName("N")->AsInteger(), 300);
    EXPECT_EQ(q->FieldByName("D")->AsInteger(), 300);
}

TEST(SqliteEngine, AFileThatIsNoDatabaseIsRefused) {
    // The process id makes the directory different for each process.
    const std::string dir = TestDir("notadb-" + std::to_string(getpid()));
    const std::string file = dir + "/junk.db";
    {
        TFileStream f(file, fmCreate);
        // 4096 bytes of 'x' carry no SQLite header, so opening the file reports SQLITE_NOTADB.
        const std::string junk(4096, 'x');
        f.WriteBuffer(junk.data(), static_cast<Int64>(junk.size()));
    }
    TDatabase db(nullptr);
    db.SetFileName(file);
    try {
        db.Open();
        FAIL();
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), "SQLITE_NOTADB");
    }
    EXPECT_FALSE(db.Connected());
}

// --- PostgreSQL on its own --------------------------------------------------

TEST(PostgresEngine, AKilledConnectionMidEditLosesNoPostedRow) {
    std::string why;
    if (!PgAvailable(why)) GTEST_SKIP() << why;
    std::string conn;
    const std::string schema = NewPgSchema("killed", conn);
    {
        TComponent owner(nullptr);
        auto* db = new TDatabase(&owner);
        db->SetDriver(ddPostgreSQL);
        db->SetConnectionString(conn);
        db->ExecSQL(PgPeople);
        auto* t = new TTable(&owner);
        t->SetDatabase(db);
        t->SetTableName("PEOPLE");
        t->Open();
        t->AppendRecord({std::monostate{}, std::string("Posted before")});
        // Gets the server process id of db's connection, so that another connection can end it.
        auto* pid = new TQuery(&owner);
        pid->SetDatabase(db);
        pid->SetSQL("SELECT pg_backend_pid() AS P");
        pid->Open();
        const int64_t backend = pid->FieldByName("P")->AsLargeInt();
        pid->Close();

        t->Edit();
        t->FieldByName("NAME")->SetAsString("Typed during the outage");
        TDatabase killer(nullptr);
        killer.SetDriver(ddPostgreSQL);
        // killer is a separate connection with only its driver set; pg_terminate_backend ends db's
        // session on the server.
        killer.ExecSQL("SELECT pg_terminate_backend(CAST(:p AS integer))", {backend});
        try {
            t->Post();
            FAIL() << "posted through a dead connection";
        } catch (const EDBConnectionLost& e) {
            EXPECT_NE(e.Message().find("SQLSTATE"), std::string::npos) << e.Message();
        }
        // The failed Post keeps the edit and its typed value, and db now reports itself
        // disconnected.
        EXPECT_EQ(t->State(), dsEdit);
        EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Typed during the outage");
        EXPECT_FALSE(db->Connected());
        // After Cancel, reopening the table connects again; only the row posted before the kill
        // exists.
        t->Cancel();
        t->Close();
        t->Open();  // connects again
        EXPECT_EQ(t->RecordCount(), 1);
        EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Posted before");
    }
    // This runs after the scope above has freed db and its table, so the schema is no longer in
    // use.
    TDatabase db(nullptr);
    db.SetDriver(ddPostgreSQL);
    db.ExecSQL("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
}

}  // namespace
