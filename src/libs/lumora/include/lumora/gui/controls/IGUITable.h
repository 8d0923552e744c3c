/*
 * Describes a grid widget through an abstract interface, with cells addressed by row and column
 * index, and defines the enums that steer its sorting and drawing. A column is given an
 * E_GUI_COLUMN_ORDERING, while the active column's direction is reported as an
 * E_GUI_ORDERING_MODE. Row indices are positions, so one kept by a caller may name another row
 * after orderRows, swapRows, addRow or removeRow.
 */
#pragma once
// A grid: a header row of column captions over rows of cells, each with a text, a colour and
// an opaque user pointer. Clicking a header orders the rows by that column; dragging a header
// border resizes the column.
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/video/image/SColor.h"

namespace lumora::gui {

enum E_GUI_COLUMN_ORDERING : int {
    EGCO_NONE = 0,
    EGCO_CUSTOM,
    EGCO_ASCENDING,
    EGCO_DESCENDING,
    EGCO_FLIP_ASCENDING_DESCENDING,
    EGCO_COUNT
};

// Direction only, without the custom and flip choices of the column enum. The numbers differ as
// well: ascending is 1 here but 2 there, so a value must be mapped, not cast, between the two.
enum E_GUI_ORDERING_MODE : int { EGOM_NONE = 0, EGOM_ASCENDING, EGOM_DESCENDING, EGOM_COUNT };

// Each flag is one bit, so they combine with OR: rows and active row give 1 | 4 = 5. A new flag
// needs the next free bit, 8.
enum EGUI_TABLE_DRAW_FLAGS : int {
    EGTDF_ROWS = 1,
    EGTDF_COLUMNS = 2,
    EGTDF_ACTIVE_ROW = 4,
};

extern const char* const GUIColumnOrderingNames[];
extern const char* const GUIOrderingModeNames[];

// The unnamed pointer is never read; its type alone picks the overload, so a null pointer of the
// enum type is enough.
inline const char* const* getStringsInternal(E_GUI_COLUMN_ORDERING*) { return GUIColumnOrderingNames; }
inline const char* const* getStringsInternal(E_GUI_ORDERING_MODE*) { return GUIOrderingModeNames; }

class IGUITable : public IGUIElement {
public:
    IGUITable(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_TABLE, environment, parent, id, rectangle)
    {
    }

    virtual void addColumn(const wchar_t* caption, int columnIndex = -1) = 0;
    virtual void removeColumn(int columnIndex) = 0;
    virtual int getColumnCount() const = 0;
    virtual bool setActiveColumn(int idx, bool doOrder = false) = 0;
    virtual int getActiveColumn() const = 0;
    virtual E_GUI_ORDERING_MODE getActiveColumnOrdering() const = 0;
    virtual void setColumnWidth(int columnIndex, int width) = 0;
    virtual void setResizableColumns(bool resizable) = 0;
    virtual bool hasResizableColumns() const = 0;
    virtual void setColumnOrdering(int columnIndex, E_GUI_COLUMN_ORDERING mode) = 0;
    virtual int getSelected() const = 0;
    virtual int getSelectedColumn() const = 0;
    virtual int getRowCount() const = 0;
    virtual int addRow(int rowIndex) = 0;
    virtual void removeRow(int rowIndex) = 0;
    virtual void clearRows() = 0;
    virtual void swapRows(int rowIndexA, int rowIndexB) = 0;
    virtual void orderRows(int columnIndex = -1, E_GUI_ORDERING_MODE mode = EGOM_NONE) = 0;
    virtual void getRowColumn(int x, int y, int& row, int& column) = 0;
    virtual void setCellText(int rowIndex, int columnIndex, const wchar_t* text) = 0;
    virtual void setCellText(int rowIndex, int columnIndex, const wchar_t* text, video::SColor color) = 0;
    // A void pointer carries no type or deleter, so the caller has to know what it points at and
    // keep it alive while it is in use.
    virtual void setCellData(int rowIndex, int columnIndex, void* data) = 0;
    virtual void setCellColor(int rowIndex, int columnIndex, video::SColor color) = 0;
    virtual const wchar_t* getCellText(int rowIndex, int columnIndex) const = 0;
    virtual void* getCellData(int rowIndex, int columnIndex) const = 0;
    virtual void clear() = 0;
    virtual void setDrawFlags(int flags) = 0;
    virtual int getDrawFlags() const = 0;
    virtual void setSelectableColumn(bool selectable) = 0;
    virtual bool getSelectableColumn() const = 0;
    virtual void refreshControls() = 0;
    virtual void checkScrollbars() = 0;
};

} // namespace lumora::gui
