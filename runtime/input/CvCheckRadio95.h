// CvCheckRadio95.h - a check box and a radio button with the placement
// styles of the system's buttons.
//
//     auto* c = new TCvCheckBox95(Form);
//     c->SetParent(Form);
//     c->SetVerticalAlignment(cvvaCenter);
//     c->SetAlignment(taCenter);             // the caption centred
//     c->SetButtonAlignment(taRightJustify); // the box right of the caption
//     c->SetPushButtonStyle(true);           // a button that stays pressed while checked
//
// Every property is a window style: a change makes a new window (text and
// check state stay).  A new control has its caption at the top, left
// aligned, the box on the left.  Alignment replaces the platform's
// Alignment, which chose the box's side.
#pragma once

#include <cstdint>

#include "CvButton95.h"
#include "StdCtrls.h"

namespace corvane {

// The style bits of these controls (and of the data-aware check box): clears
// BS_LEFTTEXT and the alignment bits of Style, then sets them from the
// properties.
vcl::DWORD CheckRadio95Style(vcl::DWORD Style, vcl::TAlignment Alignment, vcl::TLeftRight ButtonAlignment,
                             bool PushButtonStyle, TCvVerticalAlignment VerticalAlignment, bool WordWrap);

// The properties both controls add, with their setters.
#define CV_CHECK_RADIO_95_MEMBERS                                                                   \
public:                                                                                             \
    uint8_t About() const { return FAbout; }                                                        \
    void SetAbout(uint8_t Value) { FAbout = Value; }                                                \
    vcl::TAlignment Alignment() const { return FAlignment95; }                                      \
    void SetAlignment(vcl::TAlignment Value) { Restyle(FAlignment95, Value); }                      \
    /* taLeftJustify: the box left of the caption; taRightJustify: right of it. */                   \
    vcl::TLeftRight ButtonAlignment() const { return FButtonAlignment; }                            \
    void SetButtonAlignment(vcl::TLeftRight Value) {                                                \
        if (Value != vcl::taCenter) Restyle(FButtonAlignment, Value);                               \
    }                                                                                               \
    void SetAlignmentBtn(vcl::TLeftRight Value) { SetButtonAlignment(Value); }                      \
    bool PushButtonStyle() const { return FPushButtonStyle; }                                       \
    void SetPushButtonStyle(bool Value) { Restyle(FPushButtonStyle, Value); }                       \
    void SetLikePushButton(bool Value) { SetPushButtonStyle(Value); }                               \
    TCvVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }                   \
    void SetVerticalAlignment(TCvVerticalAlignment Value) { Restyle(FVerticalAlignment, Value); }   \
    bool WordWrap() const { return FWordWrap; }                                                     \
    void SetWordWrap(bool Value) { Restyle(FWordWrap, Value); }                                     \
                                                                                                    \
protected:                                                                                          \
    void CreateParams(vcl::TCreateParams& Params) override;                                        \
                                                                                                    \
private:                                                                                            \
    template <class T>                                                                              \
    void Restyle(T& Field, T Value) {                                                               \
        if (Field == Value) return;                                                                 \
        Field = Value;                                                                              \
        RecreateWnd();                                                                              \
        Invalidate();                                                                               \
    }                                                                                               \
    uint8_t FAbout = 0;                                                                             \
    vcl::TAlignment FAlignment95 = vcl::taLeftJustify;                                              \
    vcl::TLeftRight FButtonAlignment = vcl::taLeftJustify;                                          \
    bool FPushButtonStyle = false;                                                                  \
    TCvVerticalAlignment FVerticalAlignment = cvvaTop;                                              \
    bool FWordWrap = false

class TCvCheckBox95 : public vcl::TCheckBox {
    VCL_DECLARE_CLASS(TCvCheckBox95)
    CV_CHECK_RADIO_95_MEMBERS;

public:
    explicit TCvCheckBox95(vcl::TComponent* AOwner) : vcl::TCheckBox(AOwner) {}
};

class TCvRadioButton95 : public vcl::TRadioButton {
    VCL_DECLARE_CLASS(TCvRadioButton95)
    CV_CHECK_RADIO_95_MEMBERS;

public:
    explicit TCvRadioButton95(vcl::TComponent* AOwner) : vcl::TRadioButton(AOwner) {}
};

}  // namespace corvane
