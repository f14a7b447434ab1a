// SceneStamprally2: the 30 achievement missions as a scrolling table, one row per mission with
// its title and a stamp once the platform reports the achievement as achieved.
#pragma once

#include <vector>

#include "game/collection/Collectionscene.h"
#include "game/profile/Engine.h"
#include "kivo/ui/TableView.h"

// One row of the table.
struct Nktablerowdata {
    int mission = 0;
};

class SceneStamprally2 : public Collectionscene,
                         public Protocol_engine,
                         public kivo::TableViewDataSource,
                         public kivo::TableViewDelegate {
public:
    static kivo::RefPtr<kivo::Scene> createScene();
    std::string scenenamefortracking() const override { return "Stamprally2"; }

    size_t numberOfCellsInTableView(kivo::TableView* table) override;
    kivo::Size cellSizeForTable(kivo::TableView* table) override;
    kivo::RefPtr<kivo::Node> tableCellAtIndex(kivo::TableView* table, size_t index) override;
    // The stamps follow the platform's achievements once they have arrived.
    void achievementsloaded() override;

    void onExitTransitionDidStart() override;
    kivo::TableView* table() const { return _table; }

private:
    SceneStamprally2() : Collectionscene("screenstamprally2", "stamp.ogg", true) {}
    ~SceneStamprally2() override;
    bool init();

    std::vector<Nktablerowdata> _rows;
    kivo::Size _tablesize{320, 377};
    kivo::RefPtr<kivo::TableView> _table;
    bool _listening = false;
};
