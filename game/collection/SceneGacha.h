// SceneGacha: the capsule machine that turns 20,000 coins into a random my-coin, once or up to
// ten times in a row. A coin already owned becomes 30,000 experience for it instead.
//
// Sections: factory · draws · the single draw's show · the ten draws' show · refreshes.
//
// Every draw is paid and saved (coins and my-coin) before its capsule appears, so leaving or
// losing the game during the show loses nothing; a draw that cannot be paid is not made.
#pragma once

#include <vector>

#include "game/collection/Capsule.h"
#include "game/collection/Collectionscene.h"
#include "game/profile/Engine.h"
#include "kivo/core/EventListener.h"
#include "kivo/scene/Layer.h"

class SceneGacha : public Collectionscene, public Protocol_user {
public:
    // `backstack`: where the back button returns (the last entry first).
    static kivo::RefPtr<kivo::Scene> createScene(std::vector<Namedscene> backstack);
    std::string scenenamefortracking() const override { return "gacha"; }

    // Coins of one draw.
    static int cost() { return User::coinsNeededToBuyRandomMycoin(); }
    // Draws the multi-draw button offers for `coins`: as many as they pay for, at most 10.
    static int drawsaffordable(int coins);
    // Up to `count` draws, each paid for, stopping when the coins no longer pay for one: the
    // prices and the my-coins they bought are one save of the profile.
    static std::vector<Newmycoin> drawpaid(int count);
    // The text of a result's name: title 1, title 2 on a new line, title 3 after `separator`.
    static std::string nameofmycoin(int mycoin, const std::string& separator);

    // ---- draws ----
    void pull(int count);
    void pullmany();
    void trytopull(int count, bool animate);
    void trytopull2(int count);
    void performpullonce();
    void performpullmany(int count);

    // ---- the end of a show ----
    // The first tap anywhere ends the show of `capsule` (null: the ten draws' show).
    void waitfortapwithcapsuleandtimesleft(Capsule* capsule);
    void removethiscapsuleandtrytopullagain(Capsule* capsule);

    // ---- refreshes ----
    void togglebuttons(bool show);
    void refreshpullbuttons();
    void refreshcoins();
    void refreshcandies();
    void userPropertyUpdated(Userproperty property) override;

    void onExitTransitionDidStart() override;

    bool isenabled() const { return _enabled; }
    bool iswaitingfortap() const { return _taplistener != nullptr; }
    kivo::Button* singlebutton() const { return _single; }
    kivo::Button* multibutton() const { return _multi; }
    // Where capsules fly and results show.
    kivo::Node* display() const { return _display; }

private:
    explicit SceneGacha(std::vector<Namedscene> backstack)
        : Collectionscene("screengacha", "gacha.ogg", false), _backstack(std::move(backstack)) {}
    ~SceneGacha() override;
    bool init();
    void showresultlist(const std::vector<Newmycoin>& results);
    // The duplicate notice when any result was a duplicate, then the level-up notice when any
    // level rose, then `then`.
    void noticeduplicatesandthen(const std::vector<Newmycoin>& results, bool withlevels, std::function<void()> then);
    void stoplistening();

    std::vector<Namedscene> _backstack;
    kivo::RefPtr<kivo::Sprite> _handle;
    kivo::RefPtr<kivo::Node> _capsulelayer;
    kivo::RefPtr<kivo::LayerColor> _dark;
    kivo::RefPtr<kivo::Node> _display;
    kivo::RefPtr<kivo::Sprite> _nameframe;
    kivo::RefPtr<kivo::Label> _name;
    kivo::RefPtr<kivo::Label> _coins;
    kivo::RefPtr<kivo::Label> _candies;
    std::vector<kivo::RefPtr<kivo::Button>> _topbuttons;
    kivo::RefPtr<kivo::Button> _single;
    kivo::RefPtr<kivo::Button> _multi;
    bool _enabled = true;
    kivo::RefPtr<kivo::EventListenerTouchOneByOne> _taplistener;
    bool _listening = false;
};
