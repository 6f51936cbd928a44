// The memory engine's kit and the helpers of the shared suite.
#include <cstdio>
#include <filesystem>

#include "DateTime.h"
#include "EngineKits.h"
#include "MemDS.h"

using namespace vcl;

namespace datatest {

// Pads the number to at least three digits, so 7 gives "Person007" and 1234 gives "Person1234";
// this is the NAME every kit stores for row I.
std::string PersonName(int I) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Person%03d", I);
    return buf;
}

// Computes in whole cents as long long so the text is exact: I = 3 gives 30075 cents and "300.75";
// I = 4 gives 40100 and "401.00", because %02lld pads the cents.
std::string SalaryText(int I) {
    const long long cents = I * 10025LL;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", cents / 100, cents % 100);
    return buf;
}

// The environment variable overrides the compiled-in CORVANE_TEST_TMP. remove_all takes an
// error_code so a folder that does not exist yet is not an error, while create_directories still
// throws if the folder cannot be made.
std::string TestDir(const std::string& Name) {
    const char* root = std::getenv("CORVANE_TEST_TMP");
    std::filesystem::path p = std::filesystem::path(root ? root : CORVANE_TEST_TMP) / ("data-" + Name);
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
    std::filesystem::create_directories(p);
    return p.string();
}

namespace {

class TMemSession : public TEngineSession {
public:
    explicit TMemSession(int Rows) : FRows(Rows) {}
    // Each call builds a new in-memory store, so the inherited OpenPeopleAgain gets an independent
    // copy rather than a second view of the same rows.
    TDataSet* OpenPeople(TComponent* Owner) override {
        auto* ds = new TMemDataSet(Owner);
        TFieldDefs& d = ds->FieldDefs();
        d.Add("ID", ftAutoInc);
        d.Add("NAME", ftString, 30, true);
        d.Add("AGE", ftInteger);
        d.Add("BORN", ftDate);
        // Size 2 with precision 12 matches the decimal(12,2) SALARY of the SQL schemas.
        d.Add("SALARY", ftBCD, 2).Precision = 12;
        d.Add("ACTIVE", ftBoolean);
        d.Add("PHOTO", ftBlob);
        ds->CreateDataSet();
        // Six values fill the fields from ID to ACTIVE, so PHOTO stays null; the empty monostate
        // leaves ID to the auto-increment field.
        for (int i = 1; i <= FRows; ++i)
            ds->AppendRecord({std::monostate{}, PersonName(i), int64_t{20 + i % 50}, EncodeDate(1970, 1, 1) + i,
                              SalaryText(i), i % 2 == 1});
        // The suite expects a new data set on row 1 with Bof set.
        ds->First();
        return ds;
    }

private:
    int FRows;
};

}  // namespace

TEngineKit MemoryKit() {
    return {"Memory", [](int Rows, std::string&) -> std::unique_ptr<TEngineSession> {
                return std::make_unique<TMemSession>(Rows);
            }};
}

}  // namespace datatest
