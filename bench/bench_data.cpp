// bench_data - the SQL data sets against plain loops of the engines'
// client libraries in the same run:
//   Scroll     1,000,000 rows of a SQLite table, Next after Next reading three
//              fields, against a sqlite3 prepared-statement loop reading the
//              same three columns;
//   Insert     100,000 rows in one transaction through Append/Post, against a
//              prepared INSERT loop;
//   GridPage   a TDBGrid over the table painting a page at the top and at the
//              end, for 10,000 and 1,000,000 rows (the cost must not grow);
//   PgScroll   the same scroll over PostgreSQL against a libpq loop (when
//              PGHOST/PGPORT name a server; run under tests/support/with-postgres.sh).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DBGrids.h"
#include "DBTables.h"
#include "Forms.h"

using namespace vcl;

namespace {

// BIG gets kRows rows, SMALL kSmallRows, and each insert pass adds kInserts rows to INS.
constexpr int kRows = 1000000;
constexpr int kSmallRows = 10000;
constexpr int kInserts = 100000;

// A private folder for the run's database, removed when the run ends.
struct TFolder {
    std::string Path;
    TFolder() {
        // The process id in the name keeps runs at the same time apart.
        Path = std::filesystem::temp_directory_path() / ("corvane-bench-data-" + std::to_string(getpid()));
        std::filesystem::create_directories(Path);
    }
    ~TFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

std::string Folder() {
    // A function-local static: the folder is made on first use and its destructor removes it when
    // the program exits.
    static const TFolder folder;
    return folder.Path;
}

// A failing statement ends the whole run, printing SQLite's message when one was returned, since
// later benchmarks would measure a broken database.
void Exec(sqlite3* Db, const char* Sql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
        std::abort();
    }
}

// A database with BIG (kRows rows) and SMALL (kSmallRows rows), made once.
const std::string& DatabaseFile() {
    // The lambda runs once, on the first call; later calls return the same path. A leftover file
    // is removed first so the tables are created fresh.
    static const std::string file = [] {
        const std::string f = Folder() + "/bench.db";
        std::filesystem::remove(f);
        sqlite3* db = nullptr;
        sqlite3_open(f.c_str(), &db);
        Exec(db, "CREATE TABLE BIG (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AMOUNT INTEGER, PRICE DOUBLE)");
        Exec(db, "CREATE TABLE SMALL (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AMOUNT INTEGER, PRICE DOUBLE)");
        Exec(db, "CREATE TABLE INS (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AMOUNT INTEGER, PRICE DOUBLE)");
        // All kRows inserts share one transaction; the SMALL copy is inside it too and lands with
        // the final COMMIT.
        Exec(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO BIG (NAME, AMOUNT, PRICE) VALUES (?1, ?2, ?3)", -1, &st, nullptr);
        // Row i gets NAME "Name" + i, AMOUNT i % 1000 and PRICE i × 0.25: i = 1234 gives Name1234,
        // 234, 308.5.
        for (int i = 0; i < kRows; ++i) {
            const std::string name = "Name" + std::to_string(i);
            sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, i % 1000);
            sqlite3_bind_double(st, 3, i * 0.25);
            sqlite3_step(st);
            // Reset lets the same prepared statement run again with the next bindings.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        // IDs are assigned from 1 in the empty table, so ID <= 10000 copies exactly the first
        // kSmallRows rows of BIG.
        Exec(db, "INSERT INTO SMALL SELECT * FROM BIG WHERE ID <= 10000");
        Exec(db, "COMMIT");
        sqlite3_close(db);
        return f;
    }();
    return file;
}

void BM_Scroll_Table(benchmark::State& State) {
    TDatabase db(nullptr);
    db.SetFileName(DatabaseFile());
    TTable t(nullptr);
    t.SetDatabase(&db);
    t.SetTableName("BIG");
    t.Open();
    // Fields are looked up once, outside the timed loop, so the loop measures scrolling and
    // reading only.
    TField* name = t.FieldByName("NAME");
    TField* amount = t.FieldByName("AMOUNT");
    TField* price = t.FieldByName("PRICE");
    // rows adds up over all iterations so items processed matches the total work.
    int64_t rows = 0;
    for (auto _ : State) {
        double sum = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            // All three fields feed sum and DoNotOptimize keeps it, so the reads cannot be
            // dropped.
            sum += static_cast<double>(name->AsString().size()) + amount->AsInteger() + price->AsFloat();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    State.SetItemsProcessed(rows);
}

void BM_Scroll_Plain(benchmark::State& State) {
    sqlite3* db = nullptr;
    sqlite3_open(DatabaseFile().c_str(), &db);
    sqlite3_stmt* st = nullptr;
    // Column 0 is ID, so the three compared fields are read from columns 1 to 3; ORDER BY ID walks
    // the rows in key order.
    sqlite3_prepare_v2(db, "SELECT ID, NAME, AMOUNT, PRICE FROM BIG ORDER BY ID", -1, &st, nullptr);
    int64_t rows = 0;
    std::string name;
    for (auto _ : State) {
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            name.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                        static_cast<size_t>(sqlite3_column_bytes(st, 1)));
            sum += static_cast<double>(name.size()) + sqlite3_column_int(st, 2) + sqlite3_column_double(st, 3);
            ++rows;
        }
        // Reset rewinds the statement so the next iteration scans from the first row again.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    State.SetItemsProcessed(rows);
}

void BM_Insert_AppendPost(benchmark::State& State) {
    TDatabase db(nullptr);
    db.SetFileName(DatabaseFile());
    TTable t(nullptr);
    t.SetDatabase(&db);
    t.SetTableName("INS");
    for (auto _ : State) {
        // Emptying INS and opening the table are kept out of the measured time.
        State.PauseTiming();
        db.ExecSQL("DELETE FROM INS");
        t.Open();
        TField* name = t.FieldByName("NAME");
        TField* amount = t.FieldByName("AMOUNT");
        TField* price = t.FieldByName("PRICE");
        State.ResumeTiming();
        // The appends and posts run inside one transaction, as the plain loop does with BEGIN and
        // COMMIT.
        db.StartTransaction();
        for (int i = 0; i < kInserts; ++i) {
            t.Append();
            name->SetAsString("Name" + std::to_string(i));
            amount->SetAsInteger(i % 1000);
            price->SetAsFloat(i * 0.25);
            t.Post();
        }
        db.Commit();
        // Closing is untimed too; the table is reopened at the start of each pass.
        State.PauseTiming();
        t.Close();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * kInserts);
}

void BM_Insert_Plain(benchmark::State& State) {
    sqlite3* db = nullptr;
    sqlite3_open(DatabaseFile().c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO INS (NAME, AMOUNT, PRICE) VALUES (?1, ?2, ?3)", -1, &st, nullptr);
    for (auto _ : State) {
        State.PauseTiming();
        Exec(db, "DELETE FROM INS");
        State.ResumeTiming();
        Exec(db, "BEGIN");
        for (int i = 0; i < kInserts; ++i) {
            const std::string name = "Name" + std::to_string(i);
            // Here the length is passed explicitly instead of -1.
            sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, i % 1000);
            sqlite3_bind_double(st, 3, i * 0.25);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        Exec(db, "COMMIT");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    State.SetItemsProcessed(State.iterations() * kInserts);
}

// Arg 0: 0 top / 1 end; arg 1: 0 small / 1 big table.
void BM_GridPage(benchmark::State& State) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 520, 420);
    auto* db = new TDatabase(&form);
    db->SetFileName(DatabaseFile());
    auto* t = new TTable(&form);
    t->SetDatabase(db);
    // range(1) picks BIG for 1 and SMALL for 0.
    t->SetTableName(State.range(1) ? "BIG" : "SMALL");
    t->Open();
    auto* src = new TDataSource(&form);
    src->SetDataSet(t);
    auto* grid = new TDBGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 500, 400);
    grid->SetDataSource(src);
    form.Show();
    // Messages are processed once so the first painting of the form happens before timing starts.
    Application()->ProcessMessages();
    for (auto _ : State) {
        // A jump from the other end, then the page painted.
        if (State.range(0)) {
            t->First();
            t->Last();
        } else {
            t->Last();
            t->First();
        }
        grid->Repaint();
    }
    State.SetLabel(std::to_string(grid->VisibleRecordCount()) + " rows shown");
}

// --- PostgreSQL --------------------------------------------------------------

bool PgReady(benchmark::State& State) {
    // -1 means not yet checked, 0 no server, 1 ready; the connection test and the table build
    // happen once per process.
    static int ready = -1;
    if (ready < 0) {
        ready = 0;
        if (std::getenv("PGHOST") || std::getenv("PGPORT")) {
            // An empty connection string makes libpq take host, port and the rest from the PG
            // environment variables.
            PGconn* c = PQconnectdb("");
            if (PQstatus(c) == CONNECTION_OK) {
                PQclear(PQexec(c, "DROP TABLE IF EXISTS cv_bench_big"));
                PQclear(PQexec(c, "CREATE TABLE cv_bench_big (id serial PRIMARY KEY, name varchar(20), amount integer, "
                                  "price double precision)"));
                // generate_series(0, 999999) yields 1,000,000 rows with the same values as BIG in
                // SQLite: g = 5 gives Name5, 5, 1.25.
                PQclear(PQexec(c, "INSERT INTO cv_bench_big (name, amount, price) SELECT 'Name' || g, g % 1000, g * 0.25 "
                                  "FROM generate_series(0, 999999) g"));
                // VACUUM ANALYZE gives the planner fresh statistics before anything is timed.
                PQclear(PQexec(c, "VACUUM ANALYZE cv_bench_big"));
                ready = 1;
            }
            PQfinish(c);
        }
    }
    // SkipWithError marks the benchmark skipped with this message; callers return at once when
    // false comes back.
    if (!ready) State.SkipWithError("no PostgreSQL server (PGHOST/PGPORT)");
    return ready == 1;
}

void BM_PgScroll_Table(benchmark::State& State) {
    if (!PgReady(State)) return;
    TDatabase db(nullptr);
    // Only the driver is set, no file name; the table is named below.
    db.SetDriver(ddPostgreSQL);
    TTable t(nullptr);
    t.SetDatabase(&db);
    t.SetTableName("cv_bench_big");
    t.Open();
    TField* name = t.FieldByName("name");
    TField* amount = t.FieldByName("amount");
    TField* price = t.FieldByName("price");
    int64_t rows = 0;
    for (auto _ : State) {
        double sum = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            sum += static_cast<double>(name->AsString().size()) + amount->AsInteger() + price->AsFloat();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    State.SetItemsProcessed(rows);
}

void BM_PgScroll_Plain(benchmark::State& State) {
    if (!PgReady(State)) return;
    PGconn* c = PQconnectdb("");
    int64_t rows = 0;
    std::string name;
    for (auto _ : State) {
        // PQexec returns the whole result at once, so each pass includes fetching all rows; values
        // arrive as text and are parsed with strtol and strtod.
        PGresult* r = PQexec(c, "SELECT id, name, amount, price FROM cv_bench_big ORDER BY id");
        double sum = 0;
        const int n = PQntuples(r);
        for (int i = 0; i < n; ++i) {
            name.assign(PQgetvalue(r, i, 1), static_cast<size_t>(PQgetlength(r, i, 1)));
            sum += static_cast<double>(name.size()) + std::strtol(PQgetvalue(r, i, 2), nullptr, 10) +
                   std::strtod(PQgetvalue(r, i, 3), nullptr);
            ++rows;
        }
        PQclear(r);
        benchmark::DoNotOptimize(sum);
    }
    PQfinish(c);
    State.SetItemsProcessed(rows);
}

}  // namespace

// The table runs are fixed to one iteration, a single pass each; the grid runs below let the
// library choose the iteration count and report microseconds.
BENCHMARK(BM_Scroll_Table)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Scroll_Plain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Insert_AppendPost)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Insert_Plain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GridPage)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgScroll_Table)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PgScroll_Plain)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
