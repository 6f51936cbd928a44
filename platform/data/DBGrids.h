// DBGrids.h - TDBGrid, a grid over the records of a data source.
//
//     auto* grid = new TDBGrid(Form);
//     grid->SetParent(Form);
//     grid->SetDataSource(Source);           // one column per visible field
//
// The grid shows as many records as fit: its data link asks the data set
// for a window of that many records around the current one, so a table of
// millions of rows costs the same to show at the top as at the end.  The
// first column is the indicator (a triangle on the current record, "I"
// while it is edited, "*" for a new one); the first row holds the titles.
// Moving the current row moves the data set; Up and Down past the window
// scroll it, PgUp/PgDn by a window, Ctrl+Home / Ctrl+End to the ends, Down
// past the last record appends one (dgEditing).  Typing, Enter or F2 edit
// the current cell in place; Enter writes the value into the field, Escape
// drops it (a second Escape cancels the record's changes), Insert inserts
// and Ctrl+Delete deletes (after asking, with dgConfirmDelete).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DB.h"
#include "Grids.h"
#include "StdCtrls.h"

namespace vcl {

VCL_ENUM(TDBGridOption, dgEditing, dgTitles, dgIndicator, dgColLines, dgRowLines, dgTabs, dgRowSelect,
         dgConfirmDelete)
using TDBGridOptions = Set<TDBGridOption>;

// A column of the grid: a field by name, a title (the field's label when
// empty) and a width in pixels (from the field's DisplayWidth when 0).
struct TDBGridColumn {
    std::string FieldName;
    std::string Title;
    int32_t Width = 0;
};

class TDBGrid : public TCustomGrid {
    VCL_DECLARE_CLASS(TDBGrid)
public:
    explicit TDBGrid(TComponent* AOwner);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    TDBGridOptions DBOptions() const { return FDBOptions; }
    void SetDBOptions(TDBGridOptions Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // Columns given here replace the default ones (every visible field).
    const std::vector<TDBGridColumn>& Columns() const { return FColumns; }
    void SetColumns(const std::vector<TDBGridColumn>& Value);

    // The field of the current column, and the fields shown in order.
    TField* SelectedField() const;
    int32_t SelectedIndex() const;
    std::vector<TField*> ShownFields() const { return FFields; }
    // The in-place editor (nullptr while none is shown).
    TCustomEdit* InplaceEditor() const;
    bool EditorShowing() const;
    // Starts editing the current cell (with Text, or the field's text).
    void ShowEditor(const std::string* Text = nullptr);
    // Writes the editor's text into the field; false when the field refused
    // it (the editor stays open with the text).
    bool CommitEditor();
    void HideEditor();
    // Records of the data set in view now.
    int32_t VisibleRecordCount() const;

    void WndProc(TMessage& Message) override;
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

protected:
    bool SelectCell(int32_t ACol, int32_t ARow) override;
    void DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    bool WantsKey(uint16_t Key, TShiftState Shift) const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DblClick() override;

private:
    class TGridLink;
    class TInplaceEdit;
    friend class TGridLink;
    friend class TInplaceEdit;
    void LinkActive();
    void UpdateLayout();
    void UpdateRows();
    void InvalidateRecord();
    int32_t DataRowOf(int32_t GridRow) const;
    bool CanEditGrid() const;

    std::unique_ptr<TGridLink> FDataLink;
    TInplaceEdit* FEditor = nullptr;
    TDBGridOptions FDBOptions;
    std::vector<TDBGridColumn> FColumns;
    std::vector<TField*> FFields;
    bool FReadOnly = false;
    bool FUpdating = false;
    bool FCommitting = false;
};

}  // namespace vcl
