// TableView: a vertical list of cells in a window that the finger scrolls, cut to the window
// by a scissor rectangle. Cells come from a data source, are filled from the top (cell 0 at the
// top), all built when the data is loaded — meant for lists of tens of rows, not thousands.
//
//     table = TableView::create(&source, Size(320, 377));
//     table->reloadData();          // asks the source for the count, the size and each cell
//
// The content scrolls between its top and its bottom edge and stops there (no bounce); a
// content lower than the window stays at the window's top. A touch that begins inside the
// window is claimed and swallowed; one that moves less than kTapDistance points and ends is a
// tap on the cell under it.
#pragma once

#include <cstddef>
#include <vector>

#include "kivo/scene/ClippingNode.h"

namespace kivo {

class EventListenerTouchOneByOne;
class Touch;
class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual size_t numberOfCellsInTableView(TableView* table) = 0;
    // Every cell has this size.
    virtual Size cellSizeForTable(TableView* table) = 0;
    // A new cell for the row; null leaves the row empty.
    virtual RefPtr<Node> tableCellAtIndex(TableView* table, size_t index) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual void tableCellTouched(TableView* /*table*/, Node* /*cell*/, size_t /*index*/) {}
    virtual void scrollViewDidScroll(TableView* /*table*/) {}
};

class TableView : public ScissorNode {
public:
    // Points a finger may travel and still tap.
    static constexpr float kTapDistance = 10;

    // The source and delegate are not owned and must outlive the table (or be unset).
    static RefPtr<TableView> create(TableViewDataSource* source, const Size& viewSize);
    void setDataSource(TableViewDataSource* source) { _source = source; }
    void setDelegate(TableViewDelegate* delegate) { _delegate = delegate; }

    // Rebuilds every cell and scrolls back to the top.
    void reloadData();
    size_t numberOfCells() const { return _cells.size(); }
    // Null for a row without a cell or out of range.
    Node* cellAtIndex(size_t index) const;

    // The node that holds the cells (its height is the content's).
    Node* getContainer() const { return _container; }
    // How far the content is scrolled down from its top, 0 .. maxScroll().
    float getScroll() const { return _scroll; }
    float maxScroll() const;
    void setScroll(float scroll);

protected:
    TableView();
    ~TableView() override;

private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    bool isAncestorsVisible() const;
    void placecontainer();

    TableViewDataSource* _source = nullptr;
    TableViewDelegate* _delegate = nullptr;
    RefPtr<Node> _container;
    std::vector<RefPtr<Node>> _cells;
    RefPtr<EventListenerTouchOneByOne> _listener;
    float _scroll = 0;
    float _cellheight = 0;
    bool _tapping = false;
};

}  // namespace kivo
