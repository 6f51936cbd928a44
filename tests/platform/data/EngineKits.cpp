/*
 * Builds the memory, SQLite and PostgreSQL kits once, on first call, and returns them.
 */
#include "EngineKits.h"
#include "EngineKitSql.h"

namespace datatest {

const std::vector<TEngineKit>& EngineKits() {
    static const std::vector<TEngineKit> kits = {MemoryKit(), SqliteKit(), PostgresKit()};
    return kits;
}

}  // namespace datatest
