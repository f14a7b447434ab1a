// jni::NativePlugin: the platform methods of the activity class, one static JNI call each.
//
// Every call looks its method up by name and JNI signature (so an activity without a method, or
// with another signature, is answered with that method's default below instead of a crash),
// runs it inside its own local-reference frame, and clears a pending exception afterwards: a
// method that throws answers with the same default as a missing one. Texts cross as UTF-16
// (NewString / GetStringChars), so every UTF-8 text, the 4-byte ones included, arrives intact.
//
// Calls come from the game's main thread only. The class is the activity class that the library
// was loaded for (Nativecallbacks.cpp), held as a global reference.
#pragma once

#include <jni.h>

#include <optional>
#include <string>

namespace jni {

class NativePlugin {
public:
    // The activity class ("jp/tinktink/game/TinktinkActivity").
    static constexpr const char* kActivityclass = "jp/tinktink/game/TinktinkActivity";

    // Keeps `vm` and a global reference to `activityclass`; detach() drops both (every call then
    // answers with its default).
    static void attach(JavaVM* vm, JNIEnv* env, jclass activityclass);
    static void detach();
    static JavaVM* vm();

    // "openBrowser" (Ljava/lang/String;)V
    static void openBrowser(const std::string& url);
    // "openWebview" (Ljava/lang/String;)V
    static void openWebview(const std::string& url);
    // "share" (Ljava/lang/String;Ljava/lang/String;)V; no image is passed as null.
    static void share(const std::string& text, const std::optional<std::string>& imagepath);
    // "saveKeyValue" (Ljava/lang/String;Ljava/lang/String;)V
    static void saveKeyValue(const std::string& key, const std::string& value);
    // "loadKeyValue" (Ljava/lang/String;)Ljava/lang/String;  nullopt for null or a missing method.
    static std::optional<std::string> loadKeyValue(const std::string& key);
    // "removeKeyValue" (Ljava/lang/String;)V
    static void removeKeyValue(const std::string& key);
    // "encrypt" / "decrypt" (3 x Ljava/lang/String;)Ljava/lang/String;  the text unchanged when
    // the method is missing or answers null.
    static std::string encrypt(const std::string& text, const std::string& key, const std::string& parameter);
    static std::string decrypt(const std::string& text, const std::string& key, const std::string& parameter);
    // "getAdvertisingId" ()Ljava/lang/String;  "" when missing.
    static std::string getAdvertisingId();
    // "getTrackingFlag" ()Z  false when missing.
    static bool getTrackingFlag();
    // "loadAdstir" ()V
    static void loadAdstir();
    // "setStartupIap" (Ljava/lang/String;)V
    static void setStartupIap(const std::string& id);
    // "getIapItemTitle" / "getIapItemPrice" (Ljava/lang/String;)Ljava/lang/String;  "" when missing.
    static std::string getIapItemTitle(const std::string& id);
    static std::string getIapItemPrice(const std::string& id);
    // "buyIapItem" (Ljava/lang/String;)V
    static void buyIapItem(const std::string& id);
    // "loginGPSGames" ()V
    static void loginGPSGames();
    // "isLoginGPSGames" ()Z  false when missing.
    static bool isLoginGPSGames();
    // "unlockAchievement" (Ljava/lang/String;)V
    static void unlockAchievement(const std::string& id);
    // "getAchievementState" (Ljava/lang/String;)I  -1 when missing.
    static int getAchievementState(const std::string& id);
    // "openLeaderBoard" (Ljava/lang/String;)V
    static void openLeaderBoard(const std::string& boardid);
    // "sendScoreLeaderBoard" (Ljava/lang/String;I)I  -1 when missing.
    static int sendScoreLeaderBoard(const std::string& boardid, int score);
    // "getTopScoreLeaderBoard" / "getMyScoreLeaderBoard" (Ljava/lang/String;)V
    static void getTopScoreLeaderBoard(const std::string& boardid);
    static void getMyScoreLeaderBoard(const std::string& boardid);
    // "getAppVersionCode" / "getAppVersionName" ()Ljava/lang/String;  "" when missing.
    static std::string getAppVersionCode();
    static std::string getAppVersionName();

    // Text conversions between the game's UTF-8 and Java's strings (null gives nullopt; a
    // malformed UTF-8 sequence becomes U+FFFD).
    static jstring tojava(JNIEnv* env, const std::string& text);
    static std::optional<std::string> fromjava(JNIEnv* env, jstring text);
};

}  // namespace jni
