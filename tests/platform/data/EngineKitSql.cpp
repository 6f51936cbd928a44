// The SQLite and PostgreSQL kits of the shared suite.  PostgreSQL runs
// against the server PGHOST/PGPORT/PGUSER/PGDATABASE name (the test command
// starts a private one); without it the PostgreSQL cases are skipped,
// unless CORVANE_REQUIRE_PG says the server must be there (CI).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

#include "DBTables.h"
#include "DateTime.h"
#include "EngineKits.h"
#include "EngineKitSql.h"

using namespace vcl;

namespace datatest {

namespace {

// Runs the schema DDL, then inserts all rows inside one transaction that is committed at the end.
// ID and PHOTO are left out, so the engine assigns the keys. BORN is sent as yyyy-mm-dd text, so
// both engines get the same date form.
void Seed(TDatabase& Db, int Rows, const char* Schema) {
    Db.ExecSQL(Schema);
    Db.StartTransaction();
    for (int i = 1; i <= Rows; ++i)
        Db.ExecSQL("INSERT INTO PEOPLE (NAME, AGE, BORN, SALARY, ACTIVE) VALUES (:n, :a, :b, :s, :act)",
                   {PersonName(i), int64_t{20 + i % 50}, FormatDateTime("yyyy-mm-dd", EncodeDate(1970, 1, 1) + i),
                    SalaryText(i), i % 2 == 1});
    Db.Commit();
}

// Each OpenPeople makes its own TDatabase, so every data set, including the one from the inherited
// OpenPeopleAgain, has a separate connection to the same store.
class TSqlSession : public TEngineSession {
public:
    TSqlSession(TDatabaseDriver Driver, std::string Target) : FDriver(Driver), FTarget(std::move(Target)) {}
    TDataSet* OpenPeople(TComponent* Owner) override {
        auto* db = NewDatabase(Owner);
        auto* t = new TTable(Owner);
        t->SetDatabase(db);
        t->SetTableName("PEOPLE");
        t->Open();
        return t;
    }
    // FTarget is a file path for SQLite and a connection string for any other driver. The caller
    // owns the result, or Owner does when one is given.
    TDatabase* NewDatabase(TComponent* Owner) const {
        auto* db = new TDatabase(Owner);
        db->SetDriver(FDriver);
        if (FDriver == ddSQLite)
            db->SetFileName(FTarget);
        else
            db->SetConnectionString(FTarget);
        return db;
    }

protected:
    TDatabaseDriver FDriver;
    std::string FTarget;
};

class TPgSession : public TSqlSession {
public:
    TPgSession(std::string Conn, std::string Schema) : TSqlSession(ddPostgreSQL, std::move(Conn)), FSchema(std::move(Schema)) {}
    // Drops the session's schema through a new connection; the name is qualified, so no
    // search_path is needed. Exceptions are swallowed because a destructor must not throw while a
    // test is being torn down.
    ~TPgSession() override {
        try {
            TDatabase db(nullptr);
            db.SetDriver(ddPostgreSQL);
            db.ExecSQL("DROP SCHEMA IF EXISTS " + FSchema + " CASCADE");
        } catch (...) {
        }
    }

private:
    std::string FSchema;
};

// Shared by NewPgSchema and SqliteFile, so every store made in this process gets a distinct name.
std::atomic<int> Sessions{0};

}  // namespace

// Only PGHOST or PGPORT count as a configured server. ADD_FAILURE records a non-fatal failure and
// execution continues, so the caller still gets false and skips the body, but the run is marked
// failed.
bool PgAvailable(std::string& Why) {
    if (std::getenv("PGHOST") || std::getenv("PGPORT")) return true;
    Why = "PostgreSQL tests skipped: no server (set PGHOST/PGPORT/PGUSER/PGDATABASE, or run them through "
          "tests/support/with-postgres.sh)";
    // In CI (and wherever the server is demanded) a missing server fails.
    auto set = [](const char* Name) {
        const char* v = std::getenv(Name);
        // A variable counts as set unless it is missing, empty, "0" or "false"; for example,
        // CI=true demands the server and CI=0 does not.
        return v && *v && std::string(v) != "0" && std::string(v) != "false";
    };
    if (set("CORVANE_REQUIRE_PG") || set("CI"))
        ADD_FAILURE() << "No PostgreSQL server is configured, and this run requires one (CI or CORVANE_REQUIRE_PG)";
    return false;
}

std::string NewPgSchema(const char* Purpose, std::string& ConnectionString) {
    // For Purpose "suite", process 4242 and counter 0, the schema is "cv_suite_4242_0". Any
    // leftover schema with that name is dropped before it is created.
    const std::string schema = std::string("cv_") + Purpose + "_" + std::to_string(getpid()) + "_" + std::to_string(Sessions++);
    TDatabase db(nullptr);
    db.SetDriver(ddPostgreSQL);
    db.ExecSQL("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
    db.ExecSQL("CREATE SCHEMA " + schema);
    // The libpq options parameter sets search_path, so the unqualified PEOPLE in the SQL resolves
    // inside this schema.
    ConnectionString = "options='-csearch_path=" + schema + "'";
    return schema;
}

std::string SqliteFile(const char* Purpose) {
    // TestDir empties the folder first, so the database file never holds rows from an earlier run.
    return TestDir(std::string("sqlite-") + Purpose + "-" + std::to_string(getpid()) + "-" + std::to_string(Sessions++)) + "/test.db";
}

const char* const SqlitePeople =
    "CREATE TABLE PEOPLE (ID INTEGER PRIMARY KEY, NAME VARCHAR(30) NOT NULL, AGE INTEGER, BORN DATE, "
    "SALARY DECIMAL(12,2), ACTIVE BOOLEAN, PHOTO BLOB)";
const char* const PgPeople =
    "CREATE TABLE PEOPLE (ID SERIAL PRIMARY KEY, NAME VARCHAR(30) NOT NULL, AGE INTEGER, BORN DATE, "
    "SALARY NUMERIC(12,2), ACTIVE BOOLEAN, PHOTO BYTEA)";

// The seeding connection is a temporary one held in a unique_ptr and is closed before the session
// is returned; the suite then opens its own connections through the session.
TEngineKit SqliteKit() {
    return {"SQLite", [](int Rows, std::string&) -> std::unique_ptr<TEngineSession> {
                auto s = std::make_unique<TSqlSession>(ddSQLite, SqliteFile("suite"));
                std::unique_ptr<TDatabase> db(s->NewDatabase(nullptr));
                Seed(*db, Rows, SqlitePeople);
                return s;
            }};
}

TEngineKit PostgresKit() {
    return {"PostgreSQL", [](int Rows, std::string& Why) -> std::unique_ptr<TEngineSession> {
                // No server means a null session with Why set, which the fixture turns into a
                // skip.
                if (!PgAvailable(Why)) return nullptr;
                std::string conn;
                const std::string schema = NewPgSchema("suite", conn);
                // The session is built before seeding, so if Seed throws, destroying s still drops
                // the new schema.
                auto s = std::make_unique<TPgSession>(conn, schema);
                std::unique_ptr<TDatabase> db(s->NewDatabase(nullptr));
                Seed(*db, Rows, PgPeople);
                return s;
            }};
}

}  // namespace datatest
