// SceneResultofgame: a finished play printed as a shop receipt that comes out of a cash
// register and can then be dragged up and down.
//
// Sections: building · the receipt's vocabulary · moving the receipt · buttons and ways out ·
// the follow-up chain and sharing · life cycle · reading the scene (tests, the bot).
//
// By the time this scene is built the session has paid everything into the profile; the scene
// only shows the figures, judges the stamp-rally-1 stage mission on them and hands out pending
// stamp-rally-2 rewards.
#pragma once

#include <string>
#include <vector>

#include "game/frame/Masterscene.h"
#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/profile/Resultofgame.h"
#include "game/widget/Swipablenode.h"

namespace kivo {
class Button;
class Label;
class Sprite;
}  // namespace kivo

class SceneResultofgame : public Masterscene, public Protocol_dragnode, public Protocol_nkosplugin {
public:
    // ---- building ----
    // Null only when the scene base cannot be built.
    static kivo::RefPtr<kivo::Scene> createScene(const Resultofgame& result);
    // A receipt to look at (a new best with a last bonus, a shuffle, a split and a level-up), for
    // the desktop's debug start, benchmarks and tests.
    static Resultofgame sampleresult();
    std::string scenenamefortracking() const override { return "Resultofgame"; }

    // ---- the receipt's vocabulary ----
    // A strip 231 wide, as high as its tallest node: two nodes at the edges, a third centred.
    static kivo::RefPtr<kivo::Node> linewithlinenodes(const std::vector<kivo::RefPtr<kivo::Node>>& nodes);
    // Rows stacked top down, 1 point apart.
    static kivo::RefPtr<kivo::Node> partfromsubparts(const std::vector<kivo::RefPtr<kivo::Node>>& rows);
    static kivo::RefPtr<kivo::Node> detaillabelwithstring(const std::string& text);
    // Thousands separators; a negative number in red.
    static kivo::RefPtr<kivo::Node> detailscorewithnumber(int number);
    static kivo::RefPtr<kivo::Node> detailpercentwithnumber(int percent);
    static kivo::RefPtr<kivo::Node> itemspritefor(int item);
    static kivo::RefPtr<kivo::Node> sectionspacer();
    // A total sprite with `prefix` + the number in the receipt font.
    static kivo::RefPtr<kivo::Node> totalwithnumber(const std::string& sprite, const std::string& prefix, int number);
    // "2026年12月23日(水)　09:05" for the device's local time.
    static std::string dateline(double wallseconds);
    // The item section's rows, in the receipt's order.
    std::vector<kivo::RefPtr<kivo::Node>> itemnodes() const;

    // ---- moving the receipt ----
    void moved(const kivo::Vec2& delta) override;
    void movereceipt(float dy, bool animated);
    // The receipt's top lies between these (register coordinates).
    static float topyforreceipt() { return 400; }
    float bottomyforreceipt() const;
    static int tagreceiptmove() { return 1; }

    // ---- buttons and ways out ----
    void refreshbuttons(bool animated);
    void previewavailabilityupdated() override { refreshbuttons(true); }
    void rankersstartcompetitiongame() override;

    // ---- the follow-up chain and sharing ----
    // Draws the score block as "tempshare.png" in the writable directory (atomically); the
    // full path, or "" when it could not be written.
    std::string writeshareimage();
    static std::string shareimagename() { return "tempshare.png"; }

    // ---- life cycle ----
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;

    // ---- reading the scene ----
    const Resultofgame& result() const { return _result; }
    const Stagemissionresult& stagemission() const { return _stagemission; }
    kivo::Node* receipt() const { return _receipt; }
    kivo::Node* scoreblock() const { return _scoreblock; }
    kivo::Node* highscorestamp() const { return _highscorestamp; }
    kivo::Node* levelbadge() const { return _levelbadge; }
    kivo::Node* swipehint() const { return _swipehint; }
    kivo::Button* titlebutton() const { return _titlebutton; }
    kivo::Button* retrybutton() const { return _retrybutton; }
    kivo::Button* previewbutton() const { return _previewbutton; }
    // The two experience bars' horizontal scales (after, before).
    std::pair<float, float> xpbarscales() const;
    unsigned papersound() const { return _papersound; }
    // The running result scene, or null.
    static SceneResultofgame* running();

protected:
    ~SceneResultofgame() override;

private:
    explicit SceneResultofgame(const Resultofgame& result);
    bool init();
    kivo::RefPtr<kivo::Node> buildscoreblock(float width);
    kivo::RefPtr<kivo::Node> buildlevelblock();
    kivo::RefPtr<kivo::Node> buildmycoinblock();
    kivo::RefPtr<kivo::Node> buildadvertblock(float width);
    std::vector<kivo::RefPtr<kivo::Node>> buildreceiptcontents(float width);
    void printreceipt();
    void stoppapersound();
    void startfollowupchain();
    void askforsharing();
    void gototitle();
    void retry();
    void starttournamentgame();

    Resultofgame _result;
    Stagemissionresult _stagemission;
    kivo::RefPtr<kivo::Button> _titlebutton;
    kivo::RefPtr<kivo::Button> _retrybutton;
    kivo::RefPtr<kivo::Button> _previewbutton;
    kivo::RefPtr<Dragnode> _receipt;
    kivo::RefPtr<kivo::Node> _register;
    kivo::RefPtr<kivo::Node> _scoreblock;
    kivo::RefPtr<kivo::Node> _highscorestamp;
    kivo::RefPtr<kivo::Node> _levelbadge;
    kivo::RefPtr<kivo::Node> _xpafterbar;
    kivo::RefPtr<kivo::Node> _xpbeforebar;
    kivo::RefPtr<kivo::Node> _swipehint;
    unsigned _papersound = 0;
    bool _recorded = false;
    bool _entered = false;
    bool _pendingtournamentstart = false;
};
