// CvExtButtonEdit.h - the button edit with one or two small buttons.
//
//     auto* e = new TCvExtButtonEdit(Form);
//     e->SetParent(Form);
//     e->SetTwoButtons(true);                    // stacked, like a spin button
//     e->SetOnButton1Click([](TObject*) { ... });
//     e->SetOnButton2Click([](TObject*) { ... });
//
// TCvEditButton holds the buttons (repeating speed buttons, each with its
// glyph and click event), stacked or side by side; its width follows
// ButtonWidth and the button count.  The edit around it behaves as the
// button edit (formatting rectangle, minimum height, ShowAlways, Return).
#pragma once

#include <cstdint>

#include "CvButtonEdit.h"
#include "CvRepeatedButton.h"

namespace corvane {

class TCvEditButton : public vcl::TWinControl {
    VCL_DECLARE_CLASS(TCvEditButton)
public:
    explicit TCvEditButton(vcl::TComponent* AOwner);

    vcl::TBitmap* Glyph1() const { return FButton1->Glyph(); }
    // nullptr is ignored.
    void SetGlyph1(const vcl::TBitmap* Value);
    vcl::TBitmap* Glyph2() const { return FButton2->Glyph(); }
    void SetGlyph2(const vcl::TBitmap* Value);
    vcl::TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(vcl::TWinControl* Value);
    bool Horizontal() const { return FHorizontal; }
    void SetHorizontal(bool Value);
    // 8..100; other values are ignored.
    int32_t ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int32_t Value);
    void SetBW(int32_t Value) { SetButtonWidth(Value); }
    bool TwoButtons() const { return FTwoButtons; }
    void SetTwoButtons(bool Value);
    void SetTwo(bool Value) { SetTwoButtons(Value); }
    bool Repeated() const { return FButton1->Repeated(); }
    void SetRepeated(bool Value);

    const vcl::TNotifyEvent& On1Click() const { return FOn1Click; }
    void SetOn1Click(vcl::TNotifyEvent H) { FOn1Click = std::move(H); }
    const vcl::TNotifyEvent& On2Click() const { return FOn2Click; }
    void SetOn2Click(vcl::TNotifyEvent H) { FOn2Click = std::move(H); }

    TCvRepeatedSpeedButton* Button1() const { return FButton1; }
    TCvRepeatedSpeedButton* Button2() const { return FButton2; }
    TCvRepeatedSpeedButton* FocusedButton() const { return FFocusedButton; }

    // Lays the buttons out in W x H and gives W the control's width.
    void AdjustSize(int32_t& W, int32_t& H);
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void Loaded() override;
    void WndProc(vcl::TMessage& Message) override;

protected:
    void KeyDown(uint16_t& Key, vcl::TShiftState Shift) override;
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    TCvRepeatedSpeedButton* CreateButton();
    void BtnMouseDown(TCvRepeatedSpeedButton* Button, vcl::TMouseButton MouseButton);
    void BtnClick(vcl::TObject* Sender);
    void SetFocusBtn(TCvRepeatedSpeedButton* Button);
    void ReapplyBounds() { SetBounds(Left(), Top(), Width(), Height()); }

    TCvRepeatedSpeedButton* FButton1 = nullptr;
    TCvRepeatedSpeedButton* FButton2 = nullptr;
    TCvRepeatedSpeedButton* FFocusedButton = nullptr;
    vcl::TWinControl* FFocusControl = nullptr;
    vcl::TNotifyEvent FOn1Click, FOn2Click;
    bool FHorizontal = false;
    int32_t FButtonWidth = 15;
    bool FTwoButtons = false;
};

class TCvExtCustomButtonEdit : public vcl::TCustomEdit {
    VCL_DECLARE_CLASS(TCvExtCustomButtonEdit)
public:
    explicit TCvExtCustomButtonEdit(vcl::TComponent* AOwner);
    ~TCvExtCustomButtonEdit() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    vcl::TBitmap* Glyph1() const { return FButton->Glyph1(); }
    void SetGlyph1(const vcl::TBitmap* Value) { FButton->SetGlyph1(Value); }
    vcl::TBitmap* Glyph2() const { return FButton->Glyph2(); }
    void SetGlyph2(const vcl::TBitmap* Value) { FButton->SetGlyph2(Value); }
    bool Horizontal() const { return FButton->Horizontal(); }
    void SetHorizontal(bool Value);
    int32_t ButtonWidth() const { return FButton->ButtonWidth(); }
    void SetButtonWidth(int32_t Value);
    bool TwoButtons() const { return FButton->TwoButtons(); }
    void SetTwoButtons(bool Value);
    bool ShowAlways() const { return FCore.ShowAlways(); }
    void SetShowAlways(bool Value) { FCore.SetShowAlways(Value); }
    bool RepeatedButtons() const { return FButton->Repeated(); }
    void SetRepeatedButtons(bool Value) { FButton->SetRepeated(Value); }
    const vcl::TNotifyEvent& OnButton1Click() const { return FOnButton1Click; }
    void SetOnButton1Click(vcl::TNotifyEvent H) { FOnButton1Click = std::move(H); }
    const vcl::TNotifyEvent& OnButton2Click() const { return FOnButton2Click; }
    void SetOnButton2Click(vcl::TNotifyEvent H) { FOnButton2Click = std::move(H); }
    TCvEditButton* EditButton() const { return FButton; }

    // The buttons' clicks: the edit takes the focus, then the event.
    virtual void Btn1Click();
    virtual void Btn2Click();
    void Loaded() override;
    void GetChildren(const std::function<void(vcl::TComponent*)>& Proc, vcl::TComponent* Root) override;
    void WndProc(vcl::TMessage& Message) override;

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void CreateWindowDone() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyPress(char32_t& Key) override;

private:
    // Passes a layout change on and places the buttons again.
    void Relayout();
    uint8_t FAbout = 0;
    vcl::TNotifyEvent FOnButton1Click, FOnButton2Click;
    TCvEditButton* FButton;
    TCvButtonEditCore FCore;
};

class TCvExtButtonEdit : public TCvExtCustomButtonEdit {
    VCL_DECLARE_CLASS(TCvExtButtonEdit)
public:
    explicit TCvExtButtonEdit(vcl::TComponent* AOwner) : TCvExtCustomButtonEdit(AOwner) {}
};

}  // namespace corvane
