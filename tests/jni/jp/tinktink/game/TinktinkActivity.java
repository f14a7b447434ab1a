package jp.tinktink.game;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

// The activity as the JNI test sees it: every platform method of the app's activity with its
// real signature, noting each call, and the natives the game library exports. Answers that go
// back to the game come from another thread where the app's would (the store, the ranking
// service) and from the calling thread where the app's do (the video's reward here).
public final class TinktinkActivity {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, String> store = new HashMap<>();
    private static final Set<String> unlocked = new HashSet<>();
    private static boolean signedin = false;

    private TinktinkActivity() {}

    // ---- for the test ----
    public static void load(String library) { System.load(library); }

    public static synchronized String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    public static synchronized void setSignedIn(boolean on) { signedin = on; }

    // Tells the game from a thread of its own that the video is (not) ready, as the video
    // network's thread would.
    public static void announceVideo(boolean ready) throws InterruptedException {
        Thread network = new Thread(() -> {
            if (ready) callbackEnabledAdstir(); else callbackDisabledAdstir();
        });
        network.start();
        network.join();
    }

    // The web view's close button, on the UI thread.
    public static void closeWebview() throws InterruptedException { onAnotherThread(TinktinkActivity::callbackReturnWebview); }

    public static String askPublicKey() { return getBase64EncodedPublicKey(); }

    private static synchronized void note(String line) { calls.add(line); }

    private static void onAnotherThread(Runnable work) throws InterruptedException {
        Thread thread = new Thread(work);
        thread.start();
        thread.join();
    }

    // ---- platform methods ----
    public static void openBrowser(String url) { note("openBrowser " + url); }
    public static void openWebview(String url) { note("openWebview " + url); }
    public static void share(String text, String image) { note("share " + text + "|" + image); }

    public static synchronized void saveKeyValue(String key, String value) {
        note("saveKeyValue " + key + " " + value);
        store.put(key, value);
    }
    public static synchronized String loadKeyValue(String key) { return store.get(key); }
    public static synchronized void removeKeyValue(String key) {
        note("removeKeyValue " + key);
        store.remove(key);
    }

    // A cipher that shows what it was given: the real activity enciphers with a key of the
    // device's key store, bound to these two texts.
    public static String encrypt(String text, String key, String parameter) {
        note("encrypt " + key + " " + parameter);
        return "<" + key + ":" + text + ">";
    }
    public static String decrypt(String text, String key, String parameter) {
        String prefix = "<" + key + ":";
        if (!text.startsWith(prefix) || !text.endsWith(">")) return null;
        return text.substring(prefix.length(), text.length() - 1);
    }

    public static String getAdvertisingId() { return "38400000-8cf0-11bd-b23e-10b96e40000d"; }
    public static boolean getTrackingFlag() { return true; }

    // The rewarded video plays and pays on the calling thread.
    public static void loadAdstir() {
        note("loadAdstir");
        callbackRewardCompletedAdstir(100);
    }

    public static void setStartupIap(String id) { note("setStartupIap " + id); }
    public static String getIapItemTitle(String id) { return id.endsWith("_candy_1") ? "キャンディ24個 🍬" : ""; }
    public static String getIapItemPrice(String id) {
        if (id.equals("broken")) throw new IllegalStateException("the store is not connected");
        return id.endsWith("_candy_1") ? "￥120" : "";
    }

    // The store answers on its own thread once the purchase is verified and consumed.
    public static void buyIapItem(String id) throws InterruptedException {
        note("buyIapItem " + id);
        onAnotherThread(() -> callbackConsumablePurchased(id));
    }

    public static void loginGPSGames() { note("loginGPSGames"); }
    public static synchronized boolean isLoginGPSGames() { return signedin; }
    public static synchronized void unlockAchievement(String id) {
        note("unlockAchievement " + id);
        unlocked.add(id);
    }
    public static synchronized int getAchievementState(String id) {
        return id.equals("hidden") ? 2 : unlocked.contains(id) ? 1 : 0;
    }

    public static void openLeaderBoard(String board) { note("openLeaderBoard " + board); }
    public static int sendScoreLeaderBoard(String board, int score) {
        note("sendScoreLeaderBoard " + board + " " + score);
        return 3;
    }
    public static void getTopScoreLeaderBoard(String board) throws InterruptedException {
        note("getTopScoreLeaderBoard " + board);
        onAnotherThread(() -> callbackTopScoreRank(board, "98,765円", 98765));
    }
    public static void getMyScoreLeaderBoard(String board) throws InterruptedException {
        note("getMyScoreLeaderBoard " + board);
        onAnotherThread(() -> {
            callbackMyScoreRank(board, "1,234円", 1234, "7");
            callbackMyScoreRankFailed("not a board of this game");
        });
    }

    public static String getAppVersionCode() { return "17"; }
    public static String getAppVersionName() { return "1.2.3"; }

    // ---- natives of the game library ----
    public static native void callbackEnabledAdstir();
    public static native void callbackDisabledAdstir();
    public static native void callbackRewardCompletedAdstir(int amount);
    public static native void callbackConsumablePurchased(String productId);
    public static native void callbackTopScoreRank(String boardId, String score, int unused);
    public static native void callbackMyScoreRank(String boardId, String scoreText, int score, String rank);
    public static native void callbackMyScoreRankFailed(String boardId);
    public static native void callbackReturnWebview();
    public static native String getBase64EncodedPublicKey();
}
