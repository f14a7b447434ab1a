// Gamepausepopup: the pause panel's building, its volume sliders and its two buttons; it only
// reports the buttons, the stage decides what they do.
#include "game/stage/Gamepausepopup.h"

#include <vector>

#include "game/profile/Engine.h"
#include "game/util/Nkkivohelper.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Sprite.h"
#include "kivo/ui/Slider.h"

using namespace kivo;

namespace {

constexpr const char* kWordfont = "fonts/rounded-x-mplus-2p-bold.ttf";
constexpr const char* kNumberfont = "fonts/gamefontbig.fnt";
constexpr Color4B kTextcolour(71, 21, 130, 255);
// The share of each volume left while the game is paused.
constexpr float kPausedvolume = 0.25f;
// Points between the parts of the panel's body, and the body's margin above and below.
constexpr float kBodyspacing = 8;

// A frame missing from the sheet yields an empty sprite rather than null, so build() can measure,
// place and add every picture without checking it first.
RefPtr<Sprite> picture(const std::string& name) {
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrameName(name);
    return sprite ? sprite : Sprite::create();
}

RefPtr<Label> wordlabel(const std::string& text, float size) {
    RefPtr<Label> label = Label::createWithTTF(text, kWordfont, size);
    if (label) label->setTextColor(kTextcolour);
    return label;
}

}  // namespace

Gamepausepopup::Gamepausepopup(const Size& size) : Popuplayer(128, size) {}

// Building and filling are two steps: build() makes the labels with empty text, and
// refreshdetails() writes to them without a null check, so it may run only after build() has
// succeeded.
RefPtr<Gamepausepopup> Gamepausepopup::create(const Size& size) {
    RefPtr<Gamepausepopup> popup(new Gamepausepopup(size));
    if (!popup->build()) return nullptr;
    popup->refreshdetails();
    return popup;
}

bool Gamepausepopup::build() {
    RefPtr<Label> title = wordlabel("一時停止", 18);
    RefPtr<Label> caption = wordlabel("ミッション", 13);
    _missionlabel = wordlabel("", 13);
    _stagelabel = Label::createWithBMFont(kNumberfont, "");
    // Only the labels can make the build fail. They are tested together before the first one is
    // used, so a failure leaves no half-built panel behind.
    if (!title || !caption || !_missionlabel || !_stagelabel) return false;

    // Header with the title.
    RefPtr<Sprite> top = picture("game_pause_halt_back_top.png");
    title->setPosition(top->getContentSize().width / 2, top->getContentSize().height / 2);
    top->addChild(title);

    // Body, top to bottom: the stage strip, the mission box, the two volume rows.
    RefPtr<Node> body = Node::create();
    RefPtr<Sprite> stagestrip = picture("game_pause_halt_mission_01.png");
    Size strip = stagestrip->getContentSize();
    // Anchored at its right edge, the number grows to the left: going from 9 to 10 keeps the same
    // 14 points free on the right.
    _stagelabel->setAnchorPoint(Vec2(1, 0.5f));
    _stagelabel->setPosition(strip.width - 14, strip.height / 2);
    _stagelabel->setScale(0.6f);
    stagestrip->addChild(_stagelabel);
    body->addChild(stagestrip);

    RefPtr<Sprite> missionbox = picture("game_pause_halt_mission_02.png");
    Size box = missionbox->getContentSize();
    caption->setAnchorPoint(Vec2(0, 1));
    caption->setPosition(12, box.height - 7);
    missionbox->addChild(caption);
    // 24 is the 12-point margin on both sides, so a box 240 wide wraps its text at 216. The
    // top-left anchor makes further lines grow downwards from a fixed first line, below the
    // caption.
    _missionlabel->setMaxLineWidth(box.width - 24);
    _missionlabel->setAnchorPoint(Vec2(0, 1));
    _missionlabel->setPosition(12, box.height - 26);
    missionbox->addChild(_missionlabel);
    body->addChild(missionbox);

    // Adds one row to the body and returns its slider. The lambda borrows `box` and `body` by
    // reference and so must not outlive build(); `released` is copied into the slider's listener,
    // which does.
    auto volumerow = [&](const std::string& icon, int percent, std::function<void(int)> released) {
        RefPtr<Node> row = Node::create();
        row->setContentSize(Size(box.width, 32));
        RefPtr<Sprite> iconsprite = picture(icon);
        iconsprite->setAnchorPoint(Vec2(0, 0.5f));
        iconsprite->setPosition(8, 16);
        row->addChild(iconsprite);
        RefPtr<Slider> slider = Slider::create("game_pause_sliderTrack.png", "game_pause_sliderProgress.png",
                                               "game_pause_sliderThumb.png", Button::TextureResType::PLIST);
        slider->setPercent(percent);
        // Half the slider's width is taken off because its position is its centre. In a row 240
        // wide, a slider of 150 sits at 240 - 16 - 75 = 149 and ends at 224, 16 points from the
        // edge.
        slider->setPosition(box.width - 16 - slider->getContentSize().width / 2, 16);
        // Acting on the release alone means one save per drag, not one for each step the thumb
        // passes.
        slider->addEventListener([released](Slider* s, Slider::EventType type) {
            if (type == Slider::EventType::RELEASED) released(s->getPercent());
        });
        row->addChild(slider);
        body->addChild(row);
        return slider;
    };
    // The order matters: the save lets refreshvolumeforpausedstate(), which reads the stored
    // settings afresh, see the new value, and the volume is set before pon() so that the sample is
    // heard at the level just chosen.
    _effectsslider = volumerow("game_pause_halt_se.png", _settings.getvolume(), [this](int percent) {
        _settings.setvolume(percent);
        _settings.save();
        Nksound::setVolume(percent);
        Nksound::pon();
    });
    _musicslider = volumerow("game_pause_halt_bgm.png", _settings.getbgmvolume(), [this](int percent) {
        _settings.setbgmvolume(percent);
        _settings.save();
        Nksound::setBgmvolume(percent);
    });
    // This has to come before the frame is made, since the tiling loop and the body's position
    // both read the resulting height.
    Nkkivohelper::adjustheightofnodetoholdchildrencentered(body, kBodyspacing, true, kBodyspacing, kBodyspacing);

    // The frame tiles from the bottom up behind the body.
    RefPtr<Node> frame = Node::create();
    float height = 0, width = top->getContentSize().width;
    // Tiles are whole, so the frame may end up taller than the body: a body of 200 with tiles of
    // 64 takes four of them and gives 256.
    while (height < body->getContentSize().height) {
        RefPtr<Sprite> tile = picture("game_pause_halt_back_frame.png");
        if (tile->getContentSize().height <= 0) break;
        tile->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        tile->setPosition(0, height);
        frame->addChild(tile, -1);
        height += tile->getContentSize().height;
    }
    frame->setContentSize(Size(width, std::max(height, body->getContentSize().height)));
    // Hung from its top edge, the body stays flush with the header, and whatever height the tiles
    // have to spare is left at the bottom.
    body->setAnchorPoint(Vec2(0.5f, 1));
    body->setPosition(width / 2, frame->getContentSize().height);
    frame->addChild(body);

    // Footer with the two buttons.
    RefPtr<Sprite> under = picture("game_pause_halt_back_under.png");
    Size footer = under->getContentSize();
    _titlebutton = Shrinkbutton::createShrinkbutton("game_pause_halt_title_off.png");
    // 0.27 and 0.73 lie equally far from the middle: on a footer 300 wide the buttons sit at 81
    // and 219.
    _titlebutton->setPosition(footer.width * 0.27f, footer.height / 2 + 4);
    // The callbacks hold a plain `this`, because the popup owns the buttons and a counted
    // reference would keep both alive for good. `_listener` is looked up at the click, so it can
    // be set after create(); without one only the sound plays.
    _titlebutton->addClickEventListener([this](Ref*) {
        Nksound::pon();
        if (_listener) _listener->pausewantstogototitle();
    });
    under->addChild(_titlebutton);
    _gamebutton = Shrinkbutton::createShrinkbutton("game_pause_halt_game_off.png");
    _gamebutton->setPosition(footer.width * 0.73f, footer.height / 2 + 4);
    _gamebutton->addClickEventListener([this](Ref*) {
        Nksound::pon();
        if (_listener) _listener->closinggamepausepopup();
    });
    under->addChild(_gamebutton);

    RefPtr<Node> panel = Node::create();
    panel->addChild(top);
    panel->addChild(frame);
    panel->addChild(under);
    // Zero spacing and margins make header, frame and footer meet without a gap, so they look like
    // one panel.
    Nkkivohelper::adjustheightofnodetoholdchildrencentered(panel, 0, true, 0, 0);
    panel->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    addChild(panel);
    // Centring needs the parent, so the panel is added first.
    Nkkivohelper::centerinparent(panel);
    return true;
}

// Nothing else writes these two texts, so the panel goes on showing the old mission until this is
// called again after the user's stage changes.
void Gamepausepopup::refreshdetails() {
    User* user = Engine::sharedInstance()->user();
    if (user->clearedstamprally1()) {
        _stagelabel->setString("");
        _missionlabel->setString("");
        return;
    }
    int stage = user->getProperty(Userproperty::stamprally1stage);
    _stagelabel->setString(Nkkivohelper::to_string(stage));
    _missionlabel->setString(Engine::textForStage(stage));
}

void Gamepausepopup::refreshvolumeforpausedstate(bool paused) {
    // Being static, this cannot use a popup's `_settings`; it relies on the sliders having saved
    // their values.
    Nksettings settings;
    float share = paused ? kPausedvolume : 1.0f;
    // The cast drops the fraction: a stored 50 becomes 12 while paused, and anything below 4
    // becomes 0, which is silence. Unpaused, the share of 1 gives the stored value back.
    Nksound::setVolume(static_cast<int>(static_cast<float>(settings.getvolume()) * share));
    Nksound::setBgmvolume(static_cast<int>(static_cast<float>(settings.getbgmvolume()) * share));
}
