// Spin.h - the spin button (two stacked arrow buttons) and the spin edit
// (an edit for whole numbers with a spin button at its right edge).
//
//     auto* year = new TSpinEdit(Form);
//     year->SetParent(Form);
//     year->SetMinValue(1980);
//     year->SetMaxValue(2010);
//     year->SetValue(1999);             // held arrows repeat: after 400 ms,
//                                       // then every 100 ms
//
// The arrows repeat while held on the window-message timer.  The spin edit
// accepts digits, signs and the decimal separator only; Up and Down step
// it by Increment; MinValue and MaxValue bound it unless they are equal.
#pragma once

#include <cstdint>
#include <functional>

#include "Buttons.h"
#include "StdCtrls.h"

namespace vcl {

class TTimer;

// The height an edit needs for its font: the font's character height, a
// quarter of the smaller of the system font's and the font's, four border
// widths and two pixels.
int32_t EditMinHeight(const TFont* Font);

// A speed button that clicks again and again while it is held: first after
// 400 ms, then every 100 ms, while it is drawn down and holds the mouse.
class TTimerSpeedButton : public TSpeedButton {
    VCL_DECLARE_CLASS(TTimerSpeedButton)
public:
    explicit TTimerSpeedButton(TComponent* AOwner);
    // Draws a focus frame inside the face (the focused arrow of a spin
    // button that has the focus).
    bool FocusRect() const { return FFocusRect; }
    void SetFocusRect(bool Value);
    bool AllowTimer() const { return FAllowTimer; }
    void SetAllowTimer(bool Value) { FAllowTimer = Value; }
    TTimer* RepeatTimer() const { return FRepeatTimer; }

    static constexpr uint32_t InitRepeatPause = 400;
    static constexpr uint32_t RepeatPause = 100;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    void TimerExpired(TObject* Sender);
    TTimer* FRepeatTimer = nullptr;
    bool FFocusRect = false;
    bool FAllowTimer = true;
};

// Two arrow buttons stacked, the upper one half the height: a click on the
// upper one runs OnUpClick, on the lower one OnDownClick.  A press moves
// the focus to FocusControl (or to the spin button itself when it is a tab
// stop).  With the focus, Up and Down click the arrows and Space clicks the
// focused one.
class TSpinButton : public TWinControl {
    VCL_DECLARE_CLASS(TSpinButton)
public:
    explicit TSpinButton(TComponent* AOwner);

    TBitmap* UpGlyph() const { return FUpButton->Glyph(); }
    // nullptr puts back the standard arrow.
    void SetUpGlyph(const TBitmap* Value);
    TNumGlyphs UpNumGlyphs() const { return FUpButton->NumGlyphs(); }
    void SetUpNumGlyphs(TNumGlyphs Value) { FUpButton->SetNumGlyphs(Value); }
    TBitmap* DownGlyph() const { return FDownButton->Glyph(); }
    void SetDownGlyph(const TBitmap* Value);
    TNumGlyphs DownNumGlyphs() const { return FDownButton->NumGlyphs(); }
    void SetDownNumGlyphs(TNumGlyphs Value) { FDownButton->SetNumGlyphs(Value); }
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);

    TTimerSpeedButton* UpButton() const { return FUpButton; }
    TTimerSpeedButton* DownButton() const { return FDownButton; }
    TTimerSpeedButton* FocusedButton() const { return FFocusedButton; }

    const TNotifyEvent& OnUpClick() const { return FOnUpClick; }
    void SetOnUpClick(TNotifyEvent H) { FOnUpClick = std::move(H); }
    const TNotifyEvent& OnDownClick() const { return FOnDownClick; }
    void SetOnDownClick(TNotifyEvent H) { FOnDownClick = std::move(H); }

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void Loaded() override;
    void WndProc(TMessage& Message) override;

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    bool WantsKey(uint16_t Key, TShiftState Shift) const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TTimerSpeedButton* CreateButton();
    // Lays the arrows out in W x H (W at least 15).
    void AdjustSize(int32_t& W, int32_t& H);
    void SetFocusBtn(TTimerSpeedButton* Btn);
    void BtnClick(TObject* Sender);
    void BtnMouseDown(TMouseButton Button);

    TTimerSpeedButton* FUpButton = nullptr;
    TTimerSpeedButton* FDownButton = nullptr;
    TTimerSpeedButton* FFocusedButton = nullptr;
    TWinControl* FFocusControl = nullptr;
    TNotifyEvent FOnUpClick, FOnDownClick;
};

// An edit for a whole number with a spin button inside its right edge.
class TSpinEdit : public TCustomEdit {
    VCL_DECLARE_CLASS(TSpinEdit)
public:
    explicit TSpinEdit(TComponent* AOwner);

    // The number in the text; MinValue when the text is not a number.
    int32_t Value() const;
    // Brought into MinValue..MaxValue unless the two are equal.
    void SetValue(int32_t Value);
    int32_t MinValue() const { return FMinValue; }
    void SetMinValue(int32_t Value) { FMinValue = Value; }
    int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int32_t Value) { FMaxValue = Value; }
    int32_t Increment() const { return FIncrement; }
    void SetIncrement(int32_t Value) { FIncrement = Value; }
    // False: the text can only change through the arrows.
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
    TSpinButton* Button() const { return FButton; }

    // The arrows' actions: a step up or down (a beep when ReadOnly).
    void UpClick(TObject* Sender);
    void DownClick(TObject* Sender);
    int32_t CheckValue(int32_t Value) const;
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowDone() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void DoExit() override;
    virtual bool IsValidChar(char32_t Key) const;

private:
    // The text stops short of the arrows.
    void SetEditRect();
    TSpinButton* FButton = nullptr;
    int32_t FMinValue = 0;
    int32_t FMaxValue = 0;
    int32_t FIncrement = 1;
    bool FEditorEnabled = true;
    bool FSizing = false;
};

}  // namespace vcl
