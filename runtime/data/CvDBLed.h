// CvDBLed.h - the lamp bound to a field: lit when the field's value is one
// of the checked values.
//
//     auto* led = new TCvDBLed(Form);
//     led->SetParent(Form);
//     led->SetDataSource(Source);
//     led->SetDataField("STATUS");
//     led->SetValueChecked("open;pending");   // either text lights it
//
// A Boolean field lights the lamp exactly when True.  Any other field is
// compared by its text (AsString) with the semicolon-separated entries of
// ValueChecked, ignoring case and blanks around the entries.  NULL leaves
// the lamp unlit.  Writing back (when the link writes a modified record)
// puts Highlighted into a Boolean field, otherwise the first entry of
// ValueChecked or ValueUnchecked.
#pragma once

#include <memory>
#include <string>

#include "CvLed.h"
#include "DB.h"

namespace corvane {

class TCvDBLed : public TCvCustomLed {
    VCL_DECLARE_CLASS(TCvDBLed)
public:
    explicit TCvDBLed(vcl::TComponent* AOwner);
    ~TCvDBLed() override;

    std::string DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value) { FDataLink->SetFieldName(Value); }
    vcl::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(vcl::TDataSource* Value);
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    const std::string& ValueChecked() const { return FValueCheck; }
    void SetValueCheck(const std::string& Value);
    void SetValueChecked(const std::string& Value) { SetValueCheck(Value); }
    const std::string& ValueUnchecked() const { return FValueUncheck; }
    void SetValueUncheck(const std::string& Value);
    void SetValueUnchecked(const std::string& Value) { SetValueUncheck(Value); }
    vcl::TField* Field() const { return FDataLink->Field(); }
    vcl::TFieldDataLink* DataLink() const { return FDataLink.get(); }

    // Lit or not for the current record.
    bool GetFieldState() const;
    // True when one of the semicolon-separated entries of List equals Value
    // (ignoring case; entries are trimmed).
    static bool ValueMatch(const std::string& List, const std::string& Value);
    void WndProc(vcl::TMessage& Message) override;

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
    void DoExit() override;

private:
    void DataChange(vcl::TObject* Sender);
    void UpdateData(vcl::TObject* Sender);
    std::unique_ptr<vcl::TFieldDataLink> FDataLink;
    std::string FValueCheck = "Wahr";
    std::string FValueUncheck = "Falsch";
};

}  // namespace corvane
