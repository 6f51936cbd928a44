// Helpers of the SQL kits for the engine-specific tests.
#pragma once

#include <string>

#include "DateTime.h"
#include "EngineKits.h"

namespace datatest {

// True when a PostgreSQL server is configured; otherwise Why says so (and
// the test fails when CORVANE_REQUIRE_PG demands a server).
bool PgAvailable(std::string& Why);
// A fresh schema on the server; ConnectionString selects it.
std::string NewPgSchema(const char* Purpose, std::string& ConnectionString);
// A new database file path in a folder of its own.
std::string SqliteFile(const char* Purpose);
extern const char* const SqlitePeople;
extern const char* const PgPeople;

TEngineKit SqliteKit();
TEngineKit PostgresKit();

}  // namespace datatest
