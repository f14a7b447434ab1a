// The natives of the activity class, exported under the JNI naming rule for
// jp.tinktink.game.TinktinkActivity (all static), and the library's load hook.
//
// A native may be called on any thread: it copies its arguments into plain values at once and
// posts the work to the main thread (jni::Mainthreadqueue), where it changes the profile and
// tells the listeners. Only getBase64EncodedPublicKey answers on the caller's thread: it reads
// a setting that is fixed before the activity can ask.
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "game/platform/android/Mainthreadqueue.h"
#include "game/platform/android/Nativeplugin.h"
#include "game/platform/android/NkosPluginAndroid.h"
#include "game/profile/Engine.h"
#include "game/shop/Purchaseledger.h"
#include "game/util/Appconfig.h"

using jni::Mainthreadqueue;
using jni::NativePlugin;

namespace {

std::string text(JNIEnv* env, jstring value) { return NativePlugin::fromjava(env, value).value_or(""); }

User* user() { return Engine::sharedInstance()->user(); }

NkosPluginAndroid* bridge() { return dynamic_cast<NkosPluginAndroid*>(Nkosplugin::sharedInstance()); }

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    jclass activity = env->FindClass(NativePlugin::kActivityclass);
    if (!activity) {
        env->ExceptionClear();
        return JNI_ERR;
    }
    NativePlugin::attach(vm, env, activity);
    env->DeleteLocalRef(activity);
    Nkosplugin::setfactory([] { return std::make_unique<NkosPluginAndroid>(); });
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) { NativePlugin::detach(); }

JNIEXPORT void JNICALL Java_jp_tinktink_game_TinktinkActivity_callbackEnabledAdstir(JNIEnv*, jclass) {
    Mainthreadqueue::shared().post([] { Nkosplugin::sharedInstance()->setAdstirvideoavailable(true); });
}

JNIEXPORT void JNICALL Java_jp_tinktink_game_TinktinkActivity_callbackDisabledAdstir(JNIEnv*, jclass) {
    Mainthreadqueue::shared().post([] { Nkosplugin::sharedInstance()->setAdstirvideoavailable(false); });
}

JNIEXPORT void JNICALL Java_jp_tinktink_game_TinktinkActivity_callbackRewardCompletedAdstir(JNIEnv*, jclass,
                                                                                            jint amount) {
    if (amount < 1) return;
    // The video network's callback carries no reward id: each call is one reward.
    std::string token = Purchaseledger::newtoken();
    Mainthreadqueue::shared().post([amount, token] { Purchaseledger::creditvideoreward(amount, token); });
}

JNIEXPORT void JNICALL Java_jp_tinktink_game_TinktinkActivity_callbackConsumablePurchased(JNIEnv* env, jclass,
                                                                                          jstring productid) {
    std::string id = text(env, productid);
    // The activity verified the store's signed purchase with getBase64EncodedPublicKey and
    // consumed it before calling: each call is one purchase, so it gets a token of its own and
    // is credited as every platform's purchases are.
    std::string token = Purchaseledger::newtoken();
    Mainthreadqueue::shared().post([id, token] { Purchaseledger::creditpurchase(id, token); });
}

JNIEXPORT void JNICALL Java_jp_tinktink_game_TinktinkActivity_callbackTopScoreRank(JNIEnv* env, jclass,
                                                                                   jstring /*boardid*/, jstring score,
                                                                                   jint /*unused*/) {
    std::string scoretext = text(env, score);
    Mainthreadqueue::shared().post([scoretext] { user()->notetopworldscore(scoretext); });
}

JNIEXPORT void JNICALL Java_jp_tinktink_game_TinktinkActivity_callbackMyScoreRank(JNIEnv* env, jclass, jstring boardid,
                                                                                  jstring scoretext, jint score,
                                                                                  jstring rank) {
    std::string board = text(env, boardid), shown = text(env, scoretext), place = text(env, rank);
    Mainthreadqueue::shared().post([board, shown, score, place] {
        Leaderboardx index;
        if (leaderboardforid(board, index)) user()->noteuserworldscore(index, shown, score, Nkvariable::oftext(place));
    });
}

JNIEXPORT void JNICALL Java_jp_tinktink_game_TinktinkActivity_callbackMyScoreRankFailed(JNIEnv* env, jclass,
                                                                                        jstring boardid) {
    std::string board = text(env, boardid);
    Mainthreadqueue::shared().post([board] {
        Leaderboardx index;
        if (leaderboardforid(board, index)) user()->noteuserworldscorefailed(index);
    });
}

JNIEXPORT void JNICALL Java_jp_tinktink_game_TinktinkActivity_callbackReturnWebview(JNIEnv*, jclass) {
    Mainthreadqueue::shared().post([] {
        if (NkosPluginAndroid* plugin = bridge()) plugin->returnWebView();
    });
}

JNIEXPORT jstring JNICALL Java_jp_tinktink_game_TinktinkActivity_getBase64EncodedPublicKey(JNIEnv* env, jclass) {
    return NativePlugin::tojava(env, Appconfig::shared().storepublickey);
}

}  // extern "C"
