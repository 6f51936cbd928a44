// TDBNavigator: the platform's ten-button navigator.
#include "DBCtrls.h"
#include "Dialogs.h"
#include "Gdi.h"

namespace vcl {

namespace {

// Hints are indexed by TNavigateBtn value, matching the constructor's cast of 0..9, so the order
// must follow nbFirst..nbRefresh.
const char* const DefaultHints[10] = {"First record", "Prior record", "Next record", "Last record", "Insert record",
                                      "Delete record", "Edit record", "Post edit", "Cancel edit", "Refresh data"};

// The ten buttons are the default of VisibleButtons; the published default is their bit mask.
const TNavButtonSet AllNavButtons{nbFirst, nbPrior, nbNext, nbLast, nbInsert,
                                  nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};

}  // namespace

// A flat push button that draws its symbol in code.
class TDBNavigator::TNavButton : public TGraphicControl {
public:
    TNavButton(TDBNavigator* Nav, TNavigateBtn Index) : TGraphicControl(Nav), FIndex(Index) {
        SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque});
        SetHint(DefaultHints[Index]);
        SetShowHint(true);
        // The button's index is captured, so each click reaches BtnClick for its own action.
        SetOnClick([Nav, Index](TObject*) { Nav->BtnClick(Index); });
    }

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
        TGraphicControl::MouseDown(Button, Shift, X, Y);
        // The pressed look follows the left button only. The click itself comes from
        // csClickEvents, not from FDown.
        if (Button == mbLeft) SetDown(true);
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
        TGraphicControl::MouseUp(Button, Shift, X, Y);
        if (Button == mbLeft) SetDown(false);
    }
    // The frame is drawn pushed while down, and the symbol's centre moves one pixel right and
    // down. On a 24 by 25 button the centre is (12, 12), or (13, 13) when pressed.
    void Paint() override {
        TCanvas* c = Canvas();
        TRect r{0, 0, Width(), Height()};
        DrawFrameControl(c->Handle(), &r, DFC_BUTTON, DFCS_BUTTONPUSH | (FDown ? DFCS_PUSHED : 0));
        const int32_t cx = Width() / 2 + (FDown ? 1 : 0), cy = Height() / 2 + (FDown ? 1 : 0);
        // D offsets the whole symbol. A disabled button draws it twice, highlight at +1 and then
        // shadow at 0 on top, for an engraved look.
        auto draw = [&](TColor Color, int32_t D) {
            c->Pen()->SetColor(Color);
            c->Brush()->SetColor(Color);
            c->Brush()->SetStyle(bsSolid);
            const int32_t x = cx + D, y = cy + D;
            // Each arrow is a triangle nine pixels tall. left points at Tip with its base four
            // pixels to the right; right mirrors it.
            auto left = [&](int32_t Tip) { c->Polygon({TPoint{Tip, y}, TPoint{Tip + 4, y - 4}, TPoint{Tip + 4, y + 4}}); };
            auto right = [&](int32_t Tip) { c->Polygon({TPoint{Tip, y}, TPoint{Tip - 4, y - 4}, TPoint{Tip - 4, y + 4}}); };
            switch (FIndex) {
                case nbFirst: c->FillRect(TRect{x - 4, y - 4, x - 2, y + 5}); left(x - 1); break;
                case nbPrior: left(x - 2); break;
                case nbNext: right(x + 2); break;
                case nbLast: c->FillRect(TRect{x + 3, y - 4, x + 5, y + 5}); right(x + 2); break;
                case nbInsert: c->FillRect(TRect{x - 4, y - 1, x + 5, y + 1}); c->FillRect(TRect{x - 1, y - 4, x + 1, y + 5}); break;
                case nbDelete: c->FillRect(TRect{x - 4, y - 1, x + 5, y + 1}); break;
                case nbEdit: c->Polygon({TPoint{x, y - 4}, TPoint{x - 4, y + 2}, TPoint{x + 4, y + 2}}); c->FillRect(TRect{x - 4, y + 3, x + 5, y + 5}); break;
                case nbPost: c->Pen()->SetWidth(2); c->Polyline({TPoint{x - 4, y}, TPoint{x - 1, y + 3}, TPoint{x + 4, y - 3}}); c->Pen()->SetWidth(1); break;
                case nbCancel: c->Pen()->SetWidth(2); c->MoveTo(x - 3, y - 3); c->LineTo(x + 4, y + 4); c->MoveTo(x + 3, y - 3); c->LineTo(x - 4, y + 4); c->Pen()->SetWidth(1); break;
                // The refresh symbol is a thick arc with a filled arrowhead. The brush is cleared
                // for the arc and restored solid for the head.
                case nbRefresh: c->Brush()->SetStyle(bsClear); c->Pen()->SetWidth(2); c->Arc(x - 4, y - 4, x + 5, y + 5, x + 5, y - 1, x + 1, y - 5); c->Pen()->SetWidth(1); c->Brush()->SetStyle(bsSolid); c->Polygon({TPoint{x + 1, y - 7}, TPoint{x + 4, y - 4}, TPoint{x, y - 2}}); break;
            }
        };
        if (Enabled()) {
            // Post is drawn green, Cancel maroon and every other symbol black.
            draw(FIndex == nbPost ? clGreen : FIndex == nbCancel ? clMaroon : clBlack, 0);
        } else {
            draw(clBtnHighlight, 1);
            draw(clBtnShadow, 0);
        }
    }

private:
    void SetDown(bool Value) {
        if (Value == FDown) return;
        FDown = Value;
        // The button repaints only when the pressed state actually changes.
        Invalidate();
    }
    TNavigateBtn FIndex;
    bool FDown = false;
};

// Only three link notifications are overridden. Scrolls still reach UpdateButtons because
// TDataLink::DataSetScrolled calls DataSetChanged.
class TDBNavigator::TNavLink : public TDataLink {
public:
    explicit TNavLink(TDBNavigator* Nav) : FNav(Nav) {}
    TDBNavigator* FNav;

protected:
    void ActiveChanged() override { FNav->UpdateButtons(); }
    void DataSetChanged() override { FNav->UpdateButtons(); }
    void EditingChanged() override { FNav->UpdateButtons(); }
};

VCL_PUBLISHED(TDBNavigator, TCustomPanel) {
    B.Property("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource);
    B.Property("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons)
        .Default(static_cast<int64_t>(AllNavButtons.Bits()));
    B.Property("ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::SetConfirmDelete).Default(1);
    B.Property("Align", &TDBNavigator::Align, &TDBNavigator::SetAlign).Default(alNone);
    B.Property("Enabled", &TDBNavigator::Enabled, &TDBNavigator::SetEnabled).Default(1);
    B.Property("TabOrder", &TDBNavigator::TabOrder, &TDBNavigator::SetTabOrder);
    B.Property("Visible", &TDBNavigator::Visible, &TDBNavigator::SetVisible).Default(1);
}

TDBNavigator::TDBNavigator(TComponent* AOwner)
    : TCustomPanel(AOwner), FDataLink(std::make_unique<TNavLink>(this)), FVisibleButtons(AllNavButtons) {
    // The navigator takes no child controls from the designer and shows no caption. Its buttons
    // are its only children.
    TControlStyle style = ControlStyle();
    style.Exclude(csAcceptsControls);
    style.Exclude(csSetCaption);
    SetControlStyle(style);
    SetBevelOuter(bvNone);
    for (int i = 0; i < 10; ++i) {
        // Each button has the navigator as both owner and parent, and its index cast from i
        // selects its symbol, hint and action.
        FButtons[i] = new TNavButton(this, static_cast<TNavigateBtn>(i));
        FButtons[i]->SetParent(this);
    }
    // The default width of 240 gives 24 pixels per button with all ten visible; this SetBounds
    // also lays the buttons out.
    SetBounds(Left(), Top(), 240, 25);
    UpdateButtons();
}

// The link is reset after Destroying, so it detaches from its source while the navigator still
// exists. Notifications arriving later find FDataLink null.
TDBNavigator::~TDBNavigator() {
    Destroying();
    FDataLink.reset();
}

TControl* TDBNavigator::Button(TNavigateBtn Index) const { return FButtons[Index]; }

TDataSource* TDBNavigator::DataSource() const { return FDataLink->DataSource(); }

// The free notification moves from the old source to the new one, so the navigator is told if its
// current source is destroyed.
void TDBNavigator::SetDataSource(TDataSource* Value) {
    if (Value == DataSource()) return;
    if (DataSource()) RemoveFreeNotification(DataSource());
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
    UpdateButtons();
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    // FDataLink is tested because notifications can arrive after the destructor has reset it.
    if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet Value) {
    FVisibleButtons = Value;
    for (int i = 0; i < 10; ++i) FButtons[i]->SetVisible(Value.Contains(static_cast<TNavigateBtn>(i)));
    Layout(Width(), Height());
}

// Visible buttons share the width. Example: W = 240 with seven visible gives 240 / 7 = 34 with
// remainder 2, so the first two get 35 and the rest 34, which is 70 + 170 = 240. The layout
// returns early before the buttons exist or when none is visible.
void TDBNavigator::Layout(int32_t W, int32_t H) {
    if (!FButtons[0]) return;
    int n = 0;
    for (auto* b : FButtons) n += b->Visible() ? 1 : 0;
    if (n == 0) return;
    int32_t x = 0;
    int k = 0;
    for (auto* b : FButtons) {
        if (!b->Visible()) continue;
        // Leftover pixels go to the first buttons.
        const int32_t w = W / n + (k < W % n ? 1 : 0);
        b->SetBounds(x, 0, w, H);
        x += w;
        ++k;
    }
}

void TDBNavigator::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    Layout(Width(), Height());
}

void TDBNavigator::WndProc(TMessage& Message) {
    TCustomPanel::WndProc(Message);
    // The navigator's own Enabled is part of UpdateButtons' test, so a change of it re-evaluates
    // every button.
    if (Message.Msg == CM_ENABLEDCHANGED) UpdateButtons();
}

void TDBNavigator::UpdateButtons() {
    if (!FButtons[0]) return;
    // A disabled navigator, or an inactive link, leaves ds null, which disables all ten buttons.
    TDataSet* ds = FDataLink && FDataLink->Active() && Enabled() ? FDataLink->DataSet() : nullptr;
    const bool canModify = ds && ds->CanModify();
    const bool editing = ds && FDataLink->Editing();
    // The entries follow the order of TNavigateBtn. Delete needs a non-empty data set, since Bof
    // and Eof both true means no records. Refresh needs only an active data set. On the first
    // record of a browsing, modifiable set, First and Prior are off, Post and Cancel are off, and
    // the rest are on.
    const bool enabled[10] = {ds && !ds->Bof(), ds && !ds->Bof(), ds && !ds->Eof(), ds && !ds->Eof(),
                              canModify, canModify && !(ds->Bof() && ds->Eof()), canModify && !editing,
                              canModify && editing, canModify && editing, ds != nullptr};
    // Only buttons whose state differs are touched.
    for (int i = 0; i < 10; ++i)
        if (FButtons[i]->Enabled() != enabled[i]) FButtons[i]->SetEnabled(enabled[i]);
}

// BeforeAction and the data set call happen only with an active data set. OnNavClick fires even
// without one, except at design time.
void TDBNavigator::BtnClick(TNavigateBtn Index) {
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (ds) {
        CallEvent(FBeforeAction, this, Index);
        switch (Index) {
            case nbFirst: ds->First(); break;
            case nbPrior: ds->Prior(); break;
            case nbNext: ds->Next(); break;
            case nbLast: ds->Last(); break;
            case nbInsert: ds->Insert(); break;
            case nbDelete:
                // With ConfirmDelete set, any answer but Cancel deletes the record.
                if (!FConfirmDelete || MessageDlg(DBConsts::SDeleteRecordQuestion, mtConfirmation, mbOKCancel, 0) != mrCancel)
                    ds->Delete();
                break;
            case nbEdit: ds->Edit(); break;
            case nbPost: ds->Post(); break;
            case nbCancel: ds->Cancel(); break;
            case nbRefresh: ds->Refresh(); break;
        }
    }
    if (!IsDesigning()) CallEvent(FOnNavClick, this, Index);
}

}  // namespace vcl
