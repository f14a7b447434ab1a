/*
 * Builds a column of cells inside one container node and scrolls by moving that container.
 * reloadData() asks the source for the cells, places them and resets the scroll; dragging goes
 * through setScroll(), which clamps, moves the container and tells the delegate. A touch counts as
 * a tap while _tapping holds, and touchEnded() then works out the row from the container's own
 * coordinates.
 */
#include "kivo/ui/TableView.h"

#include <algorithm>

#include "kivo/core/Director.h"
#include "kivo/core/EventDispatcher.h"
#include "kivo/core/EventListener.h"
#include "kivo/core/Touch.h"

namespace kivo {

TableView::TableView() {
    _listener = EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    _listener->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    _listener->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    _listener->onTouchCancelled = [this](Touch*, Event*) { _tapping = false; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_listener, this);
}

TableView::~TableView() = default;

RefPtr<TableView> TableView::create(TableViewDataSource* source, const Size& viewSize) {
    RefPtr<TableView> table(new TableView());
    table->_source = source;
    table->setContentSize(viewSize);
    table->setClippingRegion(Rect(0, 0, viewSize.width, viewSize.height));
    table->_container = Node::create();
    table->addChild(table->_container);
    return table;
}

void TableView::reloadData() {
    for (const RefPtr<Node>& cell : _cells)
        if (cell) cell->removeFromParent();
    _cells.clear();
    size_t count = _source ? _source->numberOfCellsInTableView(this) : 0;
    // The source is asked for a cell size only when there is at least one cell.
    Size cell = count ? _source->cellSizeForTable(this) : Size::ZERO;
    _cellheight = cell.height;
    float height = _cellheight * static_cast<float>(count);
    _container->setContentSize(Size(getContentSize().width, height));
    for (size_t index = 0; index < count; ++index) {
        RefPtr<Node> made = _source->tableCellAtIndex(this, index);
        if (made) {
            made->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
            // The y axis points up, so rows are placed down from the content's height. With 10
            // cells of 40 points, cell 0 stands at y = 360 and cell 9 at 0.
            made->setPosition(0, height - _cellheight * static_cast<float>(index + 1));
            _container->addChild(made);
        }
        // Null cells are stored too, so a position in _cells is always the row number.
        _cells.push_back(made);
    }
    // Set directly, since setScroll() would return early at an unchanged 0 and leave the container
    // unplaced for its new height. The delegate is not told.
    _scroll = 0;
    placecontainer();
}

Node* TableView::cellAtIndex(size_t index) const { return index < _cells.size() ? _cells[index].get() : nullptr; }

float TableView::maxScroll() const {
    return std::max(0.0f, _container->getContentSize().height - getContentSize().height);
}

void TableView::setScroll(float scroll) {
    float clamped = std::clamp(scroll, 0.0f, maxScroll());
    // Dragging on at either edge changes nothing and is not reported.
    if (clamped == _scroll) return;
    _scroll = clamped;
    placecontainer();
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

// The content's top stands at the window's top, `_scroll` points higher as it scrolls.
void TableView::placecontainer() {
    // With a 377 point window and 400 points of content, y runs from -23 at the top to 0 at the
    // full scroll of 23.
    _container->setPosition(0, getContentSize().height - _container->getContentSize().height + _scroll);
}

bool TableView::isAncestorsVisible() const {
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

bool TableView::touchBegan(Touch* touch) {
    if (!isAncestorsVisible()) return false;
    Vec2 local = convertToNodeSpace(touch->getLocation());
    if (!Rect(0, 0, getContentSize().width, getContentSize().height).containsPoint(local)) return false;
    _tapping = true;
    return true;
}

void TableView::touchMoved(Touch* touch) {
    // Once cleared it stays cleared for this touch, so a finger that returns to its start is no
    // tap.
    if (touch->getLocation().distance(touch->getStartLocation()) >= kTapDistance) _tapping = false;
    // Dragging the finger up brings later rows in.
    setScroll(_scroll + touch->getDelta().y);
}

void TableView::touchEnded(Touch* touch) {
    bool tap = _tapping && touch->getLocation().distance(touch->getStartLocation()) < kTapDistance;
    _tapping = false;
    if (!tap || !_delegate || _cellheight <= 0) return;
    // The container's space already includes the scroll, so no offset has to be added.
    Vec2 local = _container->convertToNodeSpace(touch->getLocation());
    float fromtop = _container->getContentSize().height - local.y;
    // The finger may be released above the content; a negative value must not reach the cast to an
    // unsigned index.
    if (fromtop < 0) return;
    // With 400 points of content and 40 point cells, y = 350 is 50 from the top, which is row 1.
    // Below the last row of a short list the index is too large and is refused next.
    size_t index = static_cast<size_t>(fromtop / _cellheight);
    if (index >= _cells.size() || !_cells[index]) return;
    RefPtr<TableView> self(this);
    _delegate->tableCellTouched(this, _cells[index], index);
}

}  // namespace kivo
