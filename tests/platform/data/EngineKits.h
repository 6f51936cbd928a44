// The engines the shared data-set suite runs on.  Each kit makes a fresh
// store holding the table PEOPLE and opens an editable data set over it:
//
//   ID      auto-increment key
//   NAME    string(30), required
//   AGE     integer
//   BORN    date
//   SALARY  decimal(12,2)
//   ACTIVE  Boolean
//   PHOTO   blob
//
// Row i (1-based) holds NAME "Person001"..., AGE 20 + i % 50, BORN
// 1970-01-01 + i days, SALARY i * 100.25, ACTIVE i odd, PHOTO NULL.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DB.h"

namespace datatest {

class TEngineSession {
public:
    virtual ~TEngineSession() = default;
    // An open data set over PEOPLE, owned by Owner, in key order.
    virtual vcl::TDataSet* OpenPeople(vcl::TComponent* Owner) = 0;
    // A second, independent data set over the same table (another
    // connection where the engine has them).
    virtual vcl::TDataSet* OpenPeopleAgain(vcl::TComponent* Owner) { return OpenPeople(Owner); }
};

struct TEngineKit {
    std::string Name;
    // A session over a new store with Rows rows; nullptr (and Why set) when
    // the engine cannot run here.
    std::function<std::unique_ptr<TEngineSession>(int Rows, std::string& Why)> Start;
};

// The kits of this test program (memory, SQLite, PostgreSQL).
const std::vector<TEngineKit>& EngineKits();
TEngineKit MemoryKit();

std::string PersonName(int I);
// Row I's salary as exact decimal text ("100.25").
std::string SalaryText(int I);
// A folder of its own below CORVANE_TEST_TMP, emptied first.
std::string TestDir(const std::string& Name);

}  // namespace datatest
