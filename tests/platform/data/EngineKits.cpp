#include "EngineKits.h"

namespace datatest {

const std::vector<TEngineKit>& EngineKits() {
    static const std::vector<TEngineKit> kits = {MemoryKit()};
    return kits;
}

}  // namespace datatest
