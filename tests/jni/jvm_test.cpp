// The forwarders and natives inside a real JVM: the activity class of tests/jni answers (or
// lacks) every platform method, and calls the natives back from the game's thread and others.
#include <gtest/gtest.h>
#include <jni.h>

#include <thread>

#include "Jnitestsupport.h"
#include "game/platform/android/Nativeplugin.h"
#include "game/profile/Userproperty.h"

namespace {

// Either all three handles are set or all are null, because the failure paths in jvm() return an
// empty Jvm; checking vm alone is therefore enough. The env may be used only on the thread that
// created the JVM, which is the one the tests run on.
struct Jvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass activity = nullptr;
};

// The JVM can be created once per process; ctest runs each test in a process of its own.
Jvm& jvm() {
    // The static runs the lambda on the first call and keeps its result, so a failed start is
    // remembered and not tried again.
    static Jvm made = [] {
        Jvm j;
        // The options array points into this string's buffer, so the string has to stay alive
        // until JNI_CreateJavaVM has returned.
        std::string classpath = std::string("-Djava.class.path=") + TINKTINK_JNI_CLASSES;
        JavaVMOption options[] = {{classpath.data(), nullptr}, {const_cast<char*>("-Xcheck:jni"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        // An option the JVM does not know makes creation fail instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        if (JNI_CreateJavaVM(&j.vm, reinterpret_cast<void**>(&j.env), &args) != JNI_OK) return Jvm{};
        jclass local = j.env->FindClass(jni::NativePlugin::kActivityclass);
        if (!local) return Jvm{};
        // FindClass gives a local reference, but the class is kept in a static for the life of the
        // process, which takes a global one.
        j.activity = static_cast<jclass>(j.env->NewGlobalRef(local));
        j.env->DeleteLocalRef(local);
        // Loading the library runs its JNI_OnLoad, which binds the bridge to the activity.
        jmethodID load = j.env->GetStaticMethodID(j.activity, "load", "(Ljava/lang/String;)V");
        jstring path = j.env->NewStringUTF(TINKTINK_ANDROID_LIBRARY);
        j.env->CallStaticVoidMethod(j.activity, load, path);
        // ExceptionDescribe prints the stack trace and clears the pending exception as well. The
        // empty Jvm returned afterwards makes the first assertion of SetUp fail.
        if (j.env->ExceptionCheck() == JNI_TRUE) {
            j.env->ExceptionDescribe();
            return Jvm{};
        }
        j.env->DeleteLocalRef(path);
        return j;
    }();
    return made;
}

// Operations of the plugin go out through the attached class and are read back from its journal
// with takecalls(). Callbacks come in through callactivity() or as answers to an operation, and
// take effect in frame().
class Jnibridge : public Bridgeworld {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running but not TearDown, which recognises
        // the case by env still being null.
        ASSERT_NE(jvm().vm, nullptr) << "the embedded JVM did not start or the library did not load";
        env = jvm().env;
        jni::NativePlugin::attach(jvm().vm, env, jvm().activity);
        Bridgeworld::SetUp();
        // Whatever the set-up made the activity record is dropped and the sign-in state put back,
        // so a test starts from an empty journal even when several share one process.
        takecalls();
        setsignedin(false);
    }
    void TearDown() override {
        if (!env) return;
        // A test may have attached another class, as the one using java/lang/Object does, so the
        // real activity is put back before the base fixture cleans up.
        jni::NativePlugin::attach(jvm().vm, env, jvm().activity);
        Bridgeworld::TearDown();
    }

    // The activity's calls since the last look, one per line.
    std::string takecalls() {
        jmethodID take = env->GetStaticMethodID(jvm().activity, "takeCalls", "()Ljava/lang/String;");
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(jvm().activity, take));
        if (env->ExceptionCheck()) return "exception";
        // An empty string means that no call was made, so a conversion without a value becomes "?"
        // to stay distinguishable from it.
        std::string calls = jni::NativePlugin::fromjava(env, text).value_or("?");
        // The test thread was not entered from Java, so no return to Java frees its local
        // references and they would pile up.
        env->DeleteLocalRef(text);
        return calls;
    }
    void setsignedin(bool on) {
        jmethodID set = env->GetStaticMethodID(jvm().activity, "setSignedIn", "(Z)V");
        env->CallStaticVoidMethod(jvm().activity, set, on ? JNI_TRUE : JNI_FALSE);
        ASSERT_FALSE(env->ExceptionCheck());
    }
    void callactivity(const char* name, const char* signature, jboolean flag = JNI_FALSE) {
        jmethodID method = env->GetStaticMethodID(jvm().activity, name, signature);
        // Two shapes of method are supported: (Z)V receives the flag, while any other signature is
        // called without arguments and the flag is ignored.
        if (std::string(signature) == "(Z)V") {
            env->CallStaticVoidMethod(jvm().activity, method, flag);
        } else {
            env->CallStaticVoidMethod(jvm().activity, method);
        }
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_FALSE(env->ExceptionCheck());
    }

    JNIEnv* env = nullptr;
};

// Listens to the plugin and to the profile and stores what it hears. The tests keep it on their
// stack, so they remove it from the sender before it goes out of scope.
struct Heard : Protocol_nkosplugin, Protocol_user {
    int videoupdates = 0;
    std::thread::id videothread;
    std::vector<std::string> myscores, topscores;
    void adstirvideoUpdated() override {
        ++videoupdates;
        videothread = std::this_thread::get_id();
    }
    void myscoreisin(const std::string& text, const Nkvariable& rank) override {
        // Stored as one string, text and rank, for example "1,234円 7", with "-" for a rank without
        // text.
        myscores.push_back(text + " " + (rank.hastext() ? rank.text : "-"));
    }
    void topworldscoreisin(const std::string& text) override { topscores.push_back(text); }
};

}  // namespace

TEST_F(Jnibridge, EveryOperationReachesItsMethodWithItsArguments) {
    const std::string prefix = Appconfig::shared().productprefix;
    struct Case {
        std::function<void()> operation;
        std::string calls;
    };
    // An empty calls string means the activity must not be reached at all, as for board 2 and an
    // empty achievement name. The share rows fix how the parts are joined: message, newline, link,
    // with the newline left out when the link is empty, and a null picture path when there is
    // none.
    const Case cases[] = {
        {[&] { plugin->openurl("https://example.com/?a=1&b=ü"); }, "openBrowser https://example.com/?a=1&b=ü"},
        {[&] { plugin->openapp("https://example.com/app", true); }, "openBrowser https://example.com/app"},
        {[&] { plugin->openwebview("https://example.com/help"); }, "openWebview https://example.com/help"},
        {[&] { plugin->share("スコア 1,234円", "/data/tempshare.png", "https://example.com/app"); },
         "share スコア 1,234円\nhttps://example.com/app|/data/tempshare.png"},
        {[&] { plugin->share("message alone", "/data/tempshare.png", ""); }, "share message alone|/data/tempshare.png"},
        {[&] { plugin->share("no picture", "", "https://l"); }, "share no picture\nhttps://l|null"},
        {[&] { plugin->buyItem(prefix + "_candy_2"); }, "buyIapItem " + prefix + "_candy_2"},
        {[&] { plugin->setStartupIap(prefix + "_candy_1"); }, "setStartupIap " + prefix + "_candy_1"},
        {[&] { plugin->authtoworldrankings(); }, "loginGPSGames"},
        {[&] { plugin->openworldrankings(Leaderboardx_totalscore); }, "openLeaderBoard CgkIboardtotalscor"},
        {[&] { plugin->openworldrankings(static_cast<Leaderboardx>(2)); }, ""},
        {[&] { plugin->notecompletedachievement("ach_1"); }, "unlockAchievement ach_1"},
        {[&] { plugin->notecompletedachievement(""); }, ""},
        {[&] { plugin->safeDelete("stamprally2"); }, "removeKeyValue stamprally2"},
        {[&] { plugin->gettopscorefromworldrankings(static_cast<Leaderboardx>(2)); }, ""},
    };
    for (const Case& c : cases) {
        c.operation();
        EXPECT_EQ(takecalls(), c.calls);
    }
    // Signed out nothing is sent; board 2 is no board; signed in the method's 3 gives 5.
    EXPECT_EQ(plugin->reporttoworldrankings(1200, Leaderboardx_bestscore), 1);
    EXPECT_EQ(plugin->reporttoworldrankings(1200, static_cast<Leaderboardx>(2)), 0);
    // Covers both reports above: being signed out and naming no board each stop the score before
    // it gets to Java, though they answer 1 and 0.
    EXPECT_EQ(takecalls(), "");
    setsignedin(true);
    EXPECT_TRUE(plugin->isauthedtoworldrankings());
    EXPECT_EQ(plugin->reporttoworldrankings(1200, Leaderboardx_bestscore), 5);
    EXPECT_EQ(takecalls(), "sendScoreLeaderBoard CgkIboardbestscore 1200");

    EXPECT_EQ(plugin->getcompletedachievement("ach_1"), 2);
    EXPECT_EQ(plugin->getcompletedachievement("ach_2"), 1);
    // "hidden" and the empty name give 0, the same answer that a missing method produces in the
    // test with java/lang/Object.
    EXPECT_EQ(plugin->getcompletedachievement("hidden"), 0);
    EXPECT_EQ(plugin->getcompletedachievement(""), 0);
    EXPECT_EQ(plugin->getappversion(), "1.2.3");
    EXPECT_EQ(plugin->getappbuildversion(), "17");
    EXPECT_EQ(plugin->getMachineName(), "Android");
    // What the ticker's text adverts add to their request.
    EXPECT_EQ(jni::NativePlugin::getAdvertisingId(), "38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_TRUE(jni::NativePlugin::getTrackingFlag());

    // The candy emoji lies outside the basic plane: four bytes in UTF-8, but a surrogate pair in
    // Java and six bytes in JNI's modified UTF-8. Plain UTF calls of JNI would therefore not carry
    // it unchanged.
    Nkiapdetails candy = plugin->getIapdetailsForIap(prefix + "_candy_1");
    EXPECT_FALSE(candy.failed());
    EXPECT_EQ(candy.title, "キャンディ24個 🍬") << "a 4-byte character crosses whole";
    EXPECT_EQ(candy.price, "￥120");
    EXPECT_TRUE(plugin->getIapdetailsForIap(prefix + "_candy_2").failed());
    EXPECT_TRUE(plugin->getIapdetailsForIap("broken").failed()) << "a method that throws answers its default";
}

// The pair is made from the plain name: the name repeated or cut to 16 characters, and the
// reversed name treated the same way. "abc" gives abcabcabcabcabca and cbacbacbacbacbac. The
// activity's encrypt marks its result as <key:text>, which makes the key used visible in the
// stored strings.
TEST_F(Jnibridge, TheStoreSeesEncipheredNamesWithTheNamesCipherPair) {
    plugin->safeSave("abc", "{\"stamps\":[1,2]} 🍬");
    // Two encrypt calls with the same pair, one for the name and one for the value; both results
    // then go to the store.
    EXPECT_EQ(takecalls(),
              "encrypt abcabcabcabcabca cbacbacbacbacbac\n"
              "encrypt abcabcabcabcabca cbacbacbacbacbac\n"
              "saveKeyValue <abcabcabcabcabca:abc> <abcabcabcabcabca:{\"stamps\":[1,2]} 🍬>");
    EXPECT_EQ(plugin->safeRead("abc"), "{\"stamps\":[1,2]} 🍬");

    // At 20 characters the name is cut to its first 16. The second half of the pair reverses the
    // whole name before cutting, so it begins with "gnol" from the end that the first half lost.
    plugin->safeSave("twentycharacterslong", "v");
    EXPECT_NE(takecalls().find("encrypt twentycharacters gnolsretcarahcyt"), std::string::npos);
    EXPECT_EQ(plugin->safeRead("twentycharacterslong"), "v");
    // Drops what the save and read above recorded, so that the exact comparison below sees the
    // empty save alone.
    takecalls();

    // An empty value is stored empty without the cipher; an absent one (null) reads as "".
    plugin->safeSave("dailyearnings", "");
    EXPECT_EQ(takecalls(), "encrypt dailyearningsdai sgninraeyliadsgn\nsaveKeyValue <dailyearningsdai:dailyearnings> ");
    EXPECT_EQ(plugin->safeRead("stamprally2"), "");
}

// java/lang/Object has none of the platform methods, so each lookup fails and the forwarder has to
// answer its default. The operations without a result must simply do nothing.
TEST_F(Jnibridge, AnActivityWithoutTheMethodsGetsTheTablesAnswers) {
    jclass object = env->FindClass("java/lang/Object");
    jni::NativePlugin::attach(jvm().vm, env, object);
    env->DeleteLocalRef(object);
    plugin->openurl("https://example.com");
    plugin->share("m", "", "");
    plugin->safeSave("abc", "value");
    plugin->buyItem("x");
    plugin->adstirRunvideoad();
    EXPECT_EQ(plugin->safeRead("abc"), "");
    EXPECT_TRUE(plugin->getIapdetailsForIap(Appconfig::shared().productprefix + "_candy_1").failed());
    EXPECT_FALSE(plugin->isauthedtoworldrankings());
    EXPECT_EQ(plugin->getcompletedachievement("ach_1"), 0) << "-1 from the missing method";
    EXPECT_EQ(plugin->getappversion(), "");
    EXPECT_EQ(plugin->getappbuildversion(), "");
    // Without a cipher the text comes back unchanged, not empty.
    EXPECT_EQ(jni::NativePlugin::encrypt("text", "k", "p"), "text");
    EXPECT_EQ(jni::NativePlugin::decrypt("text", "k", "p"), "text");
    EXPECT_EQ(jni::NativePlugin::getAdvertisingId(), "");
    EXPECT_FALSE(jni::NativePlugin::getTrackingFlag());
    EXPECT_EQ(jni::NativePlugin::sendScoreLeaderBoard("b", 1), -1);
    EXPECT_EQ(jni::NativePlugin::getAchievementState("a"), -1);
    // No value at this level; safeRead turns the same absence into "" above.
    EXPECT_FALSE(jni::NativePlugin::loadKeyValue("k").has_value());
    // A failed method lookup leaves a NoSuchMethodError pending, and further JNI calls are not
    // allowed until it is cleared, so the forwarders have to clear it themselves.
    EXPECT_FALSE(env->ExceptionCheck());
    // takecalls() asks the real activity directly and not the attached class, so it still works
    // here.
    EXPECT_EQ(takecalls(), "") << "nothing reached the real activity";
}

TEST_F(Jnibridge, CallbacksFromAnyThreadRunOnTheMainThreadAtTheNextFrame) {
    Heard heard;
    plugin->addListener(&heard);
    // The balances are read first and the gains checked against them, so the test does not depend
    // on what the profile starts with.
    int candies = user()->getProperty(Userproperty::candies);
    int coins = user()->getProperty(Userproperty::coins);

    plugin->buyItem(Appconfig::shared().productprefix + "_candy_8");  // answered on the store's thread
    plugin->buyItem("jp.other.game_candy_8");                         // not one of ours
    plugin->adstirRunvideoad();                                       // answered on this thread
    callactivity("announceVideo", "(Z)V", JNI_TRUE);                  // the network's thread
    EXPECT_EQ(user()->getProperty(Userproperty::candies), candies) << "nothing runs inside the native";
    EXPECT_EQ(heard.videoupdates, 0);

    frame();
    EXPECT_EQ(user()->getProperty(Userproperty::candies), candies + 552);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), coins + 100);
    // The two video announcements before the frame differ in thread, yet the listener hears of one
    // update, and hears it on the test's own thread.
    EXPECT_EQ(heard.videoupdates, 1);
    EXPECT_EQ(heard.videothread, std::this_thread::get_id());
    EXPECT_TRUE(plugin->adstirvideoavailable());
    callactivity("announceVideo", "(Z)V", JNI_FALSE);
    frame();
    EXPECT_FALSE(plugin->adstirvideoavailable());
    plugin->removeListener(&heard);
}

TEST_F(Jnibridge, RankingAnswersReachTheProfileForOurBoardsOnly) {
    Heard heard;
    // The listener sits on the profile, not on the plugin, so a score is seen only if it travelled
    // from the native through the plugin into the profile. Comparing whole vectors also catches an
    // extra answer.
    user()->addListener(&heard);
    plugin->getmyscorefromworldrankings(Leaderboardx_bestscore);
    plugin->gettopscorefromworldrankings(Leaderboardx_bestscore);
    frame();
    EXPECT_EQ(heard.myscores, std::vector<std::string>{"1,234円 7"}) << "the unknown board's failure is dropped";
    EXPECT_EQ(heard.topscores, std::vector<std::string>{"98,765円"});
    user()->removeListener(&heard);
}

TEST_F(Jnibridge, TheWebViewHidesTheBannerUntilItCloses) {
    plugin->toggleAd(NKAdtype_banner, true);
    int banner = plugin->bannerviewid();
    // The ads journal already holds the calls that showed the banner; clearing it leaves those
    // caused by the web view.
    imobile::Adsmodule::calls.clear();
    plugin->openwebview("https://example.com/help");
    callactivity("closeWebview", "()V");
    // The view was closed already, yet the hide is the only call so far: hiding happens at once,
    // while showing again waits for the frame.
    EXPECT_EQ(imobile::Adsmodule::calls, std::vector<std::string>{"setVisibility " + std::to_string(banner) + " 0"});
    frame();
    EXPECT_EQ(imobile::Adsmodule::calls.back(), "setVisibility " + std::to_string(banner) + " 1");
}

TEST_F(Jnibridge, TheActivityAsksForTheConfiguredPublicKey) {
    // Set after the library was loaded, so the native has to read the configuration when the
    // activity asks and not keep an earlier copy.
    Appconfig::shared().storepublickey = "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA";
    jmethodID ask = env->GetStaticMethodID(jvm().activity, "askPublicKey", "()Ljava/lang/String;");
    auto key = static_cast<jstring>(env->CallStaticObjectMethod(jvm().activity, ask));
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(jni::NativePlugin::fromjava(env, key).value_or(""), "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA");
    env->DeleteLocalRef(key);
}
