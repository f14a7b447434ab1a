// Masterscene: the base of every full-screen scene of the game.
//
// Sections: kinds · building and layout · navigation · alerts · purchase popups · banners ·
// life timer · sounds · shared dialogs · life cycle.
//
// A scene is a kivo::Scene holding one Masterscene layer (both carry the scene's name). The
// layer's "canvas" is the content area left over by the ad bands; the scene's popups (alert,
// shop) are children laid over it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/frame/Nkalert.h"
#include "game/frame/Nkalertpopup.h"
#include "game/platform/Nkosplugin.h"
#include "game/promo/NkpromoLayer.h"
#include "game/shop/Purchasepopupbase.h"

namespace kivo {
class Scene;
class Sprite;
}  // namespace kivo

class Resultofgame;

class Masterscene : public NkpromoLayer, public Protocol_nkalertpopup, public Protocol_purchasepopupbase {
public:
    // The scene base's kinds, scoped (Namedscene::title, Popuptype::coin): `title`, `coin` and
    // `candy` never become names of every scene, hiding the scenes' own.
    enum class Namedscene : int {
        title = 1,  // the title, plain
        stamprally1 = 2,
        stamprally2 = 3,
        zukanmycoin = 4,     // the my-coin book (back stacks only)
        titlewithintro = 5,  // the title playing its opening animation
        prepare = 6,         // the prepare scene, normal mode (back stacks only)
    };
    // Also the index of the scene's purchase popup.
    enum class Popuptype : int { candy = 0, life = 1, coin = 2 };
    enum class Masteradtype : int {
        topspace = 0,     // 44 points kept free at the top
        bottomspace = 1,  // 44 points at the bottom
        banner = 2,       // 50 points at the bottom
    };

    // ---- building and layout ----
    virtual bool initWithColorback(const kivo::Color4B& colour, const std::vector<Popuptype>& popups,
                                   const std::vector<Masteradtype>& adtypes);
    static bool isTallScreen();
    // The space below the canvas, and above it.
    float extraspacedowntobottomofscreen() const;
    float extraspaceuptotopofscreen() const;
    kivo::LayerColor* canvas() const { return _canvas; }
    // The scene's background picture (a sprite frame), centred in the canvas; returns it, or
    // null when the frame is missing. Behind everything the same picture, dimmed and scaled to
    // cover the whole scene, fills what the canvas leaves: the ad bands, and the strips a
    // 320 x 480 picture leaves on a tall screen. Where no advert covers them they show the
    // scene, not black.
    kivo::Sprite* addbackground(const std::string& framename);
    Nkalertpopup* alertpopup() const { return _alertpopup; }
    // The name each scene reports to the platform ("title", "Versioncheck", ...).
    virtual std::string scenenamefortracking() const = 0;

    // ---- navigation ----
    // A fade through black (0.5 s) behind a cover that swallows every touch; ignored while
    // this scene is already changing.
    void transitiondefault(kivo::Scene* scene);
    void transitiondefault(Namedscene scene);
    // Returns to the last scene of `stack`, handing the rest of the stack on.
    void transitionback(std::vector<Namedscene> stack);
    bool istransitioning() const { return _transitioning; }
    // How the scene base reaches the scenes it never names: the scene registry, which sits
    // above every scene (game/app/Sceneregistry), installs both before the first scene.
    struct Scenelinks {
        // The scene a named value stands for, handed the rest of its back stack.
        std::function<kivo::RefPtr<kivo::Scene>(Namedscene, std::vector<Namedscene> rest)> create;
        // As the scene of this tracking name is built: keeps of what was decoded ahead only
        // its own pictures and those of the scenes that may follow it, so the pictures of the
        // scenes the player did not choose do not wait in memory beside it.
        std::function<void(const std::string& trackingname)> decodeaheadbefore;
        // Has the pictures decoded ahead of the scenes that may follow the scene of this
        // tracking name, once it has entered.
        std::function<void(const std::string& trackingname)> decodeaheadafter;
        // The receipt of a finished play.
        std::function<kivo::RefPtr<kivo::Scene>(const Resultofgame&)> resultofgame;
    };
    static void setscenelinks(Scenelinks links);
    // Goes on to the receipt of `result`.
    void transitiontoresultofgame(const Resultofgame& result);

    // ---- alerts: the newest one added is shown at once, replacing any other ----
    void alertWithTitleAndMessageAndConfirmlambda(const std::string& title, const std::string& message,
                                                  const std::string& ok, const std::string& cancel,
                                                  std::function<void(bool)> callback, bool flip = false);
    void alertWithTitleAndMessageAndOkAndLambda(const std::string& title, const std::string& message,
                                                const std::string& ok, std::function<void()> callback);
    void refreshnkalerts();
    void closingnkalert() override;

    // ---- purchase popups ----
    void openlifepurchase();
    void opencoinpurchase();
    void opencandypurchase(std::function<void()> then = nullptr);
    Purchasepopupbase* purchasepopup(Popuptype type) const;
    void closingpurchasepopup(Purchasepopupbase* popup) override;
    void popupAlertWithTitleAndMessageAndConfirmlambda(const std::string& title, const std::string& message,
                                                       const std::string& ok, const std::string& cancel,
                                                       std::function<void(bool)> callback) override;
    void popupAlertWithTitleAndMessageAndOkAndLambda(const std::string& title, const std::string& message,
                                                     const std::string& ok, std::function<void()> callback) override;
    int initiatepropertyexchange(Userproperty from, Userproperty to, int cost, int gain) override;
    void initiatecandypurchase(const std::string& productid) override;
    void notenoughcandiessobuysomeafterclosingpopup(Purchasepopupbase* popup) override;
    void popupAsktowatchvideoad() override { asktowatchvideoad(); }
    void asktowatchvideoad();
    // Builds the popup of a kind; the shop's own popups unless a test installs others (nullptr
    // puts the shop's back).
    using Purchasepopupfactory = std::function<kivo::RefPtr<Purchasepopupbase>(Popuptype, const kivo::Size&)>;
    static void setpurchasepopupfactory(Purchasepopupfactory factory);

    // ---- banners ----
    bool showbanner();
    void handlebannersthroughnkpromo(const std::string& screenname, kivo::Node* node = nullptr);
    void addUnnamedAdset(const Nkadset& set) { _unnamedadsets.push_back(set); }

    // ---- life timer: a life check every second under "lifetimecheck" ----
    void starttimelifechecks();

    // ---- sounds precached for this scene's life ----
    void precachesound(const std::string& name);
    unsigned playprecachedsound(const std::string& name, bool loop = false);
    void unloadprecachedsounds();
    const std::vector<std::string>& precachedsounds() const { return _precachedsounds; }

    // ---- shared dialogs ----
    void showmycoinlevelledupandthen(int from, int to, std::function<void()> then);
    void showmycoinlevelledupsimpleandthen(std::function<void()> then);
    // Announces the next unclaimed stamp-rally-2 reward (false when there is none, after
    // running `then`); each notice's button announces the next, `then` runs after the last.
    bool getstamprally2rewards(std::function<void()> then);

    // ---- life cycle ----
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;

    // Wraps a scene's layer into the engine scene that the director runs.
    static kivo::RefPtr<kivo::Scene> scenewithlayer(Masterscene* layer, const std::string& name);

protected:
    Masterscene() = default;
    ~Masterscene() override;

private:
    void showexchangelimitalert(Userproperty to);

    kivo::RefPtr<kivo::LayerColor> _canvas;
    kivo::RefPtr<Nkalertpopup> _alertpopup;
    kivo::RefPtr<Purchasepopupbase> _purchasepopups[3];
    std::vector<Nkalert> _pendingalerts;
    std::vector<std::string> _precachedsounds;
    std::vector<Nkadset> _unnamedadsets;
    bool _transitioning = false;
};
