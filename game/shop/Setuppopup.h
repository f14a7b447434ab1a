// Setuppopup: the settings panel of the title — music and effects volume sliders (saved and
// applied when the finger lifts) and the links to the help, terms, legal-notice and gacha
// probability pages. Invisible itself, it swallows every touch around its panel while shown.
#pragma once

#include "game/profile/Nksettings.h"
#include "game/widget/Popuplayer.h"

namespace kivo {
class Slider;
class Sprite;
}  // namespace kivo

class Protocol_setuppopup {
public:
    virtual ~Protocol_setuppopup() = default;
    virtual void closingsetuppopup() = 0;
};

class Setuppopup : public Popuplayer {
public:
    // Hidden until the scene shows it; reads the settings document now.
    static kivo::RefPtr<Setuppopup> createWithSize(const kivo::Size& size);

    void setListener(Protocol_setuppopup* listener) { _listener = listener; }

    kivo::Sprite* panel() const { return _panel; }
    kivo::Slider* musicslider() const { return _music; }
    kivo::Slider* effectsslider() const { return _effects; }

private:
    explicit Setuppopup(const kivo::Size& size);
    void build();
    void musicreleased();
    void effectsreleased();

    Nksettings _settings;
    Protocol_setuppopup* _listener = nullptr;
    kivo::RefPtr<kivo::Sprite> _panel;
    kivo::RefPtr<kivo::Slider> _music;
    kivo::RefPtr<kivo::Slider> _effects;
};
