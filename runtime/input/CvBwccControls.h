// CvBwccControls.h - a check box and a radio button drawn in the chiselled
// look of the old Borland dialog controls.
//
//     auto* c = new TCvBwccCheckbox(Form);
//     c->SetParent(Form);
//     c->SetCaption("Backup");
//     c->SetState(cbGrayed);           // fires OnClick, as every change does
//     auto* r = new TCvBwccRadioButton(Form);
//     r->SetGroupIndex(1);             // unchecks its siblings of group 1
//
// The check box is a raised square (a black, sunken one while pressed)
// with a check mark in CheckColor or a grey square for cbGrayed; the radio
// button a raised diamond, sunken when checked, with a dot.  The caption
// stands at x = 18.  A click or the space bar toggles the check box (a
// grayed one becomes checked) and checks the radio button; a release
// outside the control changes nothing.  Entering a radio button, by the
// mouse or the keyboard, checks it; only the checked button of a group is
// a tab stop.  Both look the same whether enabled or not.  Changes paint
// at once while the control has a window.
#pragma once

#include <cstdint>

#include "StdCtrls.h"

namespace corvane {

// What both controls share: About, CheckColor, the pressed look that
// follows the captured mouse and the space bar, the focus flag, and the
// caption with its focus frame.
class TCvBwccControl : public vcl::TCustomControl {
    VCL_DECLARE_CLASS(TCvBwccControl)
public:
    explicit TCvBwccControl(vcl::TComponent* AOwner);

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    vcl::TColor CheckColor() const { return FCheckColor; }
    void SetCheckColor(vcl::TColor Value);
    // Shown pressed (while the mouse or the space bar holds it).
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    bool HasFocusFlag() const { return FFocused; }

protected:
    // A release inside or the space bar: the control's own state change.
    virtual void Toggle() = 0;
    // Paints at once, while there is a window to paint on.
    void PaintNow();
    // The caption at x = 18 and its focus frame, for a box around y = M.
    void PaintCaption(int32_t M);
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, vcl::TShiftState Shift) override;
    void KeyUp(uint16_t& Key, vcl::TShiftState Shift) override;
    void DoEnter() override;
    void DoExit() override;

private:
    uint8_t FAbout = 0;
    bool FDown = false;
    bool FFocused = false;
    vcl::TColor FCheckColor = vcl::clBlack;
};

class TCvBwccCheckbox : public TCvBwccControl {
    VCL_DECLARE_CLASS(TCvBwccCheckbox)
public:
    explicit TCvBwccCheckbox(vcl::TComponent* AOwner) : TCvBwccControl(AOwner) {}

    bool Checked() const { return GetChecked(); }
    bool GetChecked() const { return FState == vcl::cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? vcl::cbChecked : vcl::cbUnchecked); }
    vcl::TCheckBoxState State() const { return FState; }
    void SetState(vcl::TCheckBoxState Value);

protected:
    void Paint() override;
    void Toggle() override { SetChecked(!Checked()); }

private:
    vcl::TCheckBoxState FState = vcl::cbUnchecked;
};

class TCvBwccRadioButton : public TCvBwccControl {
    VCL_DECLARE_CLASS(TCvBwccRadioButton)
public:
    explicit TCvBwccRadioButton(vcl::TComponent* AOwner) : TCvBwccControl(AOwner) {}

    bool Checked() const { return FChecked; }
    // Checking unchecks the buttons of the same parent and GroupIndex and
    // fires OnClick; unchecking fires nothing.
    void SetChecked(bool Value);
    uint8_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(uint8_t Value) { FGroupIndex = Value; }
    void TurnSiblingsOff();

protected:
    void Paint() override;
    void Toggle() override {
        if (!FChecked) SetChecked(true);
    }
    void DoEnter() override;

private:
    bool FChecked = false;
    uint8_t FGroupIndex = 0;
};

}  // namespace corvane
