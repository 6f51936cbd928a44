// DB.h - data access: data sets, fields, data sources and data links.
//
//     auto* table = new TTable(Form);            // an engine (DBTables.h, MemDS.h)
//     table->SetDatabase(db);
//     table->SetTableName("people");
//     table->Open();
//     for (table->First(); !table->Eof(); table->Next())
//         puts(table->FieldByName("name")->AsString().c_str());
//     table->Edit();
//     table->FieldByName("age")->SetAsInteger(42);
//     table->Post();
//
// TDataSet is the engine-neutral cursor: states, navigation, editing,
// bookmarks, filters, calculated fields and the events around every
// operation.  An engine derives from it and answers a handful of virtuals
// (GetRecord, InternalOpen, InternalPost...).  The data set keeps a window of
// record buffers around the current record; data links (TDataLink) look at
// that window, so a grid shows BufferCount rows without the engine loading
// the table.
//
// Fields (TField and its descendants) read and write the active record
// buffer.  They are components: persistent fields made in the designer are
// owned by the form and streamed inside their data set's object in the form
// file; without persistent fields the data set makes default fields from
// its field definitions on Open and frees them on Close.
//
// A data source (TDataSource) connects a data set to data-aware controls,
// each of which holds a data link.  Every change of the data set reaches the
// links as one of the TDataEvent notifications, in a fixed order (see
// TDataLink).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "Exceptions.h"
#include "Streams.h"

namespace vcl {

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TFields;

// ---------------------------------------------------------------------------
// Errors

// Every error of the data layer.  Engine errors carry the engine's code.
VCL_DECLARE_EXCEPTION(EDatabaseError, Exception)

// An error the database engine reported: ErrorCode is the SQLSTATE of a
// PostgreSQL error or the extended result code name of SQLite
// ("SQLITE_CONSTRAINT_UNIQUE"), NativeError the engine's number.
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(std::string Msg, std::string ErrorCode, int NativeError = 0)
        : EDatabaseError(std::move(Msg)), FErrorCode(std::move(ErrorCode)), FNativeError(NativeError) {}
    const std::string& ErrorCode() const { return FErrorCode; }
    int NativeError() const { return FNativeError; }

private:
    std::string FErrorCode;
    int FNativeError;
};

// The connection to the server went away (the work of the open transaction
// is lost; rows posted before it stay posted).
class EDBConnectionLost : public EDBEngineError {
public:
    using EDBEngineError::EDBEngineError;
};

// Raises EDatabaseError with Msg, prefixed by "Name: " when the component
// has a name.
[[noreturn]] void DatabaseError(const std::string& Msg, const TComponent* Component = nullptr);

// Texts of the data layer.
namespace DBConsts {
inline constexpr const char* SDeleteRecordQuestion = "Delete record?";
inline constexpr const char* SDeleteMultipleRecordsQuestion = "Delete all selected records?";
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SBookmarkInvalid = "Bookmark is not valid for this dataset";
inline constexpr const char* SInvalidIntegerValue = "'%s' is not a valid integer value for field '%s'";
inline constexpr const char* SInvalidFloatValue = "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char* SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char* SInvalidDateValue = "'%s' is not a valid date and time for field '%s'";
inline constexpr const char* SFieldRangeError = "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr const char* SFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* SNotBlobField = "Field '%s' is not a blob field";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SNoFieldDefs = "No fields defined for the dataset";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SFieldIndexError = "Field index out of range";
}  // namespace DBConsts

// ---------------------------------------------------------------------------
// Values

// A field's or parameter's value: NULL (monostate), a Boolean, an integer,
// a floating-point number (dates and times as TDateTime), or a string (text,
// a decimal number of a BCD field, or the bytes of a blob).
using TDBValue = std::variant<std::monostate, bool, int64_t, double, std::string>;

inline bool IsNullValue(const TDBValue& V) { return V.index() == 0; }
// The value as text ("" for NULL; floats with '.' and all their digits).
std::string DBValueToText(const TDBValue& V);
// True when one of the semicolon-separated entries of List (trimmed)
// equals Value, ignoring case (the check boxes' and lamps' value lists).
bool ValueInList(const std::string& List, const std::string& Value);
// The first entry of such a list, trimmed.
std::string FirstListEntry(const std::string& List);
// Equality as Locate needs it: NULL equals only NULL; numbers compare by
// value across integer and float; strings exactly (or ignoring case).
bool DBValuesEqual(const TDBValue& A, const TDBValue& B, bool CaseInsensitive = false);

// ---------------------------------------------------------------------------
// Enumerations

VCL_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
         ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftLargeint)
VCL_ENUM(TFieldKind, fkData, fkCalculated)
VCL_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter)
VCL_ENUM(TDataEvent, deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
         deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl)
VCL_ENUM(TGetMode, gmCurrent, gmNext, gmPrior)
VCL_ENUM(TGetResult, grOK, grBOF, grEOF, grError)
VCL_ENUM(TBookmarkFlag, bfCurrent, bfBOF, bfEOF, bfInserted)
VCL_ENUM(TDataAction, daFail, daAbort, daRetry)
VCL_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
using TLocateOptions = Set<TLocateOption>;
VCL_ENUM(TFilterOption, foCaseInsensitive, foNoPartialCompare)
using TFilterOptions = Set<TFilterOption>;
VCL_ENUM(TBlobStreamMode, bmRead, bmWrite, bmReadWrite)

// The name of a field type as text ("String", "Integer"...).
std::string FieldTypeName(TFieldType Type);
// True for the types whose values live in blobs.
bool IsBlobType(TFieldType Type);

// ---------------------------------------------------------------------------
// Record buffers and bookmarks

// One record of the data set's window: a value per field (data fields in
// field-definition order, then the calculated fields), the engine's
// bookmark of the record and where the record stands.
struct TRecordBuffer {
    std::vector<TDBValue> Values;
    std::string Bookmark;  // engine-defined bytes; empty for none
    TBookmarkFlag Flag = bfCurrent;
};

// A bookmark handed out by GetBookmark.  It remembers the data set and the
// open cursor it came from, so a bookmark of another data set, or one from
// before the data set was closed, is recognised as not valid.
struct TBookmarkData {
    uint64_t DataSetId = 0;
    uint64_t CursorId = 0;
    std::string Data;
};
using TBookmark = std::shared_ptr<const TBookmarkData>;

// ---------------------------------------------------------------------------
// Field definitions

// The structure of one column as the engine reports it (or as a memory data
// set is set up).
class TFieldDef {
public:
    TFieldDef(std::string AName, TFieldType AType, int32_t ASize, bool ARequired, int32_t AFieldNo)
        : Name(std::move(AName)), DataType(AType), Size(ASize), Required(ARequired), FieldNo(AFieldNo) {}
    std::string Name;
    TFieldType DataType;
    int32_t Size;        // characters of a string, decimals (scale) of a BCD
    bool Required;       // NOT NULL
    int32_t FieldNo;     // 1-based
    int32_t Precision = 0;  // total digits of a BCD (0: unknown)
    bool ReadOnly = false;  // computed by the engine (auto-increment keys are not)
    // Makes a field of the class that fits DataType, owned by Owner.
    TField* CreateField(TComponent* Owner) const;
};

class TFieldDefs {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const TFieldDef& Items(int Index) const;
    TFieldDef& Items(int Index);
    // Adds a definition; EDatabaseError for a duplicate name.
    TFieldDef& Add(const std::string& Name, TFieldType DataType, int32_t Size = 0, bool Required = false);
    // -1 when there is none (names compare ignoring ASCII case).
    int IndexOf(const std::string& Name) const;
    const TFieldDef* Find(const std::string& Name) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<TFieldDef> FItems;
};

// ---------------------------------------------------------------------------
// Fields

using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, std::string& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const std::string& Text)>;

// A column of the data set's current record.  Reading a value outside a
// record (closed data set, empty data set) gives NULL; writing needs the
// data set in edit or insert mode (EDatabaseError "Dataset not in edit or
// insert mode") and a field that may be modified.
//
// Writing runs OnValidate with the new value visible (a handler that raises
// refuses it and the old value stays), stores the value, tells the data
// links (deFieldChange) and fires OnChange.
class TField : public TComponent {
    VCL_DECLARE_CLASS(TField)
public:
    explicit TField(TComponent* AOwner);
    ~TField() override;

    TDataSet* DataSet() const { return FDataSet; }
    // Moves the field to another data set (both must be closed).
    void SetDataSet(TDataSet* Value);
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind Value);
    TFieldType DataType() const { return FDataType; }
    // Characters of a string field, decimals of a BCD field, 0 elsewhere.
    int32_t Size() const { return FSize; }
    void SetSize(int32_t Value);
    // 1-based column of the field definition, 0 for calculated fields and
    // while the data set is closed.
    int32_t FieldNo() const { return FFieldNo; }
    // Position in the data set's Fields.
    int32_t Index() const;
    void SetIndex(int32_t Value);

    std::string DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value);
    // Characters a grid column is wide by default.
    int32_t DisplayWidth() const;
    void SetDisplayWidth(int32_t Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // The mask an edit applies to what is typed (see TDBEdit): '0' a digit,
    // '9' a digit or blank, 'L' a letter, 'A' a letter or digit, 'C' any
    // character, anything else a literal shown as it is.
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& Value) { FEditMask = Value; }
    // A format for the display text of numeric and date fields
    // (FormatFloat / FormatDateTime); empty for the default.
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& Value);

    // Values.
    bool IsNull() const;
    void Clear();
    virtual std::string AsString() const;
    virtual void SetAsString(const std::string& Value);
    virtual int32_t AsInteger() const;
    virtual void SetAsInteger(int32_t Value);
    virtual int64_t AsLargeInt() const;
    virtual void SetAsLargeInt(int64_t Value);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double Value);
    virtual double AsCurrency() const { return AsFloat(); }
    virtual void SetAsCurrency(double Value) { SetAsFloat(Value); }
    virtual TDateTime AsDateTime() const;
    virtual void SetAsDateTime(TDateTime Value);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool Value);
    // The value as stored (NULL as monostate); setting converts to the
    // field's type.
    TDBValue Value() const;
    void SetValue(const TDBValue& Value);
    // The text shown (OnGetText with DisplayText true, else GetText) and
    // the text edited (DisplayText false).  SetText goes through OnSetText.
    std::string DisplayText() const;
    std::string Text() const;
    void SetText(const std::string& Value);

    // True when the field may be written now: not read-only, a data set that
    // can modify, and not a calculated field outside calculation.
    virtual bool CanModify() const;
    bool IsBlob() const { return IsBlobType(FDataType); }
    // Moves the focus to the control that edits this field.
    void FocusControl();
    // Checks that a text may be typed into the field character by
    // character (digits for numbers...).
    virtual bool IsValidChar(char32_t Ch) const;

    const TFieldNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TFieldNotifyEvent H) { FOnChange = std::move(H); }
    const TFieldNotifyEvent& OnValidate() const { return FOnValidate; }
    void SetOnValidate(TFieldNotifyEvent H) { FOnValidate = std::move(H); }
    const TFieldGetTextEvent& OnGetText() const { return FOnGetText; }
    void SetOnGetText(TFieldGetTextEvent H) { FOnGetText = std::move(H); }
    const TFieldSetTextEvent& OnSetText() const { return FOnSetText; }
    void SetOnSetText(TFieldSetTextEvent H) { FOnSetText = std::move(H); }

    // Streaming: a field sits inside its data set in a form file.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    // The raw value of the record buffer the field reads now (engines and
    // tests); SetData writes without conversion but with validation.
    const TDBValue& GetData() const;
    void SetData(TDBValue Value);

protected:
    TField(TComponent* AOwner, TFieldType AType);
    void SetDataType(TFieldType Value) { FDataType = Value; }
    // The field's own text of the value (DisplayText: for showing, else for
    // editing).  NULL gives "".
    virtual std::string GetText(bool DisplayText) const;
    // Converts a stored value to the field's type (for SetValue and
    // engines); raises EDatabaseError when it does not fit.
    virtual TDBValue Coerce(const TDBValue& Value) const;
    // "Type mismatch" for a conversion the field does not offer.
    [[noreturn]] void AccessError(const char* TypeName) const;
    // The field's name in messages: DisplayLabel.
    [[noreturn]] void ConvertError(const char* Fmt, const std::string& Text) const;

private:
    friend class TDataSet;
    friend class TFields;
    void Change();
    void Validate(const TDBValue& Value);

    TDataSet* FDataSet = nullptr;
    std::string FFieldName;
    TFieldKind FFieldKind = fkData;
    TFieldType FDataType = ftUnknown;
    int32_t FSize = 0;
    int32_t FFieldNo = 0;
    int32_t FSlot = -1;  // index into the record buffer's values
    std::string FDisplayLabel;
    int32_t FDisplayWidth = 0;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    TAlignment FAlignment = taLeftJustify;
    std::string FEditMask;
    std::string FDisplayFormat;
    bool FAlignmentSet = false;
    const TDBValue* FValidating = nullptr;  // the value being validated
    TFieldNotifyEvent FOnChange, FOnValidate;
    TFieldGetTextEvent FOnGetText;
    TFieldSetTextEvent FOnSetText;
};

// Loads a picture from the bytes of a BMP, PNG or ICO file, told apart by
// their content (PNG becomes a bitmap); no bytes empty the picture.  Other
// content raises EInvalidGraphic and leaves the picture as it was.
void LoadPictureFromBytes(class TPicture& Picture, const std::string& Bytes);

// Text fields: at most Size characters (code points) when Size > 0.
class TStringField : public TField {
    VCL_DECLARE_CLASS(TStringField)
public:
    explicit TStringField(TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    int32_t AsInteger() const override;
    void SetAsInteger(int32_t Value) override { SetAsString(std::to_string(Value)); }
    int64_t AsLargeInt() const override;
    double AsFloat() const override;
    void SetAsFloat(double Value) override;
    bool AsBoolean() const override;
    void SetAsBoolean(bool Value) override { SetAsString(Value ? "True" : "False"); }
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime Value) override;

protected:
    TDBValue Coerce(const TDBValue& Value) const override;
};

// Whole numbers within [MinValue, MaxValue] (0, 0: the type's range).
class TNumericField : public TField {
    VCL_DECLARE_CLASS(TNumericField)
public:
    bool IsValidChar(char32_t Ch) const override;

protected:
    TNumericField(TComponent* AOwner, TFieldType AType);
};

class TIntegerField : public TNumericField {
    VCL_DECLARE_CLASS(TIntegerField)
public:
    explicit TIntegerField(TComponent* AOwner);
    int64_t MinValue() const { return FMinValue; }
    void SetMinValue(int64_t Value) { FMinValue = Value; }
    int64_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int64_t Value) { FMaxValue = Value; }

    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    int32_t AsInteger() const override;
    void SetAsInteger(int32_t Value) override { SetAsLargeInt(Value); }
    int64_t AsLargeInt() const override;
    void SetAsLargeInt(int64_t Value) override;
    double AsFloat() const override { return static_cast<double>(AsLargeInt()); }
    void SetAsFloat(double Value) override;
    bool AsBoolean() const override { return AsLargeInt() != 0; }
    void SetAsBoolean(bool Value) override { SetAsLargeInt(Value ? 1 : 0); }

protected:
    TIntegerField(TComponent* AOwner, TFieldType AType, int64_t TypeMin, int64_t TypeMax);
    std::string GetText(bool DisplayText) const override;
    TDBValue Coerce(const TDBValue& Value) const override;

private:
    void CheckRange(int64_t Value) const;
    int64_t FTypeMin, FTypeMax;
    int64_t FMinValue = 0, FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
    VCL_DECLARE_CLASS(TSmallintField)
public:
    explicit TSmallintField(TComponent* AOwner);
};

class TWordField : public TIntegerField {
    VCL_DECLARE_CLASS(TWordField)
public:
    explicit TWordField(TComponent* AOwner);
};

class TLargeintField : public TIntegerField {
    VCL_DECLARE_CLASS(TLargeintField)
public:
    explicit TLargeintField(TComponent* AOwner);
};

// An integer the engine assigns on insert; read-only for the user.
class TAutoIncField : public TIntegerField {
    VCL_DECLARE_CLASS(TAutoIncField)
public:
    explicit TAutoIncField(TComponent* AOwner);
};

class TFloatField : public TNumericField {
    VCL_DECLARE_CLASS(TFloatField)
public:
    explicit TFloatField(TComponent* AOwner);
    // Significant digits of the default display text (15).
    int32_t Precision() const { return FPrecision; }
    void SetPrecision(int32_t Value);
    double MinValue() const { return FMinValue; }
    void SetMinValue(double Value) { FMinValue = Value; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double Value) { FMaxValue = Value; }
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool Value);

    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    int32_t AsInteger() const override;
    int64_t AsLargeInt() const override;
    void SetAsInteger(int32_t Value) override { SetAsFloat(Value); }
    void SetAsLargeInt(int64_t Value) override { SetAsFloat(static_cast<double>(Value)); }
    double AsFloat() const override;
    void SetAsFloat(double Value) override;

protected:
    TFloatField(TComponent* AOwner, TFieldType AType);
    std::string GetText(bool DisplayText) const override;
    TDBValue Coerce(const TDBValue& Value) const override;

private:
    int32_t FPrecision = 15;
    double FMinValue = 0, FMaxValue = 0;
    bool FCurrency = false;
};

class TCurrencyField : public TFloatField {
    VCL_DECLARE_CLASS(TCurrencyField)
public:
    explicit TCurrencyField(TComponent* AOwner);
};

// An exact decimal number of Precision digits, Size of them after the
// point.  The value is kept as its decimal text, so no digit is lost to
// binary floating point; AsFloat converts.
class TBCDField : public TNumericField {
    VCL_DECLARE_CLASS(TBCDField)
public:
    explicit TBCDField(TComponent* AOwner);
    int32_t Precision() const { return FPrecision; }
    void SetPrecision(int32_t Value) { FPrecision = Value; }
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool Value) { FCurrency = Value; }

    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    int32_t AsInteger() const override;
    int64_t AsLargeInt() const override;
    void SetAsInteger(int32_t Value) override { SetAsString(std::to_string(Value)); }
    void SetAsLargeInt(int64_t Value) override { SetAsString(std::to_string(Value)); }
    double AsFloat() const override;
    void SetAsFloat(double Value) override;

protected:
    std::string GetText(bool DisplayText) const override;
    TDBValue Coerce(const TDBValue& Value) const override;

private:
    int32_t FPrecision = 0;
    bool FCurrency = false;
};

// Normalises a decimal number's text ("+001.50" -> "1.5"); Scale >= 0
// rounds half away from zero to that many decimals and pads with zeros.
// False when Text is not a decimal number.
bool NormalizeDecimal(const std::string& Text, int32_t Scale, std::string& Out);

class TBooleanField : public TField {
    VCL_DECLARE_CLASS(TBooleanField)
public:
    explicit TBooleanField(TComponent* AOwner);
    // "True;False" by default: the texts of the two values, the first one
    // of each side also the one shown.
    const std::string& DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const std::string& Value);

    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    bool AsBoolean() const override;
    void SetAsBoolean(bool Value) override;
    int32_t AsInteger() const override { return AsBoolean() ? 1 : 0; }
    void SetAsInteger(int32_t Value) override { SetAsBoolean(Value != 0); }

protected:
    std::string GetText(bool DisplayText) const override;
    TDBValue Coerce(const TDBValue& Value) const override;

private:
    std::string FDisplayValues = "True;False";
    std::string FTrueText = "True", FFalseText = "False";
};

// Date and time values (TDateTime).  TDateField keeps the date part only,
// TTimeField the time part.
class TDateTimeField : public TField {
    VCL_DECLARE_CLASS(TDateTimeField)
public:
    explicit TDateTimeField(TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime Value) override;
    double AsFloat() const override { return AsDateTime(); }
    void SetAsFloat(double Value) override { SetAsDateTime(Value); }

protected:
    TDateTimeField(TComponent* AOwner, TFieldType AType);
    std::string GetText(bool DisplayText) const override;
    TDBValue Coerce(const TDBValue& Value) const override;
};

class TDateField : public TDateTimeField {
    VCL_DECLARE_CLASS(TDateField)
public:
    explicit TDateField(TComponent* AOwner);
};

class TTimeField : public TDateTimeField {
    VCL_DECLARE_CLASS(TTimeField)
public:
    explicit TTimeField(TComponent* AOwner);
};

// Binary data of any length.  AsString gives the bytes; DisplayText shows
// "(BLOB)" ("(blob)" when empty), memo fields their text.
class TBlobField : public TField {
    VCL_DECLARE_CLASS(TBlobField)
public:
    explicit TBlobField(TComponent* AOwner);
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    int64_t BlobSize() const;
    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;
    // Graphics and pictures: the bitmap file bytes of a TBitmap (a graphic
    // of another kind raises EDatabaseError, nothing is written), or any
    // picture loaded from a stream by its content.
    void Assign(const TPersistent* Source) override;

protected:
    TBlobField(TComponent* AOwner, TFieldType AType);
    std::string GetText(bool DisplayText) const override;
    TDBValue Coerce(const TDBValue& Value) const override;
    void AssignTo(TPersistent* Dest) const override;
};

class TMemoField : public TBlobField {
    VCL_DECLARE_CLASS(TMemoField)
public:
    explicit TMemoField(TComponent* AOwner);

protected:
    std::string GetText(bool DisplayText) const override;
};

// A blob that holds a picture (the bytes of a BMP, PNG or ICO file).
class TGraphicField : public TBlobField {
    VCL_DECLARE_CLASS(TGraphicField)
public:
    explicit TGraphicField(TComponent* AOwner);
};

// A stream over a blob field's value.  bmRead reads the value as it is;
// bmWrite starts empty, bmReadWrite with the value; what is written goes
// into the field when the stream is freed (or on Flush), through the
// field's validation.  Writing needs the data set in edit or insert mode.
class TBlobStream : public TStream {
    VCL_DECLARE_CLASS(TBlobStream)
public:
    TBlobStream(TBlobField* Field, TBlobStreamMode Mode);
    ~TBlobStream() override;

    Int64 Read(void* Buffer, Int64 Count) override;
    Int64 Write(const void* Buffer, Int64 Count) override;
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    void SetSize(Int64 NewSize) override;
    // Writes what changed into the field now.
    void Flush();

protected:
    Int64 GetPosition() const override { return FPosition; }
    Int64 GetSize() const override { return static_cast<Int64>(FData.size()); }

private:
    TBlobField* FField;
    TBlobStreamMode FMode;
    std::string FData;
    Int64 FPosition = 0;
    bool FModified = false;
};

// The fields of a data set in their order.  The list does not own them:
// persistent fields belong to their owner (the form), default fields to the
// data set.
class TFields {
public:
    explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
    int Count() const { return static_cast<int>(FList.size()); }
    TField* Fields(int Index) const;
    TField* operator[](int Index) const { return Fields(Index); }
    TField* FindField(const std::string& Name) const;
    TField* FieldByName(const std::string& Name) const;
    int IndexOf(const TField* Field) const;
    TDataSet* DataSet() const { return FDataSet; }

private:
    friend class TDataSet;
    friend class TField;
    void Add(TField* Field);
    void Remove(TField* Field);
    void Move(int From, int To);
    TDataSet* FDataSet;
    std::vector<TField*> FList;
};

// ---------------------------------------------------------------------------
// Parameters of queries

// A named value bound into an SQL statement.  The type follows the value
// set last (AsInteger: ftInteger...) unless DataType was set.
class TParam {
public:
    explicit TParam(std::string AName) : FName(std::move(AName)) {}
    const std::string& Name() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value) { FDataType = Value; }
    bool IsNull() const { return IsNullValue(FValue); }
    void Clear() { FValue = std::monostate{}; }
    const TDBValue& Value() const { return FValue; }
    void SetValue(const TDBValue& Value);
    std::string AsString() const { return DBValueToText(FValue); }
    void SetAsString(const std::string& V) { Set(V, ftString); }
    int32_t AsInteger() const;
    void SetAsInteger(int32_t V) { Set(int64_t{V}, ftInteger); }
    int64_t AsLargeInt() const;
    void SetAsLargeInt(int64_t V) { Set(V, ftLargeint); }
    double AsFloat() const;
    void SetAsFloat(double V) { Set(V, ftFloat); }
    void SetAsCurrency(double V) { Set(V, ftCurrency); }
    TDateTime AsDateTime() const { return AsFloat(); }
    void SetAsDateTime(TDateTime V) { Set(V, ftDateTime); }
    void SetAsDate(TDateTime V) { Set(V, ftDate); }
    void SetAsTime(TDateTime V) { Set(V, ftTime); }
    bool AsBoolean() const;
    void SetAsBoolean(bool V) { Set(V, ftBoolean); }
    // Bytes of a blob (ftBlob).
    void SetAsBlob(const std::string& V) { Set(V, ftBlob); }
    void SetAsMemo(const std::string& V) { Set(V, ftMemo); }
    void SetAsBCD(const std::string& V) { Set(V, ftBCD); }
    // From a field: its value and type.
    void AssignField(const TField* Field);

private:
    void Set(TDBValue V, TFieldType T);
    std::string FName;
    TFieldType FDataType = ftUnknown;
    TDBValue FValue;
};

class TParams {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TParam& Items(int Index);
    const TParam& Items(int Index) const;
    TParam* FindParam(const std::string& Name);
    // EDatabaseError "Parameter 'X' not found".
    TParam& ParamByName(const std::string& Name);
    TParam& CreateParam(const std::string& Name);
    void Clear() { FItems.clear(); }
    // Keeps the values of parameters whose names stay.
    void AssignValues(const TParams& Source);

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};

// Splits SQL text at its parameters: ":name" outside quotes, quoted
// identifiers and comments ("::" is a cast, "\:" a literal colon).  Returns
// the text with each parameter replaced by Placeholder(i) (i from 1), and the
// names in order of appearance (a name may repeat).
std::string ParseSQLParams(const std::string& SQL, const std::function<std::string(int)>& Placeholder,
                           std::vector<std::string>& Names);

// ---------------------------------------------------------------------------
// Data sets

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

// The engine-neutral data set.  See the top of this file.
//
// Navigation: First, Last, Next, Prior, MoveBy; Bof() after First or a move
// before the first record, Eof() after Last or a move past the last; an
// empty data set has both.  Every move checks the browse mode first: a
// record being edited is posted when it was modified, else cancelled.
//
// Editing: Edit, Insert (before the current record), Append (after the
// last), then Post or Cancel.  A failed Post keeps the data set in its edit
// state with the values typed, so they can be corrected or cancelled;
// OnPostError may ask to retry.  Delete removes the current record.
//
// Before events may veto their operation by raising EAbort (Abort()).
class TDataSet : public TComponent {
    VCL_DECLARE_CLASS(TDataSet)
public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;

    // Opening and closing.
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }

    // Navigation.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves Distance records and returns how many it moved (negative going
    // back); stops at either end.
    int32_t MoveBy(int32_t Distance);
    bool Bof() const { return FBOF; }
    bool Eof() const { return FEOF; }
    bool IsEmpty() const;
    // 1-based number of the current record, -1 when the engine cannot say
    // (or in insert state).  Setting moves there.
    virtual int32_t RecNo() const { return -1; }
    virtual void SetRecNo(int32_t) {}
    // The records of the data set (with a filter: those that pass).
    virtual int32_t RecordCount() const { return -1; }
    // True when RecNo and RecordCount are cheap and exact.
    virtual bool IsSequenced() const { return false; }

    // Editing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Reads the records again from the engine (browse mode only).
    void Refresh();
    virtual bool CanModify() const { return FActive && !FReadOnlyDataSet; }
    // True after a field was written in edit or insert mode.
    bool Modified() const { return FModified; }
    // Asks the data links to write their pending changes into the fields.
    void UpdateRecord();
    // Posts a modified record (cancels an unmodified one).
    void CheckBrowseMode();
    // Inserts or appends a record with these values in field order (NULL
    // for the ones not given) and posts it.
    void InsertRecord(const std::vector<TDBValue>& Values);
    void AppendRecord(const std::vector<TDBValue>& Values);
    // Sets every data field of the record being edited to NULL.
    void ClearFields();

    // Bookmarks.
    TBookmark GetBookmark() const;
    // Moves to the bookmarked record; EDatabaseError when the bookmark is not
    // valid (see BookmarkValid) or its record is gone.
    void GotoBookmark(const TBookmark& Bookmark);
    void FreeBookmark(TBookmark& Bookmark) const { Bookmark.reset(); }
    // True when the bookmark comes from this data set since it was last
    // opened and its record still exists.
    bool BookmarkValid(const TBookmark& Bookmark) const;
    // Negative, 0 or positive as Bookmark1 stands before, at or after
    // Bookmark2; empty bookmarks come first.
    int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const;

    // Controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // Searching: KeyFields "A;B", one value per field.  Locate moves to the
    // first match and returns true, or stays and returns false; Lookup
    // stays and returns the ResultFields' values of the first match (one
    // per field; empty when nothing matched).
    bool Locate(const std::string& KeyFields, const std::vector<TDBValue>& KeyValues, TLocateOptions Options);
    std::vector<TDBValue> Lookup(const std::string& KeyFields, const std::vector<TDBValue>& KeyValues,
                                 const std::string& ResultFields);

    // Filtering: Filter is an expression over the fields ("Age > 30 and
    // Name = 'A*'"), OnFilterRecord a handler; Filtered applies both.  A
    // filter text that does not parse raises EDatabaseError when applied
    // and leaves the data set as it was.
    const std::string& Filter() const { return FFilterText; }
    void SetFilter(const std::string& Value);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool Value);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions Value);
    const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
    void SetOnFilterRecord(TFilterRecordEvent H);

    // Fields.
    TFields& Fields() { return FFields; }
    const TFields& Fields() const { return FFields; }
    int FieldCount() const { return FFields.Count(); }
    TField* FindField(const std::string& Name) const { return FFields.FindField(Name); }
    TField* FieldByName(const std::string& Name) const { return FFields.FieldByName(Name); }
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    // True when the fields come from the field definitions on Open.
    bool DefaultFields() const { return FDefaultFields; }
    bool AutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }
    // Fields of the list "A;B" (EDatabaseError for a missing one).
    std::vector<TField*> GetFieldList(const std::string& FieldNames) const;

    // The record window data links look at.
    int32_t BufferCount() const { return FBufferCount; }
    // Records in the window now (0..BufferCount).
    int32_t WindowRecordCount() const { return FRecordCount; }
    int32_t ActiveRecord() const { return FActiveRecord; }

    // Events.
#define VCL_DS_EVENT(Name)                                                     \
    const TDataSetNotifyEvent& Name() const { return F##Name; }               \
    void Set##Name(TDataSetNotifyEvent H) { F##Name = std::move(H); }
    VCL_DS_EVENT(BeforeOpen)
    VCL_DS_EVENT(AfterOpen)
    VCL_DS_EVENT(BeforeClose)
    VCL_DS_EVENT(AfterClose)
    VCL_DS_EVENT(BeforeInsert)
    VCL_DS_EVENT(AfterInsert)
    VCL_DS_EVENT(BeforeEdit)
    VCL_DS_EVENT(AfterEdit)
    VCL_DS_EVENT(BeforePost)
    VCL_DS_EVENT(AfterPost)
    VCL_DS_EVENT(BeforeCancel)
    VCL_DS_EVENT(AfterCancel)
    VCL_DS_EVENT(BeforeDelete)
    VCL_DS_EVENT(AfterDelete)
    VCL_DS_EVENT(BeforeScroll)
    VCL_DS_EVENT(AfterScroll)
    VCL_DS_EVENT(BeforeRefresh)
    VCL_DS_EVENT(AfterRefresh)
    VCL_DS_EVENT(OnNewRecord)
    VCL_DS_EVENT(OnCalcFields)
#undef VCL_DS_EVENT
    const TDataSetErrorEvent& OnPostError() const { return FOnPostError; }
    void SetOnPostError(TDataSetErrorEvent H) { FOnPostError = std::move(H); }
    const TDataSetErrorEvent& OnDeleteError() const { return FOnDeleteError; }
    void SetOnDeleteError(TDataSetErrorEvent H) { FOnDeleteError = std::move(H); }
    const TDataSetErrorEvent& OnEditError() const { return FOnEditError; }
    void SetOnEditError(TDataSetErrorEvent H) { FOnEditError = std::move(H); }

    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
    void Loaded() override;

    // Tells the data sources (and through them the links) about a change.
    void DataEvent(TDataEvent Event, intptr_t Info);

    // A parsed Filter text (the expression language is in DBFilter.h).
    struct TFilterExpr;

    // A unique number of this data set object, for bookmarks.
    uint64_t DataSetId() const { return FDataSetId; }

protected:
    // --- The engine's side ---------------------------------------------
    // Opens the cursor: fills FieldDefs (InternalInitFieldDefs) and makes
    // the cursor ready before the first record.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() const = 0;
    // Reads a record into Buffer: gmNext the one after the cursor, gmPrior
    // the one before, gmCurrent the cursor's own, and moves the cursor
    // there.  grBOF / grEOF at the ends (the cursor stays on the crack).
    // Fill Buffer.Values' data slots (FieldDefs order) and Buffer.Bookmark.
    virtual TGetResult GetRecord(TRecordBuffer& Buffer, TGetMode GetMode, bool DoCheck) = 0;
    // The cursor before the first / after the last record.
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    // The cursor on Buffer's record (by its bookmark).  When that record is
    // gone, on the record that followed it (or the end).
    virtual void InternalSetToRecord(const TRecordBuffer& Buffer) = 0;
    virtual void InternalGotoBookmark(const std::string& Bookmark) = 0;
    virtual bool InternalBookmarkValid(const std::string& Bookmark) const = 0;
    virtual int InternalCompareBookmarks(const std::string& A, const std::string& B) const = 0;
    // A new record's values (NULL everywhere by default).
    virtual void InternalInitRecord(TRecordBuffer& Buffer);
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    // Writes the active buffer: Buffer.Flag bfInserted / bfEOF for a new
    // record (before the cursor's record / at the end), else an update of
    // Buffer's record.  Afterwards the cursor is on the record written and
    // Buffer holds what the engine stored (keys it assigned...).  On error
    // nothing is written.
    virtual void InternalPost(TRecordBuffer& Buffer) = 0;
    // Deletes the cursor's record; the cursor goes to the next one.
    virtual void InternalDelete() = 0;
    virtual void InternalCancel() {}
    // Re-reads from the source (Refresh).
    virtual void InternalRefresh() {}
    // The engine's field definitions (InternalOpen calls it).
    virtual void InternalInitFieldDefs() {}
    // The engine applies filters itself when true (an SQL WHERE); then the
    // data set does not evaluate Filter (OnFilterRecord still runs).
    virtual bool EngineFiltersText() const { return false; }
    // The filter changed while open: the engine may re-query.
    virtual void FilterChanged() {}

    // --- Helpers for engines -------------------------------------------
    // Evaluates Filter and OnFilterRecord on Buffer (true: show it).
    bool RecordPassesFilter(TRecordBuffer& Buffer);
    bool FilterActive() const;
    // Computes the calculated fields of Buffer (OnCalcFields).
    void CalculateFields(TRecordBuffer& Buffer);
    // The window's buffer of the active record (no records: nullptr).
    TRecordBuffer* ActiveBuffer();
    const TRecordBuffer* ActiveBuffer() const;
    void SetReadOnlyDataSet(bool Value) { FReadOnlyDataSet = Value; }
    void CheckActive() const;
    void CheckInactive() const;
    // The data set's records changed behind the window (another data set
    // wrote): re-read around the current record.
    void Resync(bool Exact, bool Center);
    // Number of data fields (the first slots of a buffer).
    int DataSlotCount() const { return FDataSlots; }
    // Makes the cursor and window start again from the first record and
    // tell the links (after a re-query).
    void ReopenWindow();
    // The field definitions for the persistent fields of a data set that
    // has no engine definitions of its own (a memory data set).
    void FieldDefsFromFields();
    // The scroll events, for engines that move the cursor themselves
    // (SetRecNo): BeforeScroll, move, Resync, AfterScroll.
    void DoBeforeScroll() { DoEvent(FBeforeScroll); }
    void DoAfterScroll() { DoEvent(FAfterScroll); }
    // The engine's cursor moved behind the window's back (a count that
    // read the rows): the next read positions it again.
    void CursorPosChanged() { FCurrentRecord = -1; }
    // dsSetKey: the fields read and write KeyBuffer until EndSetKey.
    void BeginSetKey();
    void EndSetKey();
    TRecordBuffer& KeyBuffer() { return FKeyBuffer; }

private:
    friend class TField;
    friend class TFields;
    friend class TDataSource;
    friend class TDataLink;

    void DoEvent(const TDataSetNotifyEvent& E) { CallEvent(E, this); }
    void SetState(TDataSetState Value);
    void OpenCursor();
    void CloseCursor();
    void CreateDefaultFields();
    void DestroyDefaultFields();
    void BindFields(bool Binding);
    void AddField(TField* Field);
    void RemoveField(TField* Field);
    void SetBufferCount(int32_t Value);
    void UpdateBufferCount();
    void AddDataSource(TDataSource* Source);
    void RemoveDataSource(TDataSource* Source);
    void SetActiveRecordIndex(int32_t Index);

    // The window.
    TGetResult FetchRecord(TRecordBuffer& Buffer, TGetMode Mode, bool DoCheck);
    void ClearBuffers();
    void SetCurrentRecord(int32_t Index);
    void UpdateCursorPos();
    bool GetNextRecord();
    bool GetPriorRecord();
    void GetNextRecords();
    void GetPriorRecords();
    void InitBuffer(TRecordBuffer& Buffer) const;
    void CheckCanModify() const;
    void BeginInsertAppend(bool Appending);
    void CheckRequiredFields();
    void SetFieldValues(const std::vector<TDBValue>& Values);
    void ApplyFilter();
    template <class Op>
    void CheckOperation(Op Operation, const TDataSetErrorEvent& ErrorEvent);
    bool ScanFor(const std::vector<TField*>& Fields, const std::vector<TDBValue>& Values, TLocateOptions Options,
                 TRecordBuffer& Found);
    const TDBValue& FieldValue(const TField* Field) const;
    void SetFieldValue(TField* Field, TDBValue Value);

    bool FActive = false;
    bool FOpening = false;
    bool FStreamedActive = false;
    TDataSetState FState = dsInactive;
    TFields FFields;
    TFieldDefs FFieldDefs;
    bool FDefaultFields = false;
    int FDataSlots = 0;
    bool FAutoCalcFields = true;
    bool FHasCalcFields = false;
    bool FModified = false;
    bool FReadOnlyDataSet = false;
    bool FBOF = true, FEOF = true;

    std::vector<TRecordBuffer> FBuffers;  // the window (FBufferCount of them)
    TRecordBuffer FSpare;                 // read into, then swapped in
    TRecordBuffer FKeyBuffer;             // dsSetKey
    TRecordBuffer FOldBuffer;             // the record as it was before Edit
    int32_t FScrolledBy = 0;
    TRecordBuffer* FStateBuffer = nullptr;  // dsCalcFields / dsFilter: the buffer fields read
    int32_t FBufferCount = 1;
    int32_t FRecordCount = 0;
    int32_t FActiveRecord = 0;
    int32_t FCurrentRecord = -1;

    int FDisableCount = 0;
    TDataSetState FDisableState = dsInactive;
    bool FDisabledChange = false;
    std::vector<TDataSource*> FDataSources;

    std::string FFilterText;
    bool FFiltered = false;
    TFilterOptions FFilterOptions;
    std::shared_ptr<TFilterExpr> FFilterExpr;

    uint64_t FDataSetId;
    uint64_t FCursorId = 0;

    TDataSetNotifyEvent FBeforeOpen, FAfterOpen, FBeforeClose, FAfterClose, FBeforeInsert, FAfterInsert,
        FBeforeEdit, FAfterEdit, FBeforePost, FAfterPost, FBeforeCancel, FAfterCancel, FBeforeDelete,
        FAfterDelete, FBeforeScroll, FAfterScroll, FBeforeRefresh, FAfterRefresh, FOnNewRecord, FOnCalcFields;
    TDataSetErrorEvent FOnPostError, FOnDeleteError, FOnEditError;
    TFilterRecordEvent FOnFilterRecord;
};

// ---------------------------------------------------------------------------
// Data sources and links

using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;

// Connects a data set to data links.  State follows the data set's state
// (dsInactive while disabled or without a data set).  Every data event goes
// to the links first, then to the source's own events: OnStateChange after
// a state change (and OnDataChange when the data set was inactive before),
// OnDataChange after field, record, data-set, scroll and layout changes,
// OnUpdateData before a record is written.
class TDataSource : public TComponent {
    VCL_DECLARE_CLASS(TDataSource)
public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // True: a control's edit puts the data set into edit mode.
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool Value) { FAutoEdit = Value; }
    TDataSetState State() const { return FState; }
    // Puts the data set into edit mode when AutoEdit and it browses.
    void Edit();
    // True when this source reaches DataSet through links (master-detail).
    bool IsLinkedTo(const TDataSet* ADataSet) const;

    const TNotifyEvent& OnStateChange() const { return FOnStateChange; }
    void SetOnStateChange(TNotifyEvent H) { FOnStateChange = std::move(H); }
    const TDataChangeEvent& OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(TDataChangeEvent H) { FOnDataChange = std::move(H); }
    const TNotifyEvent& OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TNotifyEvent H) { FOnUpdateData = std::move(H); }

    int LinkCount() const { return static_cast<int>(FDataLinks.size()); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent Event, intptr_t Info);
    void NotifyDataLinks(TDataEvent Event, intptr_t Info);
    void UpdateState();
    void SetState(TDataSetState Value);
    void AddDataLink(TDataLink* Link);
    void RemoveDataLink(TDataLink* Link);

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink*> FDataLinks;
    TNotifyEvent FOnStateChange, FOnUpdateData;
    TDataChangeEvent FOnDataChange;
};

// A control's view of a data source.  Descendants override the virtual
// notifications:
//   ActiveChanged      the data set opened or closed (Active tells which)
//   DataSetChanged     the records changed as a whole (open, refresh,
//                      first, last, insert, delete, post, cancel...)
//   DataSetScrolled    the current record moved by Distance within or with
//                      the window (default: DataSetChanged)
//   LayoutChanged      the fields changed (default: DataSetChanged)
//   EditingChanged     the data set entered or left edit/insert mode
//   RecordChanged      a field (Field) or the whole record (nullptr) changed
//   UpdateData         the record is about to be written: put pending
//                      changes into the fields
//   CheckBrowseMode    the data set is about to leave edit mode or move
//   FocusControl       a field asks for the control that edits it
// A link has a window of BufferCount records of the data set; ActiveRecord
// is the current record's place in it, and setting ActiveRecord lets a grid
// read another row of the window for painting.
class TDataLink : public TPersistent {
    VCL_DECLARE_CLASS(TDataLink)
public:
    TDataLink();
    ~TDataLink() override;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const;
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // The records the link wants in view; the data set's window is as large
    // as its largest link's.
    int32_t BufferCount() const { return FBufferCount; }
    void SetBufferCount(int32_t Value);
    int32_t ActiveRecord() const;
    void SetActiveRecord(int32_t Value);
    // Records of the link's window that hold data.
    int32_t RecordCount() const;
    // Puts the data set into edit mode through the source (AutoEdit);
    // returns whether the link is editing then.
    bool Edit();
    // Runs UpdateData now (controls call it when they lose the focus).
    void UpdateRecord();
    bool Bof() const;
    bool Eof() const;
    // Moves the data set by Distance (grids' scrolling).
    int32_t MoveBy(int32_t Distance);

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    // Default: RecordChanged(nullptr), the whole record is new.
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int32_t Distance);
    virtual void EditingChanged() {}
    virtual void FocusControl(TField*& Field) { (void)Field; }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* Field) { (void)Field; }
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    friend class TDataSet;
    void DataEvent(TDataEvent Event, intptr_t Info);
    void UpdateState();
    void SetActive(bool Value);
    void SetEditing(bool Value);
    void UpdateRange(int32_t DataSetScroll);

    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
    int32_t FBufferCount = 1;
    int32_t FFirstRecord = 0;
};

// The link of a control bound to one field.  Its owner sets the control
// (for FocusControl) and the events; the field follows FieldName whenever
// the data set opens or its fields change.
class TFieldDataLink : public TDataLink {
    VCL_DECLARE_CLASS(TFieldDataLink)
public:
    TFieldDataLink() = default;

    TField* Field() const { return FField; }
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    TComponent* Control() const { return FControl; }
    void SetControl(TComponent* Value) { FControl = Value; }
    // A field that may be modified through a link that is not read-only.
    bool CanModify() const;
    bool Editing() const { return FLinkEditing; }
    // Puts the data set into edit mode (AutoEdit) when the field may be
    // modified; true when the link edits then.
    bool Edit();
    // The control changed its value: UpdateData will write it.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    // Shows the field's value again, dropping the control's changes.
    void Reset();

    const TNotifyEvent& OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(TNotifyEvent H) { FOnDataChange = std::move(H); }
    const TNotifyEvent& OnEditingChange() const { return FOnEditingChange; }
    void SetOnEditingChange(TNotifyEvent H) { FOnEditingChange = std::move(H); }
    const TNotifyEvent& OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TNotifyEvent H) { FOnUpdateData = std::move(H); }
    const TNotifyEvent& OnActiveChange() const { return FOnActiveChange; }
    void SetOnActiveChange(TNotifyEvent H) { FOnActiveChange = std::move(H); }

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void FocusControl(TField*& Field) override;
    void LayoutChanged() override;
    void RecordChanged(TField* Field) override;
    void UpdateData() override;

private:
    void UpdateField();
    void SetField(TField* Value);
    void SetLinkEditing(bool Value);

    TField* FField = nullptr;
    std::string FFieldName;
    TComponent* FControl = nullptr;
    bool FLinkEditing = false;
    bool FModified = false;
    TNotifyEvent FOnDataChange, FOnEditingChange, FOnUpdateData, FOnActiveChange;
};

}  // namespace vcl
