/*
 * Lays out the settings panel and connects its controls. The sliders start from the stored
 * volumes; letting go of one writes its value to the settings, saves them and then hands the
 * stored value to the sound player. The link buttons play a sound and open their page in a web
 * view, while the close button only tells the listener, which decides what closing means.
 * Everything is created in one build call, made by the factory before the popup is handed out.
 */
#include "game/shop/Setuppopup.h"

#include "game/platform/Nkosplugin.h"
#include "game/profile/Engine.h"
#include "game/util/Appconfig.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Slider.h"

using namespace kivo;

namespace {

void openpage(const std::string& url) {
    Nksound::pon();
    Nkosplugin::sharedInstance()->openwebview(url);
}

}  // namespace

Setuppopup::Setuppopup(const Size& size) : Popuplayer(0, size) {}

RefPtr<Setuppopup> Setuppopup::createWithSize(const Size& size) {
    RefPtr<Setuppopup> popup(new Setuppopup(size));
    popup->build();
    popup->setVisible(false);
    return popup;
}

void Setuppopup::build() {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/setup/setup.plist");
    const Size& size = getContentSize();
    // The panel hangs from a holder centred in the popup, so it stays centred on any screen.
    RefPtr<Node> holder = Node::create();
    // The holder's middle lies on the popup's middle, and the panel sits at the holder's middle,
    // (156.5, 25) in its coordinates, so the two centres coincide.
    holder->setContentSize(Size(313, 50));
    holder->setIgnoreAnchorPointForPosition(false);
    holder->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    holder->setPosition(size.width / 2, size.height / 2);
    addChild(holder);

    _panel = Sprite::createWithSpriteFrameName("setup_kakin_back.png");
    // Keeps a parent for the controls below when the picture is missing.
    if (!_panel) _panel = Sprite::create();
    _panel->setPosition(holder->getContentSize().width / 2, holder->getContentSize().height / 2);
    holder->addChild(_panel);
    const Size& panel = _panel->getContentSize();

    RefPtr<Button> close = Shrinkbutton::createShrinkbutton("setup_setup_back_off.png");
    close->setName("close");
    // Half the button's size plus 3 keeps a gap of 3 to the panel's top and right edges: a button
    // 40 wide has its centre 23 from the right edge.
    close->setPosition(panel.width - close->getContentSize().width / 2 - 3,
                       panel.height - close->getContentSize().height / 2 - 3);
    close->addClickEventListener([this](Ref*) {
        Nksound::cancel();
        if (_listener) _listener->closingsetuppopup();
    });
    _panel->addChild(close);

    struct Picture {
        const char* frame;
        Vec2 position;
        Vec2 anchor;
    };
    // The two headings are centred on x 160; the two slider captions are anchored at their left
    // edge, so both start at x 47 whatever their widths.
    for (const Picture& picture : {Picture{"setup_setup.png", {160, 398}, Vec2::ANCHOR_MIDDLE},
                                   Picture{"setup_sound.png", {160, 345}, Vec2::ANCHOR_MIDDLE},
                                   Picture{"setup_halt_bgm.png", {47, 306}, Vec2(0, 0.5f)},
                                   Picture{"setup_halt_se.png", {47, 268}, Vec2(0, 0.5f)}}) {
        RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(picture.frame);
        if (!sprite) continue;
        sprite->setAnchorPoint(picture.anchor);
        sprite->setPosition(picture.position);
        _panel->addChild(sprite);
    }

    // Shared by both sliders. The start value is set before the caller attaches its listener, so
    // filling in the stored volume cannot trigger a save.
    auto slider = [&](const Vec2& position, int percent) {
        RefPtr<Slider> s = Slider::create("setup_sliderTrack.png", "setup_sliderProgress.png", "setup_sliderThumb.png",
                                          Button::TextureResType::PLIST);
        s->setPosition(position);
        s->setPercent(percent);
        _panel->addChild(s);
        return s;
    };
    _music = slider(Vec2(195, 306), _settings.getbgmvolume());
    _music->addEventListener([this](Slider*, Slider::EventType type) {
        // Events during a drag are ignored, so one drag leads to one save instead of one for each
        // movement.
        if (type == Slider::EventType::RELEASED) musicreleased();
    });
    _effects = slider(Vec2(195, 268), _settings.getvolume());
    _effects->addEventListener([this](Slider*, Slider::EventType type) {
        if (type == Slider::EventType::RELEASED) effectsreleased();
    });

    struct Link {
        const char* frame;
        float y;
        std::string url;
    };
    const Appconfig& config = Appconfig::shared();
    for (const Link& link : {Link{"setup_help_off.png", 207, Engine::helpurl()},
                             Link{"setup_term_of_service_off.png", 155, config.termsurl},
                             Link{"setup_kakin_attention_off.png", 104, config.legalurl},
                             Link{"setup_setup_gacha_off.png", 52, config.gachaprobabilityurl}}) {
        RefPtr<Button> button = Shrinkbutton::createShrinkbutton(link.frame);
        button->setPosition(160, link.y);
        // The button keeps its own copy, because the list this loop runs over is gone by the time
        // of a tap. The address is thus fixed when the popup is built.
        std::string url = link.url;
        button->addClickEventListener([url](Ref*) { openpage(url); });
        _panel->addChild(button);
    }
}

void Setuppopup::musicreleased() {
    _settings.setbgmvolume(_music->getPercent());
    _settings.save();
    // Read back from the settings instead of the slider, so the level played is the one the
    // settings hold.
    Nksound::setBgmvolume(_settings.getbgmvolume());
}

// Same order as for the music: store, save, apply. The sample sound has to come last, since before
// setVolume it would play at the old level.
void Setuppopup::effectsreleased() {
    _settings.setvolume(_effects->getPercent());
    _settings.save();
    Nksound::setVolume(_settings.getvolume());
    // At the new level, so the player hears what was chosen.
    Nksound::pon();
}
