/*
 * Shows a scrollable grid of text cells with headers that can be clicked to sort and dragged to
 * resize. Each row holds one cell per column, and adding or removing a column edits the rows too,
 * since sorting and drawing index cells by column unchecked. Text is kept twice, in full and cut
 * to the column width by breakText, and draw shows the cut form. Changes in rows or columns pass
 * through recalculateHeights or recalculateWidths to checkScrollbars, which sets the ranges of the
 * scroll bars. Drawing and hit testing read their offsets from those bars.
 */
#include "lumora/gui/controls/CGUITable.h"

#include "lumora/gui/environment/GUIMath.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/video/driver/C2DDriver.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace lumora::gui {

// Saved files hold these names, and the index read back is cast to the enum, so the order must
// follow the enum values and the null pointer has to stay last.
const char* const GUIColumnOrderingNames[] = {"none", "custom", "ascend", "descend", "ascend_descend", nullptr};
const char* const GUIOrderingModeNames[] = {"none", "ascending", "descending", nullptr};

namespace {

// "Column" 3 "name", "Row" 2 "cell" 5 "text": decimal indices, index 0 included, so every
// name is distinct and printable.
std::string columnName(int column, const char* suffix)
{
    // serializeAttributes and deserializeAttributes both build their keys here, so a change in the
    // format makes saved tables unreadable.
    return "Column" + std::to_string(column) + suffix;
}

std::string cellName(int row, int column, const char* suffix)
{
    return "Row" + std::to_string(row) + "cell" + std::to_string(column) + suffix;
}

// Sizes read from files stay within these, so that sums of widths and heights cannot overflow.
constexpr int kMaxPadding = 255;
// This is 65536 pixels, applied both in setColumnWidth and when a width is loaded.
constexpr int kMaxColumnWidth = 1 << 16;
// With 32-bit int this is about half of the largest value, which leaves room to add screen
// coordinates and subtract scroll offsets.
constexpr std::int64_t kMaxContent = 1 << 30;

// Takes a sum built in 64 bits and brings it back to int. For example 20000 columns of 65536 make
// 1310720000, which is cut to 1073741824.
int clampContent(std::int64_t v)
{
    return static_cast<int>(std::min(v, kMaxContent));
}

} // namespace

CGUITable::CGUITable(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle,
                     bool clip, bool drawBack, bool moveOverSelect)
    : IGUITable(environment, parent, id, rectangle), Clip(clip), DrawBack(drawBack), MoveOverSelect(moveOverSelect)
{
    // Both bars are children of the table and are created before refreshControls, which decides
    // whether they show. The mouse wheel and draw code use them without a null test.
    VerticalScrollBar = Environment->addScrollBar(false, core::rect<int>(0, 0, 100, 100), this, -1);
    VerticalScrollBar->setNotClipped(false);
    VerticalScrollBar->setSubElement(true);
    HorizontalScrollBar = Environment->addScrollBar(true, core::rect<int>(0, 0, 100, 100), this, -1);
    HorizontalScrollBar->setNotClipped(false);
    HorizontalScrollBar->setSubElement(true);
    refreshControls();
}

// Measures with the cached Font, which recalculateHeights sets; before that, or without a skin
// font, widths come out as 0.
int CGUITable::textWidth(const std::wstring& text) const
{
    return Font ? Font->getDimension(text.c_str()).Width : 0;
}

// Inserts the column before columnIndex, or appends it when the index is outside the existing
// columns. Every row gets an empty cell at the same place, so cell and column indices keep
// matching.
void CGUITable::addColumn(const wchar_t* caption, int columnIndex)
{
    SColumn column;
    column.Name = caption != nullptr ? caption : L"";
    // A caption 40 pixels wide with padding 5 gives 40 + 10 + 15 = 65.
    column.Width = textWidth(column.Name) + CellWidthPadding * 2 + 15;
    if (IGUISkin* skin = getSkin())
        column.TextColor = skin->getColor(EGDC_BUTTON_TEXT);
    if (columnIndex >= 0 && columnIndex < getColumnCount()) {
        Columns.insert(Columns.begin() + columnIndex, column);
        for (SRow& row : Rows)
            row.Items.insert(row.Items.begin() + columnIndex, SCell());
    } else {
        Columns.push_back(column);
        for (SRow& row : Rows)
            row.Items.emplace_back();
    }
    // The first column added becomes the active one, without an event and without sorting.
    if (ActiveColumn == -1)
        ActiveColumn = 0;
    recalculateWidths();
}

void CGUITable::removeColumn(int columnIndex)
{
    if (columnIndex >= 0 && columnIndex < getColumnCount()) {
        Columns.erase(Columns.begin() + columnIndex);
        for (SRow& row : Rows)
            row.Items.erase(row.Items.begin() + columnIndex);
    }
    // Deleting the active column, or one before it, leaves the old index pointing at another
    // column. The first column is made active instead, or -1 when none is left.
    if (columnIndex <= ActiveColumn)
        ActiveColumn = Columns.empty() ? -1 : 0;
    recalculateWidths();
}

// Makes a column active and, with doOrder, sorts the rows by that column's ordering mode. Returns
// false for an invalid index and changes nothing then.
bool CGUITable::setActiveColumn(int idx, bool doOrder)
{
    if (idx < 0 || idx >= getColumnCount())
        return false;
    const int old = ActiveColumn;
    ActiveColumn = idx;
    if (doOrder) {
        switch (Columns[static_cast<std::size_t>(idx)].OrderingMode) {
        // A custom column is not sorted by the table. The event lets the owner do it, and is sent
        // even when the column was already active, so repeated clicks are reported.
        case EGCO_CUSTOM:
            CurrentOrdering = EGOM_NONE;
            sendEvent(GUI_EVENT_TABLE_HEADER_CHANGED);
            break;
        case EGCO_ASCENDING:
            CurrentOrdering = EGOM_ASCENDING;
            break;
        case EGCO_DESCENDING:
            CurrentOrdering = EGOM_DESCENDING;
            break;
        case EGCO_FLIP_ASCENDING_DESCENDING:
            // CurrentOrdering belongs to the table, not the column. A first click on this kind of
            // column therefore sorts descending if the previous column was left ascending.
            CurrentOrdering = CurrentOrdering == EGOM_ASCENDING ? EGOM_DESCENDING : EGOM_ASCENDING;
            break;
        default:
            CurrentOrdering = EGOM_NONE;
            break;
        }
        orderRows(getActiveColumn(), CurrentOrdering);
    }
    if (idx != old)
        sendEvent(GUI_EVENT_TABLE_HEADER_CHANGED);
    return true;
}

void CGUITable::setColumnWidth(int columnIndex, int width)
{
    if (columnIndex >= 0 && columnIndex < getColumnCount()) {
        SColumn& column = Columns[static_cast<std::size_t>(columnIndex)];
        // The width cannot go below what the caption needs: asking for 30 with a 40 pixel caption
        // and padding 5 gives 50.
        column.Width = std::min(std::max(width, textWidth(column.Name) + CellWidthPadding * 2), kMaxColumnWidth);
        // The cut texts depend on the width, so the whole column is cut again; otherwise cells
        // would keep dots they no longer need or run out of the column.
        for (SRow& row : Rows) {
            SCell& cell = row.Items[static_cast<std::size_t>(columnIndex)];
            breakText(cell.Text, cell.BrokenText, column.Width);
        }
    }
    recalculateWidths();
}

void CGUITable::setColumnOrdering(int columnIndex, E_GUI_COLUMN_ORDERING mode)
{
    if (columnIndex >= 0 && columnIndex < getColumnCount())
        Columns[static_cast<std::size_t>(columnIndex)].OrderingMode = mode;
}

// Inserts an empty row before rowIndex. An index equal to the row count appends; a larger or
// negative one returns -1 and adds nothing.
int CGUITable::addRow(int rowIndex)
{
    if (rowIndex < 0 || rowIndex > getRowCount())
        return -1;
    SRow row;
    row.Items.resize(Columns.size());
    Rows.insert(Rows.begin() + rowIndex, row);
    recalculateHeights();
    return rowIndex;
}

void CGUITable::removeRow(int rowIndex)
{
    if (rowIndex >= 0 && rowIndex < getRowCount())
        Rows.erase(Rows.begin() + rowIndex);
    // Removing the last row while it is selected moves the selection up by one, and emptying the
    // table gives -1.
    if (SelectedRow >= getRowCount())
        SelectedRow = getRowCount() - 1;
    recalculateHeights();
}

// The selection follows the row's content: if row 2 is selected and swapped with row 5, row 5 is
// selected afterwards. Swapping a row with itself changes nothing.
void CGUITable::swapRows(int rowIndexA, int rowIndexB)
{
    if (rowIndexA < 0 || rowIndexB < 0 || rowIndexA >= getRowCount() || rowIndexB >= getRowCount())
        return;
    std::swap(Rows[static_cast<std::size_t>(rowIndexA)], Rows[static_cast<std::size_t>(rowIndexB)]);
    if (SelectedRow == rowIndexA)
        SelectedRow = rowIndexB;
    else if (SelectedRow == rowIndexB)
        SelectedRow = rowIndexA;
}

void CGUITable::clearRows()
{
    Rows.clear();
    if (VerticalScrollBar)
        VerticalScrollBar->setPos(0);
    recalculateHeights();
}

void CGUITable::clear()
{
    Rows.clear();
    Columns.clear();
    if (VerticalScrollBar)
        VerticalScrollBar->setPos(0);
    if (HorizontalScrollBar)
        HorizontalScrollBar->setPos(0);
    recalculateHeights();
    recalculateWidths();
}

// A stable sort by the column's texts: the same order a bubble sort that swaps only strictly
// misordered neighbours gives, in n log n rather than n squared for long tables.
void CGUITable::orderRows(int columnIndex, E_GUI_ORDERING_MODE mode)
{
    // -1 stands for the active column, so callers can sort again after changing cells without
    // knowing which column that is.
    if (columnIndex == -1)
        columnIndex = ActiveColumn;
    if (columnIndex < 0 || columnIndex >= getColumnCount() || (mode != EGOM_ASCENDING && mode != EGOM_DESCENDING))
        return;
    const auto column = static_cast<std::size_t>(columnIndex);
    // Sorts row indices rather than the rows, so that each row's old position is still known when
    // the selection has to be moved.
    std::vector<std::size_t> order(Rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Texts compare character by character, not as numbers, so "10" comes before "9". Descending
    // swaps the operands instead of negating the result, which keeps equal rows in their order and
    // the comparison strict.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::wstring& ta = Rows[a].Items[column].Text;
        const std::wstring& tb = Rows[b].Items[column].Text;
        return mode == EGOM_ASCENDING ? ta < tb : tb < ta;
    });
    std::vector<SRow> sorted;
    sorted.reserve(Rows.size());
    int selected = SelectedRow;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Each index occurs once in order, so no row is moved from twice. With texts b, a, c the
        // order is 1, 0, 2, and a selection on row 0 ends up on row 1.
        sorted.push_back(std::move(Rows[order[i]]));
        if (static_cast<int>(order[i]) == SelectedRow)
            selected = static_cast<int>(i);
    }
    Rows = std::move(sorted);
    SelectedRow = selected;
}

// Uses the skin's button text colour, so a colour set earlier on the cell is replaced; without a
// skin the cell keeps its colour.
void CGUITable::setCellText(int rowIndex, int columnIndex, const wchar_t* text)
{
    if (!validCell(rowIndex, columnIndex))
        return;
    IGUISkin* skin = getSkin();
    setCellText(rowIndex, columnIndex, text,
                skin != nullptr ? skin->getColor(EGDC_BUTTON_TEXT)
                                : Rows[static_cast<std::size_t>(rowIndex)].Items[static_cast<std::size_t>(columnIndex)].Color);
}

void CGUITable::setCellText(int rowIndex, int columnIndex, const wchar_t* text, video::SColor color)
{
    if (!validCell(rowIndex, columnIndex))
        return;
    SCell& cell = Rows[static_cast<std::size_t>(rowIndex)].Items[static_cast<std::size_t>(columnIndex)];
    // A null text counts as empty. The cut form is rebuilt right away because draw shows that one,
    // not Text.
    cell.Text = text != nullptr ? text : L"";
    breakText(cell.Text, cell.BrokenText, Columns[static_cast<std::size_t>(columnIndex)].Width);
    cell.Color = color;
}

// The pointer is kept as given and handed back by getCellData. It travels with its row through
// sorting and swapping, but is not written by serializeAttributes.
void CGUITable::setCellData(int rowIndex, int columnIndex, void* data)
{
    if (validCell(rowIndex, columnIndex))
        Rows[static_cast<std::size_t>(rowIndex)].Items[static_cast<std::size_t>(columnIndex)].Data = data;
}

void CGUITable::setCellColor(int rowIndex, int columnIndex, video::SColor color)
{
    if (validCell(rowIndex, columnIndex))
        Rows[static_cast<std::size_t>(rowIndex)].Items[static_cast<std::size_t>(columnIndex)].Color = color;
}

// Returns a pointer into the cell's own string, so it must not be kept across setting the text,
// sorting, or adding and removing rows or columns. Null means the cell does not exist; an empty
// cell gives an empty string.
const wchar_t* CGUITable::getCellText(int rowIndex, int columnIndex) const
{
    return validCell(rowIndex, columnIndex)
               ? Rows[static_cast<std::size_t>(rowIndex)].Items[static_cast<std::size_t>(columnIndex)].Text.c_str()
               : nullptr;
}

void* CGUITable::getCellData(int rowIndex, int columnIndex) const
{
    return validCell(rowIndex, columnIndex)
               ? Rows[static_cast<std::size_t>(rowIndex)].Items[static_cast<std::size_t>(columnIndex)].Data
               : nullptr;
}

void CGUITable::refreshControls()
{
    updateAbsolutePosition();
    // Hiding the bars first makes checkScrollbars treat them as newly shown, which puts their
    // positions back to 0.
    if (VerticalScrollBar)
        VerticalScrollBar->setVisible(false);
    if (HorizontalScrollBar)
        HorizontalScrollBar->setVisible(false);
    // Heights come first because that step picks up the font and RowHeight, which checkScrollbars
    // needs to tell how much space is left for rows.
    recalculateHeights();
    recalculateWidths();
}

void CGUITable::recalculateWidths()
{
    std::int64_t width = 0;
    for (const SColumn& column : Columns)
        width += column.Width;
    ContentWidth = clampContent(width);
    checkScrollbars();
}

void CGUITable::recalculateHeights()
{
    ContentHeight = 0;
    IGUISkin* skin = getSkin();
    const boost::intrusive_ptr<IGUIFont> font = skin != nullptr ? skin->getFont(EGDF_DEFAULT) : nullptr;
    // RowHeight is worked out anew only when the skin's font differs from the cached one. A font
    // height of 12 with CellHeightPadding 2 gives 16. A change of padding alone does not reach it
    // unless Font is reset, as deserializeAttributes does.
    if (font != Font) {
        Font = font;
        RowHeight = 0;
        if (Font)
            RowHeight = Font->getDimension(L"A").Height + CellHeightPadding * 2;
    }
    // The multiplication is done in 64 bits, so a long table cannot overflow before the result is
    // clamped.
    ContentHeight = clampContent(static_cast<std::int64_t>(RowHeight) * getRowCount());
    checkScrollbars();
}

// Decides which bars are needed, then sets their ranges and places. The two depend on each other:
// a horizontal bar takes height from the rows, and a vertical bar takes width from the columns.
void CGUITable::checkScrollbars()
{
    IGUISkin* skin = getSkin();
    if (!VerticalScrollBar || !HorizontalScrollBar || skin == nullptr)
        return;
    // The old visibility is noted before both bars are hidden for the new calculation, so that
    // further down only a bar that was hidden before starts again at 0.
    const bool wasVertical = VerticalScrollBar->isVisible();
    const bool wasHorizontal = HorizontalScrollBar->isVisible();
    VerticalScrollBar->setVisible(false);
    HorizontalScrollBar->setVisible(false);
    const int s = skin->getSize(EGDS_SCROLLBAR_SIZE);
    const int left = AbsoluteRect.UpperLeftCorner.X + 1;
    const int width = AbsoluteRect.LowerRightCorner.X - left;
    int bottom = AbsoluteRect.LowerRightCorner.Y;
    if (ContentWidth > width) {
        bottom -= s;
        HorizontalScrollBar->setVisible(true);
        HorizontalScrollBar->setMax(ContentWidth - width);
    }
    // The header uses RowHeight plus 2 pixels of the height, so only the rest is available for
    // rows.
    const int rowsHeight = bottom - (AbsoluteRect.UpperLeftCorner.Y + RowHeight + 2);
    if (ContentHeight > rowsHeight) {
        VerticalScrollBar->setVisible(true);
        VerticalScrollBar->setMax(ContentHeight - rowsHeight);
        // The vertical bar may push the columns over the limit. With X from 0 to 201 and a bar
        // size of 16, the width is 200 and 190 pixels of columns fit; next to the bar 184 remain,
        // so a horizontal bar appears with a range of 6.
        const int narrower = (AbsoluteRect.LowerRightCorner.X - s) - left;
        if (!HorizontalScrollBar->isVisible() && ContentWidth > narrower) {
            HorizontalScrollBar->setVisible(true);
            HorizontalScrollBar->setMax(ContentWidth - narrower);
        }
    }
    const int w = RelativeRect.getWidth();
    const int h = RelativeRect.getHeight();
    if (VerticalScrollBar->isVisible()) {
        if (!wasVertical)
            VerticalScrollBar->setPos(0);
        // When both bars show, each stops short of the corner by the size of the other, so they do
        // not overlap.
        VerticalScrollBar->setRelativePosition(
            core::rect<int>(w - s, 1, w - 1, HorizontalScrollBar->isVisible() ? h - 1 - s : h - 1));
    }
    if (HorizontalScrollBar->isVisible()) {
        if (!wasHorizontal)
            HorizontalScrollBar->setPos(0);
        HorizontalScrollBar->setRelativePosition(
            core::rect<int>(1, h - s, VerticalScrollBar->isVisible() ? w - 1 - s : w - 1, h - 1));
    }
}

// A line feed ends what the cell shows: the text before it, followed by "..." where it fits.
// The text in front of "..." is the longest start that leaves room for the dots, so the cut
// text stays inside its column.
void CGUITable::breakText(const std::wstring& text, std::wstring& brokenText, int cellWidth)
{
    IGUISkin* skin = getSkin();
    // Without a font nothing can be measured, and brokenText is left as it was.
    if (skin == nullptr || !Font)
        return;
    const boost::intrusive_ptr<IGUIFont> font = skin->getFont(EGDF_DEFAULT);
    if (!font)
        return;
    const std::wstring dots = L"...";
    // Take glyphs and dots of 10 pixels, a cell of 70 and padding 5: limit is 60 and dotsLimit 30.
    // "ABCDEF" fits whole, while "ABCDEFGH" passes 30 at D, so "ABC" is remembered, and passes 60
    // at G, giving "ABC...".
    const int limit = cellWidth - CellWidthPadding * 2;
    const int dotsLimit = limit - font->getDimension(dots.c_str()).Width;
    std::wstring line;
    std::wstring dotsLine;
    int running = 0;
    bool dotsFound = false;
    for (const wchar_t c : text) {
        if (c == L'\n') {
            brokenText = (font->getDimension((line + dots).c_str()).Width <= limit ? line : dotsLine) + dots;
            return;
        }
        const wchar_t one[2] = {c, 0};
        running += font->getDimension(one).Width;
        // The running sum adds single glyph widths, so the whole line need not be measured for
        // this test. If even the first glyph is too wide, dotsLine is still empty and just the
        // dots remain.
        if (running > limit) {
            brokenText = dotsLine + dots;
            return;
        }
        // Remembers the start that still leaves room for the dots, but goes on reading, since the
        // text may yet turn out to fit in full.
        if (!dotsFound && font->getDimension((line + c).c_str()).Width > dotsLimit) {
            dotsLine = line;
            dotsFound = true;
        }
        line += c;
    }
    brokenText = line;
}

int CGUITable::verticalOffset() const
{
    // A hidden bar can still hold an old position, so it counts as 0; otherwise content that fits
    // would be drawn shifted.
    return VerticalScrollBar && VerticalScrollBar->isVisible() ? VerticalScrollBar->getPos() : 0;
}

int CGUITable::horizontalOffset() const
{
    return HorizontalScrollBar && HorizontalScrollBar->isVisible() ? HorizontalScrollBar->getPos() : 0;
}

// Each column covers its left edge but not its right one, so a point belongs to one column at
// most. With the table at X 0, no scrolling and widths 50 and 30, x = 50 is column 0 and x = 51 is
// column 1. Returns -1 outside the columns.
int CGUITable::columnAt(int x) const
{
    int pos = AbsoluteRect.UpperLeftCorner.X + 1 - horizontalOffset();
    for (int i = 0; i < getColumnCount(); ++i) {
        const int width = Columns[static_cast<std::size_t>(i)].Width;
        if (pos <= x && x < pos + width)
            return i;
        pos += width;
    }
    return -1;
}

// Starts a resize when the press is in the header height and near the right edge of a column. With
// the table at X 0 and widths 50 and 30 the edges lie at 51 and 81, so x from 48 to 53 takes
// column 0.
bool CGUITable::dragColumnStart(int x, int y)
{
    if (!ResizableColumns || y > AbsoluteRect.UpperLeftCorner.Y + RowHeight)
        return false;
    int edge = AbsoluteRect.UpperLeftCorner.X + 1 - horizontalOffset() + ContentWidth;
    // Goes from right to left, so where the grab zones of narrow columns overlap the rightmost
    // column wins.
    for (int i = getColumnCount() - 1; i >= 0; --i) {
        if (edge - 3 <= x && x < edge + 3) {
            ResizingColumn = i;
            ResizeAnchorX = x;
            return true;
        }
        edge -= Columns[static_cast<std::size_t>(i)].Width;
    }
    return false;
}

void CGUITable::dragColumnUpdate(int x)
{
    // The column may have been removed since the drag began, so the index is checked again and the
    // drag dropped if it no longer fits.
    if (!ResizableColumns || ResizingColumn < 0 || ResizingColumn >= getColumnCount()) {
        ResizingColumn = -1;
        return;
    }
    const int width = Columns[static_cast<std::size_t>(ResizingColumn)].Width;
    setColumnWidth(ResizingColumn, std::max(0, width + x - ResizeAnchorX));
    // The anchor moves along, so each call adds only the movement since the last one: width 60
    // with anchor 100 and x = 107 gives 67, and the next step counts from 107.
    ResizeAnchorX = x;
}

// Selects the row at height y, ignoring points above the rows. A point below the last row selects
// the last row, and an empty table gives -1. With onlyHover the selection changes without an
// event.
void CGUITable::selectNew(int y, bool onlyHover)
{
    if (y < AbsoluteRect.UpperLeftCorner.Y + RowHeight || getSkin() == nullptr)
        return;
    const int old = SelectedRow;
    if (RowHeight != 0)
        SelectedRow = (y - AbsoluteRect.UpperLeftCorner.Y - RowHeight - 1 + verticalOffset()) / RowHeight;
    if (SelectedRow >= getRowCount())
        SelectedRow = getRowCount() - 1;
    else if (SelectedRow < 0)
        SelectedRow = Rows.empty() ? -1 : 0;
    if (!onlyHover)
        sendEvent(SelectedRow == old ? GUI_EVENT_TABLE_SELECTED_AGAIN : GUI_EVENT_TABLE_CHANGED);
}

void CGUITable::selectColumn(int x, bool onlyHover)
{
    if (!SelectableColumn)
        return;
    const int column = columnAt(x);
    if (column < 0)
        return;
    const int old = SelectedColumn;
    // The index is stored before the event goes out, so a handler reads the new column. A click on
    // the column already selected is reported as selected again.
    SelectedColumn = column;
    if (!onlyHover)
        sendEvent(column == old ? GUI_EVENT_TABLE_SELECTED_AGAIN : GUI_EVENT_TABLE_CHANGED);
}

bool CGUITable::selectColumnHeader(int x, int y)
{
    if (y > AbsoluteRect.UpperLeftCorner.Y + RowHeight)
        return false;
    const int column = columnAt(x);
    if (column < 0)
        return false;
    // A header click sorts even if the column is active already, which is what lets a flipping
    // column change direction.
    setActiveColumn(column, true);
    return true;
}

// Finds the cell at a point without changing the selection. Callers should set both outputs
// beforehand: neither is written for a point above the rows or without a skin, and column is left
// as it was when no column is hit, while row becomes -1.
void CGUITable::getRowColumn(int x, int y, int& row, int& column)
{
    if (getSkin() == nullptr || y < AbsoluteRect.UpperLeftCorner.Y + RowHeight)
        return;
    row = RowHeight != 0 ? (y - AbsoluteRect.UpperLeftCorner.Y - RowHeight - 1 + verticalOffset()) / RowHeight : 0;
    if (row < 0 || row >= getRowCount())
        row = -1;
    const int found = columnAt(x);
    if (found >= 0)
        column = found;
}

// Offers the event to a visible bar under the pointer, provided the table has the focus. OnEvent
// calls this before its own handling, so using a bar does not also select the row behind it.
bool CGUITable::forwardToScrollBars(const vnf::MouseEvent& event)
{
    if (!Environment->hasFocus(this))
        return false;
    const core::vector2d<int> p(event.position.x, event.position.y);
    for (IGUIScrollBar* bar : {VerticalScrollBar.get(), HorizontalScrollBar.get()})
        if (bar->isVisible() && bar->getAbsolutePosition().isPointInside(p) && bar->OnEvent(event))
            return true;
    return false;
}

bool CGUITable::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        if (gui->eventType == GUI_EVENT_FOCUS_LOST) {
            // Once the focus is gone the release may not arrive here, so a drag or selection in
            // progress is ended at once.
            ResizingColumn = -1;
            SelectingWithMouse = false;
        } else if (gui->eventType == GUI_EVENT_SCROLL_BAR_CHANGED &&
                   (gui->caller == VerticalScrollBar.get() || gui->caller == HorizontalScrollBar.get())) {
            // Nothing has to be updated, because draw and the hit tests read the bar positions
            // anew each time; the event is just kept from the parent.
            return true;
        }
        return IGUIElement::OnEvent(event);
    }
    // The cast below relies on this range: an event type placed between these two enum values has
    // to be a MouseEvent as well.
    if (event.type < vnf::IET_MOUSE_BTN_DOWN || event.type > vnf::IET_MOUSE_WHEEL)
        return IGUIElement::OnEvent(event);
    const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
    const core::vector2d<int> p(mouse.position.x, mouse.position.y);
    switch (event.type) {
    case vnf::IET_MOUSE_WHEEL:
        // One wheel step moves by 10 units against the sign of the wheel, so from position 30 a
        // wheel value of 1 leads to 20.
        VerticalScrollBar->setPos(truncateToInt(static_cast<float>(VerticalScrollBar->getPos()) + mouse.wheel * -10.0f));
        return true;
    case vnf::IET_MOUSE_BTN_DOWN:
        if (mouse.button != 0)
            break;
        if (forwardToScrollBars(mouse))
            return true;
        // The edge test comes before the header test because the grab zones lie inside the header;
        // the other way round, starting a resize would sort the table.
        if (dragColumnStart(p.X, p.Y)) {
            Environment->setFocus(this);
        } else if (!selectColumnHeader(p.X, p.Y)) {
            SelectingWithMouse = true;
            Environment->setFocus(this);
        }
        return true;
    case vnf::IET_MOUSE_BTN_UP:
        if (mouse.button != 0)
            break;
        // The drag state is cleared first, so it ends even when a scroll bar takes the release.
        ResizingColumn = -1;
        SelectingWithMouse = false;
        if (!AbsoluteRect.isPointInside(p))
            Environment->removeFocus(this);
        if (forwardToScrollBars(mouse))
            return true;
        // Rows and columns are selected on release; the press only begins the selection. A release
        // over the header leaves the row alone, since selectNew ignores that height.
        selectNew(p.Y);
        selectColumn(p.X);
        return true;
    case vnf::IET_MOUSE_MOVED:
        if (ResizingColumn >= 0)
            dragColumnUpdate(p.X);
        // The selection follows the pointer while the button is held after a press on the rows, or
        // with no button at all if MoveOverSelect is set.
        if ((SelectingWithMouse || MoveOverSelect) && AbsoluteRect.isPointInside(p)) {
            selectNew(p.Y);
            return true;
        }
        break;
    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUITable::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    const boost::intrusive_ptr<IGUIFont> font = skin != nullptr ? skin->getFont(EGDF_DEFAULT) : nullptr;
    if (!font)
        return;
    const core::rect<int>& a = AbsoluteRect;
    const int s = skin->getSize(EGDS_SCROLLBAR_SIZE);
    core::rect<int> table(a.UpperLeftCorner.X + 1, a.UpperLeftCorner.Y + 1, a.LowerRightCorner.X, a.LowerRightCorner.Y);
    if (VerticalScrollBar->isVisible())
        table.LowerRightCorner.X -= s;
    if (HorizontalScrollBar->isVisible())
        table.LowerRightCorner.Y -= s;
    const int headerBottom = table.UpperLeftCorner.Y + RowHeight;
    // Rows are clipped to this area, so a row scrolled halfway out does not paint over the header
    // or the scroll bars.
    const core::rect<int> client(table.UpperLeftCorner.X, headerBottom + 1, table.LowerRightCorner.X,
                                 table.LowerRightCorner.Y);
    skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_HIGH_LIGHT), true, DrawBack, a,
                           Clip ? &AbsoluteClippingRect : nullptr);

    const int dx = horizontalOffset();
    const int dy = verticalOffset();
    core::rect<int> row(table.UpperLeftCorner.X - dx, headerBottom + 1 - dy, table.UpperLeftCorner.X + ContentWidth - dx,
                        headerBottom + 1 - dy + RowHeight);
    // The row rectangle advances in the loop header, so it also moves on when a row outside the
    // table is skipped with continue.
    for (int i = 0; i < getRowCount(); ++i, row.UpperLeftCorner.Y += RowHeight, row.LowerRightCorner.Y += RowHeight) {
        if (row.LowerRightCorner.Y < a.UpperLeftCorner.Y || row.UpperLeftCorner.Y > a.LowerRightCorner.Y)
            continue;
        if (DrawFlags & EGTDF_ROWS)
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_SHADOW),
                                  core::rect<int>(row.UpperLeftCorner.X, row.LowerRightCorner.Y - 1,
                                                  row.LowerRightCorner.X, row.LowerRightCorner.Y),
                                  &client);
        const bool selected = i == SelectedRow;
        if (selected && (DrawFlags & EGTDF_ACTIVE_ROW))
            skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT), row, &client);
        int x = row.UpperLeftCorner.X;
        const SRow& cells = Rows[static_cast<std::size_t>(i)];
        for (int c = 0; c < getColumnCount(); ++c) {
            const int width = Columns[static_cast<std::size_t>(c)].Width;
            const core::rect<int> text(x + CellWidthPadding, row.UpperLeftCorner.Y, x + width - CellWidthPadding,
                                       row.LowerRightCorner.Y);
            const SCell& cell = cells.Items[static_cast<std::size_t>(c)];
            // Being disabled outranks being selected, and the cell's own colour is used only when
            // neither applies.
            const video::SColor colour = !isEnabled() ? skin->getColor(EGDC_GRAY_TEXT)
                                         : selected   ? skin->getColor(EGDC_HIGH_LIGHT_TEXT)
                                                      : cell.Color;
            font->draw(cell.BrokenText.c_str(), text, colour, false, true, &client);
            x += width;
        }
    }

    // The headers are drawn after the rows and move with the horizontal offset but not the
    // vertical one, so they stay in view while the rows scroll.
    int pos = table.UpperLeftCorner.X - dx;
    const video::SColor captionColour = skin->getColor(isEnabled() ? EGDC_BUTTON_TEXT : EGDC_GRAY_TEXT);
    for (int c = 0; c < getColumnCount(); ++c) {
        const SColumn& column = Columns[static_cast<std::size_t>(c)];
        const core::rect<int> header(pos, table.UpperLeftCorner.Y, pos + column.Width, headerBottom);
        skin->draw3DButtonPaneStandard(this, header, &table);
        if (DrawFlags & EGTDF_COLUMNS)
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_SHADOW),
                                  core::rect<int>(pos, client.UpperLeftCorner.Y, pos + 1, client.LowerRightCorner.Y),
                                  &table);
        if (SelectableColumn && c == SelectedColumn)
            skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT),
                                  core::rect<int>(pos, table.UpperLeftCorner.Y, pos + column.Width,
                                                  table.LowerRightCorner.Y),
                                  &table);
        core::rect<int> caption = header;
        caption.UpperLeftCorner.X += CellWidthPadding;
        font->draw(column.Name.c_str(), caption, captionColour, false, true, &table);
        // Only the active column has an arrow. It points up for ascending order and down
        // otherwise, which includes no ordering.
        if (c == ActiveColumn)
            skin->drawIcon(this, CurrentOrdering == EGOM_ASCENDING ? EGDI_CURSOR_UP : EGDI_CURSOR_DOWN,
                           core::vector2d<int>(pos + column.Width - 5 - CellWidthPadding, table.UpperLeftCorner.Y + 7),
                           0, 0, false, &table);
        pos += column.Width;
    }
    // Fills the header strip from the last column to the right edge, so it looks continuous when
    // the columns are narrower than the table.
    skin->draw3DButtonPaneStandard(this, core::rect<int>(pos, table.UpperLeftCorner.Y, table.LowerRightCorner.X, headerBottom),
                                   &table);
    IGUIElement::draw();
}

// Writes the full texts but not the cut ones, which are rebuilt on loading. The selection, the
// active column and the scroll positions are not saved by the table.
void CGUITable::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addInt("ColumnCount", getColumnCount());
    for (int i = 0; i < getColumnCount(); ++i) {
        const SColumn& column = Columns[static_cast<std::size_t>(i)];
        out->addString(columnName(i, "name").c_str(), column.Name.c_str());
        out->addColor(columnName(i, "color").c_str(), column.TextColor);
        out->addInt(columnName(i, "width").c_str(), column.Width);
        out->addEnum(columnName(i, "OrderingMode").c_str(), column.OrderingMode, GUIColumnOrderingNames);
    }
    out->addInt("RowCount", getRowCount());
    for (int r = 0; r < getRowCount(); ++r) {
        const SRow& row = Rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < static_cast<int>(row.Items.size()); ++c) {
            out->addString(cellName(r, c, "text").c_str(), row.Items[static_cast<std::size_t>(c)].Text.c_str());
            out->addColor(cellName(r, c, "color").c_str(), row.Items[static_cast<std::size_t>(c)].Color);
        }
    }
    out->addBool("Clip", Clip);
    out->addBool("DrawBack", DrawBack);
    out->addBool("MoveOverSelect", MoveOverSelect);
    out->addBool("ResizableColumns", ResizableColumns);
    out->addInt("CellWidthPadding", CellWidthPadding);
    out->addInt("CellHeightPadding", CellHeightPadding);
    out->addEnum("CurrentOrdering", CurrentOrdering, GUIOrderingModeNames);
    out->addInt("DrawFlags", DrawFlags);
}

// Captions and cell texts are read back as the wide strings they were written as. Counts from
// a file are bounded by its attributes: each column and each cell has attributes of its own.
void CGUITable::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    const int attributes = in->getAttributeCount();
    Columns.clear();
    const int columns = std::clamp(in->getInt("ColumnCount"), 0, attributes);
    // Columns have to be read before rows, because the number of cells and the widths used for
    // cutting come from them.
    for (int i = 0; i < columns; ++i) {
        SColumn column;
        column.Name = in->getStringW(columnName(i, "name").c_str());
        column.TextColor = in->getColor(columnName(i, "color").c_str());
        column.Width = std::clamp(in->getInt(columnName(i, "width").c_str()), 0, kMaxColumnWidth);
        const int mode = in->getEnum(columnName(i, "OrderingMode").c_str(), GUIColumnOrderingNames);
        // An index outside the enum becomes EGCO_NONE, so a bad value in a file cannot produce an
        // invalid mode.
        column.OrderingMode = mode >= 0 && mode < EGCO_COUNT ? static_cast<E_GUI_COLUMN_ORDERING>(mode) : EGCO_NONE;
        Columns.push_back(column);
    }
    Rows.clear();
    // With 1000 attributes and 4 columns at most 250 rows are accepted; the max avoids dividing by
    // zero when there are no columns.
    const int rows = std::clamp(in->getInt("RowCount"), 0, attributes / std::max(columns, 1));
    for (int r = 0; r < rows; ++r) {
        SRow row;
        row.Items.resize(Columns.size());
        for (int c = 0; c < columns; ++c) {
            SCell& cell = row.Items[static_cast<std::size_t>(c)];
            cell.Text = in->getStringW(cellName(r, c, "text").c_str());
            breakText(cell.Text, cell.BrokenText, Columns[static_cast<std::size_t>(c)].Width);
            cell.Color = in->getColor(cellName(r, c, "color").c_str());
        }
        Rows.push_back(std::move(row));
    }
    RowHeight = 0;
    ContentHeight = 0;
    ContentWidth = 0;
    // Makes recalculateHeights see a new font and work out RowHeight with the loaded padding. It
    // must stay after the row loop, since breakText does nothing while Font is null.
    Font = nullptr;
    Clip = in->getBool("Clip");
    DrawBack = in->getBool("DrawBack");
    MoveOverSelect = in->getBool("MoveOverSelect");
    ResizingColumn = -1;
    ResizeAnchorX = 0;
    ResizableColumns = in->getBool("ResizableColumns");
    SelectedRow = -1;
    CellWidthPadding = std::clamp(in->getInt("CellWidthPadding"), 0, kMaxPadding);
    CellHeightPadding = std::clamp(in->getInt("CellHeightPadding"), 0, kMaxPadding);
    // No header shows an arrow after loading until a column is made active. The rows keep the
    // order in which they were saved.
    ActiveColumn = -1;
    SelectingWithMouse = false;
    const int ordering = in->getEnum("CurrentOrdering", GUIOrderingModeNames);
    CurrentOrdering = ordering >= 0 && ordering < EGOM_COUNT ? static_cast<E_GUI_ORDERING_MODE>(ordering) : EGOM_NONE;
    DrawFlags = in->getInt("DrawFlags");
    // Has to come last, because it lays out the table from the columns, rows and paddings read
    // above.
    refreshControls();
}

} // namespace lumora::gui
