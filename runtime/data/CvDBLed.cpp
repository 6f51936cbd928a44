/*
 * Binds the lamp to one field in both directions. The data-change callback lights it from
 * GetFieldState, and the update-data callback writes the lamp's state back when the link updates
 * the record. ValueChecked and ValueUnchecked hold semicolon-separated texts for non-Boolean
 * fields, and changing either one re-evaluates the lamp at once. DoExit pushes any pending change
 * through the link before focus leaves, and keeps the focus if that fails.
 */
#include "CvDBLed.h"

#include "SysUtils.h"

namespace corvane {

using namespace vcl;


VCL_PUBLISHED(TCvDBLed, TCvCustomLed) {
    B.Property("DataField", &TCvDBLed::DataField, &TCvDBLed::SetDataField).DefaultStr("");
    B.Property("DataSource", &TCvDBLed::DataSource, &TCvDBLed::SetDataSource);
    B.Property("ReadOnly", &TCvDBLed::ReadOnly, &TCvDBLed::SetReadOnly).Default(0);
    B.Property("ValueChecked", &TCvDBLed::ValueChecked, &TCvDBLed::SetValueCheck);
    B.Property("ValueUnchecked", &TCvDBLed::ValueUnchecked, &TCvDBLed::SetValueUncheck);
    B.Property("HighColor", &TCvDBLed::HighColor, &TCvDBLed::SetHighColor).Idents(ColorIdents());
    B.Property("LowColor", &TCvDBLed::LowColor, &TCvDBLed::SetLowColor).Idents(ColorIdents());
    B.Property("BorderHighColor", &TCvDBLed::BorderHighColor, &TCvDBLed::SetBorderHighColor).Idents(ColorIdents());
    B.Property("BorderLowColor", &TCvDBLed::BorderLowColor, &TCvDBLed::SetBorderLowColor).Idents(ColorIdents());
    B.Property("BorderWidth", &TCvDBLed::BorderWidth, &TCvDBLed::SetBorder);
}

TCvDBLed::TCvDBLed(TComponent* AOwner) : TCvCustomLed(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    TControlStyle style = ControlStyle();
    style.Include(csReplicatable);
    SetControlStyle(style);
    // Starts unlit, the same state that an absent field or a NULL value gives.
    SetHigh(false);
    FDataLink->SetControl(this);
    FDataLink->SetOnDataChange([this](TObject* Sender) { DataChange(Sender); });
    FDataLink->SetOnUpdateData([this](TObject* Sender) { UpdateData(Sender); });
}

TCvDBLed::~TCvDBLed() {
    Destroying();
    FDataLink.reset();
}

void TCvDBLed::SetDataSource(TDataSource* Value) {
    if (Value == DataSource()) return;
    if (DataSource()) RemoveFreeNotification(DataSource());
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
}

void TCvDBLed::Notification(TComponent* AComponent, TOperation Operation) {
    TCvCustomLed::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

bool TCvDBLed::ValueMatch(const std::string& List, const std::string& Value) { return ValueInList(List, Value); }

bool TCvDBLed::GetFieldState() const {
    TField* f = FDataLink->Field();
    // A missing field or a NULL value yields false before any type test, so the two branches below
    // only see real values.
    if (!f || f->IsNull()) return false;
    if (f->DataType() == ftBoolean) return f->AsBoolean();
    // Only ValueChecked decides the lit state; ValueUnchecked matters only when writing back. For
    // example, with "open;pending" a field text of "Pending" lights the lamp.
    return ValueMatch(FValueCheck, f->AsString());
}

void TCvDBLed::DataChange(TObject*) { SetHigh(GetFieldState()); }

void TCvDBLed::UpdateData(TObject*) {
    TField* f = FDataLink->Field();
    if (!f) return;
    if (f->DataType() == ftBoolean) {
        // A Boolean field takes the lamp's state directly, and both value lists are ignored.
        f->SetAsBoolean(Highlighted());
        return;
    }
    // An empty value list has nothing to write: the field keeps its value
    // rather than receiving an empty text.
    const std::string text = FirstListEntry(Highlighted() ? FValueCheck : FValueUncheck);
    if (!text.empty()) f->SetAsString(text);
}

void TCvDBLed::SetValueCheck(const std::string& Value) {
    FValueCheck = Value;
    // Re-evaluates at once, so the lamp follows the new list without waiting for the next record
    // change.
    DataChange(this);
}

void TCvDBLed::SetValueUncheck(const std::string& Value) {
    FValueUncheck = Value;
    DataChange(this);
}

void TCvDBLed::DoExit() {
    try {
        FDataLink->UpdateRecord();
    } catch (...) {
        // If writing the record throws, focus returns to the lamp and the error propagates, so the
        // base DoExit does not run.
        SetFocus();
        throw;
    }
    TCvCustomLed::DoExit();
}

void TCvDBLed::WndProc(TMessage& Message) {
    if (Message.Msg == CM_GETDATALINK) {
        Message.Result = reinterpret_cast<LRESULT>(static_cast<TDataLink*>(FDataLink.get()));
        return;
    }
    TCvCustomLed::WndProc(Message);
}

}  // namespace corvane
