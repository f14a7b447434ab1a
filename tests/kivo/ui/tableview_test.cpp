// TableView: rows filled from the top, a scroll that stops at both ends, a tap that reaches the
// row under the finger and a drag that does not, and a content lower than its window.
#include "kivo/ui/TableView.h"

#include <gtest/gtest.h>

#include <vector>

#include "kivo/core/Director.h"
#include "kivo/scene/Layer.h"
#include "tests/kivo/core/KivoFixture.h"

namespace kivo {
namespace {

using testing::KivoTest;

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    size_t count = 10;
    std::vector<size_t> touched;
    size_t numberOfCellsInTableView(TableView*) override { return count; }
    Size cellSizeForTable(TableView*) override { return Size(100, 20); }
    RefPtr<Node> tableCellAtIndex(TableView*, size_t) override {
        return LayerColor::create(Color4B(0, 0, 0, 0), 100, 20);
    }
    void tableCellTouched(TableView*, Node*, size_t index) override { touched.push_back(index); }
};

class TableViewTest : public KivoTest {
protected:
    void SetUp() override {
        KivoTest::SetUp();
        scene = runScene();
        // A 100 x 50 window at (10, 10): two and a half rows of 20.
        table = TableView::create(&rows, Size(100, 50));
        table->setDelegate(&rows);
        table->setPosition(10, 10);
        scene->addChild(table);
        table->reloadData();
    }
    void drag(Vec2 from, Vec2 to) {
        Director* director = Director::getInstance();
        director->injectTouchBegan(1, from);
        director->injectTouchMoved(1, to);
        director->injectTouchEnded(1, to);
    }
    Rows rows;
    RefPtr<Scene> scene;
    RefPtr<TableView> table;
};

TEST_F(TableViewTest, RowsFillFromTheTopAndTheScrollStopsAtBothEnds) {
    EXPECT_EQ(table->numberOfCells(), 10u);
    // Row 0's top edge is the window's top edge.
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace(Vec2(0, 20)), Vec2(10, 60));
    EXPECT_EQ(table->maxScroll(), 150);
    drag(Vec2(50, 20), Vec2(50, 60));
    EXPECT_EQ(table->getScroll(), 40);
    drag(Vec2(50, 20), Vec2(50, 520));
    EXPECT_EQ(table->getScroll(), 150);
    drag(Vec2(50, 50), Vec2(50, -450));
    EXPECT_EQ(table->getScroll(), 0);
    EXPECT_TRUE(rows.touched.empty()) << "drags are not taps";
}

TEST_F(TableViewTest, ATapReachesTheRowUnderTheFingerOnlyInsideTheWindow) {
    drag(Vec2(50, 55), Vec2(50, 55));  // the top row
    drag(Vec2(50, 15), Vec2(50, 15));  // the third row, half shown
    drag(Vec2(50, 65), Vec2(50, 65));  // above the window
    EXPECT_EQ(rows.touched, (std::vector<size_t>{0, 2}));
    table->setScroll(20);
    drag(Vec2(50, 55), Vec2(50, 57));
    EXPECT_EQ(rows.touched.back(), 1u);
}

TEST_F(TableViewTest, AShortContentStaysAtTheTopAndReloadingReplacesTheRows) {
    rows.count = 2;
    table->reloadData();
    EXPECT_EQ(table->numberOfCells(), 2u);
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 2u);
    EXPECT_EQ(table->maxScroll(), 0);
    drag(Vec2(50, 20), Vec2(50, 60));
    EXPECT_EQ(table->getScroll(), 0);
    EXPECT_EQ(table->cellAtIndex(1)->convertToWorldSpace(Vec2(0, 20)), Vec2(10, 40));
    EXPECT_EQ(table->cellAtIndex(2), nullptr);
}

}  // namespace
}  // namespace kivo
