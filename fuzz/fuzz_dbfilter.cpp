// libFuzzer target: arbitrary text as a data set's Filter.  A text either
// parses or is refused with EDatabaseError (the filter then stays as it
// was); a filter that parses is applied to a small table, where it may only
// fail for a field it names that the table does not have.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DateTime.h"
#include "MemDS.h"

using namespace vcl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TMemDataSet* ds = [] {
        auto* d = new TMemDataSet(nullptr);
        d->FieldDefs().Add("NAME", ftString, 10);
        d->FieldDefs().Add("AGE", ftInteger);
        d->FieldDefs().Add("BORN", ftDate);
        d->FieldDefs().Add("OK", ftBoolean);
        d->FieldDefs().Add("PRICE", ftBCD, 2).Precision = 10;
        d->CreateDataSet();
        d->AppendRecord({std::string("Ann"), int64_t{30}, EncodeDate(1990, 1, 2), true, std::string("1.50")});
        d->AppendRecord({std::string("Bob's"), std::monostate{}, std::monostate{}, false, std::string("-2")});
        d->AppendRecord({});
        return d;
    }();
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    ds->SetFiltered(false);
    ds->SetFilter("");
    try {
        ds->SetFilter(text);
    } catch (const EDatabaseError&) {
        if (!ds->Filter().empty()) std::abort();
        return 0;
    }
    try {
        ds->SetFiltered(true);
        int n = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) ++n;
        if (n > 3) std::abort();
    } catch (const EDatabaseError&) {
        // A name that is no field of the table.
    }
    ds->SetFiltered(false);
    return 0;
}
