// Fields, parameters and the memory data set's file: conversions and their
// refusals, display and edit texts, persistent fields in form files, the
// SQL parameter splitter, filter errors, and saving and loading tables.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DB.h"
#include "DateTime.h"
#include "EngineKits.h"
#include "Filer.h"
#include "MemDS.h"
#include "SysUtils.h"

using namespace vcl;
using namespace datatest;

namespace {

// One open memory data set with a column of every kind, in edit mode.
class Fields : public ::testing::Test {
protected:
    // Each test gets a fresh data set holding one appended record that is still being inserted, so
    // setters write straight into it without a Post; the sizes given here fix the limits the cases
    // rely on, such as S holding 5 characters.
    void SetUp() override {
        DS = std::make_unique<TMemDataSet>(nullptr);
        TFieldDefs& d = DS->FieldDefs();
        d.Add("S", ftString, 5);
        d.Add("I", ftInteger);
        d.Add("SI", ftSmallint);
        d.Add("W", ftWord);
        d.Add("L", ftLargeint);
        d.Add("F", ftFloat);
        d.Add("C", ftCurrency);
        // Size 2 is the number of decimals and precision 6 the total digits, which leaves 4
        // integer digits: 1234.5 fits, while 12345.6 needs 5 and is refused.
        d.Add("N", ftBCD, 2).Precision = 6;
        d.Add("B", ftBoolean);
        d.Add("D", ftDate);
        d.Add("T", ftTime);
        d.Add("DT", ftDateTime);
        d.Add("M", ftMemo);
        DS->CreateDataSet();
        DS->Append();
    }
    // Looks the field up by name on every call, so it always returns the field of the current data
    // set.
    TField* F(const char* Name) { return DS->FieldByName(Name); }
    std::unique_ptr<TMemDataSet> DS;
};

TEST_F(Fields, TextGoesInAndComesOutOrIsRefused) {
    struct Case {
        const char* Field;
        const char* In;
        const char* Out;  // nullptr: refused with EDatabaseError
    };
    // 2147483648 is one past the largest 32-bit integer, 40000 is past 32767, and -1 is below zero
    // for the unsigned word. The BCD cases expect 1.005 to become 1.01, so rounding works on the
    // decimal digits and not on the nearest double, which lies just below 1.005. They also expect
    // -0.004 to show as 0.00 with no sign and 1234.5 to be padded to 1234.50.
    const std::vector<Case> cases = {
        {"S", "abcdefg", "abcde"},          {"S", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC!", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC"},
        {"I", "42", "42"},                  {"I", " -7 ", "-7"},
        {"I", "x1", nullptr},               {"I", "2147483648", nullptr},
        {"SI", "32767", "32767"},           {"SI", "40000", nullptr},
        {"W", "65535", "65535"},            {"W", "-1", nullptr},
        {"L", "9223372036854775807", "9223372036854775807"},
        {"F", "2.5", "2.5"},                {"F", "2,5x", nullptr},
        {"N", "1.005", "1.01"},             {"N", "-0.004", "0.00"},
        {"N", "1234.5", "1234.50"},         {"N", "12345.6", nullptr},
        {"N", "abc", nullptr},              {"B", "True", "True"},
        {"B", "0", "False"},                {"B", "maybe", nullptr},
        {"M", "line\nline", "line\nline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " <- " + c.In);
        if (c.Out) {
            F(c.Field)->SetAsString(c.In);
            EXPECT_EQ(F(c.Field)->AsString(), c.Out);
        } else {
            // Clearing first means the IsNull check proves the refused text stored nothing; a
            // value left by an earlier case cannot hide a failure.
            F(c.Field)->Clear();
            EXPECT_THROW(F(c.Field)->SetAsString(c.In), EDatabaseError);
            EXPECT_TRUE(F(c.Field)->IsNull());  // the refused value left nothing behind
        }
    }
    // An empty text clears a number; a string field keeps the empty text.
    F("I")->SetText("");
    EXPECT_TRUE(F("I")->IsNull());
    F("S")->SetText("");
    EXPECT_FALSE(F("S")->IsNull());
}

// Conversions between field kinds, limits set on a field, and the date and time parts of one
// value.
TEST_F(Fields, NumbersConvertAcrossTypes) {
    F("I")->SetAsFloat(2.5);
    // 2.5 gives 3, so the value is rounded up at the half, not truncated and not rounded to even.
    EXPECT_EQ(F("I")->AsInteger(), 3);
    F("L")->SetAsLargeInt(int64_t{1} << 40);
    // 2^40 = 1099511627776 does not fit in 32 bits, so AsInteger refuses it while AsFloat returns
    // it exactly.
    EXPECT_THROW(F("L")->AsInteger(), EDatabaseError);
    EXPECT_DOUBLE_EQ(F("L")->AsFloat(), 1099511627776.0);
    F("N")->SetAsFloat(3.14159);
    // 3.14159 is cut to the field's 2 decimals, and AsInteger of 3.14 gives 3.
    EXPECT_EQ(F("N")->AsString(), "3.14");
    EXPECT_EQ(F("N")->AsInteger(), 3);
    F("C")->SetAsFloat(1234.5);
    // Text of a currency field keeps two decimals, so 1234.5 reads as 1234.50.
    EXPECT_EQ(F("C")->Text(), "1234.50");
    auto* f = static_cast<TFloatField*>(F("F"));
    // With the range set to 0 to 10, 11 is refused and 9.5 is accepted.
    f->SetMinValue(0);
    f->SetMaxValue(10);
    EXPECT_THROW(f->SetAsFloat(11), EDatabaseError);
    f->SetAsFloat(9.5);
    EXPECT_THROW(F("B")->AsDateTime(), EDatabaseError);
    // 0.75 of a day is 18:00. A date field drops that part, and a time field keeps only that part
    // and drops the whole days.
    F("D")->SetAsDateTime(EncodeDate(2020, 5, 17) + 0.75);
    EXPECT_DOUBLE_EQ(F("D")->AsDateTime(), EncodeDate(2020, 5, 17));
    F("T")->SetAsDateTime(EncodeDate(2020, 5, 17) + 0.75);
    EXPECT_DOUBLE_EQ(F("T")->AsDateTime(), 0.75);
}

TEST_F(Fields, DisplayAndEditTextsDiffer) {
    auto* b = static_cast<TBooleanField*>(F("B"));
    // The display values are the true word and the false word, separated by a semicolon. Input is
    // matched without regard to case, since "ja" sets true. A list with one word is refused.
    b->SetDisplayValues("Ja;Nein");
    b->SetAsString("ja");
    EXPECT_TRUE(b->AsBoolean());
    EXPECT_EQ(b->DisplayText(), "Ja");
    EXPECT_THROW(b->SetDisplayValues("Ja"), EDatabaseError);
    F("F")->SetAsFloat(1234.5);
    // DisplayFormat changes only DisplayText, adding grouping and two decimals, while Text stays
    // the plain 1234.5.
    static_cast<TFloatField*>(F("F"))->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(F("F")->DisplayText(), "1,234.50");
    EXPECT_EQ(F("F")->Text(), "1234.5");
    F("M")->SetAsString("long text");
    // A memo shows a placeholder as its display text instead of its content.
    EXPECT_EQ(F("M")->DisplayText(), "(MEMO)");
    // OnGetText and OnSetText replace the field's own texts.
    F("I")->SetOnGetText([](TField* Sender, std::string& Text, bool Display) {
        // Display tells the handler whether DisplayText or Text is being asked for.
        Text = Display ? "#" + std::to_string(Sender->AsInteger()) : std::to_string(Sender->AsInteger());
    });
    F("I")->SetOnSetText([](TField* Sender, const std::string& Text) { Sender->SetAsInteger(StrToInt(Text) * 2); });
    // SetText goes through OnSetText, which stores 21 * 2 = 42; both texts then come from
    // OnGetText, and only the display text gets the hash prefix.
    F("I")->SetText("21");
    EXPECT_EQ(F("I")->DisplayText(), "#42");
    EXPECT_EQ(F("I")->Text(), "42");
}

// ParseSQLParams replaces each :name outside quotes and comments with the text returned by the
// callback. It numbers the parameters from 1 in the order they appear and collects their names in
// that order.
TEST(Params, ParametersAreFoundOutsideQuotesAndComments) {
    struct Case {
        const char* Sql;
        const char* Out;
        std::vector<std::string> Names;
    };
    const std::vector<Case> cases = {
        {"select * from t where a = :a and b = :B1", "select * from t where a = $1 and b = $2", {"a", "B1"}},
        {"select ':x' || \":y\" from t", "select ':x' || \":y\" from t", {}},
        {"select a::int from t where b = :b", "select a::int from t where b = $1", {"b"}},
        {"select 1 -- :c\n, :d /* :e */", "select 1 -- :c\n, $1 /* :e */", {"d"}},
        {"select '\\:it''s :f' , :g, :g", "select '\\:it''s :f' , $1, $2", {"g", "g"}},
        {"select \\:h", "select :h", {}},
    };
    // The cases cover these rules. Text inside either kind of quote is kept, and a doubled colon
    // for a cast is not a parameter. Line and block comments are skipped, and a doubled quote
    // stays inside its literal. A name that repeats gets a slot each time. Outside quotes, a
    // backslash before a colon is removed and leaves a plain colon.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sql);
        std::vector<std::string> names;
        EXPECT_EQ(ParseSQLParams(c.Sql, [](int i) { return "$" + std::to_string(i); }, names), c.Out);
        EXPECT_EQ(names, c.Names);
    }
    TParams p;
    p.CreateParam("A").SetAsInteger(5);
    // Names are matched without regard to case: "A" was created and "a" finds it. An unknown name
    // throws.
    EXPECT_EQ(p.ParamByName("a").AsInteger(), 5);
    EXPECT_THROW(p.ParamByName("missing"), EDatabaseError);
}

TEST(Filters, ABadFilterSaysWhereItWentWrong) {
    TMemDataSet ds(nullptr);
    ds.FieldDefs().Add("A", ftInteger);
    ds.CreateDataSet();
    // Each text is broken in its own way: a missing operand, an open quote, an unbalanced bracket,
    // an unknown operator or a lone keyword.
    for (const char* bad : {"A >", "A = 'open", "(A = 1", "A = 1)", "A @ 1", "[A = 1", "A is 1", "not"}) {
        SCOPED_TRACE(bad);
        try {
            ds.SetFilter(bad);
            FAIL() << "accepted";
        } catch (const EDatabaseError& e) {
            // The error message has to name the position where parsing failed.
            EXPECT_NE(e.Message().find("position"), std::string::npos) << e.Message();
        }
        // A refused filter is not stored, so the property stays empty after every failure.
        EXPECT_EQ(ds.Filter(), "");
    }
    // Two hundred opening and two hundred closing parentheses are balanced, yet the expression is
    // refused, so nesting depth is limited to 200 levels or fewer.
    std::string deep(200, '(');
    deep += "A = 1" + std::string(200, ')');
    EXPECT_THROW(ds.SetFilter(deep), EDatabaseError);
    ds.AppendRecord({int64_t{1}});
    ds.SetFilter("B = 1");  // parses; the missing field shows when a record is read
    // Turning filtering on evaluates the filter against the stored record, and the unknown field B
    // makes that fail.
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
}

// A data module: a root that owns a data set and its persistent fields.
class TPeopleModule : public TComponent {
    VCL_DECLARE_CLASS(TPeopleModule)
public:
    explicit TPeopleModule(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TPeopleModule, TComponent)

TEST(PersistentFields, TravelInsideTheirDataSetInAFormFile) {
    // Registering the classes lets StringToComponent create the module's children from the class
    // names written in the text.
    RegisterClasses({&TPeopleModule::StaticClass(), &TMemDataSet::StaticClass(), &TStringField::StaticClass(),
                     &TIntegerField::StaticClass()});
    TPeopleModule module(nullptr);
    module.SetName("People");
    auto* ds = new TMemDataSet(&module);
    ds->SetName("Table1");
    // The fields are owned by the module and not by the data set, and SetDataSet attaches them;
    // after reloading, NAME must still have the module as its owner.
    auto* name = new TStringField(&module);
    name->SetName("Table1NAME");
    name->SetFieldName("NAME");
    name->SetSize(12);
    name->SetRequired(true);
    name->SetDisplayLabel("Full name");
    name->SetDataSet(ds);
    auto* age = new TIntegerField(&module);
    age->SetName("Table1AGE");
    age->SetFieldName("AGE");
    age->SetMaxValue(150);
    age->SetDataSet(ds);
    const std::string text = ComponentToString(&module);
    // The fields are written inside the data set's object.
    const size_t dsAt = text.find("object Table1: TMemDataSet");
    const size_t fieldAt = text.find("object Table1NAME: TStringField");
    ASSERT_NE(dsAt, std::string::npos) << text;
    ASSERT_NE(fieldAt, std::string::npos) << text;
    // The data set's object header must come before the field's, because the field is nested
    // inside it.
    EXPECT_LT(dsAt, fieldAt);

    TPeopleModule copy(nullptr);
    StringToComponent(text, &copy);
    auto* ds2 = dynamic_cast<TMemDataSet*>(copy.FindComponent("Table1"));
    ASSERT_NE(ds2, nullptr);
    // The count is 2 before the data set is opened, so these are the persistent fields read from
    // the text.
    ASSERT_EQ(ds2->FieldCount(), 2);
    TField* n2 = ds2->FieldByName("NAME");
    EXPECT_EQ(n2->Owner(), &copy);
    EXPECT_EQ(n2->Size(), 12);
    EXPECT_TRUE(n2->Required());
    EXPECT_EQ(n2->DisplayLabel(), "Full name");
    EXPECT_EQ(static_cast<TIntegerField*>(ds2->FieldByName("AGE"))->MaxValue(), 150);
    // The persistent fields define the table of a memory data set.
    ds2->CreateDataSet();
    ds2->Append();
    EXPECT_THROW(ds2->FieldByName("AGE")->SetAsInteger(200), EDatabaseError);
    EXPECT_THROW(ds2->Post(), EDatabaseError);  // NAME is required
    n2->SetAsString("Ada");
    ds2->Post();
    EXPECT_EQ(ds2->RecordCount(), 1);
    // Closing keeps persistent fields; default fields come and go.
    ds2->Close();
    EXPECT_EQ(ds2->FieldCount(), 2);
}

TEST(MemDataSetFile, SavesLoadsAndRefusesDamage) {
    const std::string dir = TestDir("memfile");
    TMemDataSet ds(nullptr);
    // The fourth argument marks NAME as required; the file must keep both its size and this flag.
    ds.FieldDefs().Add("NAME", ftString, 10, true);
    ds.FieldDefs().Add("AGE", ftInteger);
    ds.FieldDefs().Add("PIC", ftBlob);
    ds.FieldDefs().Add("AT", ftDateTime);
    ds.CreateDataSet();
    // PIC holds bytes that include a zero, so blobs must be saved by length. In the second record,
    // monostate stands for NULL.
    ds.AppendRecord({std::string("Ada"), int64_t{36}, std::string("\0\1\2", 3), 45000.5});
    ds.AppendRecord({std::string("Bo"), std::monostate{}, std::monostate{}, std::monostate{}});
    const std::string file = dir + "/people.cvds";
    ds.SaveToFile(file);

    TMemDataSet back(nullptr);
    // Loading into a new data set rebuilds the field definitions from the file and leaves the
    // first record current.
    back.LoadFromFile(file);
    ASSERT_EQ(back.RecordCount(), 2);
    EXPECT_EQ(back.FieldDefs().Items(0).Size, 10);
    EXPECT_TRUE(back.FieldDefs().Items(0).Required);
    EXPECT_EQ(back.FieldByName("PIC")->AsString(), std::string("\0\1\2", 3));
    EXPECT_DOUBLE_EQ(back.FieldByName("AT")->AsDateTime(), 45000.5);
    back.Next();
    EXPECT_TRUE(back.FieldByName("AGE")->IsNull());

    // Every shorter piece of the file is refused and changes nothing.
    TMemoryStream whole;
    ds.SaveToStream(whole);
    // Saving leaves the position at the end, so it is rewound before the bytes are read back.
    whole.SetPosition(0);
    const std::string bytes = whole.ReadAll();
    // Prefixes of 0, 7, 14 and so on bytes, all shorter than the file. Each one must throw and
    // leave the two records loaded earlier untouched.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        TMemoryStream part;
        part.WriteBuffer(bytes.data(), static_cast<Int64>(n));
        part.SetPosition(0);
        EXPECT_THROW(back.LoadFromStream(part), EDatabaseError) << n;
        EXPECT_EQ(back.RecordCount(), 2);
    }
    // A record count beyond the bytes, and a value of the wrong kind.
    std::string lying = bytes;
    // The byte just after the name of the last field, AT, is set to 0xff, so the file claims more
    // records than its bytes hold.
    const size_t countAt = lying.find("AT") + 2;
    lying[countAt] = '\xff';
    TMemoryStream l;
    l.WriteBuffer(lying.data(), static_cast<Int64>(lying.size()));
    l.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(l), EDatabaseError);
    EXPECT_EQ(back.RecordCount(), 2);
}

}  // namespace
