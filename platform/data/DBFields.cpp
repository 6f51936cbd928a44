// Fields: values, conversions, validation, display and edit texts.
#include <cmath>
#include <cstring>
#include <limits>

#include "DB.h"
#include "DateTime.h"
#include "Graphics.h"
#include "ImageCodecs.h"
#include "SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Helpers

void DatabaseError(const std::string& Msg, const TComponent* Component) {
    // Every path throws, so callers can treat a call as the end of their own path. A component
    // with a non-empty Name gets "Name: " in front of the message; otherwise the message is thrown
    // unchanged.
    if (Component && !Component->Name().empty()) throw EDatabaseError(Component->Name() + ": " + Msg);
    throw EDatabaseError(Msg);
}

// Turns a stored value into text by its variant alternative. Booleans give True or False, int64
// goes through std::to_string, doubles through FloatToStrDot, and strings come back unchanged.
// Null, and any alternative not listed, gives an empty string.
std::string DBValueToText(const TDBValue& V) {
    switch (V.index()) {
        case 1: return std::get<bool>(V) ? "True" : "False";
        case 2: return std::to_string(std::get<int64_t>(V));
        case 3: return FloatToStrDot(std::get<double>(V));
        case 4: return std::get<std::string>(V);
        default: return std::string();
    }
}

namespace {

// Reads the bool, int64 and double alternatives as one double, with true as 1 and false as 0. It
// returns false for null and text, so callers can fall back to string handling.
bool NumericOf(const TDBValue& V, double& Out) {
    switch (V.index()) {
        case 1: Out = std::get<bool>(V) ? 1 : 0; return true;
        case 2: Out = static_cast<double>(std::get<int64_t>(V)); return true;
        case 3: Out = std::get<double>(V); return true;
        default: return false;
    }
}

}  // namespace

bool DBValuesEqual(const TDBValue& A, const TDBValue& B, bool CaseInsensitive) {
    // A null matches only another null; a null against any non-null value is unequal, whatever
    // CaseInsensitive says.
    if (IsNullValue(A) || IsNullValue(B)) return IsNullValue(A) && IsNullValue(B);
    // Two int64 values are compared exactly before any double conversion. Above 2^53 doubles lose
    // digits: as doubles, 9007199254740993 and 9007199254740992 would compare equal.
    if (A.index() == 2 && B.index() == 2) return std::get<int64_t>(A) == std::get<int64_t>(B);
    double a, b;
    // Mixed numeric kinds compare as doubles, so true equals 1 and int64 1 equals 1.0.
    if (NumericOf(A, a) && NumericOf(B, b)) return a == b;
    // Any pair with a text side compares as text, so int64 5 and the string "5" are equal.
    const std::string sa = DBValueToText(A), sb = DBValueToText(B);
    return CaseInsensitive ? AnsiSameText(sa, sb) : sa == sb;
}

// Treats List as ';'-separated entries, trims each one and compares it to Value with AnsiSameText.
bool ValueInList(const std::string& List, const std::string& Value) {
    size_t start = 0;
    // The test is <= rather than <, so the empty entry after a trailing ';' is still tested, and
    // so is the single empty entry of an empty list. That means an empty Value matches "". start
    // passes size() only after the last entry.
    while (start <= List.size()) {
        size_t end = List.find(';', start);
        if (end == std::string::npos) end = List.size();
        if (AnsiSameText(Trim(List.substr(start, end - start)), Value)) return true;
        start = end + 1;
    }
    return false;
}

// With no ';' the whole list, trimmed, is the first entry.
std::string FirstListEntry(const std::string& List) { return Trim(List.substr(0, List.find(';'))); }

std::string FieldTypeName(TFieldType Type) {
    // The position in this array is the TFieldType value, so the order must follow the enum's
    // declaration. Values outside the array read as "Unknown".
    static const char* const names[] = {"Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float",
                                        "Currency", "BCD", "Date", "Time", "DateTime", "Bytes", "VarBytes",
                                        "AutoInc", "Blob", "Memo", "Graphic", "Largeint"};
    const int i = static_cast<int>(Type);
    return i >= 0 && i < static_cast<int>(std::size(names)) ? names[i] : "Unknown";
}

// Only these three types count. ftBytes and ftVarBytes do not, although CreateField also builds a
// TBlobField for them.
bool IsBlobType(TFieldType Type) { return Type == ftBlob || Type == ftMemo || Type == ftGraphic; }

// Parses an optional sign, integer digits, and an optional '.' or ',' with fraction digits. It
// rejects anything left over, and text with no digits at all, returning false with Out untouched.
// A Scale of 0 or more rounds half up on the magnitude, then pads to exactly Scale decimals. A
// negative Scale keeps every digit but drops trailing fraction zeros. For example, "  -0012.345"
// with Scale 2 gives "-12.35", and "9.99" with Scale 1 gives "10.0".
bool NormalizeDecimal(const std::string& Text, int32_t Scale, std::string& Out) {
    const std::string t = Trim(Text);
    size_t i = 0;
    bool neg = false;
    // The sign is kept apart from the digits, so rounding works on the magnitude and "-2.5" at
    // Scale 0 becomes "-3".
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    std::string ip, fp;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ip += t[i++];
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') fp += t[i++];
    }
    // Leftovers such as exponents, spaces inside the text, or a second separator make the text
    // invalid. So do "-" and ".", which have no digits.
    if (i != t.size() || (ip.empty() && fp.empty())) return false;
    if (Scale >= 0) {
        if (static_cast<int32_t>(fp.size()) > Scale) {
            // Only the first dropped digit decides rounding: with Scale 1, "0.149" becomes "0.1".
            const bool up = fp[static_cast<size_t>(Scale)] >= '5';
            fp.resize(static_cast<size_t>(Scale));
            if (up) {
                // Carry through the kept digits, then into the integer part.
                std::string digits = ip + fp;
                int k = static_cast<int>(digits.size()) - 1;
                while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
                // All kept digits were 9, so the carry adds a new leading digit. With ip "9" and
                // fp "9", digits become "00" and then "100", and the split gives ip "10", fp "0".
                if (k < 0)
                    digits.insert(digits.begin(), '1');
                else
                    ++digits[static_cast<size_t>(k)];
                // The fraction keeps its length after the carry, so the split counts from the
                // right end. For ".5" at Scale 0 this leaves ip "1" and fp empty.
                ip = digits.substr(0, digits.size() - fp.size());
                fp = digits.substr(digits.size() - fp.size());
            }
        }
        while (static_cast<int32_t>(fp.size()) < Scale) fp += '0';
    } else {
        while (!fp.empty() && fp.back() == '0') fp.pop_back();
    }
    // Strips leading zeros but always keeps the last integer digit, so "0007" becomes "7" and
    // "000" becomes "0".
    size_t nz = 0;
    while (nz + 1 < ip.size() && ip[nz] == '0') ++nz;
    ip = ip.substr(nz);
    // An empty integer part, as in ".25", is written as "0.25".
    if (ip.empty()) ip = "0";
    Out = ip;
    if (!fp.empty()) Out += "." + fp;
    // A minus sign is added only when a non-zero digit remains, so "-0.001" at Scale 2 becomes
    // "0.00" rather than "-0.00".
    if (neg && Out.find_first_not_of("0.") != std::string::npos) Out.insert(Out.begin(), '-');
    return true;
}

// ---------------------------------------------------------------------------
// TFieldDef(s)

TField* TFieldDef::CreateField(TComponent* Owner) const {
    // Picks the field class from DataType, then copies the definition's name, size, Required and
    // ReadOnly onto the new field. The field belongs to Owner, and any type not listed throws
    // before anything is allocated.
    TField* f = nullptr;
    switch (DataType) {
        case ftString: f = new TStringField(Owner); break;
        case ftSmallint: f = new TSmallintField(Owner); break;
        case ftInteger: f = new TIntegerField(Owner); break;
        case ftWord: f = new TWordField(Owner); break;
        case ftLargeint: f = new TLargeintField(Owner); break;
        case ftAutoInc: f = new TAutoIncField(Owner); break;
        case ftBoolean: f = new TBooleanField(Owner); break;
        case ftFloat: f = new TFloatField(Owner); break;
        case ftCurrency: f = new TCurrencyField(Owner); break;
        case ftBCD: {
            auto* b = new TBCDField(Owner);
            // Only BCD fields receive the definition's Precision; Size becomes its decimal count
            // on the line after the switch.
            b->SetPrecision(Precision);
            f = b;
            break;
        }
        case ftDate: f = new TDateField(Owner); break;
        case ftTime: f = new TTimeField(Owner); break;
        case ftDateTime: f = new TDateTimeField(Owner); break;
        case ftMemo: f = new TMemoField(Owner); break;
        case ftGraphic: f = new TGraphicField(Owner); break;
        // Raw binary types all share the plain blob class.
        case ftBlob:
        case ftBytes:
        case ftVarBytes: f = new TBlobField(Owner); break;
        default: throw EDatabaseError("Field '" + Name + "' is of an unknown type");
    }
    f->SetFieldName(Name);
    // Size reaches only string and BCD fields. Every other class keeps the size its constructor
    // gave it.
    if (DataType == ftString || DataType == ftBCD) f->SetSize(Size);
    // Auto-increment fields are never marked required, since their values are not entered by hand.
    f->SetRequired(Required && DataType != ftAutoInc);
    if (ReadOnly) f->SetReadOnly(true);
    return f;
}

const TFieldDef& TFieldDefs::Items(int Index) const {
    // An index outside 0..Count()-1 throws, rather than reading past the list.
    if (Index < 0 || Index >= Count()) throw EDatabaseError(DBConsts::SFieldIndexError);
    return FItems[static_cast<size_t>(Index)];
}

TFieldDef& TFieldDefs::Items(int Index) {
    if (Index < 0 || Index >= Count()) throw EDatabaseError(DBConsts::SFieldIndexError);
    return FItems[static_cast<size_t>(Index)];
}

// Names must be non-empty and unique under the same SameText comparison that IndexOf uses. The new
// definition gets its 1-based position, Count()+1, taken before the insertion.
TFieldDef& TFieldDefs::Add(const std::string& Name, TFieldType DataType, int32_t Size, bool Required) {
    if (Name.empty()) throw EDatabaseError("A field definition needs a name");
    if (IndexOf(Name) >= 0) throw EDatabaseError(Format(DBConsts::SDuplicateFieldName, {Name}));
    FItems.emplace_back(Name, DataType, Size, Required, Count() + 1);
    return FItems.back();
}

// Linear search by SameText; it returns -1 when there is no match.
int TFieldDefs::IndexOf(const std::string& Name) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (SameText(FItems[i].Name, Name)) return static_cast<int>(i);
    return -1;
}

const TFieldDef* TFieldDefs::Find(const std::string& Name) const {
    const int i = IndexOf(Name);
    // Returns nullptr, not an exception, for an unknown name. The pointer refers into FItems.
    return i < 0 ? nullptr : &FItems[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------------------
// TField

VCL_PUBLISHED(TField, TComponent) {
    B.Property("Alignment", &TField::Alignment, &TField::SetAlignment).Default(taLeftJustify);
    // DisplayLabel is streamed only when it differs from FieldName.
    B.Property("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel).Stored([](const TObject& o) {
        const auto& f = static_cast<const TField&>(o);
        return f.DisplayLabel() != f.FieldName();
    });
    B.Property("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
    B.Property("EditMask", &TField::EditMask, &TField::SetEditMask).DefaultStr("");
    B.Property("FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(fkData);
    B.Property("FieldName", &TField::FieldName, &TField::SetFieldName).DefaultStr("");
    B.Property("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(0);
    B.Property("Required", &TField::Required, &TField::SetRequired).Default(0);
    B.Property("Visible", &TField::Visible, &TField::SetVisible).Default(1);
}

// A field built without a type starts as ftUnknown; subclasses pass their own type.
TField::TField(TComponent* AOwner) : TField(AOwner, ftUnknown) {}

TField::TField(TComponent* AOwner, TFieldType AType) : TComponent(AOwner), FDataType(AType) {}

TField::~TField() {
    // Unregisters the field from its dataset, so the dataset's list never keeps a destroyed field.
    if (FDataSet) FDataSet->RemoveField(this);
}

void TField::SetDataSet(TDataSet* Value) {
    // Both the old and the new dataset must be inactive before anything changes. If either check
    // throws, membership stays as it was. This method does not assign FDataSet; the move goes
    // through RemoveField and AddField.
    if (Value == FDataSet) return;
    if (FDataSet) FDataSet->CheckInactive();
    if (Value) Value->CheckInactive();
    if (FDataSet) FDataSet->RemoveField(this);
    if (Value) Value->AddField(this);
}

TComponent* TField::GetParentComponent() const { return FDataSet; }

void TField::SetParentComponent(TComponent* Value) {
    // Parents that are not datasets are ignored.
    if (auto* ds = dynamic_cast<TDataSet*>(Value)) SetDataSet(ds);
}

void TField::SetFieldName(const std::string& Value) {
    if (Value == FFieldName) return;
    // A rename needs an inactive dataset, and it is announced as a field-list change so listeners
    // can rebuild their lookups.
    if (FDataSet) FDataSet->CheckInactive();
    FFieldName = Value;
    if (FDataSet) FDataSet->DataEvent(deFieldListChange, 0);
}

void TField::SetFieldKind(TFieldKind Value) {
    if (Value == FFieldKind) return;
    if (FDataSet) FDataSet->CheckInactive();
    FFieldKind = Value;
}

void TField::SetSize(int32_t Value) {
    // Negative sizes are stored as 0, which string fields treat as no length limit.
    if (FDataSet) FDataSet->CheckInactive();
    FSize = Value < 0 ? 0 : Value;
}

// Returns -1 when the field has no dataset.
int32_t TField::Index() const { return FDataSet ? FDataSet->Fields().IndexOf(this) : -1; }

void TField::SetIndex(int32_t Value) {
    if (!FDataSet) return;
    TFields& fields = FDataSet->Fields();
    const int cur = fields.IndexOf(this);
    // Out-of-range targets are clamped to the first or last slot rather than rejected.
    if (Value < 0) Value = 0;
    if (Value >= fields.Count()) Value = fields.Count() - 1;
    if (cur == Value) return;
    // Move removes and then reinserts, so Value indexes the list after removal. It is then a
    // layout change.
    fields.Move(cur, Value);
    FDataSet->DataEvent(deLayoutChange, 0);
}

void TField::SetDisplayLabel(const std::string& Value) {
    // A label equal to FieldName is stored as empty, which keeps the Stored test above from
    // writing it.
    FDisplayLabel = Value == FFieldName ? std::string() : Value;
    if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

int32_t TField::DisplayWidth() const {
    // A width set by hand wins. Otherwise each type has a fixed default in characters, and a
    // string field uses its Size, or 20 when Size is 0.
    if (FDisplayWidth > 0) return FDisplayWidth;
    switch (FDataType) {
        case ftString: return FSize > 0 ? FSize : 20;
        case ftBoolean: return 5;
        case ftSmallint: case ftWord: return 6;
        case ftInteger: case ftAutoInc: return 11;
        case ftLargeint: return 15;
        case ftDate: case ftTime: return 10;
        case ftDateTime: return 18;
        case ftFloat: case ftCurrency: case ftBCD: return 10;
        default: return 10;
    }
}

void TField::SetDisplayWidth(int32_t Value) {
    // Negative widths become 0, which brings back the type default.
    FDisplayWidth = Value < 0 ? 0 : Value;
    if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

void TField::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

void TField::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    // Records that the alignment was set explicitly, even when it equals the current value.
    FAlignmentSet = true;
    if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

void TField::SetDisplayFormat(const std::string& Value) {
    FDisplayFormat = Value;
    if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

const TDBValue& TField::GetData() const {
    // One shared null is returned when there is no dataset, so callers always get a valid
    // reference.
    static const TDBValue null;
    // While Validate runs, every getter reads the value being validated instead of the stored one.
    if (FValidating) return *FValidating;
    if (!FDataSet) return null;
    return FDataSet->FieldValue(this);
}

void TField::SetData(TDBValue Value) {
    // Writing without a dataset is an error, unlike reading.
    if (!FDataSet) DatabaseError("Field '" + FFieldName + "' has no dataset", this);
    FDataSet->SetFieldValue(this, std::move(Value));
}

void TField::Validate(const TDBValue& Value) {
    // Without an OnValidate handler, nothing is checked and any value passes.
    if (!FOnValidate) return;
    // The handler sees the new value through the field's getters.
    FValidating = &Value;
    try {
        CallEvent(FOnValidate, this);
    } catch (...) {
        // The override is cleared before rethrowing, so a rejected value never stays visible
        // through GetData.
        FValidating = nullptr;
        throw;
    }
    FValidating = nullptr;
}

void TField::Change() { CallEvent(FOnChange, this); }

bool TField::IsNull() const { return IsNullValue(GetData()); }

// Clear stores null, the std::monostate alternative.
void TField::Clear() { SetData(std::monostate{}); }

// Reports a typed access the field class does not support, naming the field, the requested type
// and the field's own type.
void TField::AccessError(const char* TypeName) const {
    DatabaseError(Format(DBConsts::SFieldTypeMismatch, {DisplayLabel(), TypeName, FieldTypeName(FDataType)}));
}

// Fmt takes two arguments: the offending text first, then the field's label.
void TField::ConvertError(const char* Fmt, const std::string& Text) const {
    DatabaseError(Format(Fmt, {Text, DisplayLabel()}));
}

std::string TField::AsString() const { return GetText(false); }
// The base class supports no typed setters and no typed getters except AsString. Each one throws
// through AccessError, and subclasses override the ones they support.
void TField::SetAsString(const std::string&) { AccessError("String"); }
int32_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int32_t) { AccessError("Integer"); }
// Falls back to AsInteger, so a subclass with only AsInteger still gets AsLargeInt.
int64_t TField::AsLargeInt() const { return AsInteger(); }
void TField::SetAsLargeInt(int64_t Value) {
    // Values outside the 32-bit range are rejected before the narrowing cast. Inside the range,
    // the call goes on to SetAsInteger.
    if (Value < INT32_MIN || Value > INT32_MAX)
        DatabaseError(Format(DBConsts::SFieldRangeError, {std::to_string(Value), DisplayLabel(),
                                                          std::to_string(INT32_MIN), std::to_string(INT32_MAX)}));
    SetAsInteger(static_cast<int32_t>(Value));
}
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }

TDBValue TField::Value() const { return GetData(); }

// Null is stored as null without conversion; every other value passes through the subclass's
// Coerce first, which may throw.
void TField::SetValue(const TDBValue& Value) { SetData(IsNullValue(Value) ? TDBValue{} : Coerce(Value)); }

// The base class stores values unconverted.
TDBValue TField::Coerce(const TDBValue& Value) const { return Value; }

// The bool argument, which separates display text from edit text, is ignored here.
std::string TField::GetText(bool) const { return DBValueToText(GetData()); }

std::string TField::DisplayText() const {
    std::string text;
    // When OnGetText is assigned, its result is used even if the handler leaves it empty.
    // DisplayText passes true as the display flag; Text passes false.
    if (FOnGetText) {
        FOnGetText(const_cast<TField*>(this), text, true);
        return text;
    }
    return GetText(true);
}

std::string TField::Text() const {
    std::string text;
    if (FOnGetText) {
        FOnGetText(const_cast<TField*>(this), text, false);
        return text;
    }
    return GetText(false);
}

void TField::SetText(const std::string& Value) {
    if (FOnSetText) {
        // An OnSetText handler takes over completely; no conversion or Clear happens.
        CallEvent(FOnSetText, this, Value);
        return;
    }
    // Empty text clears non-string, non-blob fields to null. String and blob fields store an empty
    // string instead.
    if (Value.empty() && !IsBlob() && FDataType != ftString)
        Clear();
    else
        SetAsString(Value);
}

bool TField::CanModify() const {
    // Read-only fields and fields without a dataset can never be modified.
    if (FReadOnly || !FDataSet) return false;
    // Calculated fields can be written only while the dataset computes them, in dsCalcFields, and
    // not in edit or insert.
    if (FFieldKind == fkCalculated) return FDataSet->State() == dsCalcFields;
    return FDataSet->CanModify();
}

void TField::FocusControl() {
    if (!FDataSet) return;
    // The field's address travels as the event's integer argument.
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(this));
}

// The base class accepts every character; numeric fields narrow this.
bool TField::IsValidChar(char32_t) const { return true; }

// ---------------------------------------------------------------------------
// TFields

TField* TFields::Fields(int Index) const {
    // Errors are raised through DatabaseError with the owning dataset, so the message carries its
    // name.
    if (Index < 0 || Index >= Count()) DatabaseError(DBConsts::SFieldIndexError, FDataSet);
    return FList[static_cast<size_t>(Index)];
}

// Returns the first field whose name matches by SameText, or nullptr.
TField* TFields::FindField(const std::string& Name) const {
    for (TField* f : FList)
        if (SameText(f->FieldName(), Name)) return f;
    return nullptr;
}

// Same search as FindField, but a missing name throws.
TField* TFields::FieldByName(const std::string& Name) const {
    TField* f = FindField(Name);
    if (!f) DatabaseError(Format(DBConsts::SFieldNotFound, {Name}), FDataSet);
    return f;
}

int TFields::IndexOf(const TField* Field) const {
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i] == Field) return static_cast<int>(i);
    return -1;
}

// Add does not check for duplicates.
void TFields::Add(TField* Field) { FList.push_back(Field); }

// Removing a field that is not in the list does nothing.
void TFields::Remove(TField* Field) {
    const int i = IndexOf(Field);
    if (i >= 0) FList.erase(FList.begin() + i);
}

void TFields::Move(int From, int To) {
    // To is an index into the list after removal. Moving a from 0 to 2 in [a,b,c] gives [b,c] and
    // then [b,c,a].
    TField* f = FList[static_cast<size_t>(From)];
    FList.erase(FList.begin() + From);
    FList.insert(FList.begin() + To, f);
}

// ---------------------------------------------------------------------------
// TStringField

VCL_PUBLISHED(TStringField, TField) {
    B.Property("Size", &TStringField::Size, &TStringField::SetSize).Default(20);
}

// New string fields hold up to 20 characters by default.
TStringField::TStringField(TComponent* AOwner) : TField(AOwner, ftString) { SetSize(20); }

std::string TStringField::AsString() const {
    const TDBValue& v = GetData();
    // Stored text is returned as it is; any other stored kind is turned into text.
    return v.index() == 4 ? std::get<std::string>(v) : DBValueToText(v);
}

void TStringField::SetAsString(const std::string& Value) { SetData(Coerce(Value)); }

TDBValue TStringField::Coerce(const TDBValue& Value) const {
    // Every value is stored as text, so an int64 42 becomes "42" before the length check.
    std::string s = Value.index() == 4 ? std::get<std::string>(Value) : DBValueToText(Value);
    // Longer texts are cut at Size characters, never in the middle of one.
    if (Size() > 0 && Utf8Length(s) > static_cast<size_t>(Size())) s = Utf8Copy(s, 1, Size());
    return s;
}

int32_t TStringField::AsInteger() const {
    int32_t v = 0;
    const std::string s = AsString();
    // The text is trimmed first, so " 12 " reads as 12. Text that does not parse, including empty
    // text, throws and names the field.
    if (!TryStrToInt(Trim(s), v)) ConvertError(DBConsts::SInvalidIntegerValue, s);
    return v;
}

int64_t TStringField::AsLargeInt() const {
    int64_t v = 0;
    const std::string s = AsString();
    if (!TryStrToInt64(Trim(s), v)) ConvertError(DBConsts::SInvalidIntegerValue, s);
    return v;
}

double TStringField::AsFloat() const {
    double v = 0;
    const std::string s = AsString();
    // Unlike the integer getters, this one does not trim before parsing.
    if (!TryStrToFloat(s, v)) ConvertError(DBConsts::SInvalidFloatValue, s);
    return v;
}

// Float and date setters go through SetAsString, so the resulting text is also cut to Size.
void TStringField::SetAsFloat(double Value) { SetAsString(FloatToStr(Value)); }

bool TStringField::AsBoolean() const {
    // Only the first character counts, compared without case: "Yes", "true" and "10" read as true,
    // "no" and "0" as false. Empty text reads as false, and any other first character throws.
    const std::string s = Trim(AsString());
    if (s.empty()) return false;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (c == 'T' || c == 'Y' || c == '1') return true;
    if (c == 'F' || c == 'N' || c == '0') return false;
    ConvertError(DBConsts::SInvalidBoolValue, s);
}

TDateTime TStringField::AsDateTime() const {
    TDateTime v = 0;
    const std::string s = AsString();
    if (!TryStrToDateTime(s, v)) ConvertError(DBConsts::SInvalidDateValue, s);
    return v;
}

void TStringField::SetAsDateTime(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }

// ---------------------------------------------------------------------------
// Numbers

VCL_IMPLEMENT_CLASS(TNumericField, TField)

TNumericField::TNumericField(TComponent* AOwner, TFieldType AType) : TField(AOwner, AType) {
    // Numbers are right-aligned by default. Going through SetAlignment also marks the alignment as
    // explicitly set.
    SetAlignment(taRightJustify);
}

// Filters typed characters. Digits and signs are always accepted. Float, currency and BCD fields
// also accept either decimal separator and an exponent letter; every other character is rejected.
bool TNumericField::IsValidChar(char32_t Ch) const {
    if (Ch >= U'0' && Ch <= U'9') return true;
    if (Ch == U'+' || Ch == U'-') return true;
    if (DataType() == ftFloat || DataType() == ftCurrency || DataType() == ftBCD)
        return Ch == U'.' || Ch == U',' || Ch == U'e' || Ch == U'E';
    return false;
}

VCL_PUBLISHED(TIntegerField, TNumericField) {
    B.Property("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue).Default(0);
    B.Property("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue).Default(0);
}

// A plain integer field is limited to the 32-bit range.
TIntegerField::TIntegerField(TComponent* AOwner) : TIntegerField(AOwner, ftInteger, INT32_MIN, INT32_MAX) {}

TIntegerField::TIntegerField(TComponent* AOwner, TFieldType AType, int64_t TypeMin, int64_t TypeMax)
    : TNumericField(AOwner, AType), FTypeMin(TypeMin), FTypeMax(TypeMax) {}

void TIntegerField::CheckRange(int64_t Value) const {
    // Starts from the type's own bounds. User bounds apply only when MinValue or MaxValue is
    // non-zero, and then only inside the type range. A smallint with MinValue 0 and MaxValue
    // 100000 accepts 0..32767.
    int64_t lo = FTypeMin, hi = FTypeMax;
    if (FMinValue != 0 || FMaxValue != 0) {
        lo = std::max(lo, FMinValue);
        hi = std::min(hi, FMaxValue);
    }
    if (Value < lo || Value > hi)
        DatabaseError(Format(DBConsts::SFieldRangeError,
                             {std::to_string(Value), DisplayLabel(), std::to_string(lo), std::to_string(hi)}));
}

int64_t TIntegerField::AsLargeInt() const {
    // Null reads as 0. Doubles are rounded to the nearest integer with halves away from zero, so
    // 2.5 gives 3. Text that does not parse also gives 0 here.
    const TDBValue& v = GetData();
    switch (v.index()) {
        case 1: return std::get<bool>(v) ? 1 : 0;
        case 2: return std::get<int64_t>(v);
        case 3: return static_cast<int64_t>(std::llround(std::get<double>(v)));
        case 4: return StrToInt64Def(std::get<std::string>(v), 0);
        default: return 0;
    }
}

int32_t TIntegerField::AsInteger() const {
    const int64_t v = AsLargeInt();
    // A 64-bit value that does not fit is an error, not a silently wrong
    // number; AsLargeInt and AsString read it whole.
    if (v < INT32_MIN || v > INT32_MAX)
        DatabaseError(Format(DBConsts::SFieldRangeError, {std::to_string(v), DisplayLabel(),
                                                          std::to_string(INT32_MIN), std::to_string(INT32_MAX)}));
    return static_cast<int32_t>(v);
}

void TIntegerField::SetAsLargeInt(int64_t Value) {
    // Every integer write is range-checked against CheckRange's bounds before it is stored.
    CheckRange(Value);
    SetData(Value);
}

void TIntegerField::SetAsFloat(double Value) {
    // The ±9.2e18 bound keeps llround inside the int64 range, which ends just above 9.22e18.
    // Infinities and NaN are rejected too.
    if (!std::isfinite(Value) || Value < -9.2e18 || Value > 9.2e18)
        ConvertError(DBConsts::SInvalidIntegerValue, FloatToStr(Value));
    SetAsLargeInt(static_cast<int64_t>(std::llround(Value)));
}

// Null reads as an empty string rather than "0".
std::string TIntegerField::AsString() const { return IsNull() ? std::string() : std::to_string(AsLargeInt()); }

void TIntegerField::SetAsString(const std::string& Value) {
    const std::string s = Trim(Value);
    // Blank input clears the field to null. Other input must parse as a whole int64 after
    // trimming.
    if (s.empty()) {
        Clear();
        return;
    }
    int64_t v = 0;
    if (!TryStrToInt64(s, v)) ConvertError(DBConsts::SInvalidIntegerValue, Value);
    SetAsLargeInt(v);
}

std::string TIntegerField::GetText(bool DisplayText) const {
    if (IsNull()) return std::string();
    // DisplayFormat applies only to display text; edit text stays a plain integer, so it can be
    // parsed back.
    if (DisplayText && !DisplayFormat().empty())
        return FormatFloat(DisplayFormat(), static_cast<Extended>(AsLargeInt()));
    return std::to_string(AsLargeInt());
}

// Converts any non-null value to a range-checked int64, the same way the setters do. Null never
// reaches this method through SetValue.
TDBValue TIntegerField::Coerce(const TDBValue& Value) const {
    int64_t v = 0;
    switch (Value.index()) {
        case 1: v = std::get<bool>(Value) ? 1 : 0; break;
        case 2: v = std::get<int64_t>(Value); break;
        case 3: {
            const double d = std::get<double>(Value);
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18) ConvertError(DBConsts::SInvalidIntegerValue, FloatToStr(d));
            v = static_cast<int64_t>(std::llround(d));
            break;
        }
        // The remaining alternative is text; it is trimmed and must parse whole.
        default:
            if (!TryStrToInt64(Trim(std::get<std::string>(Value)), v))
                ConvertError(DBConsts::SInvalidIntegerValue, std::get<std::string>(Value));
    }
    CheckRange(v);
    return v;
}

VCL_IMPLEMENT_CLASS(TSmallintField, TIntegerField)
TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint, INT16_MIN, INT16_MAX) {}
VCL_IMPLEMENT_CLASS(TWordField, TIntegerField)
TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord, 0, UINT16_MAX) {}
VCL_IMPLEMENT_CLASS(TLargeintField, TIntegerField)
TLargeintField::TLargeintField(TComponent* AOwner) : TIntegerField(AOwner, ftLargeint, INT64_MIN, INT64_MAX) {}
VCL_IMPLEMENT_CLASS(TAutoIncField, TIntegerField)
TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner, ftAutoInc, INT64_MIN, INT64_MAX) {}

VCL_PUBLISHED(TFloatField, TNumericField) {
    B.Property("Currency", &TFloatField::Currency, &TFloatField::SetCurrency).Default(0);
    B.Property("Precision", &TFloatField::Precision, &TFloatField::SetPrecision).Default(15);
}

TFloatField::TFloatField(TComponent* AOwner) : TFloatField(AOwner, ftFloat) {}
TFloatField::TFloatField(TComponent* AOwner, TFieldType AType) : TNumericField(AOwner, AType) {}

void TFloatField::SetPrecision(int32_t Value) {
    // Precision is clamped to 2..15 significant digits.
    if (Value < 2) Value = 2;
    if (Value > 15) Value = 15;
    FPrecision = Value;
}

void TFloatField::SetCurrency(bool Value) {
    FCurrency = Value;
    if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

double TFloatField::AsFloat() const {
    double d = 0;
    const TDBValue& v = GetData();
    // Numeric kinds read directly. Stored text is parsed with StrToFloatDef, falling back to 0,
    // and null reads as 0.
    if (NumericOf(v, d)) return d;
    if (v.index() == 4) return StrToFloatDef(std::get<std::string>(v), 0);
    return 0;
}

int32_t TFloatField::AsInteger() const {
    const int64_t v = AsLargeInt();
    // The error text shows the value as AsString renders it.
    if (v < INT32_MIN || v > INT32_MAX) ConvertError(DBConsts::SInvalidIntegerValue, AsString());
    return static_cast<int32_t>(v);
}

int64_t TFloatField::AsLargeInt() const {
    const double d = AsFloat();
    // Non-finite values, and values beyond ±9.2e18, cannot be rounded into int64 and throw.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) ConvertError(DBConsts::SInvalidIntegerValue, AsString());
    return static_cast<int64_t>(std::llround(d));
}

void TFloatField::SetAsFloat(double Value) { SetData(Coerce(Value)); }

// Text is parsed first with TryStrToFloat, then with TryStrToFloatDot, so both that form and the
// dot form are accepted.
TDBValue TFloatField::Coerce(const TDBValue& Value) const {
    double d = 0;
    if (!NumericOf(Value, d)) {
        const std::string& s = std::get<std::string>(Value);
        if (!TryStrToFloat(s, d) && !TryStrToFloatDot(s, d)) ConvertError(DBConsts::SInvalidFloatValue, s);
    }
    // The same convention as integers: bounds apply only when one of them is non-zero. Here they
    // are FMinValue and FMaxValue directly, with no type limits.
    if ((FMinValue != 0 || FMaxValue != 0) && (d < FMinValue || d > FMaxValue))
        DatabaseError(Format(DBConsts::SFieldRangeError,
                             {FloatToStr(d), DisplayLabel(), FloatToStr(FMinValue), FloatToStr(FMaxValue)}));
    return d;
}

std::string TFloatField::AsString() const { return IsNull() ? std::string() : FloatToStr(AsFloat()); }

void TFloatField::SetAsString(const std::string& Value) {
    if (Trim(Value).empty()) {
        Clear();
        return;
    }
    double d = 0;
    if (!TryStrToFloat(Value, d)) ConvertError(DBConsts::SInvalidFloatValue, Value);
    SetAsFloat(d);
}

// Null shows as empty. A DisplayFormat wins for display text. Currency fields use the currency
// format for display and fixed notation for editing, with 2 decimals. Other floats use general
// format with Precision significant digits.
std::string TFloatField::GetText(bool DisplayText) const {
    if (IsNull()) return std::string();
    const double d = AsFloat();
    if (DisplayText && !DisplayFormat().empty()) return FormatFloat(DisplayFormat(), d);
    if (FCurrency) return FloatToStrF(d, DisplayText ? ffCurrency : ffFixed, FPrecision, 2);
    return FloatToStrF(d, ffGeneral, FPrecision, 0);
}

VCL_IMPLEMENT_CLASS(TCurrencyField, TFloatField)
TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency) { SetCurrency(true); }

VCL_PUBLISHED(TBCDField, TNumericField) {
    B.Property("Currency", &TBCDField::Currency, &TBCDField::SetCurrency).Default(0);
    B.Property("Precision", &TBCDField::Precision, &TBCDField::SetPrecision).Default(0);
    B.Property("Size", &TBCDField::Size, &TBCDField::SetSize).Default(4);
}

// Size is the number of decimals for BCD, 4 by default.
TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner, ftBCD) { SetSize(4); }

// Values are kept as normalized decimal strings, not doubles. Every input is turned into text,
// then rounded to Size decimals, and then, when Precision is set, checked for integer digits. A
// double is first written with 15 fixed decimals, so binary noise beyond the scale is rounded
// away.
TDBValue TBCDField::Coerce(const TDBValue& Value) const {
    std::string text;
    switch (Value.index()) {
        case 1: text = std::get<bool>(Value) ? "1" : "0"; break;
        case 2: text = std::to_string(std::get<int64_t>(Value)); break;
        case 3: {
            const double d = std::get<double>(Value);
            if (!std::isfinite(d)) ConvertError(DBConsts::SInvalidFloatValue, FloatToStr(d));
            text = FloatToStrF(d, ffFixed, 15, 15);
            break;
        }
        default: text = std::get<std::string>(Value);
    }
    std::string out;
    // Without precision and scale (an unconstrained NUMERIC) every digit stays.
    const int32_t scale = Precision() == 0 && Size() == 0 ? -1 : Size();
    // Text that NormalizeDecimal rejects, such as "1e5" or "abc", throws here.
    if (!NormalizeDecimal(text, scale, out)) ConvertError(DBConsts::SInvalidFloatValue, text);
    if (Precision() > 0) {
        // Digits before the point may not exceed Precision - Size.
        const size_t dot = out.find('.');
        std::string ip = out.substr(out[0] == '-' ? 1 : 0, (dot == std::string::npos ? out.size() : dot) - (out[0] == '-' ? 1 : 0));
        // Checks the digits after rounding, and a lone "0" always passes. With Precision 5 and
        // Size 2, "123.456" becomes "123.46" and is accepted, while "999.995" rounds to "1000.00",
        // has four integer digits and throws.
        if (ip != "0" && static_cast<int32_t>(ip.size()) > Precision() - Size())
            DatabaseError(Format("%s is not a valid value for field '%s' (%d digits, %d decimals)",
                                 {out, DisplayLabel(), Precision(), Size()}));
    }
    return out;
}

std::string TBCDField::AsString() const {
    const TDBValue& v = GetData();
    if (IsNullValue(v)) return std::string();
    // Stored text is trusted as already normalized. Other stored kinds are normalized on the fly,
    // which can throw when Precision is exceeded.
    if (v.index() == 4) return std::get<std::string>(v);
    return std::get<std::string>(Coerce(v));
}

void TBCDField::SetAsString(const std::string& Value) {
    if (Trim(Value).empty()) {
        Clear();
        return;
    }
    SetData(Coerce(Value));
}

// The stored text always uses '.', so it is parsed with the dot-based converter, not the locale
// one.
double TBCDField::AsFloat() const { return IsNull() ? 0 : static_cast<double>(StrToFloatDot(AsString())); }
void TBCDField::SetAsFloat(double Value) { SetData(Coerce(Value)); }

int64_t TBCDField::AsLargeInt() const {
    if (IsNull()) return 0;
    std::string s;
    // Rounds to a whole number with halves away from zero: "2.50" gives "3" and "-2.5" gives "-3".
    NormalizeDecimal(AsString(), 0, s);
    int64_t v = 0;
    if (!TryStrToInt64(s, v)) ConvertError(DBConsts::SInvalidIntegerValue, AsString());
    return v;
}

int32_t TBCDField::AsInteger() const {
    const int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX) ConvertError(DBConsts::SInvalidIntegerValue, AsString());
    return static_cast<int32_t>(v);
}

std::string TBCDField::GetText(bool DisplayText) const {
    if (IsNull()) return std::string();
    if (DisplayText && !DisplayFormat().empty()) return FormatFloat(DisplayFormat(), AsFloat());
    std::string s = AsString();
    // The locale's decimal separator for people; the exact digits stay.
    const char sep = FormatSettings().DecimalSeparator;
    // Only the separator changes. The digits shown are exactly the stored ones, with no float
    // rounding.
    for (char& c : s)
        if (c == '.') c = sep;
    return s;
}

// ---------------------------------------------------------------------------
// TBooleanField

VCL_PUBLISHED(TBooleanField, TField) {
    B.Property("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues)
        .DefaultStr("True;False");
}

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner, ftBoolean) {}

void TBooleanField::SetDisplayValues(const std::string& Value) {
    // Splits at the first ';' and requires both halves to be non-empty. "Yes;No;Maybe" gives the
    // true text "Yes" and the false text "No;Maybe".
    const size_t semi = Value.find(';');
    if (semi == std::string::npos || semi == 0 || semi + 1 == Value.size())
        DatabaseError("'" + Value + "' is not a valid display value pair (True;False)", this);
    FDisplayValues = Value;
    FTrueText = Value.substr(0, semi);
    FFalseText = Value.substr(semi + 1);
    if (DataSet()) DataSet()->DataEvent(deLayoutChange, 0);
}

bool TBooleanField::AsBoolean() const {
    const TDBValue& v = GetData();
    switch (v.index()) {
        case 1: return std::get<bool>(v);
        case 2: return std::get<int64_t>(v) != 0;
        case 3: return std::get<double>(v) != 0;
        // Stored text must match one of the recognised words; otherwise reading throws, as Coerce
        // does.
        case 4: return std::get<bool>(Coerce(v));
        default: return false;
    }
}

void TBooleanField::SetAsBoolean(bool Value) { SetData(Value); }

std::string TBooleanField::GetText(bool) const {
    if (IsNull()) return std::string();
    // Null shows as empty. Otherwise the configured texts are used for display and for editing
    // alike.
    return AsBoolean() ? FTrueText : FFalseText;
}

std::string TBooleanField::AsString() const { return GetText(false); }

TDBValue TBooleanField::Coerce(const TDBValue& Value) const {
    switch (Value.index()) {
        case 1: return Value;
        case 2: return std::get<int64_t>(Value) != 0;
        case 3: return std::get<double>(Value) != 0;
        default: break;
    }
    const std::string s = Trim(std::get<std::string>(Value));
    // Matches the configured true text, "True", "1" or "t", without case for the words. The true
    // forms are tested first, so text that matches both lists reads as true.
    if (AnsiSameText(s, FTrueText) || AnsiSameText(s, "True") || s == "1" || AnsiSameText(s, "t")) return true;
    if (AnsiSameText(s, FFalseText) || AnsiSameText(s, "False") || s == "0" || AnsiSameText(s, "f")) return false;
    // Any other text throws and names the field.
    ConvertError(DBConsts::SInvalidBoolValue, s);
}

void TBooleanField::SetAsString(const std::string& Value) {
    if (Trim(Value).empty()) {
        Clear();
        return;
    }
    SetData(Coerce(Value));
}

// ---------------------------------------------------------------------------
// Dates and times

VCL_IMPLEMENT_CLASS(TDateTimeField, TField)
TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner, ftDateTime) {}
TDateTimeField::TDateTimeField(TComponent* AOwner, TFieldType AType) : TField(AOwner, AType) {}
VCL_IMPLEMENT_CLASS(TDateField, TDateTimeField)
TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
VCL_IMPLEMENT_CLASS(TTimeField, TDateTimeField)
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}

TDateTime TDateTimeField::AsDateTime() const {
    const TDBValue& v = GetData();
    double d = 0;
    // The value is the day number as a double; a stored string or null reads as 0.
    if (NumericOf(v, d)) return d;
    return 0;
}

void TDateTimeField::SetAsDateTime(TDateTime Value) { SetData(Coerce(Value)); }

// Text is parsed by type: as a date, a time or a date-time. Then the value is reduced to what the
// type holds: a date keeps whole days, so 2.75 becomes 2, and a time keeps the fraction. Negative
// values keep the fraction's size, so -1.25 as a time becomes 0.25.
TDBValue TDateTimeField::Coerce(const TDBValue& Value) const {
    double d = 0;
    if (!NumericOf(Value, d)) {
        const std::string& s = std::get<std::string>(Value);
        bool ok = false;
        if (DataType() == ftDate)
            ok = TryStrToDate(s, d);
        else if (DataType() == ftTime)
            ok = TryStrToTime(s, d);
        else
            ok = TryStrToDateTime(s, d);
        if (!ok) ConvertError(DBConsts::SInvalidDateValue, s);
    }
    // NaN and infinities are rejected, including ones stored as numbers rather than text.
    if (!std::isfinite(d)) ConvertError(DBConsts::SInvalidDateValue, FloatToStr(d));
    if (DataType() == ftDate) d = std::trunc(d);
    if (DataType() == ftTime) d = std::fabs(d - std::trunc(d));
    return d;
}

std::string TDateTimeField::AsString() const { return GetText(false); }

void TDateTimeField::SetAsString(const std::string& Value) {
    // Blank text clears to null; anything else must parse for the field's type or it throws.
    if (Trim(Value).empty()) {
        Clear();
        return;
    }
    SetData(Coerce(Value));
}

std::string TDateTimeField::GetText(bool DisplayText) const {
    if (IsNull()) return std::string();
    const TDateTime d = AsDateTime();
    try {
        // DisplayFormat applies only to display text. Edit text always uses the type's standard
        // conversion.
        if (DisplayText && !DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), d);
        if (DataType() == ftDate) return DateToStr(d);
        if (DataType() == ftTime) return TimeToStr(d);
        return DateTimeToStr(d);
    } catch (const EConvertError&) {
        // A value outside the calendar shows as its number rather than
        // failing every paint.
        return FloatToStr(d);
    }
}

// ---------------------------------------------------------------------------
// Blobs

VCL_IMPLEMENT_CLASS(TBlobField, TField)
TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner, ftBlob) {}
TBlobField::TBlobField(TComponent* AOwner, TFieldType AType) : TField(AOwner, AType) {}
VCL_IMPLEMENT_CLASS(TMemoField, TBlobField)
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo) {}
VCL_IMPLEMENT_CLASS(TGraphicField, TBlobField)
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}

std::string TBlobField::AsString() const {
    const TDBValue& v = GetData();
    // Blob bytes live in the string alternative; other stored kinds are turned into text.
    return v.index() == 4 ? std::get<std::string>(v) : DBValueToText(v);
}

// Stores the bytes unchanged, with no length or content checks.
void TBlobField::SetAsString(const std::string& Value) { SetData(Value); }

TDBValue TBlobField::Coerce(const TDBValue& Value) const {
    // Non-text values are stored as their text form.
    return Value.index() == 4 ? Value : TDBValue(DBValueToText(Value));
}

int64_t TBlobField::BlobSize() const {
    const TDBValue& v = GetData();
    // Counts bytes, not characters; null and non-text values count as 0.
    return v.index() == 4 ? static_cast<int64_t>(std::get<std::string>(v).size()) : 0;
}

std::string TBlobField::GetText(bool DisplayText) const {
    // Edit text is the raw content. Display text is a marker, lower-case for null and upper-case
    // when there is data.
    if (!DisplayText) return AsString();
    return IsNull() ? "(blob)" : "(BLOB)";
}

std::string TMemoField::GetText(bool DisplayText) const {
    if (!DisplayText) return AsString();
    return IsNull() ? "(memo)" : "(MEMO)";
}

void TBlobField::LoadFromStream(TStream& Stream) {
    // Always reads the whole stream from the start, whatever the current position.
    Stream.SetPosition(0);
    SetData(Stream.ReadAll());
}

void TBlobField::SaveToStream(TStream& Stream) const {
    const std::string bytes = AsString();
    // Writes at the stream's current position; an empty or null blob writes nothing.
    if (!bytes.empty()) Stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TBlobField::LoadFromFile(const std::string& FileName) {
    TMemoryStream m;
    m.LoadFromFile(FileName);
    LoadFromStream(m);
}

void TBlobField::SaveToFile(const std::string& FileName) const {
    TMemoryStream m;
    SaveToStream(m);
    m.SaveToFile(FileName);
}

void TBlobField::Assign(const TPersistent* Source) {
    // Assigning nothing clears the field.
    if (!Source) {
        Clear();
        return;
    }
    if (const auto* field = dynamic_cast<const TField*>(Source)) {
        // Another field's value goes through SetValue, so it is coerced to text.
        SetValue(field->Value());
        return;
    }
    const TGraphic* graphic = dynamic_cast<const TGraphic*>(Source);
    // A picture contributes its current graphic; a picture that has none clears the field.
    if (const auto* picture = dynamic_cast<const TPicture*>(Source)) graphic = picture->Graphic();
    if (!graphic && dynamic_cast<const TPicture*>(Source)) {
        Clear();
        return;
    }
    if (graphic) {
        // An empty graphic clears the field instead of storing a zero-length image.
        if (graphic->Empty()) {
            Clear();
            return;
        }
        // Any graphic is stored in its own file format; readers tell the
        // formats apart by their content.
        TMemoryStream m;
        // The graphic is written to memory, rewound, and read back whole as the new content.
        graphic->SaveToStream(m);
        m.SetPosition(0);
        SetData(m.ReadAll());
        return;
    }
    // Other sources go to the base Assign.
    TField::Assign(Source);
}

void TBlobField::AssignTo(TPersistent* Dest) const {
    if (auto* picture = dynamic_cast<TPicture*>(Dest)) {
        // Pictures are rebuilt from the stored bytes by their format signature, as
        // LoadPictureFromBytes does.
        LoadPictureFromBytes(*picture, AsString());
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(Dest)) {
        // A graphic reads the raw bytes itself, from a rewound memory stream.
        TMemoryStream m;
        SaveToStream(m);
        m.SetPosition(0);
        graphic->LoadFromStream(m);
        return;
    }
    TField::AssignTo(Dest);
}

// ---------------------------------------------------------------------------
// TBlobStream

VCL_IMPLEMENT_CLASS(TBlobStream, TStream)

TBlobStream::TBlobStream(TBlobField* Field, TBlobStreamMode Mode) : FField(Field), FMode(Mode) {
    // Any mode except bmRead needs a dataset in edit, insert or calc state and a modifiable field.
    // Both checks run before any data is copied.
    if (!Field) throw EDatabaseError("A blob stream needs a field");
    if (Mode != bmRead) {
        if (!Field->DataSet() || (Field->DataSet()->State() != dsEdit && Field->DataSet()->State() != dsInsert &&
                                  Field->DataSet()->State() != dsCalcFields))
            DatabaseError(DBConsts::SNotEditing, Field->DataSet());
        if (!Field->CanModify()) DatabaseError(Format(DBConsts::SFieldReadOnly, {Field->DisplayLabel()}));
    }
    // Read and read-write streams start from the field's current bytes. Write streams start empty.
    if (Mode != bmWrite) FData = Field->AsString();
    if (Mode == bmWrite) FModified = true;  // an empty blob replaces the value
}

TBlobStream::~TBlobStream() {
    try {
        // Buffered changes are written back when the stream is destroyed; errors there are
        // swallowed.
        Flush();
    } catch (...) {
        // A destructor cannot report; Flush explicitly to see the error.
    }
}

void TBlobStream::Flush() {
    // Writes back at most once per change. FModified is cleared before SetData, so a Flush that
    // throws is not repeated by the destructor.
    if (!FModified || FMode == bmRead) return;
    FModified = false;
    FField->SetData(FData);
}

Int64 TBlobStream::Read(void* Buffer, Int64 Count) {
    // Reading at or past the end returns 0.
    if (Count <= 0 || FPosition >= static_cast<Int64>(FData.size())) return 0;
    // Copies no more than is left after the position.
    const Int64 n = std::min<Int64>(Count, static_cast<Int64>(FData.size()) - FPosition);
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

Int64 TBlobStream::Write(const void* Buffer, Int64 Count) {
    // Writes are refused only for read mode; the mode checks in the constructor have already run.
    if (FMode == bmRead) throw EStreamError("Cannot write to a blob opened for reading");
    if (Count <= 0) return 0;
    // Writing past the end grows the buffer; a gap left by an earlier Seek is filled with zero
    // bytes.
    if (FPosition + Count > static_cast<Int64>(FData.size())) FData.resize(static_cast<size_t>(FPosition + Count));
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
    FModified = true;
    return Count;
}

Int64 TBlobStream::Seek(Int64 Offset, TSeekOrigin Origin) {
    // soEnd offsets count from the buffer's current length, so Seek(0, soEnd) goes to the end.
    Int64 p = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset
                                                                   : static_cast<Int64>(FData.size()) + Offset;
    CheckPosition(p);
    FPosition = p;
    return p;
}

void TBlobStream::SetSize(Int64 NewSize) {
    if (FMode == bmRead) throw EStreamError("Cannot write to a blob opened for reading");
    if (NewSize < 0) throw EStreamError("Invalid stream size");
    FData.resize(static_cast<size_t>(NewSize));
    // Shrinking pulls the position back to the new end, so later writes do not leave a gap.
    if (FPosition > NewSize) FPosition = NewSize;
    FModified = true;
}

// ---------------------------------------------------------------------------
// Parameters

void TParam::Set(TDBValue V, TFieldType T) {
    // Sets the value and the type together, without the type guess that SetValue makes.
    FValue = std::move(V);
    FDataType = T;
}

void TParam::SetValue(const TDBValue& Value) {
    FValue = Value;
    // The type is guessed only while it is still unknown, and a null value leaves it unknown. An
    // int64 makes it ftLargeint, not ftInteger.
    if (FDataType == ftUnknown) {
        switch (Value.index()) {
            case 1: FDataType = ftBoolean; break;
            case 2: FDataType = ftLargeint; break;
            case 3: FDataType = ftFloat; break;
            case 4: FDataType = ftString; break;
            default: break;
        }
    }
}

int32_t TParam::AsInteger() const {
    const int64_t v = AsLargeInt();
    // Values outside 32 bits throw, naming the parameter.
    if (v < INT32_MIN || v > INT32_MAX) throw EDatabaseError("Parameter '" + FName + "' is out of range");
    return static_cast<int32_t>(v);
}

int64_t TParam::AsLargeInt() const {
    switch (FValue.index()) {
        case 1: return std::get<bool>(FValue) ? 1 : 0;
        case 2: return std::get<int64_t>(FValue);
        // Doubles are rounded with halves away from zero; null reads as 0.
        case 3: return static_cast<int64_t>(std::llround(std::get<double>(FValue)));
        case 4: return StrToInt64(std::get<std::string>(FValue));
        default: return 0;
    }
}

double TParam::AsFloat() const {
    double d = 0;
    if (NumericOf(FValue, d)) return d;
    // Text is parsed in dot form; null reads as 0.
    if (FValue.index() == 4) return StrToFloatDot(std::get<std::string>(FValue));
    return 0;
}

bool TParam::AsBoolean() const {
    double d = 0;
    // Any non-zero number is true; text goes through StrToBool.
    if (NumericOf(FValue, d)) return d != 0;
    if (FValue.index() == 4) return StrToBool(std::get<std::string>(FValue));
    return false;
}

void TParam::AssignField(const TField* Field) {
    // Copies the field's type and current value, including null.
    FDataType = Field->DataType();
    FValue = Field->Value();
}

TParam& TParams::Items(int Index) {
    // Both overloads throw for an index outside 0..Count()-1.
    if (Index < 0 || Index >= Count()) throw EDatabaseError("Parameter index out of range");
    return *FItems[static_cast<size_t>(Index)];
}

const TParam& TParams::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EDatabaseError("Parameter index out of range");
    return *FItems[static_cast<size_t>(Index)];
}

TParam* TParams::FindParam(const std::string& Name) {
    // Names are matched with SameText.
    for (auto& p : FItems)
        if (SameText(p->Name(), Name)) return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const std::string& Name) {
    TParam* p = FindParam(Name);
    if (!p) throw EDatabaseError("Parameter '" + Name + "' not found");
    return *p;
}

TParam& TParams::CreateParam(const std::string& Name) {
    // Asking again for an existing name returns that parameter, so a name repeated in SQL gets one
    // parameter. Parameters are held through unique_ptr, so references stay valid as the list
    // grows.
    if (TParam* p = FindParam(Name)) return *p;
    FItems.push_back(std::make_unique<TParam>(Name));
    return *FItems.back();
}

void TParams::AssignValues(const TParams& Source) {
    // Copies only parameters whose names exist here; others are skipped and none are added.
    for (const auto& src : Source.FItems)
        if (TParam* p = FindParam(src->Name())) {
            // The type is set before the value, so SetValue's guess runs only when the source's
            // type is unknown.
            p->SetDataType(src->DataType());
            p->SetValue(src->Value());
        }
}

// Copies SQL while replacing each :name outside quotes and comments with Placeholder(n), where n
// counts from 1 in order of appearance. Names gets each name in that order, repeats included. For
// example, "a = :id AND b = ':x' AND c::int = :id" with a Placeholder returning "$n" gives "a = $1
// AND b = ':x' AND c::int = $2" and Names {"id","id"}.
std::string ParseSQLParams(const std::string& SQL, const std::function<std::string(int)>& Placeholder,
                           std::vector<std::string>& Names) {
    std::string out;
    out.reserve(SQL.size());
    Names.clear();
    const size_t n = SQL.size();
    // Bytes of 0x80 and above count as name characters, so UTF-8 letters can appear in parameter
    // names.
    auto isIdent = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    size_t i = 0;
    while (i < n) {
        const char c = SQL[i];
        if (c == '\'' || c == '"') {
            // A quoted literal or identifier, '' (or "") inside.
            size_t j = i + 1;
            while (j < n) {
                if (SQL[j] == c) {
                    // A doubled quote is part of the literal, not its end.
                    if (j + 1 < n && SQL[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote runs to the end of the SQL and is copied as it is.
            const size_t end = j < n ? j + 1 : n;
            out.append(SQL, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && SQL[i + 1] == '-') {
            // A line comment is copied up to, but not including, its newline, which the next pass
            // copies.
            const size_t e = SQL.find('\n', i);
            const size_t end = e == std::string::npos ? n : e;
            out.append(SQL, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && SQL[i + 1] == '*') {
            const size_t e = SQL.find("*/", i + 2);
            // An unclosed block comment runs to the end.
            const size_t end = e == std::string::npos ? n : e + 2;
            out.append(SQL, i, end - i);
            i = end;
        } else if (c == '\\' && i + 1 < n && SQL[i + 1] == ':') {
            // A backslash before ':' yields a literal colon and is itself dropped.
            out += ':';
            i += 2;
        } else if (c == ':' && i + 1 < n && SQL[i + 1] == ':') {
            // Double colons, as in casts, are copied through and never start a parameter.
            out += "::";
            i += 2;
        } else if (c == ':' && i + 1 < n && isIdent(SQL[i + 1])) {
            size_t j = i + 1;
            while (j < n && isIdent(SQL[j])) ++j;
            Names.push_back(SQL.substr(i + 1, j - i - 1));
            // Names.size() is already the 1-based number of this occurrence.
            out += Placeholder(static_cast<int>(Names.size()));
            i = j;
        } else {
            // Everything else is copied, including a ':' that no name character follows.
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace vcl

namespace vcl {

// Picks the loader by the leading bytes, not by any stored type. Empty bytes clear the picture,
// and bytes with no known signature throw EInvalidGraphic.
void LoadPictureFromBytes(TPicture& Picture, const std::string& Bytes) {
    if (Bytes.empty()) {
        Picture.SetGraphic(nullptr);
        return;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(Bytes.data());
    TMemoryStream m;
    // Bytes starting with "BM" load directly as a bitmap.
    if (Bytes.size() >= 2 && Bytes[0] == 'B' && Bytes[1] == 'M') {
        m.WriteBuffer(data, static_cast<Int64>(Bytes.size()));
        m.SetPosition(0);
        TBitmap bmp;
        bmp.LoadFromStream(m);
        Picture.SetGraphic(&bmp);
    } else if (Bytes.size() >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        // PNG data, recognized by its signature, is decoded and re-encoded as a 32-bit BMP. The
        // bitmap class then loads it, so the picture always holds a bitmap.
        const std::vector<uint8_t> bmpBytes = WriteBmp(ReadPng(data, Bytes.size()), 32);
        m.WriteBuffer(bmpBytes.data(), static_cast<Int64>(bmpBytes.size()));
        m.SetPosition(0);
        TBitmap bmp;
        bmp.LoadFromStream(m);
        Picture.SetGraphic(&bmp);
    } else if (Bytes.size() >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0) {
        m.WriteBuffer(data, static_cast<Int64>(Bytes.size()));
        m.SetPosition(0);
        TIcon icon;
        icon.LoadFromStream(m);
        Picture.SetGraphic(&icon);
    } else {
        throw EInvalidGraphic("Unknown picture format");
    }
}

}  // namespace vcl
