// libFuzzer target: arbitrary bytes loaded as a memory data set's file.
// Besides not crashing, a file that loads must save back to the same bytes
// (the format has one spelling for every table), and a file that does not
// load must leave the data set as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MemDS.h"
#include "Streams.h"

using namespace vcl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemDataSet ds(nullptr);
    ds.FieldDefs().Add("KEEP", ftInteger);
    ds.CreateDataSet();
    ds.AppendRecord({int64_t{7}});
    TMemoryStream in;
    if (Size) in.WriteBuffer(Data, static_cast<Int64>(Size));
    in.SetPosition(0);
    try {
        ds.LoadFromStream(in);
    } catch (const EDatabaseError&) {
        // Refused: the old table is untouched.
        if (!ds.Active() || ds.FieldCount() != 1 || ds.FieldByName("KEEP")->AsInteger() != 7) std::abort();
        return 0;
    }
    // Walk it: every value converts to text without failing.
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int i = 0; i < ds.FieldCount(); ++i) (void)ds.Fields()[i]->DisplayText();
    TMemoryStream out;
    ds.SaveToStream(out);
    out.SetPosition(0);
    if (out.ReadAll() != std::string(reinterpret_cast<const char*>(Data), Size)) std::abort();
    return 0;
}
