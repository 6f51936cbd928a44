// The shared data-set suite: the same cases on every engine (memory,
// SQLite, PostgreSQL): navigation and its ends, field values, editing and
// its failures, bookmarks, searching, filters, calculated fields, blobs,
// the record window and the order of the data-link notifications.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DB.h"
#include "DateTime.h"
#include "EngineKits.h"
#include "SysUtils.h"

using namespace vcl;
using namespace datatest;

namespace {

// A link that writes down every notification it gets.
class TRecordingLink : public TDataLink {
public:
    // Each notification is stored as text, such as "DataSetScrolled(1)"; the tests clear it right
    // before the step they check.
    std::vector<std::string> Log;
    // With Full false, scroll and layout notices reach the base class, and
    // ScrollingAndLayoutReachDataSetChanged expects them to come out as DataSetChanged.
    bool Full = true;  // false: leave DataSetScrolled and LayoutChanged to the base

protected:
    void ActiveChanged() override { Log.push_back(std::string("ActiveChanged(") + (Active() ? "1" : "0") + ")"); }
    void CheckBrowseMode() override { Log.push_back("CheckBrowseMode"); }
    void DataSetChanged() override { Log.push_back("DataSetChanged"); }
    void DataSetScrolled(int32_t Distance) override {
        if (!Full) return TDataLink::DataSetScrolled(Distance);
        Log.push_back("DataSetScrolled(" + std::to_string(Distance) + ")");
    }
    void EditingChanged() override { Log.push_back(std::string("EditingChanged(") + (Editing() ? "1" : "0") + ")"); }
    void LayoutChanged() override {
        if (!Full) return TDataLink::LayoutChanged();
        Log.push_back("LayoutChanged");
    }
    void RecordChanged(TField* Field) override {
        // The name is upper-cased so the log is the same on every engine; PostgreSQL, for example,
        // reports unquoted names in lower case.
        Log.push_back("RecordChanged(" + (Field ? UpperCase(Field->FieldName()) : std::string("nil")) + ")");
    }
    void UpdateData() override { Log.push_back("UpdateData"); }
};

// Every test runs once per kit, on a fresh store of 20 rows made in SetUp.
class EngineSuite : public ::testing::TestWithParam<TEngineKit> {
protected:
    void SetUp() override {
        std::string why;
        // A kit that cannot run here returns null, and GTEST_SKIP in SetUp skips the body, which
        // leaves DS null.
        Session = GetParam().Start(20, why);
        if (!Session) GTEST_SKIP() << why;
        // Owner owns every data set and field a test makes, so freeing it frees them all at once.
        Owner = std::make_unique<TComponent>(nullptr);
        DS = Session->OpenPeople(Owner.get());
    }
    void TearDown() override {
        // Owner goes first so the data sets and their connections are gone before the session's
        // own cleanup runs.
        Owner.reset();
        Session.reset();
    }
    TField* F(const char* Name) const { return DS->FieldByName(Name); }
    std::string Name() const { return F("NAME")->AsString(); }
    int Count() const { return DS->RecordCount(); }

    std::unique_ptr<TEngineSession> Session;
    std::unique_ptr<TComponent> Owner;
    TDataSet* DS = nullptr;
};

TEST_P(EngineSuite, NavigatesAndStopsAtTheEnds) {
    ASSERT_TRUE(DS->Active());
    EXPECT_EQ(Count(), 20);
    EXPECT_TRUE(DS->Bof());
    EXPECT_FALSE(DS->Eof());
    EXPECT_EQ(Name(), PersonName(1));
    DS->Next();
    EXPECT_EQ(Name(), PersonName(2));
    EXPECT_FALSE(DS->Bof());
    DS->Prior();
    DS->Prior();  // past the first record: stays, Bof
    EXPECT_TRUE(DS->Bof());
    EXPECT_EQ(Name(), PersonName(1));
    DS->Last();
    EXPECT_TRUE(DS->Eof());
    EXPECT_EQ(Name(), PersonName(20));
    EXPECT_EQ(DS->RecNo(), 20);
    DS->Next();
    EXPECT_TRUE(DS->Eof());
    EXPECT_EQ(Name(), PersonName(20));

    // Jumps clamp at the ends and report how far they went.
    DS->First();
    // Starting on row 1, moving by 4 lands on row 5. Moving back 10 can only go 4, so MoveBy
    // returns -4 and sets Bof.
    EXPECT_EQ(DS->MoveBy(4), 4);
    EXPECT_EQ(DS->RecNo(), 5);
    EXPECT_EQ(DS->MoveBy(-10), -4);
    EXPECT_EQ(Name(), PersonName(1));
    EXPECT_TRUE(DS->Bof());
    DS->MoveBy(4);
    // Row 5 plus 10 is row 15. The next move of 100 stops after 5 at row 20, returns 5 and sets
    // Eof.
    EXPECT_EQ(DS->MoveBy(10), 10);
    EXPECT_EQ(Name(), PersonName(15));
    EXPECT_EQ(DS->MoveBy(100), 5);
    EXPECT_TRUE(DS->Eof());

    // Walking the whole table forward and back sees every record once.
    int seen = 0;
    for (DS->First(); !DS->Eof(); DS->Next()) ++seen;
    EXPECT_EQ(seen, 20);
    seen = 0;
    // Prior from the first record sets Bof, so this loop also ends after exactly 20 records.
    for (DS->Last(); !DS->Bof(); DS->Prior()) ++seen;
    EXPECT_EQ(seen, 20);
}

TEST_P(EngineSuite, AnEmptyTableIsAtBothEnds) {
    DS->Close();
    // Replacing Owner frees the first data set before the session behind it is replaced on the
    // next lines.
    Owner = std::make_unique<TComponent>(nullptr);
    std::string why;
    Session = GetParam().Start(0, why);
    DS = Session->OpenPeople(Owner.get());
    EXPECT_TRUE(DS->Bof());
    EXPECT_TRUE(DS->Eof());
    EXPECT_TRUE(DS->IsEmpty());
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(F("NAME")->IsNull());
    // With no current record, Delete has nothing to remove and throws.
    EXPECT_THROW(DS->Delete(), EDatabaseError);
    // Edit on an empty data set appends.
    DS->Edit();
    EXPECT_EQ(DS->State(), dsInsert);
    F("NAME")->SetAsString("Only");
    DS->Post();
    EXPECT_EQ(Count(), 1);
    EXPECT_FALSE(DS->IsEmpty());
}

TEST_P(EngineSuite, ReadsEveryFieldType) {
    // Row 3 gives AGE 20 + 3 % 50 = 23, BORN 1970-01-01 + 3 days, SALARY 3 * 10025 cents = 300.75,
    // and ACTIVE true because 3 is odd.
    DS->MoveBy(2);  // row 3
    EXPECT_EQ(F("NAME")->AsString(), "Person003");
    EXPECT_EQ(F("AGE")->AsInteger(), 23);
    EXPECT_EQ(F("AGE")->AsString(), "23");
    EXPECT_DOUBLE_EQ(F("BORN")->AsDateTime(), EncodeDate(1970, 1, 4));
    EXPECT_EQ(F("SALARY")->AsString(), "300.75");
    EXPECT_DOUBLE_EQ(F("SALARY")->AsFloat(), 300.75);
    EXPECT_TRUE(F("ACTIVE")->AsBoolean());
    EXPECT_TRUE(F("PHOTO")->IsNull());
    EXPECT_FALSE(F("ID")->IsNull());
    EXPECT_EQ(F("ID")->DataType(), ftAutoInc);
    EXPECT_EQ(F("NAME")->DataType(), ftString);
    EXPECT_EQ(F("BORN")->DataType(), ftDate);
    EXPECT_EQ(F("SALARY")->DataType(), ftBCD);
    EXPECT_EQ(F("ACTIVE")->DataType(), ftBoolean);
    EXPECT_TRUE(F("PHOTO")->IsBlob());
    // A string field refuses to be read as a number it does not hold.
    EXPECT_THROW(F("NAME")->AsInteger(), EDatabaseError);
}

TEST_P(EngineSuite, EditsArePostedAndSurviveReopening) {
    // The second record is edited, and after the reopen Next lands on it again because rows come
    // in key order.
    DS->Next();
    DS->Edit();
    EXPECT_EQ(DS->State(), dsEdit);
    F("NAME")->SetAsString("Renamed");
    F("AGE")->SetAsInteger(99);
    // SALARY is set as text, so the check after reopening compares exact decimals rather than
    // floats.
    F("SALARY")->SetAsString("12345.67");
    F("BORN")->SetAsDateTime(EncodeDate(2001, 2, 3));
    F("ACTIVE")->SetAsBoolean(false);
    EXPECT_TRUE(DS->Modified());
    DS->Post();
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(Name(), "Renamed");
    DS->Close();
    DS->Open();
    DS->Next();
    EXPECT_EQ(Name(), "Renamed");
    EXPECT_EQ(F("AGE")->AsInteger(), 99);
    EXPECT_EQ(F("SALARY")->AsString(), "12345.67");
    EXPECT_DOUBLE_EQ(F("BORN")->AsDateTime(), EncodeDate(2001, 2, 3));
    EXPECT_FALSE(F("ACTIVE")->AsBoolean());
    // Editing changes a row in place, so the count stays at 20.
    EXPECT_EQ(Count(), 20);
}

TEST_P(EngineSuite, CancelRestoresTheRecord) {
    // Row 4 is the current record during both cancels, and the cursor goes back to it after the
    // cancelled insert.
    DS->MoveBy(3);
    DS->Edit();
    F("NAME")->SetAsString("Changed");
    DS->Cancel();
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(Name(), PersonName(4));
    DS->Insert();
    F("NAME")->SetAsString("Never");
    DS->Cancel();
    EXPECT_EQ(Count(), 20);
    EXPECT_EQ(Name(), PersonName(4));
    EXPECT_FALSE(DS->Locate("NAME", {std::string("Never")}, {}));
}

TEST_P(EngineSuite, InsertAndAppendAddRecordsWithKeys) {
    // The insert is made at row 6. The appended record gets its ID from the engine, and after the
    // reopen Locate checks that the same key was stored.
    DS->MoveBy(5);
    DS->Insert();
    EXPECT_EQ(DS->State(), dsInsert);
    EXPECT_TRUE(F("NAME")->IsNull());
    F("NAME")->SetAsString("Inserted");
    F("AGE")->SetAsInteger(7);
    DS->Post();
    EXPECT_EQ(Name(), "Inserted");
    EXPECT_FALSE(F("ID")->IsNull());
    EXPECT_EQ(Count(), 21);
    DS->Append();
    F("NAME")->SetAsString("Appended");
    DS->Post();
    EXPECT_EQ(Name(), "Appended");
    const int64_t id = F("ID")->AsLargeInt();
    EXPECT_EQ(Count(), 22);
    DS->Close();
    DS->Open();
    ASSERT_TRUE(DS->Locate("NAME", {std::string("Appended")}, {}));
    EXPECT_EQ(F("ID")->AsLargeInt(), id);
    EXPECT_TRUE(DS->Locate("NAME", {std::string("Inserted")}, {}));
    EXPECT_EQ(F("AGE")->AsInteger(), 7);
}

TEST_P(EngineSuite, DeleteMovesToTheNextRecord) {
    // Deleting Person005 moves the cursor to Person006. Deleting the last record leaves no next
    // record, so the cursor falls back to Person019.
    DS->MoveBy(4);  // Person005
    DS->Delete();
    EXPECT_EQ(Count(), 19);
    EXPECT_EQ(Name(), PersonName(6));
    DS->Last();
    DS->Delete();
    EXPECT_EQ(Name(), PersonName(19));
    EXPECT_EQ(Count(), 18);
    DS->Close();
    DS->Open();
    EXPECT_EQ(Count(), 18);
    EXPECT_FALSE(DS->Locate("NAME", {PersonName(5)}, {}));
}

TEST_P(EngineSuite, AFailedPostKeepsTheEditToCorrect) {
    // A required field left empty.
    DS->Append();
    F("AGE")->SetAsInteger(5);
    try {
        DS->Post();
        FAIL() << "Post without NAME succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("must have a value"), std::string::npos) << e.Message();
    }
    // The failed Post keeps the record in insert mode with its values, so it can be corrected and
    // posted again.
    EXPECT_EQ(DS->State(), dsInsert);
    EXPECT_EQ(F("AGE")->AsInteger(), 5);
    F("NAME")->SetAsString("Fixed");
    DS->Post();
    EXPECT_EQ(Count(), 21);

    // A before-post handler that refuses.
    DS->Edit();
    F("NAME")->SetAsString("Refused");
    // An exception from BeforePost stops the post, leaves the data set in edit mode and keeps the
    // edited value.
    DS->SetBeforePost([](TDataSet*) { throw EDatabaseError("no"); });
    EXPECT_THROW(DS->Post(), EDatabaseError);
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_EQ(Name(), "Refused");
    DS->SetBeforePost(nullptr);
    DS->Cancel();
    EXPECT_EQ(Name(), "Fixed");

    // OnPostError may abort quietly instead.
    DS->Edit();
    // The empty text alone would count as a value, so Clear is needed to make NAME null and
    // trigger the required check.
    F("NAME")->SetAsString("");  // a string field keeps the empty text
    F("NAME")->Clear();
    int errors = 0;
    DS->SetOnPostError([&](TDataSet*, EDatabaseError&, TDataAction& Action) {
        ++errors;
        Action = daAbort;
    });
    EXPECT_THROW(DS->Post(), EDatabaseError);  // a required field fails before the engine
    // The required-field check throws before the engine is reached, so OnPostError is never called
    // and its daAbort has no effect.
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(DS->State(), dsEdit);
    DS->Cancel();
    DS->SetOnPostError(nullptr);
}

TEST_P(EngineSuite, BeforeEventsVetoTheirOperation) {
    struct Case {
        const char* Name;
        std::function<void(TDataSet*, TDataSetNotifyEvent)> Install;
        std::function<void(TDataSet*)> Run;
    };
    // EAbort from a Before handler must stop the operation. Each case removes the handler again
    // before checking that the data set is still open, browsing, on row 1 and holding 20 rows.
    auto veto = [](TDataSet*) { throw EAbort(); };
    const std::vector<Case> cases = {
        {"scroll", [](TDataSet* d, TDataSetNotifyEvent e) { d->SetBeforeScroll(e); }, [](TDataSet* d) { d->Next(); }},
        {"edit", [](TDataSet* d, TDataSetNotifyEvent e) { d->SetBeforeEdit(e); }, [](TDataSet* d) { d->Edit(); }},
        {"insert", [](TDataSet* d, TDataSetNotifyEvent e) { d->SetBeforeInsert(e); }, [](TDataSet* d) { d->Insert(); }},
        {"delete", [](TDataSet* d, TDataSetNotifyEvent e) { d->SetBeforeDelete(e); }, [](TDataSet* d) { d->Delete(); }},
        {"close", [](TDataSet* d, TDataSetNotifyEvent e) { d->SetBeforeClose(e); }, [](TDataSet* d) { d->Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // First runs before the veto is installed, so only the case's own operation is vetoed,
        // including the scroll case.
        DS->First();
        c.Install(DS, veto);
        EXPECT_THROW(c.Run(DS), EAbort);
        c.Install(DS, nullptr);
        EXPECT_TRUE(DS->Active());
        EXPECT_EQ(DS->State(), dsBrowse);
        EXPECT_EQ(Name(), PersonName(1));
        EXPECT_EQ(Count(), 20);
    }
}

TEST_P(EngineSuite, BookmarksReturnAndKnowTheirDataSet) {
    // The mark points at row 10. The edit that follows is made on row 1 after First, so it touches
    // a different record.
    DS->MoveBy(9);
    TBookmark mark = DS->GetBookmark();
    ASSERT_TRUE(mark);
    EXPECT_TRUE(DS->BookmarkValid(mark));
    DS->First();
    TBookmark first = DS->GetBookmark();
    EXPECT_LT(DS->CompareBookmarks(first, mark), 0);
    EXPECT_GT(DS->CompareBookmarks(mark, first), 0);
    EXPECT_EQ(DS->CompareBookmarks(mark, mark), 0);
    // Editing other records keeps the bookmark good.
    DS->Edit();
    F("NAME")->SetAsString("Edited");
    DS->Post();
    DS->GotoBookmark(mark);
    EXPECT_EQ(Name(), PersonName(10));

    // Another data set's bookmark, or one from before a reopen, is not valid.
    TDataSet* other = Session->OpenPeople(Owner.get());
    other->MoveBy(3);
    TBookmark foreign = other->GetBookmark();
    EXPECT_FALSE(DS->BookmarkValid(foreign));
    // A foreign bookmark is refused with an exception, and the cursor stays on Person010.
    EXPECT_THROW(DS->GotoBookmark(foreign), EDatabaseError);
    EXPECT_EQ(Name(), PersonName(10));
    DS->Close();
    DS->Open();
    EXPECT_FALSE(DS->BookmarkValid(mark));
    // The bookmark of a deleted record is not valid either.
    DS->MoveBy(2);
    TBookmark gone = DS->GetBookmark();
    DS->Delete();
    EXPECT_FALSE(DS->BookmarkValid(gone));
    DS->FreeBookmark(gone);
    EXPECT_FALSE(gone);
}

TEST_P(EngineSuite, LocateMovesLookupStays) {
    DS->MoveBy(2);
    // Row 12 has AGE 20 + 12 = 32.
    EXPECT_TRUE(DS->Locate("NAME", {std::string("Person012")}, {}));
    EXPECT_EQ(F("AGE")->AsInteger(), 32);
    // Case-insensitive matching lets both the value and the field name "name" differ in case.
    EXPECT_TRUE(DS->Locate("name", {std::string("PERSON015")}, {loCaseInsensitive}));
    EXPECT_EQ(Name(), PersonName(15));
    // A partial key matches the first record in key order that starts with "Person00", which is
    // Person001.
    EXPECT_TRUE(DS->Locate("NAME", {std::string("Person00")}, {loPartialKey}));
    EXPECT_EQ(Name(), PersonName(1));
    // AGE 26 belongs only to row 6 among rows 1 to 20, and 6 is even, so ACTIVE false also
    // matches.
    EXPECT_TRUE(DS->Locate("AGE;ACTIVE", {int64_t{26}, false}, {}));
    EXPECT_EQ(Name(), PersonName(6));
    // A failed Locate leaves the cursor where it was, on Person006.
    EXPECT_FALSE(DS->Locate("NAME", {std::string("Nobody")}, {}));
    EXPECT_EQ(Name(), PersonName(6));
    DS->Next();
    EXPECT_EQ(Name(), PersonName(7));

    // Lookup returns the fields of row 18 (AGE 38, even, so ACTIVE false) without moving the
    // cursor, which stays on Person007.
    const std::vector<TDBValue> ages = DS->Lookup("NAME", {std::string("Person018")}, "AGE;ACTIVE");
    ASSERT_EQ(ages.size(), 2u);
    EXPECT_TRUE(DBValuesEqual(ages[0], int64_t{38}));
    EXPECT_TRUE(DBValuesEqual(ages[1], false));
    EXPECT_EQ(Name(), PersonName(7));
    EXPECT_TRUE(DS->Lookup("NAME", {std::string("Nobody")}, "AGE").empty());
    EXPECT_THROW(DS->Locate("NOSUCH", {int64_t{1}}, {}), EDatabaseError);
}

TEST_P(EngineSuite, FiltersByExpressionAndHandler) {
    // AGE is 20 + i for every seeded row, so AGE >= 35 means i >= 15, and odd i leaves rows 15, 17
    // and 19.
    DS->SetFilter("AGE >= 35 and ACTIVE = true");
    DS->SetFiltered(true);
    int n = 0;
    for (DS->First(); !DS->Eof(); DS->Next()) {
        EXPECT_GE(F("AGE")->AsInteger(), 35);
        EXPECT_TRUE(F("ACTIVE")->AsBoolean());
        ++n;
    }
    EXPECT_EQ(n, 3);  // rows 15, 17, 19
    EXPECT_EQ(Count(), 3);
    {
        // Counting reads the rows; a window of three must not lose its place.
        TDataSource src(nullptr);
        src.SetDataSet(DS);
        TRecordingLink link;
        // With a window of three, RecordCount must count the filtered rows without disturbing the
        // buffered records. MoveBy(2) from the first row must still land on Person019.
        link.SetBufferCount(3);
        link.SetDataSource(&src);
        DS->First();
        EXPECT_EQ(Count(), 3);
        DS->MoveBy(2);
        EXPECT_EQ(Name(), PersonName(19));
        DS->Next();
        EXPECT_TRUE(DS->Eof());
        EXPECT_EQ(Name(), PersonName(19));
        link.SetDataSource(nullptr);
    }
    // The * wildcard matches Person010 through Person019, which is 10 rows. foNoPartialCompare
    // takes * literally, so nothing matches.
    DS->SetFilter("NAME = 'Person01*'");
    EXPECT_EQ(Count(), 10);
    DS->SetFilterOptions({foNoPartialCompare});
    EXPECT_EQ(Count(), 0);
    DS->SetFilterOptions({});
    // A text that does not parse is refused; the filter stays.
    EXPECT_THROW(DS->SetFilter("AGE >"), EDatabaseError);
    EXPECT_EQ(DS->Filter(), "NAME = 'Person01*'");
    DS->SetFilter("");
    // The handler keeps AGE 30 and 40, which are rows 10 and 20. Setting Filtered false then turns
    // off the handler as well.
    DS->SetOnFilterRecord([](TDataSet* D, bool& Accept) { Accept = D->FieldByName("AGE")->AsInteger() % 10 == 0; });
    n = 0;
    for (DS->First(); !DS->Eof(); DS->Next()) ++n;
    EXPECT_EQ(n, 2);  // AGE 30 and 40 (rows 10 and 20)
    DS->SetFiltered(false);
    EXPECT_EQ(Count(), 20);
}

TEST_P(EngineSuite, CalculatedFieldsFollowTheRecord) {
    // The data set is closed so that persistent fields can be attached. Only NAME, AGE and the
    // calculated NEXTAGE exist after it opens, which makes FieldCount 3.
    DS->Close();
    auto* name = new TStringField(Owner.get());
    name->SetFieldName("NAME");
    name->SetSize(30);
    name->SetDataSet(DS);
    auto* age = new TIntegerField(Owner.get());
    age->SetFieldName("AGE");
    age->SetDataSet(DS);
    auto* next = new TIntegerField(Owner.get());
    next->SetFieldName("NEXTAGE");
    next->SetFieldKind(fkCalculated);
    next->SetDataSet(DS);
    int calls = 0;
    DS->SetOnCalcFields([&](TDataSet* D) {
        ++calls;
        D->FieldByName("NEXTAGE")->SetAsInteger(D->FieldByName("AGE")->AsInteger() + 1);
    });
    DS->Open();
    EXPECT_EQ(DS->FieldCount(), 3);
    // Row 1 has AGE 21, so NEXTAGE is 22; after Next, row 2 gives 23.
    EXPECT_EQ(next->AsInteger(), 22);
    DS->Next();
    EXPECT_EQ(next->AsInteger(), 23);
    EXPECT_GT(calls, 0);
    // Writing a calculated field outside the calculation is refused.
    DS->Edit();
    EXPECT_THROW(next->SetAsInteger(5), EDatabaseError);
    // Changing AGE reruns OnCalcFields at once, so 60 gives 61. Cancel restores AGE 22 and NEXTAGE
    // 23.
    age->SetAsInteger(60);
    EXPECT_EQ(next->AsInteger(), 61);
    DS->Cancel();
    EXPECT_EQ(next->AsInteger(), 23);
    // Filters may use calculated fields.
    DS->SetFilter("NEXTAGE = 30");
    DS->SetFiltered(true);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(age->AsInteger(), 29);
}

TEST_P(EngineSuite, BlobsStreamInAndOut) {
    // The explicit length keeps the zero bytes that a C-string constructor would stop at, so all
    // 14 bytes are stored and compared.
    std::string bytes("\x00\x01\x02binary\xff\x00tail", 14);
    DS->Edit();
    {
        // The block ends the write stream's life before Post is called.
        TBlobStream s(static_cast<TBlobField*>(F("PHOTO")), bmWrite);
        s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    }
    DS->Post();
    DS->Close();
    DS->Open();
    EXPECT_EQ(F("PHOTO")->AsString(), bytes);
    TBlobStream r(static_cast<TBlobField*>(F("PHOTO")), bmRead);
    EXPECT_EQ(r.Size(), 14);
    EXPECT_EQ(r.ReadAll(), bytes);
    // Writing needs edit mode.
    EXPECT_THROW(TBlobStream(static_cast<TBlobField*>(F("PHOTO")), bmWrite), EDatabaseError);
}

TEST_P(EngineSuite, NotificationsComeInTheirOrder) {
    TDataSource src(nullptr);
    TRecordingLink link;
    std::vector<std::string> sourceLog;
    src.SetOnStateChange([&](TObject*) { sourceLog.push_back("OnStateChange"); });
    src.SetOnDataChange([&](TObject*, TField* f) { sourceLog.push_back("OnDataChange(" + (f ? UpperCase(f->FieldName()) : "nil") + ")"); });
    src.SetOnUpdateData([&](TObject*) { sourceLog.push_back("OnUpdateData"); });
    // The data set is closed before the link attaches, so the first step can log the activation.
    DS->Close();
    src.SetDataSet(DS);
    link.SetDataSource(&src);
    struct Step {
        const char* Name;
        std::function<void()> Run;
        std::vector<std::string> Link;
    };
    const std::vector<Step> steps = {
        {"open", [&] { DS->Open(); }, {"ActiveChanged(1)"}},
        {"next", [&] { DS->Next(); }, {"CheckBrowseMode", "DataSetChanged"}},
        {"edit", [&] { DS->Edit(); }, {"CheckBrowseMode", "EditingChanged(1)", "RecordChanged(nil)"}},
        {"set", [&] { DS->FieldByName("NAME")->SetAsString("X"); }, {"RecordChanged(NAME)"}},
        {"post", [&] { DS->Post(); }, {"UpdateData", "CheckBrowseMode", "EditingChanged(0)", "DataSetChanged"}},
        {"insert", [&] { DS->Insert(); }, {"CheckBrowseMode", "EditingChanged(1)", "DataSetChanged"}},
        {"cancel", [&] { DS->Cancel(); }, {"CheckBrowseMode", "EditingChanged(0)", "DataSetChanged"}},
        {"delete", [&] { DS->Delete(); }, {"CheckBrowseMode", "DataSetChanged"}},
        {"layout", [&] { DS->FieldByName("AGE")->SetDisplayLabel("Years"); }, {"LayoutChanged"}},
        {"close", [&] { DS->Close(); }, {"ActiveChanged(0)"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        link.Log.clear();
        s.Run();
        // Each step's log is cleared first, so every expectation covers only that one call.
        EXPECT_EQ(link.Log, s.Link);
    }
    // The source's own events follow the links: the state first, then the data.
    sourceLog.clear();
    DS->Open();
    EXPECT_EQ(sourceLog, (std::vector<std::string>{"OnStateChange", "OnDataChange(nil)"}));
    sourceLog.clear();
    DS->Edit();
    DS->FieldByName("AGE")->SetAsInteger(1);
    DS->Post();
    // Edit reports the state and then the whole record (nil); setting AGE reports that field; Post
    // collects data first and then reports the state and record again.
    EXPECT_EQ(sourceLog, (std::vector<std::string>{"OnStateChange", "OnDataChange(nil)", "OnDataChange(AGE)",
                                                   "OnUpdateData", "OnStateChange", "OnDataChange(nil)"}));
    link.SetDataSource(nullptr);
}

TEST_P(EngineSuite, ScrollingAndLayoutReachDataSetChanged) {
    TDataSource src(nullptr);
    src.SetDataSet(DS);
    TRecordingLink link;
    // Scroll and layout notices go to the base class here. The expected log shows the scroll's
    // CheckBrowseMode, then one DataSetChanged for the scroll and one for the width change.
    link.Full = false;
    link.SetBufferCount(4);
    link.SetDataSource(&src);
    link.Log.clear();
    DS->Next();
    DS->FieldByName("AGE")->SetDisplayWidth(3);
    EXPECT_EQ(link.Log, (std::vector<std::string>{"CheckBrowseMode", "DataSetChanged", "DataSetChanged"}));
    link.SetDataSource(nullptr);
}

TEST_P(EngineSuite, TheWindowFollowsTheCurrentRecord) {
    TDataSource src(nullptr);
    src.SetDataSet(DS);
    TRecordingLink link;
    link.SetBufferCount(5);
    link.SetDataSource(&src);
    // Row 1 sits at the top of a window of five, so the active slot starts at 0.
    EXPECT_EQ(link.RecordCount(), 5);
    EXPECT_EQ(link.ActiveRecord(), 0);
    link.Log.clear();
    // Moving within the window only changes the active slot, so the scroll distance reported is 0.
    DS->MoveBy(2);
    EXPECT_EQ(link.ActiveRecord(), 2);
    EXPECT_EQ(link.Log.back(), "DataSetScrolled(0)");
    DS->MoveBy(2);
    EXPECT_EQ(link.ActiveRecord(), 4);
    link.Log.clear();
    // Row 6 is past the window's last row (row 5), so the window shifts by one to hold rows 2 to
    // 6.
    DS->Next();  // past the window: it scrolls by one, the record stays at the bottom
    EXPECT_EQ(link.ActiveRecord(), 4);
    EXPECT_EQ(link.Log.back(), "DataSetScrolled(1)");
    // The rows of the window are the records around the current one.
    std::vector<std::string> rows;
    const int32_t keep = link.ActiveRecord();
    for (int32_t i = 0; i < link.RecordCount(); ++i) {
        // Switching the active slot shows each buffered row in turn. The old slot is restored
        // afterwards so the current record is Person006 again.
        link.SetActiveRecord(i);
        rows.push_back(DS->FieldByName("NAME")->AsString());
    }
    link.SetActiveRecord(keep);
    EXPECT_EQ(rows, (std::vector<std::string>{PersonName(2), PersonName(3), PersonName(4), PersonName(5), PersonName(6)}));
    EXPECT_EQ(Name(), PersonName(6));
    // After Last the window holds rows 16 to 20, with row 20 in the bottom slot.
    DS->Last();
    EXPECT_EQ(link.ActiveRecord(), 4);
    EXPECT_EQ(link.RecordCount(), 5);
    link.SetActiveRecord(0);
    EXPECT_EQ(Name(), PersonName(16));
    link.SetActiveRecord(4);
    DS->First();
    EXPECT_EQ(link.ActiveRecord(), 0);
    link.SetDataSource(nullptr);
}

TEST_P(EngineSuite, DisabledControlsHearOnceAfterwards) {
    TDataSource src(nullptr);
    src.SetDataSet(DS);
    TRecordingLink link;
    link.SetDataSource(&src);
    link.Log.clear();
    // The calls nest: after two disables, only the second EnableControls wakes the links again.
    DS->DisableControls();
    DS->DisableControls();
    for (int i = 0; i < 5; ++i) DS->Next();
    DS->EnableControls();
    EXPECT_TRUE(link.Log.empty());
    DS->EnableControls();
    // The five scrolls made while disabled are not replayed; the link gets one LayoutChanged
    // instead.
    EXPECT_EQ(link.Log, (std::vector<std::string>{"LayoutChanged"}));
    EXPECT_EQ(Name(), PersonName(6));
    link.SetDataSource(nullptr);
}

TEST_P(EngineSuite, FieldValidationCanRefuseAValue) {
    TField* age = F("AGE");
    int changes = 0;
    age->SetOnValidate([](TField* Sender) {
        if (Sender->AsInteger() < 0) throw EDatabaseError("Age must not be negative");
    });
    age->SetOnChange([&](TField*) { ++changes; });
    DS->Edit();
    EXPECT_THROW(age->SetAsInteger(-1), EDatabaseError);
    // The refused value is not stored, so AGE keeps row 1's 21, and OnChange fires only for the
    // accepted 40.
    EXPECT_EQ(age->AsInteger(), 21);
    age->SetAsInteger(40);
    EXPECT_EQ(changes, 1);
    DS->Post();
    EXPECT_EQ(age->AsInteger(), 40);
    // Writing outside edit mode is refused.
    EXPECT_THROW(age->SetAsInteger(41), EDatabaseError);
    age->SetOnValidate(nullptr);
    age->SetOnChange(nullptr);
}

}  // namespace

namespace datatest {
// Lets GoogleTest print a parameter by its kit name. It lives in the kit's namespace so
// argument-dependent lookup finds it.
void PrintTo(const TEngineKit& Kit, std::ostream* Os) { *Os << Kit.Name; }
}  // namespace datatest

namespace {

// The kit name becomes the test name suffix, as in
// Engines/EngineSuite.NavigatesAndStopsAtTheEnds/SQLite.
std::string KitName(const ::testing::TestParamInfo<TEngineKit>& Info) { return Info.param.Name; }

}  // namespace

// The PostgreSQL kit is always instantiated; without a server its tests are skipped in SetUp
// rather than left out.
INSTANTIATE_TEST_SUITE_P(Engines, EngineSuite, ::testing::ValuesIn(EngineKits()), KitName);
