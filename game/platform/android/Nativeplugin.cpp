/*
 * Carries calls from the game to static methods of the Java activity and turns the answers back
 * into C++ values. attach() fills one process-wide binding, the JVM and the activity class, which
 * the later calls read, so until it has run they give their defaults. Each public method passes a
 * name, a signature and arguments through callvoid, calltext, callint or callbool to callstatic,
 * which does the JNI work and reports success. tojava and fromjava convert text on the way in and
 * out; they use only the environment they are given, so the natives can call them on their own
 * threads.
 */
#include "game/platform/android/Nativeplugin.h"

#include <vector>

namespace jni {

namespace {

// Both fields are null before attach() and after detach(); callstatic tests for that and refuses
// the call.
struct Binding {
    JavaVM* vm = nullptr;
    jclass activity = nullptr;  // global reference
};

Binding& binding() {
    static Binding bound;
    return bound;
}

// The calling thread's environment. The game thread is attached by the engine on a phone and
// by the test that created the JVM here; any other thread is attached as a daemon, so that it
// never keeps the JVM from shutting down.
JNIEnv* currentenv() {
    JavaVM* vm = binding().vm;
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // Only a detached thread is attached here. Any other failure of GetEnv, such as an unsupported
    // version, falls through and gives null.
    if (got == JNI_EDETACHED && vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
        return env;
    }
    return got == JNI_OK ? env : nullptr;
}

// One argument of a platform method: a text, a null text or an int.
struct Arg {
    // The constructors are implicit so that a call can mix kinds in one braced list, as in
    // {boardid, score}. An absent optional leaves `text` empty and `isinteger` false, which
    // callstatic passes as a Java null.
    Arg(const std::string& value) : text(value) {}
    Arg(const std::optional<std::string>& value) : text(value) {}
    Arg(int value) : integer(value), isinteger(true) {}
    std::optional<std::string> text;
    int integer = 0;
    bool isinteger = false;
};

// Runs `invoke` (env, method, arguments) on the activity's static method `name` with JNI
// signature `signature`, inside a local frame. False, with nothing pending, when there is no
// JVM, no such method, an argument could not be made, or the method threw.
template <class Invoke>
bool callstatic(const char* name, const char* signature, std::initializer_list<Arg> args, Invoke invoke) {
    JNIEnv* env = currentenv();
    if (!env || !binding().activity) return false;
    // Two references per text argument at most, and one for the answer.
    if (env->PushLocalFrame(static_cast<jint>(2 * args.size() + 4)) != JNI_OK) {
        env->ExceptionClear();
        return false;
    }
    bool done = false;
    // Looked up through the held class reference, which works on whatever thread makes the call
    // and needs no class loader.
    jmethodID method = env->GetStaticMethodID(binding().activity, name, signature);
    if (!method) {
        env->ExceptionClear();  // NoSuchMethodError: the default answer
    } else {
        std::vector<jvalue> values;
        bool made = true;
        for (const Arg& arg : args) {
            // Zeroed first, so an argument that is neither an int nor a present text goes across
            // as null.
            jvalue value{};
            if (arg.isinteger) {
                value.i = arg.integer;
            } else if (arg.text) {
                value.l = NativePlugin::tojava(env, *arg.text);
                // One failed conversion keeps `made` false for the rest of the loop, so Java is
                // not called with a null where a text was meant.
                made = made && value.l != nullptr;
            }
            values.push_back(value);
        }
        if (made) {
            invoke(env, method, values.data());
            // The exception has to be checked before the clear below, which would wipe out the
            // only sign that the method threw.
            done = !env->ExceptionCheck();
        }
        env->ExceptionClear();
    }
    // Frees every local reference made since the push, the method's answer included. `invoke` must
    // therefore copy its result into a C++ value before it returns.
    env->PopLocalFrame(nullptr);
    return done;
}

// Drops the success flag: with a missing or throwing method the request simply has no effect.
void callvoid(const char* name, const char* signature, std::initializer_list<Arg> args) {
    callstatic(name, signature, args, [](JNIEnv* env, jmethodID method, const jvalue* values) {
        env->CallStaticVoidMethodA(binding().activity, method, values);
    });
}

std::optional<std::string> calltext(const char* name, const char* signature, std::initializer_list<Arg> args) {
    std::optional<std::string> answer;
    callstatic(name, signature, args, [&](JNIEnv* env, jmethodID method, const jvalue* values) {
        auto text = static_cast<jstring>(env->CallStaticObjectMethodA(binding().activity, method, values));
        // Reading a string while an exception is pending is not allowed in JNI, so a throw leaves
        // `answer` empty.
        if (!env->ExceptionCheck()) answer = NativePlugin::fromjava(env, text);
    });
    return answer;
}

int callint(const char* name, const char* signature, std::initializer_list<Arg> args, int fallback) {
    int answer = fallback;
    bool done = callstatic(name, signature, args, [&](JNIEnv* env, jmethodID method, const jvalue* values) {
        answer = env->CallStaticIntMethodA(binding().activity, method, values);
    });
    // After a throw `answer` may already hold a meaningless return value, so the fallback is
    // chosen by `done` and not by what was stored.
    return done ? answer : fallback;
}

bool callbool(const char* name, const char* signature) {
    bool answer = false;
    bool done = callstatic(name, signature, {}, [&](JNIEnv* env, jmethodID method, const jvalue* values) {
        answer = env->CallStaticBooleanMethodA(binding().activity, method, values) == JNI_TRUE;
    });
    return done && answer;
}

constexpr const char* kString_V = "(Ljava/lang/String;)V";
constexpr const char* kString_String = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kVoid_String = "()Ljava/lang/String;";
constexpr const char* kCipher = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";

}  // namespace

void NativePlugin::attach(JavaVM* vm, JNIEnv* env, jclass activityclass) {
    // Releases the class of an earlier attach, which would otherwise leak its global reference.
    detach();
    binding().vm = vm;
    // The caller's local reference is deleted soon after this call, so only a global one can be
    // kept.
    binding().activity = static_cast<jclass>(env->NewGlobalRef(activityclass));
}

void NativePlugin::detach() {
    if (binding().activity) {
        // Must come before the binding is reset, because currentenv() finds the JVM through it.
        if (JNIEnv* env = currentenv()) env->DeleteGlobalRef(binding().activity);
    }
    binding() = {};
}

JavaVM* NativePlugin::vm() { return binding().vm; }

void NativePlugin::openBrowser(const std::string& url) { callvoid("openBrowser", kString_V, {url}); }
void NativePlugin::openWebview(const std::string& url) { callvoid("openWebview", kString_V, {url}); }
void NativePlugin::share(const std::string& text, const std::optional<std::string>& imagepath) {
    callvoid("share", "(Ljava/lang/String;Ljava/lang/String;)V", {text, imagepath});
}
void NativePlugin::saveKeyValue(const std::string& key, const std::string& value) {
    callvoid("saveKeyValue", "(Ljava/lang/String;Ljava/lang/String;)V", {key, value});
}
std::optional<std::string> NativePlugin::loadKeyValue(const std::string& key) {
    return calltext("loadKeyValue", kString_String, {key});
}
void NativePlugin::removeKeyValue(const std::string& key) { callvoid("removeKeyValue", kString_V, {key}); }
std::string NativePlugin::encrypt(const std::string& text, const std::string& key, const std::string& parameter) {
    return calltext("encrypt", kCipher, {text, key, parameter}).value_or(text);
}
std::string NativePlugin::decrypt(const std::string& text, const std::string& key, const std::string& parameter) {
    return calltext("decrypt", kCipher, {text, key, parameter}).value_or(text);
}
std::string NativePlugin::getAdvertisingId() { return calltext("getAdvertisingId", kVoid_String, {}).value_or(""); }
bool NativePlugin::getTrackingFlag() { return callbool("getTrackingFlag", "()Z"); }
void NativePlugin::loadAdstir() { callvoid("loadAdstir", "()V", {}); }
void NativePlugin::setStartupIap(const std::string& id) { callvoid("setStartupIap", kString_V, {id}); }
std::string NativePlugin::getIapItemTitle(const std::string& id) {
    return calltext("getIapItemTitle", kString_String, {id}).value_or("");
}
std::string NativePlugin::getIapItemPrice(const std::string& id) {
    return calltext("getIapItemPrice", kString_String, {id}).value_or("");
}
void NativePlugin::buyIapItem(const std::string& id) { callvoid("buyIapItem", kString_V, {id}); }
void NativePlugin::loginGPSGames() { callvoid("loginGPSGames", "()V", {}); }
bool NativePlugin::isLoginGPSGames() { return callbool("isLoginGPSGames", "()Z"); }
void NativePlugin::unlockAchievement(const std::string& id) { callvoid("unlockAchievement", kString_V, {id}); }
int NativePlugin::getAchievementState(const std::string& id) {
    // The fallback -1 lies outside the states 0 and 1 that getcompletedachievement recognises, so
    // a failed call is reported there as 0.
    return callint("getAchievementState", "(Ljava/lang/String;)I", {id}, -1);
}
void NativePlugin::openLeaderBoard(const std::string& boardid) { callvoid("openLeaderBoard", kString_V, {boardid}); }
int NativePlugin::sendScoreLeaderBoard(const std::string& boardid, int score) {
    return callint("sendScoreLeaderBoard", "(Ljava/lang/String;I)I", {boardid, score}, -1);
}
void NativePlugin::getTopScoreLeaderBoard(const std::string& boardid) {
    callvoid("getTopScoreLeaderBoard", kString_V, {boardid});
}
void NativePlugin::getMyScoreLeaderBoard(const std::string& boardid) {
    callvoid("getMyScoreLeaderBoard", kString_V, {boardid});
}
std::string NativePlugin::getAppVersionCode() { return calltext("getAppVersionCode", kVoid_String, {}).value_or(""); }
std::string NativePlugin::getAppVersionName() { return calltext("getAppVersionName", kVoid_String, {}).value_or(""); }

jstring NativePlugin::tojava(JNIEnv* env, const std::string& text) {
    std::u16string units;
    // Enough for any input: a sequence of one to three bytes gives one unit and one of four bytes
    // gives two.
    units.reserve(text.size());
    // Plain char may be signed; without the cast a lead byte such as 0xE3 would be negative and
    // pass for ASCII.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = byte(i);
        // The high bits of the lead byte give the length: 0xE3 >> 4 is 0xE, so three bytes. A
        // stray continuation byte (0x80 to 0xBF) gets 0 and is invalid.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // Rejects a sequence cut off by the end of the text, and so keeps the loop below from
        // reading past it.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
            point = (point << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and points beyond Unicode are not text.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // `valid` is tested first, so `length` is 1 to 4 here. C0 80, for example, decodes to 0,
        // below the 0x80 that two bytes must reach, and is refused.
        if (valid && (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            units.push_back(u'\uFFFD');
            // Skips one byte only, so that a good character after a broken one survives: E3 81 41
            // gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            // Splits the point into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
            // DE00.
            point -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(point));
        }
        i += length;
    }
    // The length is passed explicitly, so a zero character inside the text does not end it.
    jstring made = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!made) env->ExceptionClear();
    return made;
}

std::optional<std::string> NativePlugin::fromjava(JNIEnv* env, jstring text) {
    if (!text) return std::nullopt;
    jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<size_t>(length), u'\0');
    // Copies the units into our own buffer, so there is nothing to release afterwards.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t point = units[i];
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // The reverse of the split in tojava: D83D DE00 gives 0x1F600. The increment consumes
            // the second unit, which would otherwise be read again as a lone surrogate.
            point = 0x10000 + ((point - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (point >= 0xD800 && point <= 0xDFFF) {
            point = 0xFFFD;  // a lone surrogate
        }
        // The smallest form that fits is chosen, as tojava refuses longer ones: 0x3042 becomes E3
        // 81 82.
        if (point < 0x80) {
            out += static_cast<char>(point);
        } else if (point < 0x800) {
            out += static_cast<char>(0xC0 | (point >> 6));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            out += static_cast<char>(0xE0 | (point >> 12));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return out;
}

}  // namespace jni
