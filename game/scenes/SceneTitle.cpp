#include "game/scenes/SceneTitle.h"

#include "kivo/render/SpriteFrameCache.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Scene.h"

using namespace kivo;

RefPtr<Scene> SceneTitle::createScene(bool /*fromgame*/, bool /*withintro*/) {
    RefPtr<SceneTitle> layer(new SceneTitle());
    layer->init();
    return scenewithlayer(layer, "SceneTitle");
}

bool SceneTitle::init() {
    initWithColorback(Color4B(0, 0, 0, 255), {}, {});
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/title/title.plist");
    Size size = canvas()->getContentSize();
    addbackground("title_title_back.png");
    if (RefPtr<Label> note = Label::createWithTTF("タイトル画面（準備中）", "fonts/rounded-x-mplus-2p-bold.ttf", 20)) {
        note->setTextColor(Color4B(71, 21, 130, 255));
        note->setPosition(size.width / 2, size.height / 2);
        canvas()->addChild(note);
    }
    return true;
}
