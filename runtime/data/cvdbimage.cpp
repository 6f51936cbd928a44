/*
 * Shows and edits a picture held in a blob field of a data set's current record. A TFieldDataLink
 * drives it: its data-change callback clears the picture and, with AutoDisplay on, loads it from
 * the field's bytes, and its update-data callback writes the picture back into the blob.
 * FPicture's change callback uses FLoading to tell loads from the field apart from user edits, and
 * marks the link modified only for user edits. FPictureLoaded decides whether Paint draws the
 * picture or a "(label)" placeholder. Clipboard actions come from keys, window messages and public
 * calls, and each edit first needs the link's Edit() to succeed.
 */
#include "cvdbimage.h"

#include "Clipbrd.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Gdi.h"
#include "Graphics.h"
#include "SysUtils.h"

namespace corvane {

using namespace vcl;

// Visible is set through a lambda that calls TControl::SetVisible, and SizeIfPictureToSmall
// through SetUse; StandardWidth, StandardHeight and several others declare no default.
VCL_PUBLISHED(TCvDBImage, TCustomControl) {
    B.Property("About", &TCvDBImage::About, &TCvDBImage::SetAbout);
    B.Property("Align", &TCvDBImage::Align, &TCvDBImage::SetAlign).Default(alNone);
    B.Property("AutoDisplay", &TCvDBImage::AutoDisplay, &TCvDBImage::SetAutoDisplay).Default(1);
    B.Property("AutoSize", &TCvDBImage::AutoSize, &TCvDBImage::SetAutoSize).Default(0);
    B.Property("BorderStyle", &TCvDBImage::BorderStyle, &TCvDBImage::SetBorderStyle).Default(bsSingle);
    B.Property("Center", &TCvDBImage::Center, &TCvDBImage::SetCenter).Default(1);
    B.Property("StandardWidth", &TCvDBImage::StandardWidth, &TCvDBImage::SetStandardWidth);
    B.Property("StandardHeight", &TCvDBImage::StandardHeight, &TCvDBImage::SetStandardHeight);
    B.Property("SizeIfPictureToSmall", &TCvDBImage::SizeIfPictureToSmall, &TCvDBImage::SetUse);
    B.Property("Color", &TCvDBImage::Color, &TCvDBImage::SetColor).Default(clWindow).Idents(ColorIdents());
    B.Property("Ctl3D", &TCvDBImage::Ctl3D, &TCvDBImage::SetCtl3D);
    B.Property("DataField", &TCvDBImage::DataField, &TCvDBImage::SetDataField).DefaultStr("");
    B.Property("DataSource", &TCvDBImage::DataSource, &TCvDBImage::SetDataSource);
    B.Property("Enabled", &TCvDBImage::Enabled, &TCvDBImage::SetEnabled).Default(1);
    B.Property("Font", &TCvDBImage::Font, &TCvDBImage::SetFont);
    B.Property("ParentColor", &TCvDBImage::ParentColor, &TCvDBImage::SetParentColor).Default(0);
    B.Property("ParentCtl3D", &TCvDBImage::ParentCtl3D, &TCvDBImage::SetParentCtl3D).Default(1);
    B.Property("ParentFont", &TCvDBImage::ParentFont, &TCvDBImage::SetParentFont).Default(1);
    B.Property("ReadOnly", &TCvDBImage::ReadOnly, &TCvDBImage::SetReadOnly).Default(0);
    B.Property("ShowHint", &TCvDBImage::ShowHint, &TCvDBImage::SetShowHint);
    B.Property("Stretch", &TCvDBImage::Stretch, &TCvDBImage::SetStretch).Default(0);
    B.Property("TabOrder", &TCvDBImage::TabOrder, &TCvDBImage::SetTabOrder);
    B.Property("TabStop", &TCvDBImage::TabStop, &TCvDBImage::SetTabStop).Default(1);
    B.Property("Visible", &TCvDBImage::Visible, [](TCvDBImage& I, bool V) { I.TControl::SetVisible(V); }).Default(1);
}

// The 105 x 105 bounds match the FStandardWidth and FStandardHeight defaults. The callbacks
// capture this, so the destructor detaches them.
TCvDBImage::TCvDBImage(TComponent* AOwner)
    : TCustomControl(AOwner), FDataLink(std::make_unique<TFieldDataLink>()), FPicture(std::make_unique<TPicture>()) {
    TControlStyle style = ControlStyle();
    style.Include(csFramed);
    style.Include(csOpaque);
    SetControlStyle(style);
    SetBounds(Left(), Top(), 105, 105);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    FPicture->SetOnChange([this](TObject* Sender) { PictureChanged(Sender); });
    FDataLink->SetControl(this);
    FDataLink->SetOnDataChange([this](TObject* Sender) { DataChange(Sender); });
    FDataLink->SetOnUpdateData([this](TObject* Sender) { UpdateData(Sender); });
}

// The link is reset first, so Notification finds it null and skips SetDataSource; clearing
// OnChange stops FPicture's destruction from calling PictureChanged, which would reach the
// released link.
TCvDBImage::~TCvDBImage() {
    Destroying();
    FDataLink.reset();
    FPicture->SetOnChange(nullptr);
}

// The free notification moves with the source, so Notification can drop the link when that source
// is destroyed.
void TCvDBImage::SetDataSource(TDataSource* Value) {
    if (Value == DataSource()) return;
    if (DataSource()) RemoveFreeNotification(DataSource());
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
}

void TCvDBImage::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

void TCvDBImage::SetAutoDisplay(bool Value) {
    if (Value == FAutoDisplay) return;
    FAutoDisplay = Value;
    if (Value) LoadPicture();
}

void TCvDBImage::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    if (Value) AdjustToPicture();
    Invalidate();
}

void TCvDBImage::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    // Border bits are set only in CreateParams, so an existing window is recreated to show them.
    if (HandleAllocated()) RecreateWnd();
}

void TCvDBImage::SetCenter(bool Value) {
    if (Value == FCenter) return;
    FCenter = Value;
    Invalidate();
}

void TCvDBImage::SetStretch(bool Value) {
    if (Value == FStretch) return;
    FStretch = Value;
    Invalidate();
}

void TCvDBImage::SetUse(bool Value) {
    if (Value == FSizeIfSmall) return;
    FSizeIfSmall = Value;
    if (FAutoSize) AdjustToPicture();
    Invalidate();
}

void TCvDBImage::SetOld(int Index, int32_t Value) {
    int32_t& target = Index == 1 ? FStandardWidth : FStandardHeight;
    if (Index != 1 && Index != 2) return;
    // A standard size of nothing would make the control vanish.
    if (Value < 1 || Value == target) return;
    // Example: without AutoSize, SetStandardWidth(200) on a 105 x 105 control makes it 200 x 105
    // at the same place; with AutoSize, AdjustToPicture decides.
    target = Value;
    Invalidate();
    // The control keeps its place; only its size follows.
    if (!FAutoSize)
        SetBounds(Left(), Top(), FStandardWidth, FStandardHeight);
    else
        AdjustToPicture();
}

void TCvDBImage::SetPicture(const TPicture* Value) { FPicture->Assign(Value); }

bool TCvDBImage::IsBlobLinked() const {
    TField* f = FDataLink->Field();
    return f && f->IsBlob();
}

// Example with the standard size 105 x 105: a loaded 40 x 30 picture gives 40 x 30, or keeps 105 x
// 105 with SizeIfPictureToSmall since both sides are smaller; 200 x 50 is not small, because its
// width is not less, and gives 200 x 50. No picture, an empty one or one not loaded gives 105 x
// 105.
void TCvDBImage::AdjustToPicture() {
    if (!FAutoSize || IsLoading()) return;
    const TGraphic* g = FPicture->Graphic();
    int32_t w = FStandardWidth, h = FStandardHeight;
    if (FPictureLoaded && g && !g->Empty() && g->Width() > 0 && g->Height() > 0) {
        const bool small = g->Width() < FStandardWidth && g->Height() < FStandardHeight;
        if (!(FSizeIfSmall && small)) {
            w = g->Width();
            h = g->Height();
        }
    }
    // Never 0 x 0: a control of no size could not be seen or clicked again.
    if (w < 1 || h < 1) return;
    if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
}

// LoadPicture and DataChange set FLoading while they change the picture from the field; any other
// change, such as a paste, cut or SetPicture, marks the record modified and counts as a loaded
// picture.
void TCvDBImage::PictureChanged(TObject*) {
    if (!FLoading) {
        FDataLink->Modified();
        FPictureLoaded = true;
    }
    AdjustToPicture();
    Invalidate();
}

// Returns at once if the picture is already shown, so a later Enter or double click keeps user
// edits.
void TCvDBImage::LoadPicture() {
    if (FPictureLoaded || !IsBlobLinked()) return;
    TField* f = FDataLink->Field();
    FLoading = true;
    try {
        LoadPictureFromBytes(*FPicture, f->AsString());
    } catch (const Exception& e) {
        // An unreadable picture shows as none; the user hears about it once.
        FPicture->SetGraphic(nullptr);
        FLoading = false;
        // Counting the failure as loaded stops Enter or a double click from retrying until
        // DataChange resets the flag.
        FPictureLoaded = true;
        AdjustToPicture();
        Invalidate();
        // FReportedBadPicture is never reset, so the message appears at most once per control.
        if (!FReportedBadPicture) {
            FReportedBadPicture = true;
            ShowMessage("The picture in field '" + f->DisplayLabel() + "' cannot be shown: " + e.Message());
        }
        return;
    }
    FLoading = false;
    FPictureLoaded = true;
    AdjustToPicture();
    Invalidate();
}

// Clearing under FLoading keeps the record unmodified; FPictureLoaded is then reset so Paint shows
// the placeholder until LoadPicture runs, at once with AutoDisplay or later on Enter or a double
// click.
void TCvDBImage::DataChange(TObject*) {
    FLoading = true;
    FPicture->SetGraphic(nullptr);
    FLoading = false;
    FPictureLoaded = false;
    if (FAutoDisplay) LoadPicture();
    Invalidate();
}

// The static_cast relies on IsBlobLinked having found a blob field.
void TCvDBImage::UpdateData(TObject*) {
    if (!IsBlobLinked()) return;
    auto* blob = static_cast<TBlobField*>(FDataLink->Field());
    const TGraphic* g = FPicture->Graphic();
    // Any picture goes in as it is (a bitmap as a BMP file, an icon as an
    // ICO file); only an empty one clears the field.
    if (g && !g->Empty())
        blob->Assign(g);
    else
        blob->Clear();
}

void TCvDBImage::CopyToClipboard() {
    const TGraphic* g = FPicture->Graphic();
    if (!g || g->Empty()) return;
    if (dynamic_cast<const TBitmap*>(g)) {
        Clipboard()->Assign(g);
        return;
    }
    // The clipboard carries bitmaps: other pictures go as their image.
    TBitmap bmp(g->Width(), g->Height());
    bmp.Canvas()->Draw(0, 0, g);
    Clipboard()->Assign(&bmp);
}

// Clearing the picture outside FLoading marks the record modified through PictureChanged; nothing
// is copied or cleared when Edit() fails.
void TCvDBImage::CutToClipboard() {
    const TGraphic* g = FPicture->Graphic();
    if (!g || g->Empty() || !FDataLink->Edit()) return;
    CopyToClipboard();
    FPicture->SetGraphic(nullptr);
}

// The format check comes before Edit(), so a clipboard with no bitmap leaves the data set out of
// edit mode.
void TCvDBImage::PasteFromClipboard() {
    if (!Clipboard()->HasFormat(CF_BITMAP) && !Clipboard()->HasFormat(CF_DIB)) return;
    if (!FDataLink->Edit()) return;
    FPicture->Assign(Clipboard());
}

void TCvDBImage::LoadFromFile(const std::string& FileName) {
    TField* f = FDataLink->Field();
    if (!f) return;
    if (!f->IsBlob()) DatabaseError(Format(DBConsts::SNotBlobField, {f->DisplayLabel()}));
    if (!FDataLink->Edit()) return;
    // Read and check the picture before the field takes its bytes.
    TMemoryStream m;
    m.LoadFromFile(FileName);
    const std::string bytes = m.ReadAll();
    TPicture probe;
    // Parsing into a throwaway picture lets a file that throws here leave the field's bytes
    // unchanged; the field then gets the file's exact bytes, not the parsed picture.
    LoadPictureFromBytes(probe, bytes);
    f->SetAsString(bytes);
}

void TCvDBImage::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TCvDBImage::Paint() {
    TCanvas* c = Canvas();
    const TRect client = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    const TGraphic* g = FPicture->Graphic();
    if (FPictureLoaded) {
        if (FStretch) {
            if (!g || g->Empty())
                c->FillRect(client);
            else
                c->StretchDraw(client, g);
        } else {
            const int32_t pw = g ? g->Width() : 0, ph = g ? g->Height() : 0;
            TRect r{0, 0, pw, ph};
            // Example: a 40 x 20 picture in a 100 x 100 client area gives dx 30, dy 40 and r from
            // 30,40 to 70,60; without Center, r stays at 0,0 to 40,20.
            if (FCenter) {
                const int32_t dx = (client.Right - pw) / 2, dy = (client.Bottom - ph) / 2;
                r = TRect{dx, dy, dx + pw, dy + ph};
            }
            // The background around the picture, then the picture.
            c->FillRect(TRect{0, 0, client.Right, std::max(0, r.Top)});
            c->FillRect(TRect{0, std::max(0, r.Bottom), client.Right, client.Bottom});
            // In that example the side bands are columns 0 to 30 and 70 to 100 between rows 40 and
            // 60; std::max keeps band edges at 0 or more when r starts above or left of the client
            // area.
            c->FillRect(TRect{0, r.Top, std::max(0, r.Left), r.Bottom});
            c->FillRect(TRect{std::max(0, r.Right), r.Top, client.Right, r.Bottom});
            if (g && !g->Empty()) c->Draw(r.Left, r.Top, g);
        }
    } else {
        c->FillRect(client);
        std::string label = FDataLink->Field() ? FDataLink->Field()->DisplayLabel() : Name();
        // The label is cut by characters, not bytes, to its first 63.
        if (Utf8Length(label) > 63) label = Utf8Copy(label, 1, 63);
        c->Font()->Assign(Font());
        const std::string text = "(" + label + ")";
        const TSize sz = c->TextExtent(text);
        c->TextRect(client, (client.Right - sz.cx) / 2, (client.Bottom - sz.cy) / 2, text);
    }
    // The focus frame appears only outside design mode; DoEnter and DoExit invalidate so it is
    // drawn and removed.
    TCustomForm* form = GetParentForm();
    if (form && form->ActiveControl() == this && !IsDesigning() && !form->IsDesigning()) {
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(client);
    }
}

void TCvDBImage::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // Shift is tested before Ctrl, so Ctrl+Shift+Insert pastes.
    if (Key == VK_INSERT && Shift.Contains(ssShift)) PasteFromClipboard();
    else if (Key == VK_INSERT && Shift.Contains(ssCtrl)) CopyToClipboard();
    else if (Key == VK_DELETE && Shift.Contains(ssShift)) CutToClipboard();
}

void TCvDBImage::KeyPress(char32_t& Key) {
    TCustomControl::KeyPress(Key);
    // These are ASCII control codes: 3, 22 and 24 are Ctrl+C, Ctrl+V and Ctrl+X, 13 is Enter,
    // which loads a picture not yet shown, and 27 is Escape, which resets the link.
    switch (Key) {
        case 3: CopyToClipboard(); break;
        case 22: PasteFromClipboard(); break;
        case 24: CutToClipboard(); break;
        case 13: LoadPicture(); break;
        case 27: FDataLink->Reset(); break;
        default: break;
    }
}

void TCvDBImage::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft && TabStop() && CanFocus()) SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCvDBImage::DblClick() {
    LoadPicture();
    TCustomControl::DblClick();
}

void TCvDBImage::DoEnter() {
    Invalidate();
    TCustomControl::DoEnter();
}

void TCvDBImage::DoExit() {
    Invalidate();
    TCustomControl::DoExit();
}

// CM_GETDATALINK and the three clipboard messages are answered here and never reach the base
// class; CM_TEXTCHANGED repaints only while the placeholder is shown, then goes on to the base
// class.
void TCvDBImage::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case CM_GETDATALINK:
            Message.Result = reinterpret_cast<LRESULT>(static_cast<TDataLink*>(FDataLink.get()));
            return;
        case WM_CUT: CutToClipboard(); return;
        case WM_COPY: CopyToClipboard(); return;
        case WM_PASTE: PasteFromClipboard(); return;
        case CM_TEXTCHANGED:
            if (!FPictureLoaded) Invalidate();
            break;
        default: break;
    }
    TCustomControl::WndProc(Message);
}

}  // namespace corvane
