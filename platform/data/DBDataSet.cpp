// TDataSet: states, the record window, navigation, editing, bookmarks,
// searching and filtering.
#include <algorithm>
#include <atomic>

#include "DB.h"
#include "DBFilter.h"
#include "SysUtils.h"

namespace vcl {

namespace {

// Process-wide counters, and each fetch_add hands out a fresh id. A data set takes one in its
// constructor and each opened cursor takes another, so a bookmark can be checked against both the
// data set and the particular open it came from.
std::atomic<uint64_t> NextDataSetId{1};
std::atomic<uint64_t> NextCursorId{1};

// Decides whether a persistent field's declared type may bind to a field definition's type. Each
// type maps to a family number and equal families match; float/currency (2) and BCD (3) also
// accept each other. Example: an ftInteger field on an ftLargeint def gives 1 and 1, so it binds;
// an ftString field on an ftMemo def gives 6 and 5, so it fails. Any two unlisted types both map
// to 0 and so match each other.
bool SameFieldFamily(TFieldType A, TFieldType B) {
    auto family = [](TFieldType t) {
        switch (t) {
            case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc: return 1;
            case ftFloat: case ftCurrency: return 2;
            case ftBCD: return 3;
            case ftDate: case ftTime: case ftDateTime: return 4;
            case ftBlob: case ftMemo: case ftGraphic: case ftBytes: case ftVarBytes: return 5;
            case ftString: return 6;
            case ftBoolean: return 7;
            default: return 0;
        }
    };
    return family(A) == family(B) || (family(A) == 2 && family(B) == 3) || (family(A) == 3 && family(B) == 2);
}

// Restores a pointer when a scope ends, also by an exception.
template <class T>
class TRestore {
public:
    // The old value is saved before the new one is written, so the destructor puts back what was
    // there at construction even when the scope is left by a throw. Nested uses undo in reverse
    // order.
    TRestore(T& Ref, T Value) : FRef(Ref), FOld(Ref) { FRef = Value; }
    ~TRestore() { FRef = FOld; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& FRef;
    T FOld;
};

}  // namespace

// Active set while streaming goes through SetActive, which only remembers it until Loaded.
VCL_PUBLISHED(TDataSet, TComponent) {
    B.Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(0);
    B.Property("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields).Default(1);
    B.Property("Filter", &TDataSet::Filter, &TDataSet::SetFilter).DefaultStr("");
    B.Property("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered).Default(0);
    B.Property("FilterOptions", &TDataSet::FilterOptions, &TDataSet::SetFilterOptions).Default(0);
}

// Starts with one record buffer, the smallest window SetBufferCount allows.
TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFields(this), FDataSetId(NextDataSetId.fetch_add(1)) {
    FBuffers.resize(1);
}

TDataSet::~TDataSet() {
    Destroying();
    try {
        if (FActive) {
            // FState is written directly rather than through SetState, so no deUpdateState goes
            // out to the sources during destruction, and close errors are swallowed because a
            // destructor must not throw.
            FState = dsInactive;
            CloseCursor();
        }
    } catch (...) {
    }
    while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
    // Default fields are deleted first; whatever is still listed after that is unlinked without
    // being freed.
    DestroyDefaultFields();
    // Persistent fields belong to their owner; they only leave the list.
    while (FFields.Count() > 0) RemoveField(FFields.FList.back());
}

// ---------------------------------------------------------------------------
// Opening and closing

void TDataSet::CheckActive() const {
    if (!FActive) DatabaseError(DBConsts::SDataSetClosed, this);
}

void TDataSet::CheckInactive() const {
    if (FActive) DatabaseError(DBConsts::SDataSetOpen, this);
}

// While loading, the value is only remembered and Loaded applies it, so a streamed Active=true
// opens after fields and filter have been read. If OpenCursor throws, the state stays inactive and
// neither AfterOpen nor AfterScroll fires.
void TDataSet::SetActive(bool Value) {
    if (IsLoading()) {
        FStreamedActive = Value;
        return;
    }
    if (Value == FActive) return;
    if (Value) {
        DoEvent(FBeforeOpen);
        OpenCursor();
        SetState(dsBrowse);
        DoEvent(FAfterOpen);
        DoEvent(FAfterScroll);
    } else {
        DoEvent(FBeforeClose);
        // A record being edited is dropped with the cursor.
        SetState(dsInactive);
        CloseCursor();
        DoEvent(FAfterClose);
    }
}

void TDataSet::OpenCursor() {
    FOpening = true;
    try {
        InternalOpen();
        // Data fields take slots 0 to FDataSlots-1 by field number; calculated fields are placed
        // after them by BindFields.
        FDataSlots = FFieldDefs.Count();
        // Default fields are made only when there are no persistent fields at all.
        if (FFields.Count() == 0) CreateDefaultFields();
        BindFields(true);
        // A new cursor id on each open makes bookmarks from an earlier open fail BookmarkValid.
        FCursorId = NextCursorId.fetch_add(1);
        FActive = true;
        UpdateBufferCount();
        // Buffers are sized after binding, because InitBuffer uses the current slot count (data
        // slots plus one per field).
        for (TRecordBuffer& b : FBuffers) InitBuffer(b);
        ClearBuffers();
        InternalFirst();
        GetNextRecords();
        // The window was filled from the first record, so BOF is set, and EOF is set only when
        // nothing was fetched.
        FBOF = true;
        FEOF = FRecordCount == 0;
    } catch (...) {
        // Undo a half-made open: clear the flags, close the engine cursor if it got opened
        // (swallowing its errors so the original one is rethrown), unbind, and drop default
        // fields.
        FOpening = false;
        FActive = false;
        try {
            if (IsCursorOpen()) InternalClose();
        } catch (...) {
        }
        BindFields(false);
        DestroyDefaultFields();
        throw;
    }
    FOpening = false;
}

void TDataSet::CloseCursor() {
    // FActive is cleared first. Fields are unbound and default fields destroyed whether or not
    // InternalClose throws.
    FActive = false;
    ClearBuffers();
    try {
        InternalClose();
    } catch (...) {
        BindFields(false);
        DestroyDefaultFields();
        throw;
    }
    BindFields(false);
    DestroyDefaultFields();
}

void TDataSet::CreateDefaultFields() {
    // Marks the field list as made by the data set, so DestroyDefaultFields knows to free it. Each
    // AddField sends its own deFieldListChange.
    FDefaultFields = true;
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        TField* f = FFieldDefs.Items(i).CreateField(this);
        AddField(f);
    }
}

void TDataSet::DestroyDefaultFields() {
    if (!FDefaultFields) return;
    FDefaultFields = false;
    // Only the fields the data set made itself (it owns them).
    std::vector<TField*> own;
    // Owned fields are collected first, so the walk over FFields.FList ends before any field is
    // destroyed.
    for (TField* f : FFields.FList)
        if (f->Owner() == this) own.push_back(f);
    for (TField* f : own) delete f;
    DataEvent(deFieldListChange, 0);
}

// Example: with three defs and fields [A data FieldNo 2, C calc, B data FieldNo 1, D calc], A gets
// slot 1, C slot 3, B slot 0 and D slot 4. Any field that is not calculated needs a def of the
// same name and type family, or binding raises with earlier fields still bound; OpenCursor's catch
// then unbinds them. Unbinding gives slot -1, which FieldValue reads as null and SetFieldValue
// rejects.
void TDataSet::BindFields(bool Binding) {
    int calc = 0;
    FHasCalcFields = false;
    for (TField* f : FFields.FList) {
        if (!Binding) {
            f->FSlot = -1;
            f->FFieldNo = 0;
            continue;
        }
        if (f->FieldKind() == fkCalculated) {
            f->FSlot = FDataSlots + calc++;
            f->FFieldNo = 0;
            FHasCalcFields = true;
            continue;
        }
        const TFieldDef* def = FFieldDefs.Find(f->FieldName());
        if (!def) DatabaseError(Format(DBConsts::SFieldNotFound, {f->FieldName()}), this);
        if (!SameFieldFamily(def->DataType, f->DataType()))
            DatabaseError(Format(DBConsts::SFieldTypeMismatch,
                                 {f->FieldName(), FieldTypeName(f->DataType()), FieldTypeName(def->DataType)}),
                          this);
        f->FFieldNo = def->FieldNo;
        f->FSlot = def->FieldNo - 1;
    }
}

void TDataSet::AddField(TField* Field) {
    FFields.Add(Field);
    Field->FDataSet = this;
    DataEvent(deFieldListChange, 0);
}

void TDataSet::RemoveField(TField* Field) {
    FFields.Remove(Field);
    Field->FDataSet = nullptr;
    Field->FSlot = -1;
    // During destruction no source is told; the field still gets slot -1, so it reads null from
    // then on.
    if (!ComponentState().Contains(csDestroying)) DataEvent(deFieldListChange, 0);
}

void TDataSet::FieldDefsFromFields() {
    // Builds defs only when there are none yet, and only from data fields; a BCD field also
    // carries its precision over.
    if (FFieldDefs.Count() > 0) return;
    for (TField* f : FFields.FList) {
        if (f->FieldKind() != fkData) continue;
        TFieldDef& d = FFieldDefs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        if (auto* bcd = dynamic_cast<TBCDField*>(f)) d.Precision = bcd->Precision();
    }
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    // Opens now the streaming has finished; FStreamedActive is cleared first so the SetActive call
    // is not deferred again.
    if (FStreamedActive) {
        FStreamedActive = false;
        SetActive(true);
    }
}

void TDataSet::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    for (TField* f : FFields.FList)
        if (f->Owner() == Root) Proc(f);
}

void TDataSet::SetState(TDataSetState Value) {
    // A change to the same state does nothing. Every real change clears FModified, so callers that
    // need a modified flag set it afterwards.
    if (Value == FState) return;
    FState = Value;
    FModified = false;
    DataEvent(deUpdateState, 0);
}

// ---------------------------------------------------------------------------
// Events to the data sources

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
    if (FDataSources.empty()) return;
    // While controls are disabled, events are not delivered; only the fact that something happened
    // is kept.
    if (FDisableCount > 0) {
        FDisabledChange = true;
        return;
    }
    // A handler may detach a source; walk a copy.
    const std::vector<TDataSource*> sources = FDataSources;
    // Each source is checked against the live list before delivery, so one detached by an earlier
    // handler in this walk gets nothing.
    for (TDataSource* s : sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), s) != FDataSources.end()) s->DataEvent(Event, Info);
}

void TDataSet::DisableControls() {
    // A nesting counter: only the outermost call records the state to compare with at the end.
    if (FDisableCount++ == 0) {
        FDisableState = FState;
        FDisabledChange = false;
    }
}

void TDataSet::EnableControls() {
    // An unbalanced call is ignored. At the outermost call, controls get deUpdateState if the
    // state differs, and deLayoutChange if the data set was active both before and after.
    if (FDisableCount == 0) return;
    if (--FDisableCount > 0) return;
    if (FDisableState != FState) DataEvent(deUpdateState, 0);
    if (FDisableState != dsInactive && FState != dsInactive) DataEvent(deLayoutChange, 0);
    FDisabledChange = false;
}

void TDataSet::AddDataSource(TDataSource* Source) {
    FDataSources.push_back(Source);
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
    auto it = std::find(FDataSources.begin(), FDataSources.end(), Source);
    if (it != FDataSources.end()) FDataSources.erase(it);
    if (!ComponentState().Contains(csDestroying)) UpdateBufferCount();
}

void TDataSet::UpdateBufferCount() {
    // The window must hold as many records as the most demanding link asks for, and never fewer
    // than one.
    int32_t n = 1;
    for (TDataSource* s : FDataSources)
        for (TDataLink* l : s->FDataLinks) n = std::max(n, l->FBufferCount);
    SetBufferCount(n);
}

// Inactive: only the vector is resized. Active and shrinking: the active record is kept. Example:
// Value 3, 5 records, active 4: dropFront = 4-2 = 2, so buffers 2..4 move to the front, leaving 3
// records with active 2; the current index also drops by 2, or becomes -1 if it pointed at a
// dropped buffer. With active 0 nothing is dropped in front, and the count is cut from 5 to 3.
void TDataSet::SetBufferCount(int32_t Value) {
    if (Value < 1) Value = 1;
    if (Value == FBufferCount) return;
    if (!FActive) {
        FBufferCount = Value;
        FBuffers.resize(static_cast<size_t>(Value));
        return;
    }
    if (Value < FRecordCount) {
        // Keep the active record: drop records before it first, then after.
        const int32_t dropFront = std::max(0, FActiveRecord - (Value - 1));
        if (dropFront > 0) {
            std::rotate(FBuffers.begin(), FBuffers.begin() + dropFront, FBuffers.begin() + FRecordCount);
            FRecordCount -= dropFront;
            FActiveRecord -= dropFront;
            if (FCurrentRecord >= 0) FCurrentRecord = FCurrentRecord >= dropFront ? FCurrentRecord - dropFront : -1;
            FScrolledBy += dropFront;
        }
        if (FRecordCount > Value) {
            FRecordCount = Value;
            if (FCurrentRecord >= Value) FCurrentRecord = -1;
        }
    }
    FBuffers.resize(static_cast<size_t>(Value));
    for (int32_t i = FBufferCount; i < Value; ++i) InitBuffer(FBuffers[static_cast<size_t>(i)]);
    FBufferCount = Value;
    // After growing, the extra room is filled forward first, then backward if the engine has no
    // more records ahead.
    if (FRecordCount > 0) {
        GetNextRecords();
        GetPriorRecords();
    }
}

void TDataSet::SetActiveRecordIndex(int32_t Index) {
    // An out-of-range index is ignored; index 0 is accepted even when the window is empty.
    if (Index < 0 || Index >= std::max(FRecordCount, 1)) return;
    FActiveRecord = Index;
}

// ---------------------------------------------------------------------------
// Record buffers

void TDataSet::InitBuffer(TRecordBuffer& Buffer) const {
    // One slot per field on top of the data slots, which leaves room for every calculated field;
    // buffers only ever grow here.
    const size_t slots = static_cast<size_t>(FDataSlots) + static_cast<size_t>(FFields.Count());
    if (Buffer.Values.size() < slots) Buffer.Values.resize(slots);
}

void TDataSet::InternalInitRecord(TRecordBuffer& Buffer) {
    for (TDBValue& v : Buffer.Values) v = std::monostate{};
}

TRecordBuffer* TDataSet::ActiveBuffer() {
    if (!FActive || FRecordCount == 0) return nullptr;
    return &FBuffers[static_cast<size_t>(FActiveRecord)];
}

const TRecordBuffer* TDataSet::ActiveBuffer() const {
    if (!FActive || FRecordCount == 0) return nullptr;
    return &FBuffers[static_cast<size_t>(FActiveRecord)];
}

const TDBValue& TDataSet::FieldValue(const TField* Field) const {
    static const TDBValue null;
    // FStateBuffer redirects reads during calc, filter, set-key and search; an unbound field or an
    // out-of-range slot reads the shared null.
    const TRecordBuffer* buf = FStateBuffer ? FStateBuffer : ActiveBuffer();
    if (!buf || Field->FSlot < 0 || static_cast<size_t>(Field->FSlot) >= buf->Values.size()) return null;
    return buf->Values[static_cast<size_t>(Field->FSlot)];
}

void TDataSet::SetFieldValue(TField* Field, TDBValue Value) {
    if (Field->FSlot < 0) DatabaseError("Field '" + Field->FieldName() + "' is not bound to an open dataset", this);
    // In calc state only calculated fields may be written, straight into the state buffer, without
    // validation or events.
    if (FState == dsCalcFields) {
        if (Field->FieldKind() != fkCalculated)
            DatabaseError(Format(DBConsts::SFieldReadOnly, {Field->DisplayLabel()}), this);
        FStateBuffer->Values[static_cast<size_t>(Field->FSlot)] = std::move(Value);
        return;
    }
    if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(DBConsts::SNotEditing, this);
    // In set-key state the value goes into the key buffer with no checks or events.
    if (FState == dsSetKey) {
        InitBuffer(FKeyBuffer);
        FKeyBuffer.Values[static_cast<size_t>(Field->FSlot)] = std::move(Value);
        return;
    }
    if (!Field->CanModify()) DatabaseError(Format(DBConsts::SFieldReadOnly, {Field->DisplayLabel()}), this);
    // Validate may throw, in which case nothing is stored and FModified is not set.
    Field->Validate(Value);
    TRecordBuffer& buf = FBuffers[static_cast<size_t>(FActiveRecord)];
    buf.Values[static_cast<size_t>(Field->FSlot)] = std::move(Value);
    FModified = true;
    // A changed data field recalculates the whole record before the controls are told, so they see
    // fresh calculated values.
    if (FAutoCalcFields && FHasCalcFields && Field->FieldKind() == fkData) CalculateFields(buf);
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
    Field->Change();
}

void TDataSet::CalculateFields(TRecordBuffer& Buffer) {
    if (!FHasCalcFields) return;
    InitBuffer(Buffer);
    // Calculated slots are nulled first, so a handler that skips a field leaves it null.
    for (size_t i = static_cast<size_t>(FDataSlots); i < Buffer.Values.size(); ++i) Buffer.Values[i] = std::monostate{};
    if (!FOnCalcFields) return;
    // During the handler, reads come from Buffer and SetFieldValue accepts only calculated fields.
    // Both are restored even if the handler throws.
    TRestore<TRecordBuffer*> buffer(FStateBuffer, &Buffer);
    TRestore<TDataSetState> state(FState, dsCalcFields);
    CallEvent(FOnCalcFields, this);
}

bool TDataSet::FilterActive() const {
    // The expression counts only when the engine does not filter the text itself; OnFilterRecord
    // counts whenever it is set.
    return FFiltered && ((FFilterExpr && !EngineFiltersText()) || FOnFilterRecord);
}

bool TDataSet::RecordPassesFilter(TRecordBuffer& Buffer) {
    if (!FilterActive()) return true;
    TRestore<TRecordBuffer*> buffer(FStateBuffer, &Buffer);
    TRestore<TDataSetState> state(FState, dsFilter);
    // The handler is consulted only for records the expression lets through; it may clear accept.
    if (FFilterExpr && !EngineFiltersText() && !FFilterExpr->Matches(*this, FFilterOptions)) return false;
    bool accept = true;
    if (FOnFilterRecord) CallEvent(FOnFilterRecord, this, accept);
    return accept;
}

// Calculated fields are computed before the filter runs, so a filter can use them. A rejected
// record is skipped in gmNext/gmPrior; gmCurrent cannot move on, so it reports grError.
TGetResult TDataSet::FetchRecord(TRecordBuffer& Buffer, TGetMode Mode, bool DoCheck) {
    InitBuffer(Buffer);
    for (;;) {
        const TGetResult r = GetRecord(Buffer, Mode, DoCheck);
        if (r != grOK) return r;
        Buffer.Flag = bfCurrent;
        CalculateFields(Buffer);
        if (!RecordPassesFilter(Buffer)) {
            if (Mode == gmCurrent) return grError;
            continue;
        }
        return grOK;
    }
}

void TDataSet::ClearBuffers() {
    // Empties the window without freeing buffers. FCurrentRecord -1 means the engine is not known
    // to stand on any window buffer, so the next SetCurrentRecord repositions it.
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    FBOF = true;
    FEOF = true;
}

void TDataSet::SetCurrentRecord(int32_t Index) {
    if (FCurrentRecord == Index) return;
    const TRecordBuffer& b = FBuffers[static_cast<size_t>(Index)];
    // Inserted or appended buffers are skipped, so FCurrentRecord keeps its old value.
    if (b.Flag != bfCurrent) return;  // a new record the engine does not have yet
    InternalSetToRecord(b);
    FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
    if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
    // The engine is moved to the last buffer and reads into FSpare. If the read fails, nothing in
    // the window changes.
    if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
    if (FetchRecord(FSpare, gmNext, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    // Full window: for [A,B,C] with active 2, fetching D leaves [B,C,D], active 1 and scrolled 1;
    // MoveBy's ++ then puts active on D. A's buffer becomes the new FSpare.
    if (FRecordCount == FBufferCount) {
        std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.end());
        std::swap(FBuffers.back(), FSpare);
        // The records moved up by one; only MoveBy reads a full window
        // forward, and it steps the active record down again at once.
        --FActiveRecord;
        ++FScrolledBy;
    } else {
        std::swap(FBuffers[static_cast<size_t>(FRecordCount)], FSpare);
        ++FRecordCount;
    }
    FCurrentRecord = FRecordCount - 1;
    return true;
}

bool TDataSet::GetPriorRecord() {
    // For a full window [A,B,C], fetching X rotates to [C,A,B] and swaps the front, giving [X,A,B]
    // with C as FSpare. Otherwise the unused buffer at FRecordCount is rotated to the front before
    // the swap.
    if (FRecordCount > 0) SetCurrentRecord(0);
    if (FetchRecord(FSpare, gmPrior, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    const bool hadRecords = FRecordCount > 0;
    if (FRecordCount == FBufferCount) {
        std::rotate(FBuffers.begin(), FBuffers.end() - 1, FBuffers.end());
        --FScrolledBy;
    } else {
        std::rotate(FBuffers.begin(), FBuffers.begin() + FRecordCount, FBuffers.begin() + FRecordCount + 1);
        ++FRecordCount;
    }
    std::swap(FBuffers.front(), FSpare);
    // The active index moves down one so it stays on the same record; in an empty window, index 0
    // becomes the new record itself.
    if (hadRecords) ++FActiveRecord;
    FCurrentRecord = 0;
    return true;
}

void TDataSet::GetNextRecords() {
    // Fills until the window is full or the engine has no more records that way.
    while (FRecordCount < FBufferCount && GetNextRecord()) {
    }
}

void TDataSet::GetPriorRecords() {
    while (FRecordCount < FBufferCount && GetPriorRecord()) {
    }
}

// Rebuilds the window around the engine's current record. Exact requires that record to be fetched
// and to pass the filter, otherwise SRecordNotFound is raised with the window untouched. Not exact
// falls back to the next record, then the prior one, and leaves an empty window if none is found.
void TDataSet::Resync(bool Exact, bool Center) {
    // FSpare serves as scratch space and is handed back on every path.
    TRecordBuffer cur = std::move(FSpare);
    InitBuffer(cur);
    bool ok;
    if (Exact) {
        ok = FetchRecord(cur, gmCurrent, true) == grOK;
        if (!ok) {
            FSpare = std::move(cur);
            DatabaseError(DBConsts::SRecordNotFound, this);
        }
    } else {
        ok = FetchRecord(cur, gmCurrent, false) == grOK || FetchRecord(cur, gmNext, false) == grOK ||
             FetchRecord(cur, gmPrior, false) == grOK;
    }
    // Rows kept above the record: centred gives (10-1)/2 = 4 for ten buffers; otherwise the old
    // active row, so the record keeps its place on screen.
    const int32_t count = Center ? (FBufferCount - 1) / 2 : std::min(FActiveRecord, FBufferCount - 1);
    ClearBuffers();
    if (!ok) {
        FSpare = std::move(cur);
        DataEvent(deDataSetChange, 0);
        return;
    }
    // The record goes into slot 0. ClearBuffers set the active index to 0, and each GetPriorRecord
    // below moves it down by one, so it ends on this record.
    FSpare = std::move(FBuffers[0]);
    FBuffers[0] = std::move(cur);
    FRecordCount = 1;
    FCurrentRecord = 0;
    FBOF = FEOF = false;
    int32_t n = count;
    while (n > 0 && GetPriorRecord()) --n;
    GetNextRecords();
    GetPriorRecords();
    DataEvent(deDataSetChange, 0);
}

void TDataSet::ReopenWindow() {
    // Reloads from the first record without BeforeScroll or AfterScroll.
    ClearBuffers();
    InternalFirst();
    GetNextRecords();
    FBOF = true;
    FEOF = FRecordCount == 0;
    DataEvent(deDataSetChange, 0);
}

// ---------------------------------------------------------------------------
// Navigation

void TDataSet::First() {
    // Any pending edit is posted or cancelled before moving.
    CheckBrowseMode();
    DoEvent(FBeforeScroll);
    ClearBuffers();
    try {
        InternalFirst();
        GetNextRecord();
        GetNextRecords();
    } catch (...) {
        FBOF = true;
        FEOF = FRecordCount == 0;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    FBOF = true;
    FEOF = FRecordCount == 0;
    DataEvent(deDataSetChange, 0);
    DoEvent(FAfterScroll);
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoEvent(FBeforeScroll);
    ClearBuffers();
    try {
        InternalLast();
        GetPriorRecord();
        GetPriorRecords();
    } catch (...) {
        FEOF = true;
        FBOF = FRecordCount == 0;
        // The active record becomes the last one read, index 0 when the window is empty.
        FActiveRecord = std::max(0, FRecordCount - 1);
        DataEvent(deDataSetChange, 0);
        throw;
    }
    FEOF = true;
    FBOF = FRecordCount == 0;
    FActiveRecord = std::max(0, FRecordCount - 1);
    DataEvent(deDataSetChange, 0);
    DoEvent(FAfterScroll);
}

// Returns the signed number of steps actually taken. Example: window [A,B,C], active 1, MoveBy(3)
// steps to C, then reads D ([B,C,D]) and E ([C,D,E]); the result is 3 with a scroll of 2.
int32_t TDataSet::MoveBy(int32_t Distance) {
    CheckBrowseMode();
    int32_t result = 0;
    // Nothing happens, not even BeforeScroll, when the move would go past an edge already reached.
    if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
        DoEvent(FBeforeScroll);
        FBOF = FEOF = false;
        const int32_t oldCount = FRecordCount;
        FScrolledBy = 0;
        auto notify = [&] {
            // Controls get a full change when the record count changed or the whole window was
            // replaced; otherwise they get a scroll by FScrolledBy rows.
            if (FRecordCount != oldCount || std::abs(FScrolledBy) >= FBufferCount)
                DataEvent(deDataSetChange, 0);
            else
                DataEvent(deDataSetScroll, FScrolledBy);
        };
        try {
            while (Distance > 0) {
                if (FActiveRecord < FRecordCount - 1)
                    ++FActiveRecord;
                else if (GetNextRecord())
                    ++FActiveRecord;
                else {
                    FEOF = true;
                    break;
                }
                --Distance;
                ++result;
            }
            while (Distance < 0) {
                if (FActiveRecord > 0)
                    --FActiveRecord;
                else if (GetPriorRecord())
                    --FActiveRecord;
                else {
                    FBOF = true;
                    break;
                }
                ++Distance;
                --result;
            }
        } catch (...) {
            notify();
            throw;
        }
        notify();
        DoEvent(FAfterScroll);
    }
    return result;
}

// A data set in insert state never counts as empty.
bool TDataSet::IsEmpty() const { return FActive && FRecordCount == 0 && FState != dsInsert; }

// ---------------------------------------------------------------------------
// Editing

void TDataSet::CheckCanModify() const {
    if (!CanModify()) DatabaseError(DBConsts::SDataSetReadOnly, this);
}

template <class Op>
void TDataSet::CheckOperation(Op Operation, const TDataSetErrorEvent& ErrorEvent) {
    for (;;) {
        try {
            Operation();
            return;
        } catch (EDatabaseError& E) {
            TDataAction action = daFail;
            if (ErrorEvent) CallEvent(ErrorEvent, this, E, action);
            if (action == daFail) throw;
            if (action == daAbort) throw EAbort();
        }
    }
}

void TDataSet::Edit() {
    // Already editing or inserting: nothing to do. An empty data set appends instead.
    if (FState == dsEdit || FState == dsInsert) return;
    CheckActive();
    CheckCanModify();
    if (FRecordCount == 0) {
        Append();
        return;
    }
    CheckBrowseMode();
    DoEvent(FBeforeEdit);
    CheckOperation(
        [&] {
            UpdateCursorPos();
            InternalEdit();
        },
        FOnEditError);
    // The copy is taken only after the engine has accepted the edit; Cancel restores it.
    FOldBuffer = FBuffers[static_cast<size_t>(FActiveRecord)];
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoEvent(FAfterEdit);
}

void TDataSet::Insert() { BeginInsertAppend(false); }

void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::BeginInsertAppend(bool Appending) {
    CheckBrowseMode();
    CheckCanModify();
    DoEvent(FBeforeInsert);
    DoEvent(FBeforeScroll);
    // Opens a gap at the active row. Full window [A,B,C], active 1: rotating [B,C] gives [A,C,B],
    // C's buffer is reused for the new record, B moves to row 2 and C leaves. Window [A,B] of
    // three, active 1: the count becomes 3 and [A,B,x] becomes [A,x,B].
    if (!Appending && FRecordCount > 0) {
        UpdateCursorPos();
        // Make room at the active record: the records from there move down,
        // the last one leaves a full window.
        if (FRecordCount < FBufferCount) ++FRecordCount;
        std::rotate(FBuffers.begin() + FActiveRecord, FBuffers.begin() + FRecordCount - 1,
                    FBuffers.begin() + FRecordCount);
        // The engine stood on the active record, which now sits one row lower, or is gone when it
        // was pushed out.
        FCurrentRecord = FActiveRecord + 1 < FRecordCount ? FActiveRecord + 1 : -1;
        FBuffers[static_cast<size_t>(FActiveRecord)].Flag = bfInserted;
    } else if (!Appending) {
        ClearBuffers();
        FRecordCount = 1;
        FBuffers[0].Flag = bfInserted;
        try {
            InternalFirst();
        } catch (...) {
            ClearBuffers();
            throw;
        }
    } else {
        ClearBuffers();
        try {
            InternalLast();
            GetPriorRecord();
            GetPriorRecords();
        } catch (...) {
            ClearBuffers();
            DataEvent(deDataSetChange, 0);
            throw;
        }
        // A full window drops its first record so the new one fits after the last.
        if (FRecordCount == FBufferCount) {
            std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.end());
            --FRecordCount;
        }
        ++FRecordCount;
        FActiveRecord = FRecordCount - 1;
        FBuffers[static_cast<size_t>(FActiveRecord)].Flag = bfEOF;
        FCurrentRecord = -1;  // the engine's cursor stands after the last record
    }
    TRecordBuffer& buf = FBuffers[static_cast<size_t>(FActiveRecord)];
    InitBuffer(buf);
    InternalInitRecord(buf);
    buf.Bookmark.clear();
    CalculateFields(buf);
    FBOF = FEOF = false;
    InternalInsert();
    SetState(dsInsert);
    try {
        // OnNewRecord runs in insert state, so it can set defaults through the fields.
        DoEvent(FOnNewRecord);
    } catch (...) {
        // A failed new-record handler leaves no half-made record behind.
        Cancel();
        throw;
    }
    // Cleared after OnNewRecord, so defaults set there do not count as changes, and
    // CheckBrowseMode cancels a new record that was never touched.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    DoEvent(FAfterInsert);
    DoEvent(FAfterScroll);
}

void TDataSet::CheckRequiredFields() {
    for (TField* f : FFields.FList) {
        // Calculated, read-only and auto-increment fields are skipped; the first null required
        // field gets the focus and the error.
        if (f->FieldKind() != fkData || !f->Required() || f->ReadOnly() || f->DataType() == ftAutoInc) continue;
        if (f->IsNull()) {
            f->FocusControl();
            DatabaseError(Format(DBConsts::SFieldRequired, {f->DisplayLabel()}), this);
        }
    }
}

void TDataSet::UpdateRecord() {
    if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(DBConsts::SNotEditing, this);
    // Controls write their pending text into the fields before anything else reads them.
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::Post() {
    UpdateRecord();
    // Set-key state passes UpdateRecord but has nothing to post.
    if (FState != dsEdit && FState != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoEvent(FBeforePost);
    CheckRequiredFields();
    // InternalPost may be retried through OnPostError, so it must accept the same buffer again.
    CheckOperation([&] { InternalPost(FBuffers[static_cast<size_t>(FActiveRecord)]); }, FOnPostError);
    TRecordBuffer& buf = FBuffers[static_cast<size_t>(FActiveRecord)];
    buf.Flag = bfCurrent;
    FCurrentRecord = FActiveRecord;
    FOldBuffer = TRecordBuffer();
    SetState(dsBrowse);
    // The window is refreshed loosely around where the engine stands after posting.
    Resync(false, false);
    DoEvent(FAfterPost);
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoEvent(FBeforeCancel);
    const bool wasInsert = FState == dsInsert;
    InternalCancel();
    // Dropping the unposted row: it is rotated to the end of the window, and that freed buffer is
    // marked current for reuse.
    if (wasInsert) {
        // Take the new record out of the window and stand on a neighbour.
        std::rotate(FBuffers.begin() + FActiveRecord, FBuffers.begin() + FActiveRecord + 1,
                    FBuffers.begin() + FRecordCount);
        --FRecordCount;
        FBuffers[static_cast<size_t>(FRecordCount)].Flag = bfCurrent;
        if (FActiveRecord >= FRecordCount) FActiveRecord = std::max(0, FRecordCount - 1);
        FCurrentRecord = -1;
        // Otherwise the engine's cursor still stands where the record was
        // to go in, which is where the data set stands again.
        if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
    } else {
        // Edit: the copy taken by Edit puts back the values shown before the changes, and the
        // engine is moved back onto the record.
        FBuffers[static_cast<size_t>(FActiveRecord)] = FOldBuffer;
        FCurrentRecord = -1;
        UpdateCursorPos();
    }
    FOldBuffer = TRecordBuffer();
    SetState(dsBrowse);
    Resync(false, false);
    DoEvent(FAfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    // An unposted insert is only cancelled, never sent to the engine.
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0) DatabaseError(DBConsts::SDataSetEmpty, this);
    CheckCanModify();
    DataEvent(deCheckBrowseMode, 0);
    DoEvent(FBeforeDelete);
    DoEvent(FBeforeScroll);
    CheckOperation(
        [&] {
            // Forces UpdateCursorPos to reposition the engine on the active record, including on
            // each retry.
            FCurrentRecord = -1;
            UpdateCursorPos();
            InternalDelete();
        },
        FOnDeleteError);
    FCurrentRecord = -1;
    SetState(dsBrowse);
    // An edit still open here is dropped, not posted, and the window is rebuilt around the
    // engine's new position.
    Resync(false, false);
    DoEvent(FAfterDelete);
    DoEvent(FAfterScroll);
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    DoEvent(FBeforeRefresh);
    // Forces the engine back onto the active record before it re-reads.
    FCurrentRecord = -1;
    UpdateCursorPos();
    InternalRefresh();
    Resync(false, false);
    DoEvent(FAfterRefresh);
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    if (FState == dsEdit || FState == dsInsert) {
        UpdateRecord();
        // Posts only if something changed; an untouched edit or insert is cancelled.
        if (FModified)
            Post();
        else
            Cancel();
    } else if (FState == dsSetKey) {
        EndSetKey();
    }
}

void TDataSet::InsertRecord(const std::vector<TDBValue>& Values) {
    Insert();
    SetFieldValues(Values);
    Post();
}

void TDataSet::AppendRecord(const std::vector<TDBValue>& Values) {
    Append();
    SetFieldValues(Values);
    Post();
}

void TDataSet::SetFieldValues(const std::vector<TDBValue>& Values) {
    // Values go to fields by position in the field list; a calculated field's entry is skipped,
    // and extra values are ignored.
    for (size_t i = 0; i < Values.size() && i < static_cast<size_t>(FFields.Count()); ++i)
        if (FFields.FList[i]->FieldKind() == fkData) FFields.FList[i]->SetValue(Values[i]);
}

void TDataSet::ClearFields() {
    CheckActive();
    if (FState != dsEdit && FState != dsInsert) DatabaseError(DBConsts::SNotEditing, this);
    DataEvent(deCheckBrowseMode, 0);
    TRecordBuffer& buf = FBuffers[static_cast<size_t>(FActiveRecord)];
    // Every value is nulled and calculated fields are recomputed; the record counts as modified
    // even if it was already empty.
    InternalInitRecord(buf);
    CalculateFields(buf);
    FModified = true;
    DataEvent(deRecordChange, 0);
}

void TDataSet::BeginSetKey() {
    CheckBrowseMode();
    InitBuffer(FKeyBuffer);
    // The key buffer starts all null, and reads are redirected to it until EndSetKey.
    for (TDBValue& v : FKeyBuffer.Values) v = std::monostate{};
    FStateBuffer = &FKeyBuffer;
    SetState(dsSetKey);
}

void TDataSet::EndSetKey() {
    if (FState != dsSetKey) return;
    FStateBuffer = nullptr;
    SetState(dsBrowse);
}

// ---------------------------------------------------------------------------
// Bookmarks

TBookmark TDataSet::GetBookmark() const {
    const TRecordBuffer* b = ActiveBuffer();
    // Null for an empty window and for an inserted or appended row not yet posted, since it has no
    // engine bookmark.
    if (!b || b->Flag != bfCurrent || b->Bookmark.empty()) return nullptr;
    return std::make_shared<const TBookmarkData>(TBookmarkData{FDataSetId, FCursorId, b->Bookmark});
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) const {
    if (!Bookmark || !FActive) return false;
    // A bookmark from another data set or from an earlier open is refused before the engine sees
    // it.
    if (Bookmark->DataSetId != FDataSetId || Bookmark->CursorId != FCursorId) return false;
    return InternalBookmarkValid(Bookmark->Data);
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    CheckBrowseMode();
    if (!BookmarkValid(Bookmark)) DatabaseError(DBConsts::SBookmarkInvalid, this);
    DoEvent(FBeforeScroll);
    InternalGotoBookmark(Bookmark->Data);
    FCurrentRecord = -1;
    // The window is centred on the record, and Resync raises if the record can no longer be
    // fetched or fails the filter.
    Resync(true, true);
    DoEvent(FAfterScroll);
}

int TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const {
    // A null bookmark sorts before any other; results are reduced to -1, 0 or 1.
    if (!Bookmark1 || !Bookmark2) return Bookmark1 ? 1 : Bookmark2 ? -1 : 0;
    const int r = InternalCompareBookmarks(Bookmark1->Data, Bookmark2->Data);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Searching

std::vector<TField*> TDataSet::GetFieldList(const std::string& FieldNames) const {
    std::vector<TField*> out;
    size_t start = 0;
    // The <= lets the piece after the last ';' be read. "A; ;B" gives A and B, since blank pieces
    // are skipped.
    while (start <= FieldNames.size()) {
        size_t end = FieldNames.find(';', start);
        if (end == std::string::npos) end = FieldNames.size();
        const std::string name = Trim(FieldNames.substr(start, end - start));
        if (!name.empty()) out.push_back(FieldByName(name));
        start = end + 1;
    }
    return out;
}

bool TDataSet::ScanFor(const std::vector<TField*>& Fields, const std::vector<TDBValue>& Values,
                       TLocateOptions Options, TRecordBuffer& Found) {
    // A linear scan from the first record through the filter. It stops at the first match and
    // leaves Found holding it.
    if (Fields.empty() || Fields.size() != Values.size())
        DatabaseError("Locate needs one value for each key field", this);
    const bool ci = Options.Contains(loCaseInsensitive);
    const bool partial = Options.Contains(loPartialKey);
    auto matches = [&]() {
        for (size_t i = 0; i < Fields.size(); ++i) {
            const TDBValue v = Fields[i]->Value();
            // Partial key: "Sm" matches "Smith" by comparing the key with the first key.size()
            // characters of the field's text.
            if (partial && Values[i].index() == 4 && v.index() == 4) {
                const std::string& key = std::get<std::string>(Values[i]);
                const std::string head = Fields[i]->AsString().substr(0, key.size());
                if (ci ? !AnsiSameText(head, key) : head != key) return false;
                continue;
            }
            TDBValue key = Values[i];
            // Compare a typed key with the field's own conversion of it.
            if (!IsNullValue(key) && key.index() != v.index() && Fields[i]->DataType() != ftString) {
                try {
                    key = Fields[i]->Coerce(key);
                } catch (const EDatabaseError&) {
                    return false;
                }
            }
            if (!DBValuesEqual(v, key, ci)) return false;
        }
        return true;
    };
    InitBuffer(Found);
    // The scan moves the engine away from the window, which is reported before it starts.
    CursorPosChanged();
    InternalFirst();
    while (FetchRecord(Found, gmNext, true) == grOK) {
        // Field reads inside matches() come from Found.
        TRestore<TRecordBuffer*> buffer(FStateBuffer, &Found);
        if (matches()) return true;
    }
    return false;
}

bool TDataSet::Locate(const std::string& KeyFields, const std::vector<TDBValue>& KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    const std::vector<TField*> fields = GetFieldList(KeyFields);
    TRecordBuffer found;
    // No match: the window and active record are unchanged and no scroll events fire.
    if (!ScanFor(fields, KeyValues, Options, found)) {
        CursorPosChanged();
        return false;
    }
    DoEvent(FBeforeScroll);
    InternalSetToRecord(found);
    Resync(true, true);
    DoEvent(FAfterScroll);
    return true;
}

std::vector<TDBValue> TDataSet::Lookup(const std::string& KeyFields, const std::vector<TDBValue>& KeyValues,
                                       const std::string& ResultFields) {
    CheckBrowseMode();
    const std::vector<TField*> fields = GetFieldList(KeyFields);
    const std::vector<TField*> results = GetFieldList(ResultFields);
    TRecordBuffer found;
    std::vector<TDBValue> out;
    if (ScanFor(fields, KeyValues, {}, found)) {
        // Results are read from the found buffer while the window stays as it was.
        TRestore<TRecordBuffer*> buffer(FStateBuffer, &found);
        for (TField* f : results) out.push_back(f->Value());
    }
    // The scan moved the engine, so it is reported as moved whether or not anything was found.
    CursorPosChanged();
    return out;
}

// ---------------------------------------------------------------------------
// Filters

void TDataSet::SetFilter(const std::string& Value) {
    if (Value == FFilterText) return;
    std::shared_ptr<TFilterExpr> expr;
    // Parsing comes before storing, so a parse error keeps the old filter. Blank text means no
    // expression at all.
    if (!Trim(Value).empty()) expr = TFilterExpr::Parse(Value);
    FFilterText = Value;
    FFilterExpr = std::move(expr);
    if (FActive && FFiltered) ApplyFilter();
}

void TDataSet::SetFiltered(bool Value) {
    if (Value == FFiltered) return;
    FFiltered = Value;
    if (FActive) ApplyFilter();
}

void TDataSet::SetFilterOptions(TFilterOptions Value) {
    if (Value == FFilterOptions) return;
    FFilterOptions = Value;
    if (FActive && FFiltered) ApplyFilter();
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent H) {
    FOnFilterRecord = std::move(H);
    // The handler is reapplied on every set, even if it is the same handler.
    if (FActive && FFiltered) ApplyFilter();
}

void TDataSet::ApplyFilter() {
    // A pending edit is resolved, the engine is told, and First reloads the window and fires the
    // scroll events.
    CheckBrowseMode();
    FilterChanged();
    First();
}

}  // namespace vcl
