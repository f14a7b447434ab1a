// Tinkcoin: an ordinary yen coin (1, 5, 10, 50, 100 or 500).
//
// The coin node is an empty sprite of the picture's size that carries the body and receives
// touches; its pictures lie on the stage's coin layer, so all coins can be lit as one group, and
// follow the coin's position (not its turn) every frame. A destroyed coin takes them away.
#pragma once

#include "game/stage/Streakcoin.h"

class Tinkcoin : public Streakcoin {
public:
    // Null only when the coin layer is missing. A missing picture leaves an empty coin of
    // 40 points, which still plays.
    static kivo::RefPtr<Tinkcoin> create(int value, kivo::Node* coinlayer, const Stagelights& lights);

    int index() const override { return _index; }
    int value() const override { return _value; }
    bool mayconvert() const override { return true; }

    // 1 -> 148, 5 -> 149, 10 -> 150, 50 -> 151, 100 -> 152, 500 -> 153, anything else 0.
    static int indexOfTinkcoinValue(int value);
    // "game_coin-" + value + ".png" in "res/coin/coin.plist".
    static std::string framenameforvalue(int value);

    void setValue(int value) { _value = value; }
    void setIndex(int index) { _index = index; }
    // An untouchable coin lies on the stage but cannot join a chain.
    void setTouchable(bool touchable) { _touchable = touchable; }
    bool touchable() const { return _touchable; }
    // The chain highlight: scales the picture over 0.062 s.
    void setTinkcoinScale(float scale);
    kivo::Sprite* picture() const { return _picture; }
    // Lights the coin up for good (while a skill or the last bonus lights the stage): a lit
    // picture over the normal map "res/coin/coin_n.png" replaces the plain one.
    void setEffectSprite();
    EffectSprite* litpicture() const { return _litpicture; }

    void update(float dt) override;

private:
    Tinkcoin() = default;
    ~Tinkcoin() override;
    bool init(int value, kivo::Node* coinlayer, const Stagelights& lights);

    int _value = 0;
    int _index = 0;
    bool _touchable = true;
    kivo::RefPtr<kivo::Node> _coinlayer;
    kivo::RefPtr<kivo::Sprite> _picture;
    kivo::RefPtr<EffectSprite> _litpicture;
    Stagelights _lights;
};
