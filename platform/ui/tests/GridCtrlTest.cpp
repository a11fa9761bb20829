// The grid: cell classes, in-place editing, clicks and their notifications,
// hidden columns, cell rectangles and drawn backgrounds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTableWidget>
#include <utility>
#include <vector>

#include "platform/ui/windows/GridCtrl.h"
#include "tests/support/UiTestSupport.h"

namespace {

// A cell that never opens an editor, as the grids of the programs derive.
class NoEditorCell : public CGridCell {
public:
    DECLARE_DYNCREATE(NoEditorCell)
    GridEditor GetEditorKind() const override { return GridEditor::None; }
};
IMPLEMENT_DYNCREATE(NoEditorCell, CGridCell)

class ShortListCell : public CGridCellCombo {
public:
    DECLARE_DYNCREATE(ShortListCell)
    int GetDropDownLines() const override { return 3; }
};
IMPLEMENT_DYNCREATE(ShortListCell, CGridCellCombo)

class NotifyParent : public CWnd {
public:
    NotifyParent() {
        OnMessageId(WM_NOTIFY, [this](WPARAM w, LPARAM l) -> LRESULT {
            auto* nm = reinterpret_cast<NM_GRIDVIEW*>(l);
            seen.push_back({static_cast<int>(w), nm->code, nm->iRow, nm->iColumn});
            return 0;
        });
    }
    struct Seen {
        int id, code, row, col;
    };
    std::vector<Seen> seen;
};

struct GridFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(parent.CreateChild(nullptr, CRect(0, 0, 420, 200), 0));
        ASSERT_TRUE(grid.Create(CRect(0, 0, 400, 180), &parent, 77));
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        parent.ShowWindow(SW_SHOW);
    }
    NotifyParent parent;
    CGridCtrl grid{4, 3, 0, 0};
};

TEST_F(GridFixture, CellClassesAreChosenPerCellAndKeepTheirContent) {
    EXPECT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(grid.GetColumnCount(), 3);
    grid.SetItemText(1, 1, "alpha");
    grid.SetItemBkColour(1, 1, RGB(1, 2, 3));
    ASSERT_TRUE(grid.SetCellType(1, 1, RUNTIME_CLASS(CGridCellCheck)));
    auto* check = dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 1));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->m_strText, "alpha");
    EXPECT_EQ(grid.GetItemBkColour(1, 1), RGB(1, 2, 3));
    check->SetCheck(TRUE);
    ASSERT_TRUE(grid.SetCellType(1, 1, RUNTIME_CLASS(CGridCellCheck)));
    EXPECT_TRUE(dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 1))->GetCheck());
    // Not a cell class, or outside the grid.
    EXPECT_FALSE(grid.SetCellType(1, 1, RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(grid.SetCellType(9, 1, RUNTIME_CLASS(CGridCell)));
    EXPECT_EQ(grid.GetCell(4, 0), nullptr);
    EXPECT_EQ(grid.GetItemText(-1, 0), "");
    // New rows take the default class; shrinking drops cells and a focus beyond.
    grid.SetFocusCell(3, 2);
    grid.SetRowCount(2);
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    grid.SetRowCount(5);
    EXPECT_EQ(grid.GetCell(4, 2)->GetRuntimeClass(), RUNTIME_CLASS(CGridCell));
}

TEST_F(GridFixture, EditingOpensTheEditorTheCellAsksForAndWritesBack) {
    EXPECT_TRUE(grid.UserEdit(1, 1, "typed"));
    EXPECT_EQ(grid.GetItemText(1, 1), "typed");
    EXPECT_FALSE(grid.GetCell(1, 1)->IsEditing());
    // A fixed cell and a switched-off grid open nothing.
    EXPECT_FALSE(grid.UserEdit(0, 1, "x"));
    grid.SetEditable(FALSE);
    EXPECT_FALSE(grid.UserEdit(2, 2, "x"));
    grid.SetEditable(TRUE);
    // A cell without editor is marked as edited, and its text stays.
    grid.SetCellType(2, 1, RUNTIME_CLASS(NoEditorCell));
    grid.SetItemText(2, 1, "kept");
    EXPECT_FALSE(grid.UserEdit(2, 1, "changed"));
    EXPECT_TRUE(grid.GetCell(2, 1)->IsEditing());
    EXPECT_EQ(grid.GetItemText(2, 1), "kept");
    // A list cell offers its options with the lines it asks for.
    grid.SetCellType(3, 2, RUNTIME_CLASS(ShortListCell));
    dynamic_cast<CGridCellCombo*>(grid.GetCell(3, 2))->SetOptions({"one", "two", "three", "four"});
    ASSERT_TRUE(grid.BeginEditCell(3, 2));
    EXPECT_EQ(grid.OpenListEditorLines(), 3);
    EXPECT_TRUE(grid.UserEdit(3, 2, "three"));
    EXPECT_EQ(grid.GetItemText(3, 2), "three");
}

TEST_F(GridFixture, ClicksSelectTheCellAndNotifyTheParent) {
    grid.UserClick(2, 1);
    grid.UserClick(0, 2);
    grid.UserRightClick(0, 1);
    grid.UserClick(7, 7); // outside: nothing
    ASSERT_EQ(parent.seen.size(), 4u);
    EXPECT_EQ(parent.seen[0].code, GVN_SELCHANGED);
    EXPECT_EQ(parent.seen[0].id, 77);
    EXPECT_EQ(parent.seen[0].row, 2);
    EXPECT_EQ(parent.seen[1].code, NM_CLICK);
    EXPECT_EQ(parent.seen[2].code, NM_CLICK); // fixed cell: no selection change
    EXPECT_EQ(parent.seen[2].row, 0);
    EXPECT_EQ(parent.seen[3].code, NM_RCLICK);
    EXPECT_EQ(parent.seen[3].col, 1);
    EXPECT_EQ(grid.GetFocusCell().row, 2);
    EXPECT_TRUE(grid.IsCellSelected(2, 1));
    EXPECT_FALSE(grid.IsCellSelected(2, 2));
    // Changes by the program send nothing.
    parent.seen.clear();
    grid.SetFocusCell(1, 1);
    grid.SetSelectedRange(1, 1, 1, 2);
    EXPECT_TRUE(parent.seen.empty());
}

TEST_F(GridFixture, ColumnWidthsPlaceTheCellsAndZeroHidesAColumn) {
    grid.SetColumnWidth(0, 50);
    grid.SetColumnWidth(1, 0);
    grid.SetColumnWidth(2, 120);
    EXPECT_FALSE(grid.SetColumnWidth(3, 10));
    CRect r;
    EXPECT_FALSE(grid.GetCellRect(1, 1, &r));
    ASSERT_TRUE(grid.GetCellRect(1, 2, &r));
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.Width(), 120);
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    EXPECT_EQ(grid.GetGridClientWidth(), 400);
}

// A cell's text width is what its column needs to show it whole: wider
// for a longer text, for a check box beside it, and no cell measures 0.
TEST_F(GridFixture, TheTextWidthOfACellShowsItsTextWhole) {
    grid.SetItemText(0, 1, "Startzeit des Laufs");
    grid.SetItemText(0, 2, "Startzeit");
    const int longer = grid.GetItemTextWidth(0, 1), shorter = grid.GetItemTextWidth(0, 2);
    EXPECT_GT(shorter, 0);
    EXPECT_GT(longer, shorter);
    grid.SetCellType(1, 2, RUNTIME_CLASS(CGridCellCheck));
    grid.SetItemText(1, 2, "Startzeit");
    EXPECT_GT(grid.GetItemTextWidth(1, 2), shorter) << "the check box takes room";
    EXPECT_EQ(grid.GetItemTextWidth(9, 0), 0);
}

// A grid that records the widths the user gave.
class ResizedGrid : public CGridCtrl {
public:
    ResizedGrid() : CGridCtrl(4, 3, 1, 0) {}
    void OnColumnResized(int col) override { resized.push_back({col, GetColumnWidth(col)}); }
    std::vector<std::pair<int, int>> resized;
};

// With resizing on, a drag on a column border in the header row gives the
// column its new width (told to the grid once, at the release) and clicks
// nothing; elsewhere a press is a click. Off, or on a hidden column, nothing
// is resized.
TEST(GridColumnResize, TheMouseDragsAColumnBorderInTheHeaderRow) {
    NotifyParent parent;
    ResizedGrid grid;
    ASSERT_TRUE(parent.CreateChild(nullptr, CRect(0, 0, 420, 200), 0));
    ASSERT_TRUE(grid.Create(CRect(0, 0, 400, 180), &parent, 78));
    parent.ShowWindow(SW_SHOW);
    for (int c : {0, 1, 2})
        grid.SetColumnWidth(c, c == 0 ? 50 : 100);
    auto* table = qobject_cast<QTableWidget*>(grid.GetSafeHwnd());
    ASSERT_NE(table, nullptr);
    QWidget* area = table->viewport();
    auto send = [&](QEvent::Type type, int x, int y) {
        const QPointF local(x, y);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, local, area->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    };
    const int header = table->rowHeight(0) / 2, data = table->rowHeight(0) + table->rowHeight(1) / 2;

    // Off (the default): a press on the border is a click.
    EXPECT_FALSE(grid.GetColumnResize());
    EXPECT_EQ(grid.ColumnBorderAt(150, header), -1);
    send(QEvent::MouseButtonPress, 150, header);
    send(QEvent::MouseButtonRelease, 150, header);
    ASSERT_EQ(parent.seen.size(), 1u);
    EXPECT_EQ(parent.seen[0].code, NM_CLICK);
    EXPECT_FALSE(grid.UserResizeColumn(1, 60));
    parent.seen.clear();

    grid.SetColumnResize(TRUE);
    // The cursor tells where a drag starts.
    send(QEvent::MouseMove, 151, header);
    EXPECT_EQ(area->cursor().shape(), Qt::SplitHCursor);
    send(QEvent::MouseMove, 100, header);
    EXPECT_NE(area->cursor().shape(), Qt::SplitHCursor);
    // Column 1's right border (x 150) dragged 40 pixels on.
    send(QEvent::MouseButtonPress, 149, header);
    send(QEvent::MouseMove, 170, header);
    EXPECT_TRUE(grid.resized.empty());
    send(QEvent::MouseMove, 189, header);
    send(QEvent::MouseButtonRelease, 189, header);
    EXPECT_EQ(grid.GetColumnWidth(1), 140);
    EXPECT_EQ(table->columnWidth(1), 140);
    EXPECT_EQ(grid.resized, (std::vector<std::pair<int, int>>{{1, 140}}));
    EXPECT_TRUE(parent.seen.empty());
    // Dragged far to the left, a column keeps one pixel.
    send(QEvent::MouseButtonPress, 50, header);
    send(QEvent::MouseButtonRelease, -200, header);
    EXPECT_EQ(grid.GetColumnWidth(0), 1);
    grid.resized.clear();
    // Inside a header cell, or on a border in a data row: clicks.
    send(QEvent::MouseButtonPress, 100, header);
    send(QEvent::MouseButtonPress, 141, data);
    EXPECT_TRUE(grid.resized.empty());
    ASSERT_EQ(parent.seen.size(), 3u);
    EXPECT_EQ(parent.seen[0].code, NM_CLICK);
    EXPECT_EQ(parent.seen[1].code, GVN_SELCHANGED);
    // A hidden column cannot be dragged open: its border is its neighbour's.
    grid.SetColumnWidth(0, 50);
    grid.SetColumnWidth(1, 0);
    EXPECT_EQ(grid.ColumnBorderAt(50, header), 0);
    EXPECT_FALSE(grid.UserResizeColumn(1, 80));
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
}

TEST_F(GridFixture, CellsAreDrawnWithTheirBackgroundAndCheckBox) {
    grid.SetColumnWidth(0, 40);
    grid.SetColumnWidth(1, 150);
    grid.SetColumnWidth(2, 150);
    grid.SetItemText(0, 1, "Header");
    grid.SetCellType(1, 1, RUNTIME_CLASS(CGridCellCheck));
    dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 1))->SetCheck(TRUE);
    grid.SetItemText(1, 2, "yellow");
    grid.SetItemBkColour(1, 2, RGB(255, 255, 0));
    grid.SetItemBkColour(2, 2, RGB(207, 207, 255));
    grid.Refresh();
    std::string path = testsupport::Screenshot(grid, "grid-cells");
    QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull());
    CRect r;
    ASSERT_TRUE(grid.GetCellRect(1, 2, &r));
    QColor c = img.pixelColor(r.right - 5, r.top + r.Height() / 2);
    EXPECT_EQ(c, QColor(255, 255, 0));
    ASSERT_TRUE(grid.GetCellRect(2, 2, &r));
    EXPECT_EQ(img.pixelColor(r.right - 5, r.top + r.Height() / 2), QColor(207, 207, 255));
}

} // namespace
