// DBCtrls.h - the platform's data-aware controls: a label (TDBText), an
// edit (TDBEdit), a check box (TDBCheckBox), an image (TDBImage) and the
// ten-button navigator (TDBNavigator).
//
//     auto* name = new TDBEdit(Form);
//     name->SetParent(Form);
//     name->SetDataSource(Source);
//     name->SetDataField("NAME");
//
// Each control holds a TFieldDataLink to one field of the data source's
// data set and shows the current record's value.  Typing into an edit (or
// clicking a check box) puts the data set into edit mode when the source
// has AutoEdit; the value goes into the field when the control loses the
// focus or the record is posted; Escape brings back the field's value.
// Controls clear their DataSource when the source is freed, and answer
// CM_GETDATALINK with their link.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DB.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

namespace vcl {

class TPicture;

// The data-source plumbing every data-aware control shares: the link and
// the free notification of the source.
template <class Base>
class TDBControl : public Base {
public:
    explicit TDBControl(TComponent* AOwner) : Base(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
        FDataLink->SetControl(this);
    }
    ~TDBControl() override {
        this->Destroying();
        FDataLink.reset();
    }
    std::string DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value) { FDataLink->SetFieldName(Value); }
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value) {
        if (Value == DataSource()) return;
        if (DataSource()) this->RemoveFreeNotification(DataSource());
        FDataLink->SetDataSource(Value);
        if (Value) this->FreeNotification(Value);
    }
    TField* Field() const { return FDataLink->Field(); }
    TFieldDataLink* DataLink() const { return FDataLink.get(); }
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CM_GETDATALINK) {
            Message.Result = reinterpret_cast<LRESULT>(static_cast<TDataLink*>(FDataLink.get()));
            return;
        }
        Base::WndProc(Message);
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        Base::Notification(AComponent, Operation);
        if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
    }
    std::unique_ptr<TFieldDataLink> FDataLink;
};

// A label showing the field's display text.
class TDBText : public TDBControl<TCustomLabel> {
    VCL_DECLARE_CLASS(TDBText)
public:
    explicit TDBText(TComponent* AOwner);

private:
    void DataChange();
};

// An edit of the field: the display text while it has no focus, the edit
// text while it has.
class TDBEdit : public TDBControl<TCustomEdit> {
    VCL_DECLARE_CLASS(TDBEdit)
public:
    explicit TDBEdit(TComponent* AOwner);
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value);

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void Change() override;
    void DoEnter() override;
    void DoExit() override;
    bool WantsKey(uint16_t Key, TShiftState Shift) const override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();
    bool FShowing = false;  // the text is being set from the field
    bool FFocused = false;
};

// A check box bound to a Boolean field, or to a text field whose value is
// one of ValueChecked / ValueUnchecked (semicolon-separated; the first
// entry is written).  NULL shows grayed.
class TDBCheckBox : public TDBControl<TCustomCheckBox> {
    VCL_DECLARE_CLASS(TDBCheckBox)
public:
    explicit TDBCheckBox(TComponent* AOwner);
    const std::string& ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const std::string& Value);
    const std::string& ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const std::string& Value);
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    // A click changes the field only when the link can edit.
    void Toggle() override;

private:
    void DataChange();
    void UpdateData();
    std::string FValueChecked = "True";
    std::string FValueUnchecked = "False";
    bool FShowing = false;
};

// A picture from a blob field, drawn at the top-left, centred or stretched.
// The picture goes back into the field (in its own format) when the record
// is written; an empty picture clears it.  A blob that is no picture shows
// nothing.  Ctrl+C / Ctrl+X / Ctrl+V use the clipboard.
class TDBImage : public TDBControl<TCustomControl> {
    VCL_DECLARE_CLASS(TDBImage)
public:
    explicit TDBImage(TComponent* AOwner);
    ~TDBImage() override;
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool AutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool Value);
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    TPicture* Picture() const { return FPicture.get(); }
    void LoadPicture();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

protected:
    void Paint() override;
    void KeyPress(char32_t& Key) override;
    void DblClick() override;

private:
    void DataChange();
    void UpdateData();
    std::unique_ptr<TPicture> FPicture;
    bool FCenter = true, FStretch = false, FAutoDisplay = true;
    bool FLoaded = false, FLoading = false;
};

// The ten-button navigator.
VCL_ENUM(TNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh)
using TNavButtonSet = Set<TNavigateBtn>;
using TNavClick = std::function<void(TObject* Sender, TNavigateBtn Button)>;

class TDBNavigator : public TCustomPanel {
    VCL_DECLARE_CLASS(TDBNavigator)
public:
    explicit TDBNavigator(TComponent* AOwner);
    ~TDBNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    TNavButtonSet VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TNavButtonSet Value);
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }
    // The button's control (a graphic button; Enabled tells its state).
    TControl* Button(TNavigateBtn Index) const;
    // Runs a button's action: BeforeAction (which may raise EAbort to stop
    // it), the action, OnClick.
    void BtnClick(TNavigateBtn Index);

    const TNavClick& BeforeAction() const { return FBeforeAction; }
    void SetBeforeAction(TNavClick H) { FBeforeAction = std::move(H); }
    const TNavClick& OnNavClick() const { return FOnNavClick; }
    void SetOnNavClick(TNavClick H) { FOnNavClick = std::move(H); }

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void GetChildren(const std::function<void(TComponent*)>&, TComponent*) override {}
    void WndProc(TMessage& Message) override;
    void UpdateButtons();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    class TNavButton;
    class TNavLink;
    void Layout(int32_t Width, int32_t Height);
    std::unique_ptr<TNavLink> FDataLink;
    TNavButton* FButtons[10] = {};
    TNavButtonSet FVisibleButtons;
    bool FConfirmDelete = true;
    TNavClick FBeforeAction, FOnNavClick;
};

}  // namespace vcl
