// The platform's data-aware controls.
#include "DBCtrls.h"

#include "Clipbrd.h"
#include "Dialogs.h"
#include "Gdi.h"
#include "Graphics.h"
#include "SysUtils.h"

namespace vcl {


// ---------------------------------------------------------------------------
// TDBText

VCL_PUBLISHED(TDBText, TCustomLabel) {
    // DefaultStr and Default register the value each property takes when left unset; Idents
    // attaches the named colour constants returned by ColorIdents.
    B.Property("DataField", &TDBText::DataField, &TDBText::SetDataField).DefaultStr("");
    B.Property("DataSource", &TDBText::DataSource, &TDBText::SetDataSource);
    B.Property("Alignment", &TDBText::Alignment, &TDBText::SetAlignment).Default(taLeftJustify);
    B.Property("AutoSize", &TDBText::AutoSize, &TDBText::SetAutoSize).Default(0);
    B.Property("Color", &TDBText::Color, &TDBText::SetColor).Idents(ColorIdents());
    B.Property("Font", &TDBText::Font, &TDBText::SetFont);
    B.Property("Transparent", &TDBText::Transparent, &TDBText::SetTransparent).Default(0);
    B.Property("WordWrap", &TDBText::WordWrap, &TDBText::SetWordWrap).Default(0);
    B.Property("Visible", &TDBText::Visible, &TDBText::SetVisible).Default(1);
}

// The label does not size itself to its text, and accelerator characters are not interpreted, so
// an '&' in field data is displayed as it is.
TDBText::TDBText(TComponent* AOwner) : TDBControl<TCustomLabel>(AOwner) {
    SetAutoSize(false);
    SetShowAccelChar(false);
    FDataLink->SetOnDataChange([this](TObject*) { DataChange(); });
}

// With a field bound, the caption is the field's DisplayText. With none, the caption is the
// component name at design time and empty at run time.
void TDBText::DataChange() {
    if (TField* f = FDataLink->Field())
        SetCaption(f->DisplayText());
    else
        SetCaption(IsDesigning() ? Name() : std::string());
}

// ---------------------------------------------------------------------------
// TDBEdit

VCL_PUBLISHED(TDBEdit, TCustomEdit) {
    B.Property("DataField", &TDBEdit::DataField, &TDBEdit::SetDataField).DefaultStr("");
    B.Property("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource);
    B.Property("ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly).Default(0);
    B.Property("CharCase", &TDBEdit::CharCase, &TDBEdit::SetCharCase).Default(ecNormal);
    B.Property("Color", &TDBEdit::Color, &TDBEdit::SetColor).Idents(ColorIdents());
    B.Property("Font", &TDBEdit::Font, &TDBEdit::SetFont);
    B.Property("TabOrder", &TDBEdit::TabOrder, &TDBEdit::SetTabOrder);
    B.Property("TabStop", &TDBEdit::TabStop, &TDBEdit::SetTabStop).Default(1);
    B.Property("Visible", &TDBEdit::Visible, &TDBEdit::SetVisible).Default(1);
}

TDBEdit::TDBEdit(TComponent* AOwner) : TDBControl<TCustomEdit>(AOwner) {
    // The inner edit starts read-only, and only EditingChange lifts this while the link is
    // editing. This is why DBEdit's own SetReadOnly goes to the data link rather than to the edit
    // box.
    TCustomEdit::SetReadOnly(true);
    FDataLink->SetOnDataChange([this](TObject*) { DataChange(); });
    FDataLink->SetOnEditingChange([this](TObject*) { EditingChange(); });
    FDataLink->SetOnUpdateData([this](TObject*) { UpdateData(); });
}

void TDBEdit::SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }

void TDBEdit::DataChange() {
    // FShowing marks text set by code so that Change does not report it to the link as a user
    // modification. The catch clears the flag before rethrowing so a failing field read cannot
    // leave Change muted.
    FShowing = true;
    try {
        if (TField* f = FDataLink->Field()) {
            // Only string fields with a positive size cap the input length; for example, Size 20
            // limits typing to 20 characters. Other types keep the current MaxLength.
            if (f->DataType() == ftString && f->Size() > 0) SetMaxLength(f->Size());
            // While focused and modifiable, the raw Text is shown for editing; otherwise the
            // formatted DisplayText is shown.
            SetText(FFocused && FDataLink->CanModify() ? f->Text() : f->DisplayText());
        } else {
            SetText(IsDesigning() ? Name() : std::string());
        }
    } catch (...) {
        FShowing = false;
        throw;
    }
    FShowing = false;
}

void TDBEdit::EditingChange() { TCustomEdit::SetReadOnly(!FDataLink->Editing()); }

void TDBEdit::UpdateData() {
    // The link calls this through OnUpdateData; the field's SetText parses the edit text back into
    // the field.
    if (TField* f = FDataLink->Field()) f->SetText(Text());
}

void TDBEdit::Change() {
    // Only user typing marks the link modified; text pushed by DataChange is skipped while
    // FShowing is set.
    if (!FShowing) FDataLink->Modified();
    TCustomEdit::Change();
}

void TDBEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Deleting changes the record too: ask for edit mode first.
    if (Key == VK_DELETE || Key == VK_BACK || (Key == VK_INSERT && Shift.Contains(ssShift))) FDataLink->Edit();
    TCustomEdit::KeyDown(Key, Shift);
}

void TDBEdit::KeyPress(char32_t& Key) {
    TField* f = FDataLink->Field();
    // Printable characters (0x20 and up, except 0x7F) that the field rejects are dropped with a
    // beep. Control characters pass on without entering edit mode.
    if (Key >= 0x20 && Key != 0x7F && f && !f->IsValidChar(Key)) {
        MessageBeep(0);
        Key = 0;
        return;
    }
    // Escape reverts the link to the field value, selects all of the text and is swallowed.
    if (Key == 27) {
        FDataLink->Reset();
        SelectAll();
        Key = 0;
        return;
    }
    if (Key >= 0x20 && Key != 0x7F) FDataLink->Edit();
    TCustomEdit::KeyPress(Key);
}

bool TDBEdit::WantsKey(uint16_t Key, TShiftState Shift) const {
    // Escape is claimed only while unsaved changes exist, so it reaches KeyPress to revert them.
    // Otherwise the base class decides.
    if (Key == VK_ESCAPE && FDataLink->IsModified()) return true;
    return TCustomEdit::WantsKey(Key, Shift);
}

void TDBEdit::DoEnter() {
    // FFocused must be set before DataChange so the text switches to the editable Text form.
    FFocused = true;
    DataChange();
    TCustomEdit::DoEnter();
}

void TDBEdit::DoExit() {
    try {
        // If writing the record throws, the text is selected, focus is taken back and FFocused
        // stays true. The control keeps its editable text until a later exit succeeds.
        FDataLink->UpdateRecord();
    } catch (...) {
        SelectAll();
        SetFocus();
        throw;
    }
    FFocused = false;
    DataChange();
    TCustomEdit::DoExit();
}

// ---------------------------------------------------------------------------
// TDBCheckBox

VCL_PUBLISHED(TDBCheckBox, TCustomCheckBox) {
    B.Property("Caption", &TDBCheckBox::Caption, &TDBCheckBox::SetCaption);
    B.Property("DataField", &TDBCheckBox::DataField, &TDBCheckBox::SetDataField).DefaultStr("");
    B.Property("DataSource", &TDBCheckBox::DataSource, &TDBCheckBox::SetDataSource);
    B.Property("ReadOnly", &TDBCheckBox::ReadOnly, &TDBCheckBox::SetReadOnly).Default(0);
    B.Property("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked).DefaultStr("True");
    B.Property("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked).DefaultStr("False");
    B.Property("TabOrder", &TDBCheckBox::TabOrder, &TDBCheckBox::SetTabOrder);
    B.Property("Visible", &TDBCheckBox::Visible, &TDBCheckBox::SetVisible).Default(1);
}

TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TDBControl<TCustomCheckBox>(AOwner) {
    // The check box starts unchecked, and both link events are routed to this control.
    SetState(cbUnchecked);
    FDataLink->SetOnDataChange([this](TObject*) { DataChange(); });
    FDataLink->SetOnUpdateData([this](TObject*) { UpdateData(); });
}

void TDBCheckBox::SetValueChecked(const std::string& Value) {
    // Re-reading the field makes the new value list take effect on the displayed state at once.
    FValueChecked = Value;
    DataChange();
}

void TDBCheckBox::SetValueUnchecked(const std::string& Value) {
    FValueUnchecked = Value;
    DataChange();
}

void TDBCheckBox::DataChange() {
    // No field gives unchecked; a null field stays grayed. Boolean fields map directly. Other
    // fields are matched against the checked list first, so a value in both lists shows checked. A
    // value in neither list stays grayed.
    TCheckBoxState s = cbGrayed;
    if (TField* f = FDataLink->Field()) {
        if (!f->IsNull()) {
            if (f->DataType() == ftBoolean)
                s = f->AsBoolean() ? cbChecked : cbUnchecked;
            else if (ValueInList(FValueChecked, f->AsString()))
                s = cbChecked;
            else if (ValueInList(FValueUnchecked, f->AsString()))
                s = cbUnchecked;
        }
    } else {
        s = cbUnchecked;
    }
    FShowing = true;
    SetState(s);
    FShowing = false;
}

void TDBCheckBox::Toggle() {
    // If the dataset cannot enter edit mode, the click is ignored and the state is unchanged.
    if (!FDataLink->Edit()) return;
    TCustomCheckBox::Toggle();
    if (State() == cbGrayed) TCustomCheckBox::Toggle();  // NULL is not something to click to
    FDataLink->Modified();
    // A click is a finished change: the field takes it at once.
    FDataLink->UpdateRecord();
}

void TDBCheckBox::UpdateData() {
    // Boolean fields take Checked directly. Others get the first entry of the matching list; for
    // example, with the defaults, unchecked writes "False". An empty first entry leaves the field
    // untouched.
    TField* f = FDataLink->Field();
    if (!f) return;
    if (f->DataType() == ftBoolean) {
        f->SetAsBoolean(Checked());
        return;
    }
    const std::string text = FirstListEntry(Checked() ? FValueChecked : FValueUnchecked);
    if (!text.empty()) f->SetAsString(text);
}

// ---------------------------------------------------------------------------
// TDBImage

VCL_PUBLISHED(TDBImage, TCustomControl) {
    B.Property("AutoDisplay", &TDBImage::AutoDisplay, &TDBImage::SetAutoDisplay).Default(1);
    B.Property("Center", &TDBImage::Center, &TDBImage::SetCenter).Default(1);
    B.Property("DataField", &TDBImage::DataField, &TDBImage::SetDataField).DefaultStr("");
    B.Property("DataSource", &TDBImage::DataSource, &TDBImage::SetDataSource);
    B.Property("ReadOnly", &TDBImage::ReadOnly, &TDBImage::SetReadOnly).Default(0);
    B.Property("Stretch", &TDBImage::Stretch, &TDBImage::SetStretch).Default(0);
    B.Property("Color", &TDBImage::Color, &TDBImage::SetColor).Default(clWindow).Idents(ColorIdents());
    B.Property("TabOrder", &TDBImage::TabOrder, &TDBImage::SetTabOrder);
    B.Property("Visible", &TDBImage::Visible, &TDBImage::SetVisible).Default(1);
}

TDBImage::TDBImage(TComponent* AOwner) : TDBControl<TCustomControl>(AOwner), FPicture(std::make_unique<TPicture>()) {
    // The default size is 105 by 105, with a window-coloured background and a tab stop.
    SetBounds(Left(), Top(), 105, 105);
    SetParentColor(false);
    SetColor(clWindow);
    SetTabStop(true);
    // Picture changes made outside loading count as user edits: they mark the picture loaded and
    // tell the link it is modified. Every change repaints.
    FPicture->SetOnChange([this](TObject*) {
        if (!FLoading) {
            FLoaded = true;
            FDataLink->Modified();
        }
        Invalidate();
    });
    FDataLink->SetOnDataChange([this](TObject*) { DataChange(); });
    FDataLink->SetOnUpdateData([this](TObject*) { UpdateData(); });
}

// Detaching the handler stops the picture, destroyed after this body, from calling back into this
// control.
TDBImage::~TDBImage() { FPicture->SetOnChange(nullptr); }

void TDBImage::SetCenter(bool Value) {
    FCenter = Value;
    Invalidate();
}

void TDBImage::SetStretch(bool Value) {
    FStretch = Value;
    Invalidate();
}

void TDBImage::SetAutoDisplay(bool Value) {
    // Turning AutoDisplay on loads at once; turning it off keeps whatever is already shown.
    if (Value == FAutoDisplay) return;
    FAutoDisplay = Value;
    if (Value) LoadPicture();
}

void TDBImage::LoadPicture() {
    TField* f = FDataLink->Field();
    // Loading is skipped when the picture is already loaded or the field is missing or not a blob.
    if (FLoaded || !f || !f->IsBlob()) return;
    // FLoading keeps the picture's OnChange from marking the record modified. Bytes that are not a
    // valid graphic leave an empty picture instead of throwing.
    FLoading = true;
    try {
        LoadPictureFromBytes(*FPicture, f->AsString());
    } catch (const EInvalidGraphic&) {
        FPicture->SetGraphic(nullptr);
    }
    FLoading = false;
    // FLoaded is set even on failure, so Paint draws the background rather than the placeholder.
    FLoaded = true;
    Invalidate();
}

void TDBImage::DataChange() {
    // Clearing is done under FLoading so it is not seen as an edit. With AutoDisplay off, the
    // placeholder shows until Enter or a double click loads the picture.
    FLoading = true;
    FPicture->SetGraphic(nullptr);
    FLoading = false;
    FLoaded = false;
    if (FAutoDisplay) LoadPicture();
    Invalidate();
}

void TDBImage::UpdateData() {
    TField* f = FDataLink->Field();
    if (!f || !f->IsBlob()) return;
    const TGraphic* g = FPicture->Graphic();
    // A missing or empty graphic clears the field instead of storing empty data.
    if (g && !g->Empty())
        static_cast<TBlobField*>(f)->Assign(g);
    else
        f->Clear();
}

void TDBImage::CopyToClipboard() {
    // Only bitmap graphics are copied.
    if (const TGraphic* g = FPicture->Graphic(); g && !g->Empty() && dynamic_cast<const TBitmap*>(g))
        Clipboard()->Assign(g);
}

void TDBImage::CutToClipboard() {
    const TGraphic* g = FPicture->Graphic();
    // Cutting needs a non-empty picture and edit mode. Clearing the picture then fires OnChange,
    // which marks the record modified.
    if (!g || g->Empty() || !FDataLink->Edit()) return;
    CopyToClipboard();
    FPicture->SetGraphic(nullptr);
}

void TDBImage::PasteFromClipboard() {
    // Pasting takes only bitmap clipboard data, and only once the dataset is in edit mode. The
    // Assign fires OnChange like any user edit.
    if (Clipboard()->HasFormat(CF_BITMAP) && FDataLink->Edit()) FPicture->Assign(Clipboard());
}

void TDBImage::KeyPress(char32_t& Key) {
    TCustomControl::KeyPress(Key);
    // The base handler runs first, and Key is left as it is. The codes are the ASCII values for
    // Ctrl+C, Ctrl+V, Ctrl+X, Enter and Escape.
    switch (Key) {
        case 3: CopyToClipboard(); break;
        case 22: PasteFromClipboard(); break;
        case 24: CutToClipboard(); break;
        case 13: LoadPicture(); break;
        case 27: FDataLink->Reset(); break;
        default: break;
    }
}

void TDBImage::DblClick() {
    LoadPicture();
    TCustomControl::DblClick();
}

void TDBImage::Paint() {
    TCanvas* c = Canvas();
    const TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    const TGraphic* g = FPicture->Graphic();
    if (FLoaded && g && !g->Empty()) {
        if (FStretch) {
            c->StretchDraw(r, g);
        } else {
            // Centering splits the spare space; for example, a 45-wide image in a 105-wide client
            // gives x = (105-45)/2 = 30. An image larger than the client gets a negative offset
            // and is cropped equally on both sides.
            const int32_t x = FCenter ? (r.Right - g->Width()) / 2 : 0, y = FCenter ? (r.Bottom - g->Height()) / 2 : 0;
            c->Draw(x, y, g);
        }
    } else if (!FLoaded) {
        const std::string text = "(" + (Field() ? Field()->DisplayLabel() : Name()) + ")";
        const TSize sz = c->TextExtent(text);
        c->TextRect(r, (r.Right - sz.cx) / 2, (r.Bottom - sz.cy) / 2, text);
    }
}

}  // namespace vcl
