// TDBGrid: the grid over a data source's window of records.
#include "DBGrids.h"

#include <algorithm>

#include "Dialogs.h"
#include "Graphics.h"
#include "Gdi.h"
#include "SysUtils.h"

namespace vcl {

namespace {
// Pixel width of the indicator column, which is column 0 whenever dgIndicator is set.
constexpr int32_t kIndicatorWidth = 12;
// Upper limit for a width computed from a field's DisplayWidth and label; a positive Width given
// in a TDBGridColumn is used as it stands and is not clipped.
constexpr int32_t kMaxColumnWidth = 250;
}  // namespace

// Turns data link notifications into grid updates: activation and layout changes rebuild the
// columns and rows, data changes and scrolls refresh the rows, and edit-state or record changes
// only repaint.
class TDBGrid::TGridLink : public TDataLink {
public:
    explicit TGridLink(TDBGrid* Grid) : FGrid(Grid) {}
    TDBGrid* FGrid;

protected:
    void ActiveChanged() override { FGrid->LinkActive(); }
    void DataSetChanged() override { FGrid->UpdateRows(); }
    void DataSetScrolled(int32_t) override { FGrid->UpdateRows(); }
    void LayoutChanged() override {
        FGrid->UpdateLayout();
        FGrid->UpdateRows();
    }
    void EditingChanged() override { FGrid->InvalidateRecord(); }
    void RecordChanged(TField*) override { FGrid->InvalidateRecord(); }
    // Before the data set takes the record's data, the open editor's text has to reach the field;
    // throwing EAbort when the field refuses the text stops that step and keeps the editor open
    // with the text.
    void UpdateData() override {
        if (FGrid->EditorShowing() && !FGrid->CommitEditor()) throw EAbort();
    }
    void CheckBrowseMode() override {
        // The result is ignored here, so a refused value leaves the editor open but does not stop
        // the mode change.
        if (FGrid->EditorShowing()) FGrid->CommitEditor();
    }
};

// The editor over the current cell: Enter writes, Escape drops.
class TDBGrid::TInplaceEdit : public TCustomEdit {
public:
    explicit TInplaceEdit(TDBGrid* Grid) : TCustomEdit(Grid), FGrid(Grid) {}
    TDBGrid* FGrid;

protected:
    bool WantsKey(uint16_t Key, TShiftState Shift) const override {
        // Enter, Escape, Up and Down are claimed in addition to whatever keys the base edit wants,
        // so they arrive at KeyDown below.
        return Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_UP || Key == VK_DOWN || TCustomEdit::WantsKey(Key, Shift);
    }
    void KeyDown(uint16_t& Key, TShiftState Shift) override {
        switch (Key) {
            case VK_RETURN:
                // Setting Key to 0 marks the key as handled, so the base edit does nothing more
                // with it.
                Key = 0;
                if (FGrid->CommitEditor()) FGrid->SetFocus();
                return;
            case VK_ESCAPE:
                Key = 0;
                FGrid->HideEditor();
                FGrid->SetFocus();
                return;
            case VK_UP:
            case VK_DOWN: {
                // Leave the cell the way the grid would.
                uint16_t k = Key;
                // The key is copied before it is zeroed because the grid's KeyDown needs the
                // original code; it runs only after a successful commit, so a refused value keeps
                // both the editor and the row.
                Key = 0;
                if (FGrid->CommitEditor()) {
                    FGrid->SetFocus();
                    FGrid->KeyDown(k, Shift);
                }
                return;
            }
            default: break;
        }
        TCustomEdit::KeyDown(Key, Shift);
    }
};

VCL_PUBLISHED(TDBGrid, TCustomGrid) {
    B.Property("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
    // This default must stay the same set that the constructor assigns to FDBOptions.
    B.Property("Options", &TDBGrid::DBOptions, &TDBGrid::SetDBOptions)
        .Default(static_cast<int64_t>(TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColLines, dgRowLines,
                                                     dgConfirmDelete}
                                          .Bits()));
    B.Property("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly).Default(0);
    B.Property("Align", &TDBGrid::Align, &TDBGrid::SetAlign).Default(alNone);
    B.Property("Color", &TDBGrid::Color, &TDBGrid::SetColor).Default(clWindow).Idents(ColorIdents());
    B.Property("FixedColor", &TDBGrid::FixedColor, &TDBGrid::SetFixedColor).Default(clBtnFace).Idents(ColorIdents());
    B.Property("Font", &TDBGrid::Font, &TDBGrid::SetFont);
    B.Property("TabOrder", &TDBGrid::TabOrder, &TDBGrid::SetTabOrder);
    B.Property("Visible", &TDBGrid::Visible, &TDBGrid::SetVisible).Default(1);
}

TDBGrid::TDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner),
      FDataLink(std::make_unique<TGridLink>(this)),
      FDBOptions{dgEditing, dgTitles, dgIndicator, dgColLines, dgRowLines, dgConfirmDelete} {
    // SetDBOptions turns the default set into base grid options and lays out the grid; with no
    // data source yet, that layout has one empty data column.
    SetDefaultRowHeight(18);
    SetScrollBars(ssHorizontal);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    SetDBOptions(FDBOptions);
    UpdateLayout();
}

TDBGrid::~TDBGrid() {
    // Destroying runs before the link is released; Notification, UpdateLayout and UpdateRows test
    // FDataLink for null, so calls that arrive after the reset do nothing.
    Destroying();
    FDataLink.reset();
}

TDataSource* TDBGrid::DataSource() const { return FDataLink->DataSource(); }

void TDBGrid::SetDataSource(TDataSource* Value) {
    if (Value == DataSource()) return;
    // The free notification moves from the old source to the new one, so destroying the source
    // reaches Notification, which detaches the grid.
    if (DataSource()) RemoveFreeNotification(DataSource());
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
    LinkActive();
}

void TDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomGrid::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

// Fixed lines and column sizing are always on; vertical lines, horizontal lines, row select and
// tabs follow dgColLines, dgRowLines, dgRowSelect and dgTabs. The other options are read
// elsewhere, and titles or indicator change the fixed counts, hence the relayout.
void TDBGrid::SetDBOptions(TDBGridOptions Value) {
    FDBOptions = Value;
    TGridOptions o;
    o.Include(goFixedVertLine);
    o.Include(goFixedHorzLine);
    if (Value.Contains(dgColLines)) o.Include(goVertLine);
    if (Value.Contains(dgRowLines)) o.Include(goHorzLine);
    if (Value.Contains(dgRowSelect)) o.Include(goRowSelect);
    if (Value.Contains(dgTabs)) o.Include(goTabs);
    o.Include(goColSizing);
    SetOptions(o);
    UpdateLayout();
    UpdateRows();
}

void TDBGrid::SetColumns(const std::vector<TDBGridColumn>& Value) {
    FColumns = Value;
    UpdateLayout();
    UpdateRows();
}

void TDBGrid::LinkActive() {
    // The editor is hidden first because the field it edits may belong to the data set that was
    // just closed or replaced.
    HideEditor();
    UpdateLayout();
    UpdateRows();
}

void TDBGrid::UpdateLayout() {
    if (!FDataLink) return;
    FFields.clear();
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (ds) {
        // Given columns are looked up by FieldName, and names the data set lacks are skipped;
        // without columns every field whose Visible is set is shown, in field order.
        if (!FColumns.empty()) {
            for (const TDBGridColumn& c : FColumns)
                if (TField* f = ds->FindField(c.FieldName)) FFields.push_back(f);
        } else {
            for (int i = 0; i < ds->FieldCount(); ++i)
                if (ds->Fields()[i]->Visible()) FFields.push_back(ds->Fields()[i]);
        }
    }
    const int32_t fixedCols = FDBOptions.Contains(dgIndicator) ? 1 : 0;
    const int32_t fixedRows = FDBOptions.Contains(dgTitles) ? 1 : 0;
    // While FUpdating is set, SelectCell accepts every cell, so changing counts or moving the
    // cursor here never moves the data set.
    FUpdating = true;
    try {
        // Fixed counts are cleared first and set last, so the new column and row counts are set
        // while no fixed rows or columns constrain them.
        SetFixedCols(0);
        SetFixedRows(0);
        // There is always at least one data column: with no fields and the indicator on, ColCount
        // is 1 + 1 = 2.
        SetColCount(fixedCols + std::max<int32_t>(1, static_cast<int32_t>(FFields.size())));
        SetRowCount(std::max(RowCount(), fixedRows + 1));
        SetFixedCols(fixedCols);
        SetFixedRows(fixedRows);
        if (fixedCols) SetColWidths(0, kIndicatorWidth);
        // Measured on a bitmap: the grid may have no window yet.
        TBitmap measure(1, 1);
        TCanvas* c = measure.Canvas();
        c->SetFont(Font());
        const int32_t digit = std::max(1, c->TextWidth("0"));
        for (size_t i = 0; i < FFields.size(); ++i) {
            int32_t w = 0;
            if (!FColumns.empty() && i < FColumns.size()) w = FColumns[i].Width;
            if (w <= 0) {
                // For example, with DisplayWidth 10, a digit 7 pixels wide and a label 50 pixels
                // wide: max(70, 50) + 6 = 76. With DisplayWidth 50 the result is 356, which is
                // clipped to 250.
                w = std::max(FFields[i]->DisplayWidth() * digit, c->TextWidth(FFields[i]->DisplayLabel())) + 6;
                w = std::min(w, kMaxColumnWidth);
            }
            SetColWidths(fixedCols + static_cast<int32_t>(i), w);
        }
    } catch (...) {
        // FUpdating is reset before rethrowing, so a failure does not leave SelectCell accepting
        // every move.
        FUpdating = false;
        throw;
    }
    FUpdating = false;
    Invalidate();
}

int32_t TDBGrid::VisibleRecordCount() const { return FDataLink->Active() ? FDataLink->RecordCount() : 0; }

void TDBGrid::UpdateRows() {
    if (!FDataLink) return;
    const int32_t fixedRows = FixedRows();
    // As many records as whole rows fit below the titles.
    const int32_t rowHeight = DefaultRowHeight() + (FDBOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
    const int32_t titleHeight = fixedRows ? RowHeights(0) + GridLineWidth() : 0;
    // For example, with ClientHeight 200, default row height 18 and dgRowLines with line width 1,
    // rows take 19 pixels and the title takes 18 + 1. That gives (200 - 19) / 19 = 9 records, and
    // never fewer than 1.
    const int32_t fit = std::max(1, (ClientHeight() - titleHeight) / std::max(1, rowHeight));
    // The data link is asked to hold exactly this many records around the current one, so the
    // grid's data rows are the link's window.
    FDataLink->SetBufferCount(fit);
    FUpdating = true;
    try {
        const int32_t records = FDataLink->Active() ? FDataLink->RecordCount() : 0;
        // At least one data row remains when the data set is empty or closed.
        SetRowCount(fixedRows + std::max(1, records));
        if (records > 0) {
            // The current record's grid row is its index in the window plus the title rows. The
            // top row stays pinned to the first data row because scrolling happens in the data
            // set's window, not in the grid.
            const int32_t row = fixedRows + FDataLink->ActiveRecord();
            if (row != Row()) MoveColRow(Col(), row, true, true);
            if (TopRow() != fixedRows) SetTopRow(fixedRows);
        }
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
    // The editor follows its cell when the rows move or the grid is resized.
    if (FEditor && FEditor->Visible()) {
        const TRect r = CellRect(Col(), Row());
        FEditor->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    Invalidate();
}

void TDBGrid::InvalidateRecord() { Invalidate(); }

void TDBGrid::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    TCustomGrid::SetBounds(ALeft, ATop, AWidth, AHeight);
    // A new height changes how many rows fit, so the window size is worked out again.
    if (FDataLink) UpdateRows();
}

int32_t TDBGrid::DataRowOf(int32_t GridRow) const { return GridRow - FixedRows(); }

TField* TDBGrid::SelectedField() const {
    // The result is -1 on the indicator column, and SelectedField returns nullptr for it.
    const int32_t i = SelectedIndex();
    return i >= 0 && i < static_cast<int32_t>(FFields.size()) ? FFields[static_cast<size_t>(i)] : nullptr;
}

int32_t TDBGrid::SelectedIndex() const { return Col() - FixedCols(); }

bool TDBGrid::SelectCell(int32_t ACol, int32_t ARow) {
    // Column changes only need the editor committed; a refused value returns false and keeps the
    // cell.
    if (FUpdating || !FDataLink->Active()) return true;
    if (ACol != Col() && EditorShowing() && !CommitEditor()) return false;
    const int32_t current = FixedRows() + FDataLink->ActiveRecord();
    if (ARow == current) return true;
    if (EditorShowing() && !CommitEditor()) return false;
    HideEditor();
    // The data set moves; its notification puts the grid's row in place.
    FDataLink->MoveBy(ARow - current);
    // For example, from grid row 3 (one title row, active record 2), a click on row 5 calls
    // MoveBy(2). The link's notification runs UpdateRows, which moves the grid itself with
    // FUpdating set. The result is false when the data set stopped short, for instance at its end.
    return ARow == FixedRows() + FDataLink->ActiveRecord();
}

void TDBGrid::DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) {
    TCanvas* c = Canvas();
    const bool indicator = FDBOptions.Contains(dgIndicator) && ACol == 0;
    const int32_t fieldIndex = ACol - FixedCols();
    if (FDBOptions.Contains(dgTitles) && ARow == 0) {
        if (fieldIndex >= 0 && fieldIndex < static_cast<int32_t>(FFields.size())) {
            std::string title = FFields[static_cast<size_t>(fieldIndex)]->DisplayLabel();
            if (!FColumns.empty() && static_cast<size_t>(fieldIndex) < FColumns.size() &&
                !FColumns[static_cast<size_t>(fieldIndex)].Title.empty())
                title = FColumns[static_cast<size_t>(fieldIndex)].Title;
            c->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, title);
        }
        return;
    }
    const int32_t dataRow = DataRowOf(ARow);
    // Rows beyond the link's record count stay blank, as does the placeholder row of an empty data
    // set.
    if (!FDataLink->Active() || dataRow < 0 || dataRow >= FDataLink->RecordCount()) return;
    if (indicator) {
        // The indicator appears only on the current record: a "*" while inserting, an I-beam built
        // from three rectangles while editing, and otherwise a right-pointing triangle.
        if (dataRow != FDataLink->ActiveRecord()) return;
        const TDataSetState state = DataSource()->State();
        const int32_t cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2;
        c->Brush()->SetColor(clBlack);
        c->Pen()->SetColor(clBlack);
        if (state == dsInsert) {
            c->TextRect(ARect, cx - c->TextWidth("*") / 2, ARect.Top + 2, "*");
        } else if (state == dsEdit) {
            c->FillRect(TRect{cx - 1, cy - 5, cx + 1, cy + 5});
            c->FillRect(TRect{cx - 3, cy - 5, cx + 3, cy - 4});
            c->FillRect(TRect{cx - 3, cy + 4, cx + 3, cy + 5});
        } else {
            c->Polygon({TPoint{cx - 2, cy - 4}, TPoint{cx + 2, cy}, TPoint{cx - 2, cy + 4}});
        }
        return;
    }
    if (fieldIndex < 0 || fieldIndex >= static_cast<int32_t>(FFields.size())) return;
    TField* f = FFields[static_cast<size_t>(fieldIndex)];
    // The window's row becomes the data set's record for as long as it
    // takes to read it.
    const int32_t keep = FDataLink->ActiveRecord();
    FDataLink->SetActiveRecord(dataRow);
    std::string text;
    try {
        // A field that fails to format shows "#error" so the rest of the grid still paints.
        text = f->DisplayText();
    } catch (const Exception&) {
        text = "#error";
    }
    FDataLink->SetActiveRecord(keep);
    int32_t x = ARect.Left + 2;
    // For a cell from 0 to 100 with text 30 pixels wide, right alignment gives x = 100 - 3 - 30 =
    // 67, and centring gives (0 + 100 - 30) / 2 = 35.
    if (f->Alignment() == taRightJustify) x = ARect.Right - 3 - c->TextWidth(text);
    else if (f->Alignment() == taCenter) x = (ARect.Left + ARect.Right - c->TextWidth(text)) / 2;
    c->TextRect(ARect, x, ARect.Top + 2, text);
    (void)AState;
}

bool TDBGrid::CanEditGrid() const {
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    // Editing needs an active data set, dgEditing, a grid not marked ReadOnly and a data set that
    // can be modified.
    return ds && FDBOptions.Contains(dgEditing) && !FReadOnly && ds->CanModify();
}

bool TDBGrid::WantsKey(uint16_t Key, TShiftState Shift) const {
    if (Key == VK_RETURN || Key == VK_ESCAPE) return true;
    return TCustomGrid::WantsKey(Key, Shift);
}

void TDBGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (!ds) {
        TCustomGrid::KeyDown(Key, Shift);
        return;
    }
    const bool ctrl = Shift.Contains(ssCtrl);
    const int32_t page = std::max(1, FDataLink->BufferCount());
    switch (Key) {
        case VK_UP:
            // Up on a new record that is still untouched cancels it instead of moving; Down on
            // such a record does nothing, so repeated Down cannot append blank records one after
            // another.
            if (ds->State() == dsInsert && !ds->Modified()) ds->Cancel();
            else ds->Prior();
            break;
        case VK_DOWN:
            if (ds->State() == dsInsert && !ds->Modified()) break;
            ds->Next();
            // Down that runs past the last record appends a new one when the grid can edit.
            if (ds->Eof() && CanEditGrid()) ds->Append();
            break;
        case VK_PRIOR: ds->MoveBy(-page); break;
        case VK_NEXT: ds->MoveBy(page); break;
        case VK_HOME:
            // Home and End without Ctrl, and Delete without the conditions below, fall through to
            // the base grid's handling inside the row.
            if (!ctrl) return TCustomGrid::KeyDown(Key, Shift);
            ds->First();
            break;
        case VK_END:
            if (!ctrl) return TCustomGrid::KeyDown(Key, Shift);
            ds->Last();
            break;
        case VK_INSERT:
            if (CanEditGrid()) ds->Insert();
            break;
        case VK_DELETE:
            if (!ctrl || !CanEditGrid() || ds->IsEmpty()) return TCustomGrid::KeyDown(Key, Shift);
            // Only Cancel stops the delete; with dgConfirmDelete cleared, the record is deleted
            // without asking.
            if (!FDBOptions.Contains(dgConfirmDelete) ||
                MessageDlg(DBConsts::SDeleteRecordQuestion, mtConfirmation, mbOKCancel, 0) != mrCancel)
                ds->Delete();
            break;
        case VK_ESCAPE:
            if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
            break;
        case VK_RETURN:
        case VK_F2:
            if (CanEditGrid()) ShowEditor();
            break;
        // Keys left to the base grid return before Key is zeroed, so only keys handled here are
        // consumed.
        default: TCustomGrid::KeyDown(Key, Shift); return;
    }
    Key = 0;
}

void TDBGrid::KeyPress(char32_t& Key) {
    TCustomGrid::KeyPress(Key);
    // A printable character (not a control character or DEL) opens the editor with that character
    // as its whole text, replacing the field's text; a character the field rejects beeps and is
    // swallowed.
    if (Key >= 0x20 && Key != 0x7F && CanEditGrid()) {
        TField* f = SelectedField();
        if (f && !f->IsValidChar(Key)) {
            MessageBeep(0);
        } else {
            const std::string text = Utf8Encode(Key);
            ShowEditor(&text);
        }
        Key = 0;
    }
}

void TDBGrid::DblClick() {
    TCustomGrid::DblClick();
    if (CanEditGrid()) ShowEditor();
}

TCustomEdit* TDBGrid::InplaceEditor() const { return FEditor && FEditor->Visible() ? FEditor : nullptr; }

bool TDBGrid::EditorShowing() const { return FEditor && FEditor->Visible(); }

void TDBGrid::ShowEditor(const std::string* Text) {
    TField* f = SelectedField();
    // Blob fields, read-only fields and the indicator column get no editor.
    if (!f || f->IsBlob() || !f->CanModify() || !CanEditGrid()) return;
    if (!FEditor) {
        // The editor is created on first use and afterwards only shown and hidden.
        FEditor = new TInplaceEdit(this);
        FEditor->SetBorderStyle(bsNone);
        FEditor->SetParent(this);
    }
    const TRect r = CellRect(Col(), Row());
    FEditor->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    FEditor->SetText(Text ? *Text : f->Text());
    FEditor->TControl::SetVisible(true);
    if (CanFocus()) FEditor->SetFocus();
    // The caret goes after the last character of the text, so typing continues from the end.
    FEditor->SetSelStart(static_cast<int32_t>(Utf8Length(FEditor->Text())));
}

bool TDBGrid::CommitEditor() {
    // Putting the data set into edit mode asks the links to check the
    // browse mode, which comes back here: once is enough.
    if (!EditorShowing() || FCommitting) return true;
    struct TGuard {
        bool& F;
        explicit TGuard(bool& Flag) : F(Flag) { F = true; }
        ~TGuard() { F = false; }
    } guard(FCommitting);
    TField* f = SelectedField();
    if (!f) {
        HideEditor();
        return true;
    }
    const std::string text = FEditor->Text();
    // Unchanged text while browsing closes the editor without putting the data set into edit mode.
    if (text == f->Text() && f->DataSet()->State() == dsBrowse) {
        HideEditor();
        return true;
    }
    // If the data set cannot enter edit mode, the typed text is dropped and the result is still
    // true.
    if (!FDataLink->Edit()) {
        HideEditor();
        return true;
    }
    try {
        f->SetText(text);
    } catch (const EDatabaseError& e) {
        // The text stays in the editor to be corrected.
        MessageDlg(e.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    HideEditor();
    return true;
}

void TDBGrid::HideEditor() {
    if (FEditor && FEditor->Visible()) FEditor->TControl::SetVisible(false);
}

void TDBGrid::WndProc(TMessage& Message) {
    if (Message.Msg == CM_GETDATALINK) {
        // CM_GETDATALINK is answered with the grid's link as a TDataLink pointer; every other
        // message goes to the base grid.
        Message.Result = reinterpret_cast<LRESULT>(static_cast<TDataLink*>(FDataLink.get()));
        return;
    }
    TCustomGrid::WndProc(Message);
}

}  // namespace vcl
