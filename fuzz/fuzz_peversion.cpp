// Fuzz target of the PE version-resource reader: the bytes are read as a PE
// image; whatever version block it finds is built into a query block and
// every value the components ask for is looked up.  A crash, a read outside
// the input (AddressSanitizer) or a text that runs past its block is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "WinVer.h"

namespace {

void Check(bool Condition) {
    if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string raw, why;
    if (!vcl::ExtractVersionResource(Data, Size, raw, why)) {
        Check(!why.empty());
        return 0;
    }
    const std::vector<uint8_t> block = vcl::BuildVersionInfoBlock(raw);
    if (block.empty()) return 0;
    const uint8_t* begin = block.data();
    const uint8_t* end = begin + block.size();
    for (const char* path : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040704E4\\CompanyName",
                             "\\StringFileInfo\\040904B0\\FileVersion", "\\StringFileInfo", "\\\\\\"}) {
        void* p = nullptr;
        vcl::UINT len = 0;
        if (!vcl::VerQueryValue(block.data(), path, &p, &len)) continue;
        const uint8_t* v = static_cast<const uint8_t*>(p);
        Check(v >= begin && v <= end && len <= size_t(end - v));
    }
    return 0;
}
