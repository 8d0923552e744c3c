/*
 * Tests a table with a header row, sortable and resizable columns, row selection and two scroll
 * bars. A fixed parent records the table's events in order, and the tests send mouse events in
 * screen coordinates or call the table directly. A click is first placed by its height, header or
 * rows, then by its column, with the scroll position added back for rows. The selection belongs to
 * a row rather than an index: sorting and swapping carry it along. Row changes and header changes
 * have event kinds of their own.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUITable.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumora;
using namespace lumora::gui;

namespace {

// A parent that keeps the table's events in order.
class TableEvents : public IGUIElement {
public:
    explicit TableEvents(IGUIEnvironment* env)
        : IGUIElement(EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, core::rect<int>(0, 0, 640, 480))
    {
    }
    // Keeps GUI events from GUI_EVENT_TABLE_CHANGED upward, so it relies on the table's kinds
    // having the highest values in the enumeration. Taken events are consumed, and others are
    // passed on.
    bool OnEvent(const vnf::CoreEvent& event) override
    {
        const CGUIEvent* gui = CGUIEvent::from(event);
        if (gui == nullptr || gui->eventType < GUI_EVENT_TABLE_CHANGED)
            return false;
        Kinds.push_back(gui->eventType);
        return true;
    }
    std::vector<int> Kinds;
};

// A table 300 x 200 at (20, 20).
struct TableWorld {
    TableWorld() : Parent(new TableEvents(W.Env.get()))
    {
        // Built in the body, after W and Parent exist. Its corner at (20, 20) is the offset in the
        // click positions.
        Table = new CGUITable(W.Env.get(), Parent.get(), 3, {20, 20, 320, 220}, true, true, false);
    }
    int textWidth(const wchar_t* text) const { return W.Env->getSkin()->getFont()->getDimension(text).Width; }
    // The screen y of the middle of row i, the table scrolled to the top.
    int rowY(int i) const { return 20 + Table->getRowHeight() + 1 + i * Table->getRowHeight() + 1; }
    // Appends at the end and writes into column 0, so a column must have been added before.
    void fill(std::initializer_list<const wchar_t*> texts)
    {
        for (const wchar_t* t : texts) {
            const int r = Table->addRow(Table->getRowCount());
            Table->setCellText(r, 0, t);
        }
    }
    // The table gets the focus first, then press and release at the same point.
    void click(int x, int y)
    {
        W.Env->setFocus(Table.get());
        Table->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, x, y));
        Table->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, x, y));
    }
    // Joins a column's texts from the top, with a comma after each one. The column must exist,
    // because getCellText returns null for a missing cell and a string cannot be built from that.
    std::wstring column(int c) const
    {
        std::wstring out;
        for (int r = 0; r < Table->getRowCount(); ++r)
            out += std::wstring(Table->getCellText(r, c)) + L",";
        return out;
    }

    guitest::GUIWorld W;
    boost::intrusive_ptr<TableEvents> Parent;
    boost::intrusive_ptr<CGUITable> Table;
};

} // namespace

TEST(GUITable, columns_measure_their_captions_and_the_first_becomes_active)
{
    TableWorld t;
    EXPECT_STREQ(t.Table->getTypeName(), "table");
    t.Table->addRow(0);
    EXPECT_EQ(t.Table->getRowCount(), 1) << "rows without columns";
    EXPECT_FALSE(t.Table->getHorizontalScrollBar()->isVisible());
    // One row exists, so 5 is past the end: nothing is added and -1 comes back.
    EXPECT_EQ(t.Table->addRow(5), -1);
    t.Table->addColumn(L"Name");
    EXPECT_EQ(t.Table->getActiveColumn(), 0);
    // A new column is the caption plus 25 pixels wide. An explicit width can go lower, but not
    // below the caption plus 10, as the request for 0 shows.
    EXPECT_EQ(t.Table->getColumnWidth(0), t.textWidth(L"Name") + 25);
    t.Table->setColumnWidth(0, 0);
    EXPECT_EQ(t.Table->getColumnWidth(0), t.textWidth(L"Name") + 10);
    t.Table->addColumn(L"Score", 0);
    EXPECT_EQ(t.Table->getColumnCount(), 2);
    EXPECT_EQ(t.Table->getCellText(0, 1), std::wstring()) << "every row has a cell per column";
    // The active index follows its column: taking out column 0 moves it from 1 to 0, and taking
    // out the last column leaves -1.
    t.Table->setActiveColumn(1);
    t.Table->removeColumn(0);
    EXPECT_EQ(t.Table->getActiveColumn(), 0);
    t.Table->removeColumn(0);
    EXPECT_EQ(t.Table->getActiveColumn(), -1);
    EXPECT_FALSE(t.Table->setActiveColumn(0));
    EXPECT_EQ(t.Table->getCellText(0, 0), nullptr);
}

TEST(GUITable, texts_wider_than_their_column_are_cut_with_dots)
{
    TableWorld t;
    t.Table->addColumn(L"C");
    // 10 of the 60 pixels are padding, so the cut text and its dots have 50 to share.
    t.Table->setColumnWidth(0, 60);
    t.fill({L"ok", L"a text far too long for sixty pixels", L"two\nlines"});
    EXPECT_EQ(t.Table->getBrokenText(0, 0), L"ok");
    const std::wstring cut = t.Table->getBrokenText(1, 0);
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), L"...");
    EXPECT_LE(t.textWidth(cut.c_str()), 60 - 10);
    // A line break ends the shown text even when the width would allow more, and dots mark the
    // rest.
    EXPECT_EQ(t.Table->getBrokenText(2, 0), L"two...");
    EXPECT_STREQ(t.Table->getCellText(1, 0), L"a text far too long for sixty pixels") << "the full text stays";
}

TEST(GUITable, header_clicks_order_the_rows_and_the_selection_follows)
{
    TableWorld t;
    t.Table->addColumn(L"Key");
    t.Table->setColumnOrdering(0, EGCO_FLIP_ASCENDING_DESCENDING);
    t.fill({L"b", L"a", L"ab", L"b"});
    // The pointer serves only as a mark that tells the first "b" from the second, since their
    // texts are equal.
    t.Table->setCellData(0, 0, &t);
    t.click(30, t.rowY(0));
    ASSERT_EQ(t.Table->getSelected(), 0);
    t.Parent->Kinds.clear();
    // y = 22 lies in the header, two pixels below the table's top. Ascending order puts "a" and
    // "ab" first, so row 0 lands at index 2 and the other "b" at 3.
    t.click(30, 22);
    EXPECT_EQ(t.column(0), L"a,ab,b,b,");
    EXPECT_EQ(t.Table->getActiveColumnOrdering(), EGOM_ASCENDING);
    EXPECT_EQ(t.Table->getSelected(), 2) << "the selected row moved with its text";
    EXPECT_EQ(t.Table->getCellData(2, 0), &t) << "equal texts keep their order";
    t.click(30, 22);
    EXPECT_EQ(t.column(0), L"b,b,ab,a,");
    EXPECT_EQ(t.Table->getActiveColumnOrdering(), EGOM_DESCENDING);
    EXPECT_TRUE(t.Parent->Kinds.empty()) << "the same column again is no header change";

    t.Table->addColumn(L"Own");
    t.Table->setColumnOrdering(1, EGCO_CUSTOM);
    // The last three calls together leave two header events and no reordering. With custom
    // ordering the owner has to sort the rows on hearing of the change.
    t.Table->setActiveColumn(1, true);
    EXPECT_EQ(t.Parent->Kinds, (std::vector<int>{GUI_EVENT_TABLE_HEADER_CHANGED, GUI_EVENT_TABLE_HEADER_CHANGED}));
    EXPECT_EQ(t.column(0), L"b,b,ab,a,") << "custom ordering is the owner's";
}

TEST(GUITable, row_clicks_select_and_report)
{
    TableWorld t;
    t.Table->addColumn(L"C");
    // The selection was -1 and stays -1, so this counts as selecting the same again.
    t.click(30, t.rowY(2));
    EXPECT_EQ(t.Table->getSelected(), -1);
    EXPECT_EQ(t.Parent->Kinds, std::vector<int>{GUI_EVENT_TABLE_SELECTED_AGAIN}) << "empty table still reports";
    t.fill({L"x", L"y", L"z"});
    t.Parent->Kinds.clear();
    t.click(30, t.rowY(1));
    t.click(30, t.rowY(1));
    // A position past the end is clamped to the last row, so this moves the selection from 1 to 2
    // and reports a change.
    t.click(30, t.rowY(9));
    EXPECT_EQ(t.Table->getSelected(), 2) << "below the last row";
    EXPECT_EQ(t.Parent->Kinds, (std::vector<int>{GUI_EVENT_TABLE_CHANGED, GUI_EVENT_TABLE_SELECTED_AGAIN,
                                                 GUI_EVENT_TABLE_CHANGED}));
    t.Table->swapRows(2, 0);
    EXPECT_EQ(t.Table->getSelected(), 0);
    t.Table->removeRow(0);
    t.Table->removeRow(0);
    t.Table->removeRow(0);
    EXPECT_EQ(t.Table->getSelected(), -1);
    // 7 is neither result, so the checks prove that both are written. The column is found from x
    // alone, even without rows.
    int row = 7;
    int column = 7;
    t.Table->getRowColumn(30, t.rowY(0), row, column);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(column, 0);
}

TEST(GUITable, dragging_a_header_border_resizes_down_to_the_caption)
{
    TableWorld t;
    t.Table->addColumn(L"Wide");
    const int start = t.Table->getColumnWidth(0);
    // Table edge, one pixel of frame, then the column's width. The press 3 pixels to the left
    // still grabs the border.
    const int border = 20 + 1 + start;
    t.W.Env->setFocus(t.Table.get());
    t.Table->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, border - 3, 22));
    EXPECT_EQ(t.Table->getResizingColumn(), 0);
    // The width grows by the distance from the press: from border - 3 to border + 27 is 30.
    t.Table->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, border + 27, 22));
    EXPECT_EQ(t.Table->getColumnWidth(0), start + 30);
    t.Table->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, border - 300, 22));
    EXPECT_EQ(t.Table->getColumnWidth(0), t.textWidth(L"Wide") + 10);
    t.Table->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, border, 22));
    EXPECT_EQ(t.Table->getResizingColumn(), -1);
    // The column has shrunk by now, so the border is worked out again from its present width.
    t.Table->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 20 + 1 + t.Table->getColumnWidth(0) + 3, 22));
    EXPECT_EQ(t.Table->getResizingColumn(), -1) << "three pixels right is outside";
}

TEST(GUITable, a_thousand_rows_scroll_and_overflow_shows_both_bars)
{
    TableWorld t;
    t.Table->addColumn(L"N");
    // Row r holds the text 1000 - r, which lets the later checks name a row by its text.
    for (int i = 0; i < 1000; ++i)
        t.Table->setCellText(t.Table->addRow(i), 0, std::to_wstring(1000 - i).c_str());
    IGUIScrollBar* v = t.Table->getVerticalScrollBar();
    ASSERT_TRUE(v->isVisible());
    EXPECT_FALSE(t.Table->getHorizontalScrollBar()->isVisible());
    const int s = t.W.Env->getSkin()->getSize(EGDS_SCROLLBAR_SIZE);
    EXPECT_EQ(v->getRelativePosition(), core::rect<int>(300 - s, 1, 299, 199));
    // The rows get what the header and two pixels of frame leave of the 200. The bar's maximum is
    // the height of all rows less that.
    const int rowsHeight = 200 - t.Table->getRowHeight() - 2;
    EXPECT_EQ(v->getMax(), 1000 * t.Table->getRowHeight() - rowsHeight);
    vnf::MouseEvent wheel = guitest::mouse(vnf::IET_MOUSE_WHEEL, 100, 100);
    // One wheel unit is ten pixels and negative values scroll down: 25 after this turn, then 15
    // after one unit back.
    wheel.wheel = -2.5f;
    t.Table->OnEvent(wheel);
    EXPECT_EQ(v->getPos(), 25);
    wheel.wheel = 1.0f;
    t.Table->OnEvent(wheel);
    EXPECT_EQ(v->getPos(), 15);
    v->setPos(v->getMax());
    t.click(30, t.rowY(0));
    // rowY assumes an unscrolled table, so the scroll position is added before dividing. If rows
    // were 10 high, the maximum would be 10000 - 188 = 9812, and (1 + 9812) / 10 gives row 981.
    const int expected = (t.rowY(0) - 20 - t.Table->getRowHeight() - 1 + v->getMax()) / t.Table->getRowHeight();
    EXPECT_EQ(t.Table->getSelected(), expected);
    EXPECT_GT(expected, 980) << "a row near the end";
    t.Table->draw();
    // The order is by text, not by number, so "10" follows "1" ahead of "2". The selected row
    // keeps its text wherever it ends up.
    t.Table->orderRows(0, EGOM_ASCENDING);
    EXPECT_STREQ(t.Table->getCellText(0, 0), L"1");
    EXPECT_STREQ(t.Table->getCellText(1, 0), L"10");
    EXPECT_STREQ(t.Table->getCellText(t.Table->getSelected(), 0), std::to_wstring(1000 - expected).c_str());

    // Six more wide columns exceed the 300 pixels. With both bars shown, each gives up s pixels so
    // that they do not overlap in the corner.
    for (int i = 0; i < 6; ++i)
        t.Table->addColumn(L"A wide column caption");
    IGUIScrollBar* h = t.Table->getHorizontalScrollBar();
    ASSERT_TRUE(h->isVisible());
    EXPECT_EQ(h->getRelativePosition(), core::rect<int>(1, 200 - s, 299 - s, 199)) << "shortened at the corner";
    EXPECT_EQ(v->getRelativePosition(), core::rect<int>(300 - s, 1, 299, 199 - s));
}

TEST(GUITable, attributes_keep_wide_texts_and_bound_the_counts)
{
    TableWorld t;
    // Letters outside ASCII show that captions and cells keep their wide characters on the way
    // through the attributes.
    t.Table->addColumn(L"Caf\u00e9 \u20ac");
    t.Table->addColumn(L"Two");
    t.Table->setColumnOrdering(1, EGCO_DESCENDING);
    t.fill({L"\u00fcber", L"plain"});
    t.Table->setCellText(1, 1, L"x", video::SColor(255, 1, 2, 3));
    t.Table->setDrawFlags(EGTDF_ROWS);
    auto attributes = t.W.Fs->createEmptyAttributes(nullptr);
    t.Table->serializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(attributes->getStringW("Column0name"), L"Caf\u00e9 \u20ac");
    EXPECT_EQ(attributes->getStringW("Row1cell1text"), L"x");
    auto copy = t.W.Env->addTable({0, 0, 200, 100});
    copy->deserializeAttributes(attributes.get(), nullptr);
    auto* loaded = static_cast<CGUITable*>(copy.get());
    ASSERT_EQ(loaded->getColumnCount(), 2);
    ASSERT_EQ(loaded->getRowCount(), 2);
    EXPECT_STREQ(loaded->getCellText(0, 0), L"\u00fcber");
    EXPECT_EQ(loaded->getDrawFlags(), EGTDF_ROWS);
    EXPECT_GT(loaded->getRowHeight(), 0);

    // The counts claim far more cells than there are attributes. Loading has to limit them, so
    // rows times columns may not exceed the attributes present; the product is taken as long long
    // because two large ints could overflow.
    attributes->setAttribute("RowCount", 2000000000);
    attributes->setAttribute("ColumnCount", 2000000000);
    attributes->setAttribute("CellWidthPadding", 2000000000);
    copy->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_LE(static_cast<long long>(loaded->getRowCount()) * loaded->getColumnCount(),
              attributes->getAttributeCount());
}
