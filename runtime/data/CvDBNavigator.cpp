/*
 * Builds a panel of fourteen graphic buttons in a fixed order and drives a data set through them.
 * TCvNavDataLink forwards the source's active, data-set and editing changes to ActiveChanged,
 * DataChanged and EditingChanged, which enable each button from the data set's position, modify
 * rights and state. A button click reaches BtnClick through the navigator's Click handler.
 * BtnClick fires that button's before-event, runs the data-set action unless cancelled, then fires
 * OnClick. AdjustSize shares the width out among the visible buttons, and SetBounds, SetVisible
 * and Loaded all go through it.
 */
#include "CvDBNavigator.h"

#include "CvDataResources.h"
#include "DBTables.h"
#include "Dialogs.h"
#include "Gdi.h"
#include "Lists.h"
#include "SysUtils.h"

namespace corvane {

using namespace vcl;

// The constructor copies these into Hints in this order, so line i of Hints is the hint for button
// i.
const char* const CvNavigatorHints[14] = {
    "Erster Datensatz",     "Sprung zurück",        "Vorheriger Datensatz", "Nächster Datensatz",
    "Sprung vorwärts",      "Letzter Datensatz",    "Datensatz einfügen",   "Datensatz löschen",
    "Datensatz bearbeiten", "Übernehmen",           "Bearbeiten abbrechen", "Daten aktualisieren",
    "Markierung setzen",    "Zur Markierung springen"};

namespace {

// Resource name suffixes in button order; InitButtons loads each glyph as "dbx_" followed by its
// entry.
const char* const GlyphNames[14] = {"FIRST", "RW",     "PRIOR",  "NEXT",    "FF",   "LAST", "INSERT",
                                    "DELETE", "EDIT", "POST", "CANCEL", "REFRESH", "MARK", "GOTO"};

// The constructor starts with this set, and VisibleButtons uses it as its streamed default.
const TButtonSet AllButtons{mbnbFirst, mbnbJumpBack, mbnbPrior,  mbnbNext,   mbnbJumpForward,
                            mbnbLast,  mbnbInsert,   mbnbDelete, mbnbEdit,   mbnbPost,
                            mbnbCancel, mbnbRefresh, mbnbMark,   mbnbGoto};

}  // namespace

// ---------------------------------------------------------------------------
// TCvNavButton

VCL_IMPLEMENT_CLASS(TCvNavButton, TGraphicControl)

TCvNavButton::TCvNavButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    // Every press is a click of its own: no double clicks.
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque});
    // 20 by 18 matches the navigator's minimum button size.
    SetBounds(0, 0, 20, 18);
}

TCvNavButton::~TCvNavButton() {
    // The timer exists only after a first repeating press, so it may still be null here.
    delete FRepeatTimer;
    FRepeatTimer = nullptr;
}

void TCvNavButton::SetGlyph(const TBitmap* Value) {
    FGlyph->Assign(Value);
    Invalidate();
}

void TCvNavButton::SetNumGlyphs(int32_t Value) {
    // Clamped to 1..4. A value of 0 would make Paint divide the glyph width by zero, and 7 becomes
    // 4.
    if (Value < 1) Value = 1;
    if (Value > 4) Value = 4;
    FNumGlyphs = Value;
    Invalidate();
}

void TCvNavButton::Paint() {
    TCanvas* c = Canvas();
    TRect r{0, 0, Width(), Height()};
    DrawFrameControl(c->Handle(), &r, DFC_BUTTON, DFCS_BUTTONPUSH | (FDown ? DFCS_PUSHED : 0));
    if (!FGlyph->Empty()) {
        // The bitmap is split into FNumGlyphs equal cells; for example, a 40-pixel-wide strip with
        // 2 glyphs gives 20-pixel cells.
        const int32_t gw = FGlyph->Width() / FNumGlyphs, gh = FGlyph->Height();
        // The second cell is used while the button is disabled, but only when the strip has more
        // than one cell.
        const int32_t part = !Enabled() && FNumGlyphs > 1 ? 1 : 0;
        const int32_t shift = FDown ? 1 : 0;
        const int32_t x = (Width() - gw) / 2 + shift, y = (Height() - gh) / 2 + shift;
        // The glyph's bottom-left colour is its background: leave it out.
        const TColor key = FGlyph->Canvas()->Pixels(0, gh - 1);
        c->Brush()->SetStyle(bsClear);
        c->BrushCopy(TRect{x, y, x + gw, y + gh}, FGlyph.get(), TRect{part * gw, 0, part * gw + gw, gh}, key);
        c->Brush()->SetStyle(bsSolid);
    }
    // The focus rectangle appears only on the button that the navigator's focus index names, and
    // only while the navigator has focus.
    auto* nav = dynamic_cast<TCvDBNavigator*>(Parent());
    if (nav && nav->Focused() && nav->FFocusedButton == FIndex) {
        TRect f{3, 3, Width() - 3, Height() - 3};
        // Moves one pixel right and down together with the glyph while the button is pressed.
        if (FDown) f = TRect{f.Left + 1, f.Top + 1, f.Right + 1, f.Bottom + 1};
        c->DrawFocusRect(f);
    }
}

void TCvNavButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    // FHeld stays set while the mouse is dragged off, so MouseMove can redraw the button up or
    // down as the pointer leaves or returns.
    FDown = FHeld = true;
    Invalidate();
    // Only buttons carrying cvnsAllowTimer repeat, and the first tick comes after 400 ms.
    if (FNavStyle.Contains(cvnsAllowTimer)) {
        if (!FRepeatTimer) {
            FRepeatTimer = new TTimer(this);
            FRepeatTimer->SetOnTimer([this](TObject* Sender) { TimerExpired(Sender); });
        }
        // Disabling first restarts the countdown, even if the timer is still running from an
        // earlier press.
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetInterval(400);
        FRepeatTimer->SetEnabled(true);
    }
}

void TCvNavButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FHeld) return;
    const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
    if (inside != FDown) {
        FDown = inside;
        Invalidate();
    }
}

void TCvNavButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // Stopped on the release of any mouse button, before the left-button test.
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
    if (Button != mbLeft) return;
    FHeld = false;
    if (FDown) {
        FDown = false;
        Invalidate();
    }
}

void TCvNavButton::TimerExpired(TObject*) {
    // After the first tick the interval drops to 100 ms, which sets the repeat rate.
    FRepeatTimer->SetInterval(100);
    // Clicks only while the button is drawn down and still holds the mouse capture; while dragged
    // off, the timer keeps ticking without clicking.
    if (FDown && GetCaptureControl() == this) {
        try {
            Click();
        } catch (...) {
            // A failing action stops the repeat, so the same error is not raised on every tick.
            FRepeatTimer->SetEnabled(false);
            throw;
        }
    }
}

// ---------------------------------------------------------------------------
// TCvNavDataLink

VCL_IMPLEMENT_CLASS(TCvNavDataLink, TDataLink)

void TCvNavDataLink::ActiveChanged() {
    // Each forwarder checks FNavigator because the link's destructor clears it.
    if (FNavigator) FNavigator->ActiveChanged();
}
void TCvNavDataLink::DataSetChanged() {
    if (FNavigator) FNavigator->DataChanged();
}
void TCvNavDataLink::EditingChanged() {
    if (FNavigator) FNavigator->EditingChanged();
}

// ---------------------------------------------------------------------------
// TCvDBNavigator

// VisibleButtons declares all fourteen buttons as its stream default, the
// value the constructor sets, so a form that hides mark and go-to keeps
// them hidden when it is read back.
VCL_PUBLISHED(TCvDBNavigator, TCustomPanel) {
    B.Property("About", &TCvDBNavigator::About, &TCvDBNavigator::SetAbout);
    B.Property("DataSource", &TCvDBNavigator::DataSource, &TCvDBNavigator::SetDataSource);
    B.Property("VisibleButtons", &TCvDBNavigator::VisibleButtons, &TCvDBNavigator::SetVisibleButtons)
        .Default(static_cast<int64_t>(AllButtons.Bits()));
    B.Property("Jump", &TCvDBNavigator::Jump, &TCvDBNavigator::SetJump);
    B.Property("Align", &TCvDBNavigator::Align, &TCvDBNavigator::SetAlign).Default(alNone);
    B.Property("Enabled", &TCvDBNavigator::Enabled, &TCvDBNavigator::SetEnabled).Default(1);
    B.Property("Ctl3D", &TCvDBNavigator::Ctl3D, &TCvDBNavigator::SetCtl3D);
    B.Property("Hints", &TCvDBNavigator::Hints, &TCvDBNavigator::SetHints);
    B.Property("ParentCtl3D", &TCvDBNavigator::ParentCtl3D, &TCvDBNavigator::SetParentCtl3D).Default(1);
    B.Property("ConfirmDelete", &TCvDBNavigator::ConfirmDelete, &TCvDBNavigator::SetConfirmDelete).Default(1);
    B.Property("ShowHint", &TCvDBNavigator::ShowHint, &TCvDBNavigator::SetShowHint);
    B.Property("TabOrder", &TCvDBNavigator::TabOrder, &TCvDBNavigator::SetTabOrder);
    B.Property("TabStop", &TCvDBNavigator::TabStop, &TCvDBNavigator::SetTabStop).Default(0);
    // The setter lambda calls the TControl version, because the navigator's own SetVisible
    // overload takes a button set.
    B.Property("Visible", &TCvDBNavigator::Visible, [](TCvDBNavigator& N, bool V) { N.TControl::SetVisible(V); })
        .Default(1);
}

TCvDBNavigator::TCvDBNavigator(TComponent* AOwner)
    : TCustomPanel(AOwner),
      FDataLink(std::make_unique<TCvNavDataLink>(this)),
      FVisibleButtons(AllButtons),
      FHints(std::make_unique<TStringList>()) {
    TControlStyle style = ControlStyle();
    // The buttons are the only children: the panel accepts no dropped controls and shows no
    // caption.
    style.Exclude(csAcceptsControls);
    style.Exclude(csSetCaption);
    style.Include(csFramed);
    style.Include(csOpaque);
    SetControlStyle(style);
    for (const char* h : CvNavigatorHints) FHints->Add(h);
    RegisterDataResources();
    // The buttons must exist before ActiveChanged, which does nothing while FButtons[0] is null.
    InitButtons();
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    SetShowHint(true);
    SetTabStop(false);
    // This goes through the overriding SetBounds, so when not loading and with all fourteen
    // buttons visible, AdjustSize widens 241 to 14*(20-1)+1 = 267.
    SetBounds(Left(), Top(), 241, 25);
    // Without an active data set every button is disabled.
    ActiveChanged();
}

TCvDBNavigator::~TCvDBNavigator() {
    Destroying();
    FDataLink.reset();
    FBookmark.reset();
}

TDataSource* TCvDBNavigator::DataSource() const { return FDataLink->DataSource(); }

void TCvDBNavigator::SetDataSource(TDataSource* Value) {
    if (Value == DataSource()) return;
    if (DataSource()) RemoveFreeNotification(DataSource());
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
    // During loading this is skipped, and Loaded calls ActiveChanged once the form has been read.
    if (!IsLoading()) ActiveChanged();
}

void TCvDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

TStrings* TCvDBNavigator::Hints() const { return FHints.get(); }

void TCvDBNavigator::SetHints(const TStrings* Value) {
    // A null list clears every line. InitHints then leaves the buttons' current hints unchanged,
    // because it copies only lines that are not empty.
    if (Value)
        FHints->Assign(*Value);
    else
        FHints->Clear();
    InitHints();
}

void TCvDBNavigator::InitButtons() {
    int32_t x = 0;
    for (int i = 0; i < 14; ++i) {
        auto* b = new TCvNavButton(this);
        const auto index = static_cast<TCvNavigateBtn>(i);
        b->SetIndex(index);
        b->TControl::SetVisible(FVisibleButtons.Contains(index));
        b->SetEnabled(true);
        // Placed at the minimum size here; AdjustSize later redistributes the widths.
        b->SetBounds(x, 0, FMinBtnWidth, FMinBtnHeight);
        x += FMinBtnWidth;
        b->Glyph()->LoadFromResourceName(std::string("dbx_") + GlyphNames[i]);
        // Two cells, normal and disabled, matching the cell choice in Paint.
        b->SetNumGlyphs(2);
        b->SetOnClick([this](TObject* Sender) { Click(Sender); });
        // A mouse press moves the keyboard focus index to that button before its click arrives.
        b->SetOnMouseDown([this](TObject* Sender, TMouseButton, TShiftState, int32_t, int32_t) { BtnMouseDown(Sender); });
        b->SetParent(this);
        FButtons[i] = b;
    }
    InitHints();
    // Only prior and next repeat while held.
    for (TCvNavigateBtn i : {mbnbPrior, mbnbNext}) {
        TCvNavButtonStyle style = FButtons[i]->NavStyle();
        style.Include(cvnsAllowTimer);
        FButtons[i]->SetNavStyle(style);
    }
}

void TCvDBNavigator::InitHints() {
    for (int i = 0; i < 14; ++i) {
        if (!FButtons[i]) continue;
        // The module's string table has no navigator hints; a line of Hints
        // that is not empty replaces the button's hint.
        if (i < FHints->Count() && !FHints->Strings(i).empty()) FButtons[i]->SetHint(FHints->Strings(i));
    }
}

void TCvDBNavigator::Click(TObject* Sender) {
    if (auto* b = dynamic_cast<TCvNavButton*>(Sender)) BtnClick(b->Index());
}

void TCvDBNavigator::BtnMouseDown(TObject* Sender) {
    auto* b = dynamic_cast<TCvNavButton*>(Sender);
    if (!b) return;
    // The old index is kept so that both the old and the new focused button repaint their focus
    // rectangles.
    const uint8_t old = FFocusedButton;
    FFocusedButton = static_cast<uint8_t>(b->Index());
    // A mouse press takes focus only when TabStop is set; otherwise only the index moves.
    if (TabStop()) {
        if (!Focused()) {
            if (CanFocus()) SetFocus();
        } else if (old != FFocusedButton) {
            FButtons[old]->Invalidate();
            FButtons[FFocusedButton]->Invalidate();
        }
    }
}

void TCvDBNavigator::BtnClick(TCvNavigateBtn Index) {
    TDataSource* src = DataSource();
    TDataSet* ds = src ? src->DataSet() : nullptr;
    // With no data set or an inactive source no action runs, but OnClick below still fires outside
    // the designer.
    if (ds && src->State() != dsInactive) {
        bool cancel = false;
        auto before = [&](const TCvOnNavClick& Event) {
            // Any before-event handler that sets cancel skips the action that follows.
            CallEvent(Event, this, cancel);
            return !cancel;
        };
        switch (Index) {
            case mbnbFirst: if (before(FOnFirst)) ds->First(); break;
            // FJump defaults to 10, so with the default this moves ten records back.
            case mbnbJumpBack: if (before(FOnJumpBack)) ds->MoveBy(-FJump); break;
            case mbnbPrior: if (before(FOnPrior)) ds->Prior(); break;
            case mbnbNext: if (before(FOnNext)) ds->Next(); break;
            case mbnbJumpForward: if (before(FOnJumpForward)) ds->MoveBy(FJump); break;
            case mbnbLast: if (before(FOnLast)) ds->Last(); break;
            case mbnbInsert: if (before(FOnInsert)) ds->Insert(); break;
            case mbnbDelete:
                // Cancelling in OnDelete skips the question; any answer to the dialog except
                // Cancel deletes the record.
                if (before(FOnDelete) &&
                    (!FConfirmDelete ||
                     MessageDlg(DBConsts::SDeleteRecordQuestion, mtConfirmation, mbOKCancel, 0) != mrCancel))
                    ds->Delete();
                break;
            case mbnbEdit: if (before(FOnEdit)) ds->Edit(); break;
            case mbnbPost: if (before(FOnPost)) ds->Post(); break;
            case mbnbCancel: if (before(FOnCancel)) ds->Cancel(); break;
            case mbnbRefresh: if (before(FOnRefresh)) ds->Refresh(); break;
            case mbnbMark:
                if (before(FOnMark)) {
                    // The bookmark replaced is released with the old value.
                    FBookmark = ds->GetBookmark();
                    // Go-to is enabled only when a bookmark was obtained and the source is
                    // browsing.
                    SetButtonEnabled(mbnbGoto, FBookmark && src->State() == dsBrowse);
                }
                break;
            case mbnbGoto:
                // A bookmark the data set no longer knows (its record was
                // deleted, the data set reopened or replaced) goes nowhere.
                if (before(FOnGoto) && ds->BookmarkValid(FBookmark)) ds->GotoBookmark(FBookmark);
                break;
        }
    }
    // Fires even when the action was cancelled or no data set is attached, but never in the
    // designer.
    if (!IsDesigning()) CallEvent(FOnNavClick, this, Index);
}

// A disabled navigator counts as inactive, so disabling it turns every button off through
// ActiveChanged.
bool TCvDBNavigator::LinkActive() const { return Enabled() && FDataLink && FDataLink->Active(); }

void TCvDBNavigator::SetButtonEnabled(TCvNavigateBtn Index, bool Value) {
    // Skips buttons that do not exist yet, and sets the state only when it differs.
    if (FButtons[Index] && FButtons[Index]->Enabled() != Value) FButtons[Index]->SetEnabled(Value);
}

void TCvDBNavigator::DataChanged() {
    const bool a = LinkActive();
    TDataSet* ds = a ? FDataLink->DataSet() : nullptr;
    // At the first record, first and prior turn off; at the last record, next and last turn off.
    const bool upEnable = a && !ds->Bof();
    const bool downEnable = a && !ds->Eof();
    SetButtonEnabled(mbnbFirst, upEnable);
    SetButtonEnabled(mbnbPrior, upEnable);
    SetButtonEnabled(mbnbNext, downEnable);
    SetButtonEnabled(mbnbLast, downEnable);
    // Delete needs a modifiable data set with at least one record; Bof and Eof together mean it is
    // empty.
    SetButtonEnabled(mbnbDelete, a && ds->CanModify() && !(ds->Bof() && ds->Eof()));
    // The jump buttons copy prior and next, so these two lines must follow the four above.
    SetButtonEnabled(mbnbJumpBack, FButtons[mbnbPrior]->Enabled());
    SetButtonEnabled(mbnbJumpForward, FButtons[mbnbNext]->Enabled());
    const bool browse = a && DataSource()->State() == dsBrowse;
    SetButtonEnabled(mbnbMark, browse);
    SetButtonEnabled(mbnbGoto, browse && FBookmark != nullptr);
}

void TCvDBNavigator::EditingChanged() {
    const bool a = LinkActive();
    TDataSet* ds = a ? FDataLink->DataSet() : nullptr;
    const bool canModify = a && ds->CanModify();
    SetButtonEnabled(mbnbInsert, canModify);
    // While the data set can be modified, edit is enabled only outside editing, and post and
    // cancel only during it.
    SetButtonEnabled(mbnbEdit, canModify && !FDataLink->Editing());
    SetButtonEnabled(mbnbPost, canModify && FDataLink->Editing());
    SetButtonEnabled(mbnbCancel, canModify && FDataLink->Editing());
    // A query cannot be refreshed; nothing can be refreshed while inactive.
    SetButtonEnabled(mbnbRefresh, a && !dynamic_cast<TQuery*>(ds));
    const bool browse = a && DataSource()->State() == dsBrowse;
    SetButtonEnabled(mbnbMark, browse);
    SetButtonEnabled(mbnbGoto, browse && FBookmark != nullptr);
}

void TCvDBNavigator::ActiveChanged() {
    // Before InitButtons has run there is nothing to enable.
    if (!FButtons[0]) return;
    if (LinkActive()) {
        DataChanged();
        EditingChanged();
        return;
    }
    // A closed data set's bookmarks mean nothing any more.
    if (!(FDataLink && FDataLink->Active())) FBookmark.reset();
    for (TCvNavButton* b : FButtons) b->SetEnabled(false);
}

void TCvDBNavigator::SetVisible(TButtonSet Value) {
    FVisibleButtons = Value;
    for (int i = 0; i < 14; ++i) FButtons[i]->TControl::SetVisible(Value.Contains(static_cast<TCvNavigateBtn>(i)));
    // The keyboard never rests on a hidden button.
    if (!FButtons[FFocusedButton]->Visible()) {
        // The leftmost visible button takes the focus; if no button is visible the index stays
        // where it was.
        for (int i = 0; i < 14; ++i)
            if (FButtons[i]->Visible()) {
                FFocusedButton = static_cast<uint8_t>(i);
                break;
            }
    }
    // The visible count changes the layout, so the size is recomputed and given straight to the
    // panel, which avoids running AdjustSize a second time through this class's SetBounds.
    int32_t w = Width(), h = Height();
    AdjustSize(w, h);
    if (w != Width() || h != Height()) TCustomPanel::SetBounds(Left(), Top(), w, h);
    Invalidate();
}

void TCvDBNavigator::AdjustSize(int32_t& W, int32_t& H) {
    // While loading, layout waits; Loaded calls AdjustSize itself.
    if (IsLoading() || !FButtons[0]) return;
    int32_t n = 0;
    for (TCvNavButton* b : FButtons)
        if (b->Visible()) ++n;
    // With no visible button, n is taken as 1 so that the divisions below stay defined.
    if (n == 0) n = 1;
    // Neighbours overlap by one pixel, so n buttons of width w span n*(w-1)+1 pixels; neither size
    // may fall below the span at minimum size.
    W = std::max(W, n * (FMinBtnWidth - 1) + 1);
    H = std::max(H, FMinBtnHeight);
    // For example, W = 300 and n = 14 give FButtonWidth = 299/14+1 = 22 and used = 14*21+1 = 295.
    FButtonWidth = (W - 1) / n + 1;
    const int32_t used = n * (FButtonWidth - 1) + 1;
    // An unaligned navigator shrinks to exactly the buttons' span, so extra is 0; an aligned one
    // spreads its extra pixels over the buttons.
    if (Align() == alNone) W = used;
    const int32_t extra = W - used;
    // space starts at n/2, and each visible button subtracts extra; whenever space goes negative,
    // n is added back and that button gets one more pixel. With extra 5 and n 14, buttons 2, 5, 8,
    // 10 and 13 become 23 wide, and the row ends exactly at 300.
    int32_t space = n / 2;
    int32_t x = 0;
    for (TCvNavButton* b : FButtons) {
        if (b->Visible()) {
            int32_t inc = 0;
            if (extra != 0) {
                space -= extra;
                if (space < 0) {
                    space += n;
                    inc = 1;
                }
            }
            b->SetBounds(x, 0, FButtonWidth + inc, H);
            x += FButtonWidth - 1 + inc;
        } else {
            // Hidden buttons are parked just past the right edge, so they take no room in the row.
            b->SetBounds(Width() + 1, 0, FButtonWidth, H);
        }
    }
}

void TCvDBNavigator::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    // FAdjusting stops a nested call from running AdjustSize again, and it is reset even when
    // AdjustSize throws.
    if (!FAdjusting) {
        FAdjusting = true;
        try {
            AdjustSize(AWidth, AHeight);
        } catch (...) {
            FAdjusting = false;
            throw;
        }
        FAdjusting = false;
    }
    TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCvDBNavigator::Loaded() {
    TCustomPanel::Loaded();
    // Performs the layout and the enabling that were skipped while loading, and applies the
    // streamed hints.
    int32_t w = Width(), h = Height();
    AdjustSize(w, h);
    if (w != Width() || h != Height()) TCustomPanel::SetBounds(Left(), Top(), w, h);
    InitHints();
    ActiveChanged();
}

void TCvDBNavigator::WndProc(TMessage& Message) {
    TCustomPanel::WndProc(Message);
    // The base class handles the change first, so LinkActive already sees the new Enabled value.
    if (Message.Msg == CM_ENABLEDCHANGED && !IsLoading()) ActiveChanged();
}

bool TCvDBNavigator::WantsKey(uint16_t Key, TShiftState Shift) const {
    // The arrow keys are claimed so that they move the focus between buttons.
    if (Key == VK_LEFT || Key == VK_RIGHT) return true;
    return TCustomPanel::WantsKey(Key, Shift);
}

void TCvDBNavigator::MoveFocus(int Step) {
    // To the next visible button that way; at the last visible one the
    // focus stays (it never lands on a hidden button).
    int i = FFocusedButton + Step;
    while (i >= 0 && i < 14 && !FButtons[i]->Visible()) i += Step;
    if (i < 0 || i >= 14) return;
    const uint8_t old = FFocusedButton;
    FFocusedButton = static_cast<uint8_t>(i);
    FButtons[old]->Invalidate();
    FButtons[FFocusedButton]->Invalidate();
}

void TCvDBNavigator::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomPanel::KeyDown(Key, Shift);
    switch (Key) {
        case VK_SPACE: {
            TCvNavButton* b = FButtons[FFocusedButton];
            // The key is consumed even when the focused button is disabled or hidden.
            if (b->Enabled() && b->Visible()) b->Click();
            Key = 0;
            break;
        }
        case VK_LEFT: MoveFocus(-1); Key = 0; break;
        case VK_RIGHT: MoveFocus(1); Key = 0; break;
        default: break;
    }
}

void TCvDBNavigator::DoEnter() {
    TCustomPanel::DoEnter();
    // Repaints the focused button so that its focus rectangle follows the panel's focus.
    FButtons[FFocusedButton]->Invalidate();
}

void TCvDBNavigator::DoExit() {
    TCustomPanel::DoExit();
    FButtons[FFocusedButton]->Invalidate();
}

}  // namespace corvane
