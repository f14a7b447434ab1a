#include "game/collection/Sceneplaceholder.h"

#include "game/frame/Nksound.h"
#include "game/frame/Shrinkbutton.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

RefPtr<Scene> Sceneplaceholder::gacha(std::vector<Namedscene> backstack) {
    return create("SceneGacha", "gacha", "ガチャ", std::move(backstack));
}

RefPtr<Scene> Sceneplaceholder::zukanmycoin(std::vector<Namedscene> backstack) {
    return create("SceneZukanmycoin", "zukanmycoin", "マイコイン図鑑", std::move(backstack));
}

RefPtr<Scene> Sceneplaceholder::zukancollector() {
    return create("SceneZukancollector", "zukancollector", "コレクター図鑑", {title});
}

RefPtr<Scene> Sceneplaceholder::stamprally1() {
    return create("SceneStamprally1", "Stamprally1", "スタンプラリー(1)", {title});
}

RefPtr<Scene> Sceneplaceholder::stamprally2() {
    return create("SceneStamprally2", "Stamprally2", "スタンプラリー(2)", {title});
}

RefPtr<Scene> Sceneplaceholder::stats() { return create("SceneStats", "stats", "成績", {title}); }

RefPtr<Scene> Sceneplaceholder::create(const std::string& scenename, const std::string& tracking,
                                       const std::string& caption, std::vector<Namedscene> backstack) {
    RefPtr<Sceneplaceholder> layer(new Sceneplaceholder());
    // Both members are stored before the layer is initialised, so scenenamefortracking gives the
    // right name from then on.
    layer->_tracking = tracking;
    layer->_backstack = std::move(backstack);
    layer->initWithColorback(Color4B(40, 18, 70, 255), {}, {});
    layer->build(caption);
    return scenewithlayer(layer, scenename);
}

void Sceneplaceholder::build(const std::string& caption) {
    // The sheet is loaded first because the close button below is created from a frame name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/setup/setup.plist");
    Size size = canvas()->getContentSize();
    const char* font = "fonts/rounded-x-mplus-2p-bold.ttf";
    if (RefPtr<Label> heading = Label::createWithTTF(caption, font, 24)) {
        heading->setPosition(size.width / 2, size.height / 2 + 20);
        canvas()->addChild(heading);
    }
    if (RefPtr<Label> note = Label::createWithTTF("（準備中）", font, 16)) {
        note->setPosition(size.width / 2, size.height / 2 - 16);
        canvas()->addChild(note);
    }
    RefPtr<Button> close = Shrinkbutton::createShrinkbutton("setup_setup_back_off.png");
    close->setName("close");
    // The button's own size is taken into account to leave 10 free at the top and right: on a
    // canvas 320 wide, a button 40 wide is centred at 290.
    close->setPosition(size.width - close->getContentSize().width / 2 - 10,
                       size.height - close->getContentSize().height / 2 - 10);
    close->addClickEventListener([this](Ref*) {
        Nksound::cancel();
        transitionback(_backstack);
    });
    canvas()->addChild(close);
}
