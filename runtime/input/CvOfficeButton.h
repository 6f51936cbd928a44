// CvOfficeButton.h - a flat button without a window: a rounded frame and a
// small ball beside the caption that light up under the pointer.
//
//     auto* b = new TCvOfficeButton(Form);
//     b->SetParent(Form);
//     b->SetCaption("Print");
//     b->SetOnClick([](TObject*) { ... });
//
// Four looks: normal (a silver frame and the dark "OFF" ball), under the
// pointer (a frame in BorderColor with a white line along its top and the
// lighter "ON" ball), pressed (the bright "DOWN" ball, ball and caption one
// pixel right and down), and pressed with the pointer gone (the normal look
// until the pointer comes back).  The caption is centred seven pixels right
// of the middle, beside the ball.  The button has a font of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Controls.h"

namespace corvane {

using TCvBorderWidth = uint8_t;  // 1..3

class TCvOfficeButton : public vcl::TGraphicControl {
    VCL_DECLARE_CLASS(TCvOfficeButton)
public:
    explicit TCvOfficeButton(vcl::TComponent* AOwner);
    ~TCvOfficeButton() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    // The caption is the button's own text (not the platform's).
    std::string GetText() const override { return FCaption; }
    void SetText(const std::string& Value) override;
    vcl::TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(vcl::TColor Value);
    // 1..3; other values are ignored.
    TCvBorderWidth BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(TCvBorderWidth Value);
    int32_t RoundCornerSize() const { return FRoundCornerSize; }
    void SetRoundCornerSize(int32_t Value);
    vcl::TFont* OwnFont() const { return FOwnFont.get(); }
    void SetOwnFont(const vcl::TFont* Value);

    bool Hover() const { return FHover; }
    bool Pressed() const { return FPressed; }
    // 1 while the button is shown pressed, else 0.
    uint16_t PressOffset() const { return FPressOffset; }

    void WndProc(vcl::TMessage& Message) override;

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;

private:
    uint8_t FAbout = 0;
    int32_t FRoundCornerSize = 20;
    std::string FCaption = "OfficeButton";
    std::unique_ptr<vcl::TBitmap> FPicture;
    vcl::TColor FBorderColor = vcl::TColor(0x808080);
    TCvBorderWidth FBorderWidth = 1;
    std::unique_ptr<vcl::TFont> FOwnFont;
    bool FHover = false;
    bool FPressed = false;
    uint16_t FPressOffset = 0;
};

}  // namespace corvane
