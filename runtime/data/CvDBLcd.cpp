/*
 * Binds the segment display to one field through a field data link. The link's data-change
 * callback reads the field's display text, and SetText stores it upper-cased and repaints; Paint
 * then draws the stored text. SetDataSource and Notification keep a free notification on the
 * current data source, so the link is cleared when that source is destroyed.
 */
#include "CvDBLcd.h"

#include "SysUtils.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvDBLCD, TCustomCvLcd) {
    B.Property("DataField", &TCvDBLCD::DataField, &TCvDBLCD::SetDataField).DefaultStr("");
    B.Property("DataSource", &TCvDBLCD::DataSource, &TCvDBLCD::SetDataSource);
}

TCvDBLCD::TCvDBLCD(TComponent* AOwner) : TCustomCvLcd(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    TControlStyle style = ControlStyle();
    style.Include(csReplicatable);
    SetControlStyle(style);
    FDataLink->SetControl(this);
    FDataLink->SetOnDataChange([this](TObject* Sender) { DataChange(Sender); });
}

TCvDBLCD::~TCvDBLCD() {
    Destroying();
    FDataLink.reset();
}

void TCvDBLCD::SetDataSource(TDataSource* Value) {
    if (Value == DataSource()) return;
    if (DataSource()) RemoveFreeNotification(DataSource());
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
}

void TCvDBLCD::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomCvLcd::Notification(AComponent, Operation);
    // FDataLink is tested because the destructor resets it, and a notification can still arrive
    // afterwards.
    if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

std::string TCvDBLCD::GetFieldText() const {
    if (TField* f = FDataLink->Field()) return f->DisplayText();
    // Without a field, the designer shows the control's own name so an unbound display is not
    // blank; at run time the result is empty.
    return IsDesigning() ? Name() : std::string();
}

void TCvDBLCD::DataChange(TObject*) { SetText(GetFieldText()); }

void TCvDBLCD::SetText(const std::string& Value) {
    FText = UpperCase(Value);
    QuickRepaint();
}

void TCvDBLCD::Paint() {
    if (!BeginLcdPaint()) return;
    PaintLine(FText, 1, false);
}

void TCvDBLCD::WndProc(TMessage& Message) {
    if (Message.Msg == CM_GETDATALINK) {
        // The link is returned as a TDataLink pointer, and the message is not passed on to the
        // base class.
        Message.Result = reinterpret_cast<LRESULT>(static_cast<TDataLink*>(FDataLink.get()));
        return;
    }
    TCustomCvLcd::WndProc(Message);
}

}  // namespace corvane
