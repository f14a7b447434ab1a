// The coins that lie on the stage: Streakcoin, the chainable base of every stage coin, and the
// names of the coin pictures.
//
// The stage gives each coin its physics body, its tag (SceneGame::Stagetype) and its place; the
// coin itself only knows what it is worth and how it is drawn. Collector coins and my-coins draw
// into `visiblenode()`, so the chain highlight can scale the picture without the body.
#pragma once

#include <string>
#include <vector>

#include "game/stage/EffectSprite.h"
#include "kivo/physics/PhysicsBody.h"
#include "kivo/scene/Sprite.h"

namespace kivo {
class ParticleSystem;
}

// The stage's lights, shared by every lit picture (retained by each holder).
using Stagelights = std::vector<kivo::RefPtr<LightEffect>>;

class Streakcoin : public kivo::Sprite {
public:
    // Collection numbering: 1..147 collector coins, 148..153 the six yen coins, 0 none.
    virtual int index() const = 0;
    // In yen; what a chain compares.
    virtual int value() const = 0;
    // Whether a chain led by this coin may turn into a coin of a higher value.
    virtual bool mayconvert() const = 0;

    // Once set the coin is gone for the game: not chainable, not counted, not touchable.
    bool abouttodisappear() const { return _abouttodisappear; }
    void setabouttodisappear() { _abouttodisappear = true; }
    kivo::Node* visiblenode() const { return _visiblenode; }
    // Collector coins and my-coins: the lit picture shows instead of the plain one.
    bool showslitpicture() const { return _litpicture && _litpicture->isVisible(); }
    // Scales the picture holder; animated over 0.062 s.
    void setVisibleScale(float scale, bool animated);

    // The particle glow around the coin, or null; the stage starts and stops it.
    kivo::ParticleSystem* glow() const { return _glow; }

    // The coin's circle body while it lies on the stage (or flies off it), else null.
    kivo::PhysicsBody* body() const { return _body; }
    void setbody(kivo::PhysicsBody* body) { _body = body; }

    // The glow's particle file and how its particles are sized for a coin `width` points wide.
    static kivo::RefPtr<kivo::ParticleSystem> makeglow(float width);

protected:
    Streakcoin();
    ~Streakcoin() override;
    // Collector coins and my-coins: the standalone picture `imagefile` plain and lit (with the
    // normal map `normalfile`), centred in the visible node, which takes its size, as the coin
    // does; the plain one shows. A missing picture gives a 40-point coin.
    void putpicturesintovisiblenode(const std::string& imagefile, const std::string& normalfile,
                                    const Stagelights& lights);
    // Shows the lit picture instead of the plain one, or back.
    void togglepicturelighting(bool on);

    kivo::RefPtr<kivo::ParticleSystem> _glow;
    kivo::RefPtr<kivo::Sprite> _plainpicture;
    kivo::RefPtr<EffectSprite> _litpicture;

private:
    kivo::RefPtr<kivo::Node> _visiblenode;
    kivo::RefPtr<kivo::PhysicsBody> _body;
    bool _abouttodisappear = false;
};
