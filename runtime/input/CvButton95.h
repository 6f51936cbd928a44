// CvButton95.h - a push button with the text placement and picture styles
// of the system's buttons.
//
//     auto* b = new TCvButton95(Form);
//     b->SetParent(Form);
//     b->SetHorAlignment(cvhaLeft);
//     b->SetVerAlignment(cvvaBottom);
//     b->SetWordWrap(true);            // BS_LEFT | BS_BOTTOM | BS_MULTILINE
//     b->Picture()->SetBitmap(&bmp);   // BS_BITMAP: the picture replaces the caption
//
// The properties become window styles: each change makes a new window.  A
// bitmap or icon in Picture adds BS_BITMAP or BS_ICON and is handed to the
// window with BM_SETIMAGE; any other graphic leaves the caption showing.
#pragma once

#include <cstdint>
#include <memory>

#include "StdCtrls.h"

namespace corvane {

VCL_ENUM(TCvHorizontalAlignment, cvhaLeft, cvhaCenter, cvhaRight)
VCL_ENUM(TCvVerticalAlignment, cvvaTop, cvvaCenter, cvvaBottom)

class TCvButton95 : public vcl::TButton {
    VCL_DECLARE_CLASS(TCvButton95)
public:
    explicit TCvButton95(vcl::TComponent* AOwner);
    ~TCvButton95() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    TCvHorizontalAlignment HorAlignment() const { return FHorAlignment; }
    void SetHorAlignment(TCvHorizontalAlignment Value);
    TCvVerticalAlignment VerAlignment() const { return FVerAlignment; }
    void SetVerAlignment(TCvVerticalAlignment Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    vcl::TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const vcl::TPicture* Value);

    // The window style the last CreateParams computed.
    vcl::DWORD RecordedStyle() const { return FStyle; }

    // Recreates the window, then hands it the picture.
    void ChangeStyle();
    // Flag is BS_BITMAP, BS_ICON or 0 for the picture now held: a window
    // that already has that image style only gets the new picture.
    void CheckStyle(vcl::DWORD Flag);
    // BM_SETIMAGE with the bitmap or icon of Picture (nothing without a
    // window or without such a picture).
    void SendPicture();

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void CreateWnd() override;
    virtual void PictureChanged();

private:
    uint8_t FAbout = 0;
    vcl::DWORD FStyle = 0;
    TCvHorizontalAlignment FHorAlignment = cvhaCenter;
    TCvVerticalAlignment FVerAlignment = cvvaCenter;
    bool FWordWrap = false;
    std::unique_ptr<vcl::TPicture> FPicture;
};

}  // namespace corvane
