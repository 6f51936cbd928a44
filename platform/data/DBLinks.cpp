// Data sources and data links.
#include <algorithm>

#include "DB.h"
#include "SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------------------
// TDataSource

VCL_PUBLISHED(TDataSource, TComponent) {
    B.Property("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(1);
    B.Property("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
    B.Property("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(1);
}

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

// Destroying is called first, so the state changes caused by detaching still reach the links
// through SetState. They fire no OnStateChange or OnDataChange events, and RemoveDataLink skips
// UpdateBufferCount.
TDataSource::~TDataSource() {
    Destroying();
    // Dropping the data set takes the state to dsInactive while the links are still attached, so
    // each link deactivates. Each link's SetDataSource(nullptr) then erases it from FDataLinks,
    // which is how the loop on the back of the list ends.
    SetDataSet(nullptr);
    while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
}

// A data set change goes through two UpdateState calls. The first runs with FDataSet null, which
// gives dsInactive. The second gives the new data set's state, or dsInactive again when Value is
// null.
void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet) {
        FDataSet->RemoveDataSource(this);
        RemoveFreeNotification(FDataSet);
        // The links see the old data set go before the new one comes.
        FDataSet = nullptr;
        // With FDataSet null, UpdateState sets dsInactive, so every link deactivates before the
        // new data set is attached.
        UpdateState();
    }
    FDataSet = Value;
    if (FDataSet) {
        FDataSet->AddDataSource(this);
        // The free notification makes Notification clear FDataSet when that data set is destroyed.
        FreeNotification(FDataSet);
    }
    UpdateState();
}

// Disabling forces dsInactive through UpdateState even while the data set stays open. Enabling
// takes the data set's current state again.
void TDataSource::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateState();
}

// The request is ignored unless AutoEdit is set, the source is browsing and a data set is
// attached; TDataLink::Edit reaches the data set only through here.
void TDataSource::Edit() {
    if (FAutoEdit && FState == dsBrowse && FDataSet) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* ADataSet) const {
    // A null argument never counts as linked, even when this source has no data set.
    return ADataSet && FDataSet == ADataSet;
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // opRemove for the data set arrives because SetDataSet registered a free notification on it.
    if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

// For example, enabled over a data set in dsEdit gives dsEdit; disabled, or with no data set,
// gives dsInactive.
void TDataSource::UpdateState() { SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive); }

// Links hear deUpdateState before any event handler runs. When the old state was dsInactive, for
// example dsInactive to dsBrowse on open, an extra OnDataChange with a null field announces the
// newly visible record.
void TDataSource::SetState(TDataSetState Value) {
    if (Value == FState) return;
    const TDataSetState prior = FState;
    FState = Value;
    NotifyDataLinks(deUpdateState, 0);
    if (ComponentState().Contains(csDestroying)) return;
    CallEvent(FOnStateChange, this);
    if (prior == dsInactive) CallEvent(FOnDataChange, this, static_cast<TField*>(nullptr));
}

// deUpdateState is not forwarded as it arrives: the state is derived again, and links hear about
// it only if it changed. Every other event is dropped while inactive. Links are notified before
// this source's own OnDataChange or OnUpdateData handlers.
void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    if (FState == dsInactive) return;
    NotifyDataLinks(Event, Info);
    switch (Event) {
        // For deFieldChange, Info carries the changed TField pointer.
        case deFieldChange: CallEvent(FOnDataChange, this, reinterpret_cast<TField*>(Info)); break;
        case deRecordChange:
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange: CallEvent(FOnDataChange, this, static_cast<TField*>(nullptr)); break;
        case deUpdateRecord: CallEvent(FOnUpdateData, this); break;
        default: break;
    }
}

void TDataSource::NotifyDataLinks(TDataEvent Event, intptr_t Info) {
    // A link's handler may detach links; walk a copy and skip the gone.
    const std::vector<TDataLink*> links = FDataLinks;
    for (TDataLink* l : links)
        if (std::find(FDataLinks.begin(), FDataLinks.end(), l) != FDataLinks.end()) l->DataEvent(Event, Info);
}

// TDataLink::SetDataSource calls this after detaching the link from any old source and calls
// UpdateState afterwards. The data set recounts its buffers because the new link's BufferCount may
// need more records.
void TDataSource::AddDataLink(TDataLink* Link) {
    FDataLinks.push_back(Link);
    Link->FDataSource = this;
    if (FDataSet) FDataSet->UpdateBufferCount();
}

// A link that is not in the list still has its FDataSource cleared. The buffer count is not
// recomputed while this source is being destroyed.
void TDataSource::RemoveDataLink(TDataLink* Link) {
    auto it = std::find(FDataLinks.begin(), FDataLinks.end(), Link);
    if (it != FDataLinks.end()) FDataLinks.erase(it);
    Link->FDataSource = nullptr;
    if (FDataSet && !ComponentState().Contains(csDestroying)) FDataSet->UpdateBufferCount();
}

// ---------------------------------------------------------------------------
// TDataLink

VCL_IMPLEMENT_CLASS(TDataLink, TPersistent)

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    // Leave without notifications: the descendant is gone already.
    if (FDataSource) FDataSource->RemoveDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

// After relinking, UpdateState derives Active and Editing from the new source's state, which fires
// ActiveChanged and EditingChanged where they changed.
void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (FDataSource) FDataSource->RemoveDataLink(this);
    if (Value) Value->AddDataLink(this);
    UpdateState();
}

void TDataLink::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    UpdateState();
}

// For example, a source in dsInsert with ReadOnly set makes the link active but not editing; no
// source makes it neither.
void TDataLink::UpdateState() {
    SetActive(FDataSource && FDataSource->State() != dsInactive);
    const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
    SetEditing((s == dsEdit || s == dsInsert || s == dsSetKey) && !FReadOnly);
}

// The window is reset to 0 and clamped by UpdateRange before ActiveChanged runs, so descendants
// see a valid FFirstRecord in their handler.
void TDataLink::SetActive(bool Value) {
    if (Value == FActive) return;
    FActive = Value;
    FFirstRecord = 0;
    if (Value) UpdateRange(0);
    ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
    if (Value == FEditing) return;
    FEditing = Value;
    EditingChanged();
}

void TDataLink::SetBufferCount(int32_t Value) {
    // Counts below 1 are raised to 1, so 0 or -3 become 1.
    if (Value < 1) Value = 1;
    if (Value == FBufferCount) return;
    FBufferCount = Value;
    if (TDataSet* ds = DataSet()) {
        ds->UpdateBufferCount();
        if (FActive) UpdateRange(0);
    }
}

// The window is shifted by the data set's scroll and then clamped so the active record stays
// visible. Example: buffer 5, record count 10, active 7, first 0, scroll 0 gives lo = 3 and hi =
// min(7, 5) = 5. first is raised to 3, so buffers 3..7 are shown with the active one last.
void TDataLink::UpdateRange(int32_t DataSetScroll) {
    TDataSet* ds = DataSet();
    if (!ds) return;
    int32_t first = FFirstRecord - DataSetScroll;
    const int32_t active = ds->FActiveRecord;
    const int32_t lo = std::max(0, active - FBufferCount + 1);
    const int32_t hi = std::min(active, std::max(0, ds->FRecordCount - FBufferCount));
    if (first > hi) first = hi;
    if (first < lo) first = lo;
    if (first < 0) first = 0;
    FFirstRecord = first;
}

// The result is relative to the window: with the data set's active record at 7 and first at 3 it
// gives 4. An inactive link gives 0.
int32_t TDataLink::ActiveRecord() const {
    TDataSet* ds = DataSet();
    if (!FActive || !ds) return 0;
    return ds->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int32_t Value) {
    // The window-relative index becomes a data set buffer index by adding FFirstRecord.
    if (TDataSet* ds = DataSet(); FActive && ds) ds->SetActiveRecordIndex(Value + FFirstRecord);
}

// With buffer 5 and first 3, ten records give 5 and six records give 3. The result is never
// negative.
int32_t TDataLink::RecordCount() const {
    TDataSet* ds = DataSet();
    if (!FActive || !ds) return 0;
    return std::max(0, std::min(FBufferCount, ds->FRecordCount - FFirstRecord));
}

// The editing flag is returned after the request, so a read-only link, or a data set that stays
// out of an edit state, yields false.
bool TDataLink::Edit() {
    if (!FReadOnly && FDataSource) FDataSource->Edit();
    return FEditing;
}

// While UpdateData writes values back, field and record change events caused by those writes do
// not reach RecordChanged and so cannot overwrite what is being saved. The flag is cleared before
// an exception is rethrown.
void TDataLink::UpdateRecord() {
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

// With no data set, Bof and Eof both report true and MoveBy moves 0.
bool TDataLink::Bof() const { return DataSet() ? DataSet()->Bof() : true; }
bool TDataLink::Eof() const { return DataSet() ? DataSet()->Eof() : true; }
int32_t TDataLink::MoveBy(int32_t Distance) { return DataSet() ? DataSet()->MoveBy(Distance) : 0; }

// The default handling of a scroll repaints as a full data set change.
void TDataLink::DataSetScrolled(int32_t) { DataSetChanged(); }

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
    switch (Event) {
        case deUpdateState: UpdateState(); break;
        case deFieldChange:
        case deRecordChange:
            if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
            break;
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange: {
            if (!FActive) break;
            // Example: oldFirst 3 and a scroll of 1 give first 2 before clamping. If it stays 2,
            // DataSetScrolled gets 2 - 3 + 1 = 0, meaning the window moved with the data set and
            // nothing shifted in view.
            const int32_t oldFirst = FFirstRecord;
            const int32_t scroll = Event == deDataSetScroll ? static_cast<int32_t>(Info) : 0;
            UpdateRange(scroll);
            if (Event == deDataSetChange)
                DataSetChanged();
            else if (Event == deLayoutChange)
                LayoutChanged();
            else
                DataSetScrolled(FFirstRecord - oldFirst + scroll);
            break;
        }
        case deUpdateRecord: UpdateRecord(); break;
        case deCheckBrowseMode: CheckBrowseMode(); break;
        case deFocusControl: {
            // FocusControl takes the pointer by reference and may clear it; the cleared value is
            // not read back here.
            TField* f = reinterpret_cast<TField*>(Info);
            FocusControl(f);
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------------------
// TFieldDataLink

VCL_IMPLEMENT_CLASS(TFieldDataLink, TDataLink)

void TFieldDataLink::SetFieldName(const std::string& Value) {
    if (Value == FFieldName) return;
    FFieldName = Value;
    UpdateField();
}

// The field is looked up only while active, so closing the data set clears it. A name FindField
// does not know also leaves it null.
void TFieldDataLink::UpdateField() {
    TField* f = nullptr;
    if (Active() && !FFieldName.empty()) f = DataSet()->FindField(FFieldName);
    SetField(f);
}

// CanModify depends on the field, so EditingChanged recomputes LinkEditing. RecordChanged(nullptr)
// then redisplays for the new field.
void TFieldDataLink::SetField(TField* Value) {
    if (Value == FField) return;
    FField = Value;
    EditingChanged();
    RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

bool TFieldDataLink::Edit() {
    // The source is asked to edit only when this field can be modified. The returned flag already
    // requires CanModify.
    if (CanModify()) TDataLink::Edit();
    return FLinkEditing;
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

// Each change of the editing state discards the modified mark, so values typed before it are not
// written by UpdateData.
void TFieldDataLink::SetLinkEditing(bool Value) {
    if (Value == FLinkEditing) return;
    FLinkEditing = Value;
    FModified = false;
    CallEvent(FOnEditingChange, this);
}

void TFieldDataLink::ActiveChanged() {
    // Opening or closing shows a new record even when the field stays.
    TField* old = FField;
    UpdateField();
    // When UpdateField changed the field, SetField has already called RecordChanged. The call here
    // covers the unchanged case, so either way the display is refreshed once.
    if (FField == old) RecordChanged(nullptr);
    CallEvent(FOnActiveChange, this);
}

// For example, a data set in dsEdit with a field that cannot be modified gives false.
void TFieldDataLink::EditingChanged() { SetLinkEditing(TDataLink::Editing() && CanModify()); }

void TFieldDataLink::FocusControl(TField*& Field) {
    // Only a request for this link's field is handled. A control that is not a TWinControl, or
    // cannot take focus, leaves Field as it is.
    if (!Field || Field != FField) return;
    if (auto* c = dynamic_cast<TWinControl*>(FControl); c && c->CanFocus()) {
        Field = nullptr;
        c->SetFocus();
    }
}

// A layout change re-resolves the field by its name.
void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* Field) {
    // A null Field means the whole record. A change of a different field is ignored, and the
    // modified mark is kept.
    if (Field && Field != FField) return;
    CallEvent(FOnDataChange, this);
    FModified = false;
}

void TFieldDataLink::UpdateData() {
    // Nothing is written back unless the value was marked modified. The mark is cleared even when
    // no field is bound.
    if (!FModified) return;
    if (FField) CallEvent(FOnUpdateData, this);
    FModified = false;
}

}  // namespace vcl
