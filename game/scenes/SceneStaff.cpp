/*
 * Builds a black screen with the staff picture in the middle, a back button in the top right
 * corner and the version text in the bottom right, all placed from the canvas size. The mission is
 * noted separately, once the entering transition has finished.
 */
#include "game/scenes/SceneStaff.h"

#include "game/profile/Engine.h"
#include "game/widget/Nksound.h"
#include "game/widget/Shrinkbutton.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

namespace {

// Opening the staff list is the last stamp-rally-2 mission.
constexpr int kStaffmission = 30;

}  // namespace

RefPtr<Scene> SceneStaff::createScene() {
    RefPtr<SceneStaff> layer(new SceneStaff());
    layer->init();
    return scenewithlayer(layer, "SceneStaff");
}

bool SceneStaff::init() {
    bool built = initWithColorback(Color4B(0, 0, 0, 255), {}, {});
    Size size = canvas()->getContentSize();
    // A picture that fails to load is skipped, so the back button and the version still appear.
    if (RefPtr<Sprite> list = Sprite::create("standaloneimages/staff_stafflist.png")) {
        list->setPosition(size.width / 2, size.height / 2);
        canvas()->addChild(list);
    }

    RefPtr<Button> back =
        Shrinkbutton::createShrinkbutton("standaloneimages/staff_stafflist_back_off.png", Shrinkbutton::Source::LOCAL);
    back->setName("back");
    Size button = back->getContentSize();
    // Half the button's size plus 10 leaves its edges 10 points inside the canvas: a button 40
    // wide on a canvas 320 wide is centred at x = 290.
    back->setPosition(size.width - button.width / 2 - 10, size.height - button.height / 2 - 10);
    back->addClickEventListener([this](Ref*) {
        Nksound::cancel();
        transitiondefault(Namedscene::titlewithintro);
    });
    canvas()->addChild(back);

    Nkosplugin* platform = Nkosplugin::sharedInstance();
    std::string version = platform->getappversion() + " (" + platform->getappbuildversion() + ")";
    if (RefPtr<Label> label = Label::createWithTTF(version, "fonts/rounded-x-mplus-2p-bold.ttf", 7)) {
        label->setName("version");
        label->setTextColor(Color4B(255, 255, 255, 255));
        // The bottom right corner is the anchor, so a longer version string grows to the left and
        // stays on the screen.
        label->setAnchorPoint(Vec2(1, 0));
        label->setPosition(size.width, 0);
        canvas()->addChild(label);
    }
    return built;
}

void SceneStaff::onEnterTransitionDidFinish() {
    Masterscene::onEnterTransitionDidFinish();
    Engine::sharedInstance()->user()->noteCompletedStamprally2mission(kStaffmission);
}
