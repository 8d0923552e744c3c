/*
 * Stores columns and rows in separate vectors, and cells are reached by row first and then by
 * column. Adding or removing a column therefore has to change each row as well, since validCell()
 * checks the column against Columns and not against the row's own cells. Cut texts, row height and
 * content size are derived values that must be recalculated after a change of text, font or column
 * width, before the scroll bars are checked against them. Selection, sorting and column resizing
 * keep their state as indices between events.
 */
#pragma once
// The table element. Every row holds one cell per column, in column order. Cell texts that do
// not fit their column are drawn cut, ending in "...". Two scroll bars, sub-elements of the
// table, scroll rows and columns.
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/gui/controls/IGUIScrollBar.h"
#include "lumora/gui/controls/IGUITable.h"

#include <string>
#include <vector>

namespace lumora::gui {

class CGUITable : public IGUITable {
public:
    struct SCell {
        std::wstring Text;
        // Derived from Text and the column's width, so it goes stale when either changes; Text
        // stays whole, which lets a widened column show more again.
        std::wstring BrokenText;
        video::SColor Color{0u};
        // A plain pointer that the cell never frees; the caller owns the target and must keep it
        // valid for as long as it may be fetched through getCellData().
        void* Data = nullptr;
    };
    struct SRow {
        std::vector<SCell> Items;
    };
    struct SColumn {
        std::wstring Name;
        video::SColor TextColor{0u};
        int Width = 0;
        // The ordering rule of this one column; the direction in force for the active column is
        // kept once for the table, in CurrentOrdering.
        E_GUI_COLUMN_ORDERING OrderingMode = EGCO_NONE;
    };

    CGUITable(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle,
              bool clip = true, bool drawBack = false, bool moveOverSelect = true);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void draw() override;
    void addColumn(const wchar_t* caption, int columnIndex = -1) override;
    void removeColumn(int columnIndex) override;
    int getColumnCount() const override { return static_cast<int>(Columns.size()); }
    bool setActiveColumn(int idx, bool doOrder = false) override;
    int getActiveColumn() const override { return ActiveColumn; }
    E_GUI_ORDERING_MODE getActiveColumnOrdering() const override { return CurrentOrdering; }
    void setColumnWidth(int columnIndex, int width) override;
    void setResizableColumns(bool resizable) override { ResizableColumns = resizable; }
    bool hasResizableColumns() const override { return ResizableColumns; }
    void setColumnOrdering(int columnIndex, E_GUI_COLUMN_ORDERING mode) override;
    int getSelected() const override { return SelectedRow; }
    int getSelectedColumn() const override { return SelectedColumn; }
    int getRowCount() const override { return static_cast<int>(Rows.size()); }
    int addRow(int rowIndex) override;
    void removeRow(int rowIndex) override;
    void clearRows() override;
    void swapRows(int rowIndexA, int rowIndexB) override;
    void orderRows(int columnIndex = -1, E_GUI_ORDERING_MODE mode = EGOM_NONE) override;
    void getRowColumn(int x, int y, int& row, int& column) override;
    void setCellText(int rowIndex, int columnIndex, const wchar_t* text) override;
    void setCellText(int rowIndex, int columnIndex, const wchar_t* text, video::SColor color) override;
    void setCellData(int rowIndex, int columnIndex, void* data) override;
    void setCellColor(int rowIndex, int columnIndex, video::SColor color) override;
    const wchar_t* getCellText(int rowIndex, int columnIndex) const override;
    void* getCellData(int rowIndex, int columnIndex) const override;
    void clear() override;
    // Replaces the whole mask, so to add one flag combine it with getDrawFlags() first.
    void setDrawFlags(int flags) override { DrawFlags = flags; }
    int getDrawFlags() const override { return DrawFlags; }
    void setSelectableColumn(bool selectable) override { SelectableColumn = selectable; }
    bool getSelectableColumn() const override { return SelectableColumn; }
    void refreshControls() override;
    void checkScrollbars() override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // Does no range check, so the caller must pass an existing cell. A -1 would become a huge
    // std::size_t in the cast and read far outside the vector.
    const std::wstring& getBrokenText(int row, int column) const
    {
        return Rows[static_cast<std::size_t>(row)].Items[static_cast<std::size_t>(column)].BrokenText;
    }
    int getColumnWidth(int column) const { return Columns[static_cast<std::size_t>(column)].Width; }
    int getRowHeight() const { return RowHeight; }
    IGUIScrollBar* getVerticalScrollBar() const { return VerticalScrollBar.get(); }
    IGUIScrollBar* getHorizontalScrollBar() const { return HorizontalScrollBar.get(); }
    int getResizingColumn() const { return ResizingColumn; }

private:
    // Relies on each row having as many cells as there are columns. With 2 rows and 3 columns, (1,
    // 2) passes while (2, 0) and (1, 3) fail.
    bool validCell(int row, int column) const
    {
        return row >= 0 && row < getRowCount() && column >= 0 && column < getColumnCount();
    }
    void recalculateWidths();
    void recalculateHeights();
    void breakText(const std::wstring& text, std::wstring& brokenText, int cellWidth);
    // Measuring in one place lets breakText() compare a text and its shortened form, dots
    // included, by the same rule.
    int textWidth(const std::wstring& text) const;
    int verticalOffset() const;
    int horizontalOffset() const;
    bool dragColumnStart(int x, int y);
    void dragColumnUpdate(int x);
    // With onlyHover set the call comes from pointer movement rather than a click.
    void selectNew(int y, bool onlyHover = false);
    void selectColumn(int x, bool onlyHover = false);
    bool selectColumnHeader(int x, int y);
    int columnAt(int x) const;
    bool forwardToScrollBars(const vnf::MouseEvent& event);
    void sendEvent(E_GUI_EVENT_TYPE kind) { sendToParent(kind); }

    std::vector<SColumn> Columns;
    std::vector<SRow> Rows;
    boost::intrusive_ptr<IGUIFont> Font;
    boost::intrusive_ptr<IGUIScrollBar> VerticalScrollBar;
    boost::intrusive_ptr<IGUIScrollBar> HorizontalScrollBar;
    bool Clip;
    bool DrawBack;
    bool MoveOverSelect;
    bool SelectingWithMouse = false;
    // -1 while no column is being dragged. It has to go back to -1 when the drag ends, or later
    // pointer moves would still count as resizing.
    int ResizingColumn = -1;
    // The x that a drag is measured from: with an anchor of 100 and the pointer at 112, the
    // pointer has moved 12 pixels.
    int ResizeAnchorX = 0;
    bool ResizableColumns = true;
    bool SelectableColumn = false;
    int RowHeight = 0;
    int ContentHeight = 0;
    int ContentWidth = 0;
    // A position, not a link to the row: after sorting, swapping or removing rows the same number
    // may mean different contents, so such code has to take the selection into account.
    int SelectedRow = -1;
    int SelectedColumn = -1;
    int CellHeightPadding = 2;
    int CellWidthPadding = 5;
    int ActiveColumn = -1;
    E_GUI_ORDERING_MODE CurrentOrdering = EGOM_NONE;
    // Independent bits joined by or; by default rows, columns and the active row are drawn.
    int DrawFlags = EGTDF_ROWS | EGTDF_COLUMNS | EGTDF_ACTIVE_ROW;
};

} // namespace lumora::gui
