// CvDBLcd.h - the segment LCD bound to a field: it shows the field's
// display text of the current record, upper case.
//
//     auto* lcd = new TCvDBLCD(Form);
//     lcd->SetParent(Form);
//     lcd->SetDataSource(Source);
//     lcd->SetDataField("PRICE");           // 12.5 shows "12.5" with a point
//
// Read-only: nothing is written back.  In the designer, without a field,
// the display shows its own name.
#pragma once

#include <memory>
#include <string>

#include "CvLcd.h"
#include "DB.h"

namespace corvane {

class TCvDBLCD : public TCustomCvLcd {
    VCL_DECLARE_CLASS(TCvDBLCD)
public:
    explicit TCvDBLCD(vcl::TComponent* AOwner);
    ~TCvDBLCD() override;

    std::string DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value) { FDataLink->SetFieldName(Value); }
    vcl::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(vcl::TDataSource* Value);
    vcl::TField* Field() const { return FDataLink->Field(); }
    vcl::TFieldDataLink* DataLink() const { return FDataLink.get(); }

    // The text shown (upper case).
    std::string GetText() const override { return FText; }
    void SetText(const std::string& Value) override;
    // The field's display text, the name in the designer, or "".
    std::string GetFieldText() const;
    void WndProc(vcl::TMessage& Message) override;

protected:
    void Paint() override;
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    void DataChange(vcl::TObject* Sender);
    std::unique_ptr<vcl::TFieldDataLink> FDataLink;
    std::string FText;
};

}  // namespace corvane
