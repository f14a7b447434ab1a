// Stageskills: the stage's skill runner — the my-coin's meter, the use sequence (logo, cut-in,
// big mark, sound) and the effect of each skill row.
//
// Apart from the scene because a skill is a job of its own with its own pictures and state;
// the scene owns one and reaches the stage's moves (half-pause, cash-in, removal animations)
// through its public methods. The numbers are the rule table's (Skillrules).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/stage/Skillpictures.h"
#include "kivo/base/Geometry.h"

namespace kivo {
class ActionInterval;
class Node;
class Sprite;
}  // namespace kivo

class Mycoin;
class SceneGame;
class Streakcoin;
class Tinkcoin;
class Tinksession;

class Stageskills {
public:
    // The layers the skill's pictures are built on; the scene keeps them private.
    struct Layers {
        kivo::Node* backlayer = nullptr;   // the mark's frame
        kivo::Node* frontlayer = nullptr;  // logo, cut-ins, big snack, the big-mark overlay
        kivo::Node* coinlayer = nullptr;   // the basket effect, behind the coins
        kivo::Sprite* basket = nullptr;    // its size bounds the effects
    };
    // Not copied: `stage` and `session` outlive the runner (the scene owns all three).
    Stageskills(SceneGame& stage, Tinksession& session, const Layers& layers);
    Stageskills(const Stageskills&) = delete;
    Stageskills& operator=(const Stageskills&) = delete;

    // ---- building ----
    void buildskillpictures();
    // "game_skill_mark_" + n + ".png".
    static std::string skillmarkname(int n);
    // The skill sound of the profile's current my-coin at its level.
    static std::string getsoundeffectformycoin();
    static kivo::RefPtr<kivo::Sprite> gimmeOneTobbel();
    // Stands in for the catalogue's skill on every stage built from now on (0: the catalogue's
    // again). Tests and the desktop's debug start use it for skills no my-coin carries.
    static void setstandinskill(int skill);
    // Told the skill of every use of a my-coin, in order (the desktop's report lists them).
    static void setskilluseobserver(std::function<void(int skill)> observer);
    const Skillpictures& skillpictures() const { return _skillpictures; }

    // ---- the meter: removed coins fill it; full, it sends a my-coin ----
    void noteremovedcoinsformycoinmeter(int count);
    int mycoinmeter() const { return _mycoinmeter; }
    int pendingmycoins() const { return _pendingmycoins; }
    void addpendingmycoin() { _pendingmycoins += 1; }
    // True, and one fewer pending, when a my-coin waits for the feed.
    bool takependingmycoin();

    // ---- the mark ----
    void refreshskillmark(bool on);
    void dobasketbackgroundeffect(bool on);

    // ---- the use sequence ----
    void showskilllogo();
    // Logo, cut-in, big mark, sound, then the effect.
    void startskillsequence(bool physicswason, bool interfacewason, Streakcoin* mycoin);
    void domycoincutinifavailableandthen(std::function<void()> then);
    void doskillbigmarkandthen(std::function<void()> then);

    // ---- the effects ----
    // The skill's effect, once the intro is over; gives the my-coin back when it is done.
    void tappedmycoin(Mycoin* mycoin);
    void sumupcoinsofvalue(int value, int level, Mycoin* mycoin);
    void dotobbelskill(Mycoin* mycoin, int level, kivo::Sprite* stick, const kivo::Vec2& start, const kivo::Vec2& end);
    // Per frame while the clock runs: the stick takes every ordinary or collector coin it
    // touches. True while a stick is out, when the rest of the frame's play waits.
    bool sweepwithstick();

    // ---- removing coins for a skill ----
    // Flings and cashes in `coins` one by one, 0.15 s apart, each hit from (hitterx, its y), or
    // from a random x below `range`; then `then`.
    void removecoinsthroughskillinsequenceandthen(const std::vector<Tinkcoin*>& coins, float hitterx,
                                                  std::function<void()> then);
    void removecoinsthroughskillinsequencewithrandomandthen(const std::vector<Tinkcoin*>& coins, float range,
                                                            std::function<void()> then);
    // A bright light over `point` (stage points) for `seconds`, when the stage is lit.
    void addlightatpositionwithlifetime(const kivo::Vec2& point, float seconds);

    // ---- giving the my-coin back, glow and densities ----
    void returnmycoin(Mycoin* mycoin);
    void stopglowingmycoins();
    void resettinkcoinsdensities();

private:
    // Half-paused already: a particle flies from the my-coin to each coin, and when they are
    // there the coins are cashed in, the half-pause ends and the my-coin goes.
    void cashinwhenparticlesarrive(
        Mycoin* mycoin, const std::vector<Tinkcoin*>& coins, const std::string& particlefile, float seconds,
        const std::function<kivo::RefPtr<kivo::ActionInterval>(const kivo::Vec2& to)>& flight, bool physicswason,
        bool interfacewason);
    void removecoinsinsequence(const std::vector<Tinkcoin*>& coins, std::function<float()> hitterx,
                               std::function<void()> then);
    void skillblast(Mycoin* mycoin, int level);
    void skillextratime(Mycoin* mycoin, int level);
    void skillextrascore(Mycoin* mycoin, int level);
    void skillsplit(Mycoin* mycoin, int level);
    void skillremovevalue(Mycoin* mycoin, int level);
    void skillsweep(Mycoin* mycoin, int level);
    void skillcentreblast(Mycoin* mycoin, int level);
    void skillverticalband(Mycoin* mycoin, int level);
    void skilldiagonals(Mycoin* mycoin, int level);
    void skillnothing(Mycoin* mycoin, int level);
    void skillrandom(Mycoin* mycoin, int level);
    void skillgather(Mycoin* mycoin, int level);

    SceneGame& _stage;
    Tinksession& _session;
    Layers _layers;
    Skillpictures _skillpictures;
    int _pendingmycoins = 0;
    int _mycoinmeter = 0;
};
