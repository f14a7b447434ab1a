// Zukanbook: what both collection books share — the frame with its close and paging buttons,
// a grid of cell buttons built once, and pages of catalogue indexes that slide in from the side.
// Each book fills the cells of a page through refreshcell.
#pragma once

#include <string>
#include <vector>

#include "game/collection/Collectionscene.h"

class Zukanbook : public Collectionscene {
public:
    // Scoped: the books name their background node `back`.
    enum class RefreshStyle : int {
        none = 0,
        next = 1,  // the page leaves to the left
        back = 2,  // the page leaves to the right
    };

    // Shows page `page`, clamped into the pages there are, without animation.
    virtual void setPage(int page);
    void pageBack();
    void pageNext();
    void refreshForCurrentPageAnimated(RefreshStyle style);
    void spawnNewListitemsStyle(RefreshStyle style, float duration);
    // Each visible paging button follows `enable`; hidden ones stay disabled.
    void buttonsenable(bool enable);

    int page() const { return _page; }
    const std::vector<std::vector<int>>& pages() const { return _pages; }
    kivo::Node* container() const { return _container; }
    const std::vector<kivo::RefPtr<kivo::Button>>& cells() const { return _cells; }
    kivo::Button* pagebackbutton() const { return _pageback; }
    kivo::Button* pagenextbutton() const { return _pagenext; }
    // Splits `items` into pages of `perpage` in their order; the last page holds the rest.
    static std::vector<std::vector<int>> paginate(const std::vector<int>& items, size_t perpage);

protected:
    explicit Zukanbook(std::string screenname) : Collectionscene(std::move(screenname), "zukan.ogg", true) {}
    // The common frame; `sheets` are loaded after the book's own sheet.
    bool buildbook(const std::vector<std::string>& sheets, std::function<void()> onclose);
    // The page container and a grid of 6 columns x `rows` cells over `items`, opened at `page`.
    void buildgrid(const std::vector<int>& items, int rows, int page);
    // Fills one cell with the item `index`.
    virtual void refreshcell(kivo::Button* cell, int index) = 0;
    // The frame `base` with `image` on it, its width `fraction` of the frame's, rendered once
    // into the sprite-frame cache as `name`; false when `base` is missing.
    static bool composeframe(const std::string& base, const std::string& imageframe, bool imageisfile, float fraction,
                             const std::string& name);
    // Removes the child named "new" and, when `isnew`, adds a blinking "new" badge at the
    // cell's top-left corner.
    static void refreshnewbadge(kivo::Node* cell, bool isnew);

private:
    std::vector<std::vector<int>> _pages;
    int _page = 0;
    kivo::RefPtr<kivo::Node> _container;
    std::vector<kivo::RefPtr<kivo::Button>> _cells;
    kivo::RefPtr<kivo::Button> _pageback;
    kivo::RefPtr<kivo::Button> _pagenext;
};
