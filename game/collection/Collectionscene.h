// Collectionscene: what the gacha, both books, both stamp rallies and the stats sheet share —
// a black frame with the banner band (plus the two 44-point bands of a tall screen), their
// sprite sheet and centred background, the banners of their promotion screen and their looping
// music once the fade-in has finished, and small builders for the pictures, words, numbers and
// buttons they place on their backgrounds (positions in the 320 x 480 background's points).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/frame/Masterscene.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Button.h"

class Collectionscene : public Masterscene {
public:
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;

    kivo::Node* background() const { return _background; }

    // The font of words and the bitmap font of numbers.
    static const char* wordfont() { return "fonts/rounded-x-mplus-2p-bold.ttf"; }
    static const char* numberfont() { return "fonts/gamefontbig.fnt"; }
    // The purple of the books' and the gacha's texts.
    static kivo::Color4B textpurple() { return kivo::Color4B(71, 21, 130, 255); }

    // A picture from the sprite-frame cache (an empty sprite when the frame is missing, so a
    // missing picture never leaves a hole in the layout code).
    static kivo::RefPtr<kivo::Sprite> placesprite(kivo::Node* parent, const std::string& frame,
                                                  const kivo::Vec2& position);
    static kivo::RefPtr<kivo::Label> placeword(kivo::Node* parent, const std::string& text, float size,
                                               const kivo::Color4B& colour, const kivo::Vec2& position);
    static kivo::RefPtr<kivo::Label> placenumber(kivo::Node* parent, const std::string& text,
                                                 const kivo::Vec2& position);
    // A shrinking button of one sprite frame; `action` runs on a tap.
    static kivo::RefPtr<kivo::Button> placebutton(kivo::Node* parent, const std::string& frame,
                                                  const kivo::Vec2& position, std::function<void()> action);
    // The top-right corner button of the books, the gacha and the stats sheet: 10 points in.
    static kivo::Vec2 cornerposition(kivo::Node* parent, kivo::Node* button);

protected:
    // `music` empty: none; `stopmusic`: the music stops when the scene is left.
    Collectionscene(std::string screenname, std::string music, bool stopmusic)
        : _screenname(std::move(screenname)), _music(std::move(music)), _stopmusic(stopmusic) {}

    // Builds the frame, loads `sheet` and centres the background: a sprite frame of the sheet,
    // or a picture file when the name is a path. Returns what initWithColorback returned.
    bool buildframe(const std::vector<Popuptype>& popups, const std::string& sheet, const std::string& backgroundname);

private:
    std::string _screenname;
    std::string _music;
    bool _stopmusic;
    kivo::RefPtr<kivo::Node> _background;
};
