/*
 * Publishes the properties that the check box and radio button add, and builds their window
 * styles. Each control's CreateParams lets its base class fill Params first. CheckRadio95Style
 * then removes the placement bits and sets them again from the control's fields. The setters
 * recreate the window, so each change reaches the window only through this path.
 */
#include "CvCheckRadio95.h"

namespace corvane {

using namespace vcl;

// No stream defaults: all five are always written.
#define CV_PUBLISH_CHECK_RADIO_95(C)                                                     \
    B.Property("About", &C::About, &C::SetAbout);                                       \
    B.Property("Alignment", &C::Alignment, &C::SetAlignment);                           \
    B.Property("ButtonAlignment", &C::ButtonAlignment, &C::SetButtonAlignment);         \
    B.Property("PushButtonStyle", &C::PushButtonStyle, &C::SetPushButtonStyle);         \
    B.Property("VerticalAlignment", &C::VerticalAlignment, &C::SetVerticalAlignment);   \
    B.Property("WordWrap", &C::WordWrap, &C::SetWordWrap)

VCL_PUBLISHED(TCvCheckBox95, vcl::TCheckBox) { CV_PUBLISH_CHECK_RADIO_95(TCvCheckBox95); }
VCL_PUBLISHED(TCvRadioButton95, vcl::TRadioButton) { CV_PUBLISH_CHECK_RADIO_95(TCvRadioButton95); }

DWORD CheckRadio95Style(DWORD Style, TAlignment Alignment, TLeftRight ButtonAlignment, bool PushButtonStyle,
                        TCvVerticalAlignment VerticalAlignment, bool WordWrap) {
    // Clearing first keeps the base class's side and placement bits from combining with the bits
    // set below.
    Style &= ~DWORD(0xF20);
    // Any value other than top or bottom gives BS_VCENTER.
    Style |= VerticalAlignment == cvvaTop ? BS_TOP : VerticalAlignment == cvvaBottom ? BS_BOTTOM : BS_VCENTER;
    // taLeftJustify adds nothing, which leaves the box on the left.
    if (ButtonAlignment == taRightJustify) Style |= BS_LEFTTEXT;
    // For example, taCenter with WordWrap true adds BS_CENTER and BS_MULTILINE.
    Style |= Alignment == taLeftJustify ? BS_LEFT : Alignment == taRightJustify ? BS_RIGHT : BS_CENTER;
    if (PushButtonStyle) Style |= BS_PUSHLIKE;
    if (WordWrap) Style |= BS_MULTILINE;
    return Style;
}

void TCvCheckBox95::CreateParams(TCreateParams& Params) {
    TCheckBox::CreateParams(Params);
    // The other style bits set by the base class survive the rewrite.
    Params.Style = CheckRadio95Style(Params.Style, FAlignment95, FButtonAlignment, FPushButtonStyle,
                                     FVerticalAlignment, FWordWrap);
}

void TCvRadioButton95::CreateParams(TCreateParams& Params) {
    TRadioButton::CreateParams(Params);
    Params.Style = CheckRadio95Style(Params.Style, FAlignment95, FButtonAlignment, FPushButtonStyle,
                                     FVerticalAlignment, FWordWrap);
}

}  // namespace corvane
