/*
 * Provides the paged grid that the coin books share: a fixed set of cell buttons that is refilled
 * for each page. A book calls buildbook for the frame and the page buttons, then buildgrid for the
 * cells and the first page. Paging goes through setPage and refreshForCurrentPageAnimated, which
 * slides the container out, has spawnNewListitemsStyle refill the cells out of sight and slides it
 * back in. What a cell shows is left to the subclass through refreshcell. composeframe and
 * refreshnewbadge are helpers for that work.
 */
#include "game/collection/Zukanbook.h"

#include <algorithm>
#include <cmath>

#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/render/SpriteFrameCache.h"

using namespace kivo;

namespace {

// Multiplied by a book's row count this gives its page size: 24 for four rows, 42 for seven. The
// books' kPerpage values depend on it.
constexpr int kColumns = 6;
// Seconds a page takes to leave and to come in.
constexpr float kSlide = 0.1f;
// The top-left cell's centre on the background.
const Vec2 kFirstcell(35, 317);
const char* kCellframe = "zukan_zukan_choice_off.png";

}  // namespace

// Cuts the list into runs of perpage in their given order, the last one possibly shorter: 94 items
// at 24 give 24, 24, 24 and 22. An empty list or a page size of 0 gives no pages.
std::vector<std::vector<int>> Zukanbook::paginate(const std::vector<int>& items, size_t perpage) {
    std::vector<std::vector<int>> pages;
    if (perpage == 0) return pages;
    for (size_t start = 0; start < items.size(); start += perpage) {
        pages.emplace_back(items.begin() + static_cast<long>(start),
                           items.begin() + static_cast<long>(std::min(items.size(), start + perpage)));
    }
    return pages;
}

// Must run before buildgrid, which needs the background and both page buttons.
bool Zukanbook::buildbook(const std::vector<std::string>& sheets, std::function<void()> onclose) {
    bool built = buildframe({}, "res/zukan/zukan.plist", "zukan_zukan_back.png");
    for (const std::string& sheet : sheets) SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    Node* back = background();
    RefPtr<Button> close = placebutton(back, "zukan_zukan_close_off.png", Vec2::ZERO, std::move(onclose));
    close->setName("close");
    close->setPosition(back->getContentSize().width - close->getContentSize().width / 2 - 10, 401);
    _pageback = placebutton(back, "zukan_zukan_back_off.png", Vec2(40, 359), [this] { pageBack(); });
    _pageback->setName("pageback");
    _pagenext = placebutton(back, "zukan_zukan_next_off.png", Vec2(281, 359), [this] { pageNext(); });
    _pagenext->setName("pagenext");
    return built;
}

// Creates the cells once, hidden, row by row from the top left; paging later only refills them.
// _cells therefore has the same order as the items of a page.
void Zukanbook::buildgrid(const std::vector<int>& items, int rows, int page) {
    Node* back = background();
    _pages = paginate(items, static_cast<size_t>(kColumns * rows));
    _container = Node::create();
    _container->setName("container");
    // The width is also the distance a page slides, so a full slide takes the cells off the
    // background.
    _container->setContentSize(Size(back->getContentSize().width, back->getContentSize().height - 100));
    back->addChild(_container);

    RefPtr<Sprite> sample = Sprite::createWithSpriteFrameName(kCellframe);
    Size cell = sample ? sample->getContentSize() : Size(58, 58);
    // Steps are cut to whole points, so cells sit at whole distances from the first one.
    float stepx = std::floor(cell.width + 3), stepy = std::floor(cell.height + 2);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < kColumns; ++j) {
            RefPtr<Button> button =
                placebutton(_container, kCellframe, kFirstcell + Vec2(j * stepx, -i * stepy), [] {});
            button->setVisible(false);
            _cells.push_back(button);
        }
    }
    // Set directly, not through setPage, so an override does not run while the book is still being
    // built. The inner max keeps the upper bound at 0 when there are no pages, as clamp needs a
    // range that is not reversed.
    _page = std::clamp(page, 0, std::max(0, static_cast<int>(_pages.size()) - 1));
    refreshForCurrentPageAnimated(RefreshStyle::none);
}

// Changes only the number, held within the existing pages; the caller has to refresh the grid
// afterwards.
void Zukanbook::setPage(int page) { _page = std::clamp(page, 0, std::max(0, static_cast<int>(_pages.size()) - 1)); }

void Zukanbook::pageBack() {
    // Returns before the sound, so at the first page nothing is heard or moved.
    if (_page <= 0) return;
    Nksound::page();
    setPage(_page - 1);
    refreshForCurrentPageAnimated(RefreshStyle::back);
}

void Zukanbook::pageNext() {
    if (_page + 1 >= static_cast<int>(_pages.size())) return;
    Nksound::page();
    setPage(_page + 1);
    refreshForCurrentPageAnimated(RefreshStyle::next);
}

// Expects _page to hold the new page already. Without a style the cells are refilled in place;
// otherwise the old page leaves first and the refill waits for the end of that move.
void Zukanbook::refreshForCurrentPageAnimated(RefreshStyle style) {
    if (style != RefreshStyle::none) buttonsenable(false);
    _pageback->setVisible(_page >= 1);
    _pagenext->setVisible(_page < static_cast<int>(_pages.size()) - 1);
    // While a page slides, the buttons stay off; they come back when it has slid in.
    if (style == RefreshStyle::none) {
        _pageback->setEnabled(_pageback->isVisible());
        _pagenext->setEnabled(_pagenext->isVisible());
        spawnNewListitemsStyle(RefreshStyle::none, kSlide);
        return;
    }
    float width = _container->getContentSize().width;
    _container->stopAllActions();
    // "Next" moves the old page out to the left and "back" to the right.
    _container->runAction(Sequence::create(
        MoveTo::create(kSlide, Vec2(style == RefreshStyle::next ? -width : width, _container->getPositionY())),
        CallFunc::create([this, style] { spawnNewListitemsStyle(style, kSlide); })));
}

// Refills the cells for _page and, for a slide, brings them in from the side opposite to the one
// the old page left by.
void Zukanbook::spawnNewListitemsStyle(RefreshStyle style, float duration) {
    // Cells beyond the end of a short page stay hidden, so old coins do not show there.
    for (const RefPtr<Button>& cell : _cells) cell->setVisible(false);
    static const std::vector<int> nothing;
    const std::vector<int>& items = _pages.empty() ? nothing : _pages[static_cast<size_t>(_page)];
    for (size_t n = 0; n < items.size() && n < _cells.size(); ++n) {
        refreshcell(_cells[n], items[n]);
        _cells[n]->setVisible(true);
    }
    float y = _container->getPositionY();
    if (style == RefreshStyle::none) {
        _container->setPosition(0, y);
        return;
    }
    float width = _container->getContentSize().width;
    // Jumps to the far side while out of view: for "next" from -width to +width, so the new page
    // also travels left on its way to 0.
    _container->setPosition(style == RefreshStyle::next ? width : -width, y);
    _container->runAction(
        Sequence::create(MoveTo::create(duration, Vec2(0, y)), CallFunc::create([this] { buttonsenable(true); })));
}

void Zukanbook::buttonsenable(bool enable) {
    // A button hidden at the first or last page stays disabled even when the others are switched
    // back on.
    for (Button* button : {_pageback.get(), _pagenext.get()}) button->setEnabled(enable && button->isVisible());
}

// Draws image centred on the base frame and stores the result in the frame cache under name.
// Returns false only when the base frame is missing; without a usable image the plain frame is
// stored under that name.
bool Zukanbook::composeframe(const std::string& base, const std::string& image, bool imageisfile, float fraction,
                             const std::string& name) {
    // A name is drawn once and then reused, so it has to differ for each combination of base,
    // image and fraction.
    if (SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) return true;
    RefPtr<Sprite> frame = Sprite::createWithSpriteFrameName(base);
    if (!frame) return false;
    RefPtr<Sprite> picture = imageisfile ? Sprite::create(image) : Sprite::createWithSpriteFrameName(image);
    if (picture && picture->getContentSize().width > 0) {
        // Makes the picture's width the given fraction of the frame's: at 0.85, a frame 60 wide
        // and a picture 102 wide give a scale of 0.5. The width test above avoids a division by
        // zero.
        picture->setScale(fraction * frame->getContentSize().width / picture->getContentSize().width);
        frame->addChild(picture);
        Nkkivohelper::centerinparent(picture);
    }
    Nkkivohelper::rendernodetospriteframecache(frame, name);
    return true;
}

void Zukanbook::refreshnewbadge(Node* cell, bool isnew) {
    // Removed first in both cases, so a reused cell neither keeps an old badge nor collects a
    // second one.
    cell->removeChildByName("new");
    if (!isnew) return;
    RefPtr<Sprite> badge = Sprite::createWithSpriteFrameName("zukan_zukan_new.png");
    if (!badge) return;
    badge->setName("new");
    const Size size = badge->getContentSize();
    badge->setPosition(0.25f * size.width, cell->getContentSize().height - 0.25f * size.height);
    cell->addChild(badge);
    Nkkivohelper::nkblinknode(badge, 0.5f, 0.5f);
}
