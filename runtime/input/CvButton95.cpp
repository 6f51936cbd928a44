/*
 * Extends a standard button with alignment, word-wrap and an image taken from a picture.
 * CreateParams builds the style bits and saves them in FStyle, and after each window creation the
 * bitmap or icon handle is sent with BM_SETIMAGE. Changing alignment or word-wrap recreates the
 * window; a picture change resends only the image when FStyle already has the image style it
 * needs, and recreates the window otherwise.
 */
#include "CvButton95.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvButton95, vcl::TButton) {
    B.Property("About", &TCvButton95::About, &TCvButton95::SetAbout);
    B.Property("HorAlignment", &TCvButton95::HorAlignment, &TCvButton95::SetHorAlignment).Default(cvhaCenter);
    B.Property("Picture", &TCvButton95::Picture, &TCvButton95::SetPicture);
    B.Property("VerAlignment", &TCvButton95::VerAlignment, &TCvButton95::SetVerAlignment).Default(cvvaCenter);
    B.Property("WordWrap", &TCvButton95::WordWrap, &TCvButton95::SetWordWrap).Default(0);
}

namespace {

// The image style a picture asks for.
DWORD ImageStyleOf(const TPicture& P) {
    // A missing or empty picture, or one that is neither a bitmap nor an icon, asks for no image
    // style.
    const TGraphic* g = P.Graphic();
    if (!g || g->Empty()) return 0;
    if (dynamic_cast<const TBitmap*>(g)) return BS_BITMAP;
    if (dynamic_cast<const TIcon*>(g)) return BS_ICON;
    return 0;
}

}  // namespace

TCvButton95::TCvButton95(TComponent* AOwner) : TButton(AOwner), FPicture(std::make_unique<TPicture>()) {
    FPicture->SetOnChange([this](TObject*) { PictureChanged(); });
}

TCvButton95::~TCvButton95() { FPicture->SetOnChange(nullptr); }

void TCvButton95::SetHorAlignment(TCvHorizontalAlignment Value) {
    if (FHorAlignment == Value) return;
    FHorAlignment = Value;
    ChangeStyle();
}

void TCvButton95::SetVerAlignment(TCvVerticalAlignment Value) {
    if (FVerAlignment == Value) return;
    FVerAlignment = Value;
    ChangeStyle();
}

void TCvButton95::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    ChangeStyle();
}

void TCvButton95::SetPicture(const TPicture* Value) { FPicture->Assign(Value); }

void TCvButton95::CreateParams(TCreateParams& Params) {
    TButton::CreateParams(Params);
    if (FWordWrap) Params.Style |= BS_MULTILINE;
    static const DWORD hor[] = {BS_LEFT, BS_CENTER, BS_RIGHT};
    static const DWORD ver[] = {BS_TOP, BS_VCENTER, BS_BOTTOM};
    // The alignments index three-entry tables, so each value must be 0, 1 or 2.
    Params.Style |= hor[FHorAlignment] | ver[FVerAlignment] | ImageStyleOf(*FPicture);
    FStyle = Params.Style;
}

void TCvButton95::CreateWnd() {
    TButton::CreateWnd();
    SendPicture();
}

void TCvButton95::SendPicture() {
    if (!HandleAllocated()) return;
    const TGraphic* g = FPicture->Graphic();
    if (auto* b = dynamic_cast<const TBitmap*>(g); b && !b->Empty())
        Perform(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b->Handle()));
    else if (auto* i = dynamic_cast<const TIcon*>(g); i && !i->Empty())
        Perform(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(i->Handle()));
}

void TCvButton95::ChangeStyle() {
    RecreateWnd();
    SendPicture();
}

// Example: a bitmap replaced by another bitmap finds BS_BITMAP in FStyle and is only resent; a
// bitmap replaced by an icon, or cleared, gives a flag missing from FStyle, so the window is
// recreated.
void TCvButton95::PictureChanged() { CheckStyle(ImageStyleOf(*FPicture)); }

void TCvButton95::CheckStyle(DWORD Flag) {
    if (Flag & FStyle)
        SendPicture();
    else
        ChangeStyle();
}

}  // namespace corvane
