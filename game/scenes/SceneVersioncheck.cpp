/*
 * Asks the version server for the newest version once the entering transition has ended, and turns
 * the reply into one of three outcomes. docheck sends the request, resultforreply judges the
 * answer without touching the scene, and handlecorrectversionresult moves on, asks for the update
 * or shows a retry alert whose button leads back to docheck. _request holds the handle of the
 * request in flight, with 0 for none. The loading picture slides in while the check runs and
 * slides out before the title opens.
 */
#include "game/scenes/SceneVersioncheck.h"

#include "game/profile/Engine.h"
#include "game/util/Appconfig.h"
#include "game/util/Nkjson.h"
#include "game/util/Nkkivohelper.h"
#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/io/HttpClient.h"
#include "kivo/scene/Layer.h"
#include "kivo/scene/Scene.h"
#include "kivo/scene/Sprite.h"

using namespace kivo;

RefPtr<Scene> SceneVersioncheck::createScene() {
    RefPtr<SceneVersioncheck> layer(new SceneVersioncheck());
    layer->init();
    return scenewithlayer(layer, "SceneVersioncheck");
}

SceneVersioncheck::~SceneVersioncheck() {
    // The reply callback captures this, so a request still in flight must be cancelled here; a
    // late reply would otherwise call into a destroyed scene.
    if (_request) HttpClient::getInstance()->cancel(_request);
}

bool SceneVersioncheck::init() {
    initWithColorback(Color4B(0, 0, 0, 255), {}, {});
    // The check can take seconds on a slow network: the picture waits over the title's soft
    // pink and lavender, which the title then continues, rather than over a black screen.
    RefPtr<LayerGradient> backdrop = LayerGradient::create(Color4B(255, 216, 236, 255), Color4B(210, 192, 250, 255));
    backdrop->setContentSize(getContentSize());
    backdrop->setName("backdrop");
    // Behind the canvas's content; the scene's own black is drawn over anything of its own
    // below zero. Without ad bands the canvas is the whole scene.
    canvas()->addChild(backdrop, -1);
    _loading = Sprite::create("standaloneimages/versioncheck_ver_loading.png");
    // An empty sprite stands in for a picture that cannot be loaded, because the slides and
    // goontonextscene use _loading without a null check.
    if (!_loading) _loading = Sprite::create();
    // In the canvas, so that the alerts stand in front of it.
    const Size& size = canvas()->getContentSize();
    _loading->setPosition(size.width + _loading->getContentSize().width, size.height / 2);
    canvas()->addChild(_loading);
    return true;
}

void SceneVersioncheck::onEnterTransitionDidFinish() {
    Masterscene::onEnterTransitionDidFinish();
    docheck();
    Vec2 middle(_loading->getParent()->getContentSize().width / 2, _loading->getPositionY());
    _loading->runAction(EaseElasticOut::create(MoveTo::create(1.15f, middle), 0.65f));
}

namespace {

// A version reply is a few dozen bytes; a longer one is refused unread.
constexpr std::size_t replylimit = 4096;

// Numbers rather than texts, so that 10 ranks above 9: "2.10.3" gives {2, 10, 3}.
std::vector<int> versionparts(const std::string& text) {
    std::vector<int> parts;
    for (const std::string& piece : Nkkivohelper::split(text, '.')) parts.push_back(Nkkivohelper::stoi(piece));
    return parts;
}

}  // namespace

SceneVersioncheck::Versioncheckresult SceneVersioncheck::resultforreply(int status, const std::string& body,
                                                                        const std::string& installed) {
    if (status != 200) return Versioncheckresult::checkfailed;
    rapidjson::Document reply;
    if (!Nkjson::parse(body, replylimit, reply)) return Versioncheckresult::checkfailed;
    const rapidjson::Value* v = Nkjson::member(reply, "v");
    if (!v || !v->IsString()) return Versioncheckresult::checkfailed;
    std::vector<int> server = versionparts(v->GetString());
    std::vector<int> mine = versionparts(installed);
    // "2.1" against "2.1.0" fails here instead of having its missing part read as 0. Equal lengths
    // also keep mine[i] in range below.
    if (server.size() < 2 || server.size() != mine.size()) return Versioncheckresult::checkfailed;
    // The first differing part decides: 2.10.0 on the server against 2.9.5 installed is outdated
    // because 10 > 9, and the last part is not looked at. An installed version newer than the
    // server's counts as up to date.
    for (size_t i = 0; i < server.size(); ++i) {
        if (server[i] > mine[i]) return Versioncheckresult::outdated;
        if (server[i] < mine[i]) return Versioncheckresult::uptodate;
    }
    return Versioncheckresult::uptodate;
}

void SceneVersioncheck::docheck() {
    HttpClient* http = HttpClient::getInstance();
    if (_request) http->cancel(_request);
    const Appconfig& config = Appconfig::shared();
    std::string url = config.versionserver + "/v?app=" + config.appid;
    auto done = [this](const HttpResponse& response) {
        // The request is over, so its handle is cleared first; a retry or the destructor then has
        // nothing to cancel.
        _request = 0;
        // A transport error becomes status 0, which resultforreply treats like any other status
        // but 200.
        int status = response.error.empty() ? response.status : 0;
        handlecorrectversionresult(
            resultforreply(status, response.body, Nkosplugin::sharedInstance()->getappversion()));
    };
    _request = http->get(url, "versioncheck", done, config.ownserverrequest(replylimit));
}

void SceneVersioncheck::handlecorrectversionresult(Versioncheckresult result) {
    switch (result) {
        case Versioncheckresult::uptodate:
            if (Engine::sharedInstance()->isFirstLaunch()) {
                // The first-launch mark is cleared inside the callback, so it stays set until the
                // platform step has reported back, and the title waits for that too.
                Nkosplugin::sharedInstance()->firstlaunch([this] {
                    Engine::sharedInstance()->setIsNotFirstLaunch();
                    goontonextscene();
                });
            } else {
                goontonextscene();
            }
            break;
        case Versioncheckresult::outdated:
            alertWithTitleAndMessageAndOkAndLambda("バージョンアップしましょう！",
                                                   "本アプリは最新バージョンではありません。本アプリを最新バージョンに"
                                                   "アップデートし、再度起動してください。",
                                                   "バージョンアップ", [] {
                                                       Nkosplugin* platform = Nkosplugin::sharedInstance();
                                                       platform->openurl(platform->linkofthisapp());
                                                       platform->shutdown();
                                                   });
            break;
        case Versioncheckresult::checkfailed:
            alertWithTitleAndMessageAndOkAndLambda("通信不能", "通信状態をご確認の上、再度お試しください。", "リトライ",
                                                   [this] { docheck(); });
            break;
    }
}

void SceneVersioncheck::goontonextscene() {
    // A fast reply can arrive while the 1.15 s entrance is still running; two moves at once would
    // fight over the position.
    _loading->stopAllActions();
    Vec2 away(-_loading->getContentSize().width, _loading->getPositionY());
    _loading->runAction(Sequence::create(MoveTo::create(0.25f, away),
                                         CallFunc::create([this] { transitiondefault(Namedscene::titlewithintro); })));
}
