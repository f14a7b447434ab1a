/*
 * Answers the platform calls on the desktop, where no ranking service is signed in, and keeps
 * saved values in one plist under the writable path. Each read loads the whole file again, and
 * each change writes the whole map back, so no copy is held between calls. Product ids are
 * recognised by the configured prefix plus a fixed ending.
 */
#include "game/platform/Nkosplugindesktop.h"

#include "game/app/Appconfig.h"
#include "kivo/io/FileUtils.h"

// The whole id must match: with prefix "x", "x_candy_4" gives 105 and "x_candy_3" gives -1.
int candiesforproduct(const std::string& productprefix, const std::string& id) {
    const std::pair<const char*, int> products[] = {
        {"_candy_1", 24}, {"_candy_2", 50}, {"_candy_4", 105},
        {"_candy_5", 212}, {"_candy_6", 328}, {"_candy_8", 552},
    };
    for (const auto& [ending, candies] : products) {
        if (id == productprefix + ending) return candies;
    }
    return -1;
}

void Nkosplugindesktop::firstlaunch(std::function<void()> fn) {
    if (fn) fn();
}

std::string Nkosplugindesktop::getappversion() { return TINKTINK_VERSION; }
std::string Nkosplugindesktop::getappbuildversion() { return TINKTINK_BUILD_NUMBER; }
std::string Nkosplugindesktop::linkofthisapp() { return Appconfig::shared().storelink; }

int Nkosplugindesktop::reporttoworldrankings(int /*score*/, Leaderboardx board) {
    // The board is checked first, so an unknown one gives 0 even though nobody is signed in.
    if (board != Leaderboardx_bestscore && board != Leaderboardx_totalscore) return 0;
    // Never signed in here: nothing is sent.
    return 1;
}

int Nkosplugindesktop::candiesForIap(const std::string& id) {
    return candiesforproduct(Appconfig::shared().productprefix, id);
}

std::string Nkosplugindesktop::storepath() {
    return kivo::FileUtils::getInstance()->getWritablePath() + "securestore.plist";
}

void Nkosplugindesktop::safeSave(const std::string& key, const std::string& value) {
    auto* files = kivo::FileUtils::getInstance();
    // The existing map is loaded first so that the other keys survive the rewrite.
    kivo::ValueMap store = files->getValueMapFromFile(storepath());
    store[key] = kivo::Value(value);
    files->writeValueMapToFile(store, storepath());
}

std::string Nkosplugindesktop::safeRead(const std::string& key) {
    kivo::ValueMap store = kivo::FileUtils::getInstance()->getValueMapFromFile(storepath());
    auto found = store.find(key);
    // A missing key and a stored empty text give the same answer.
    return found == store.end() ? "" : found->second.asString();
}

void Nkosplugindesktop::safeDelete(const std::string& key) {
    auto* files = kivo::FileUtils::getInstance();
    kivo::ValueMap store = files->getValueMapFromFile(storepath());
    // The file is rewritten only when the key was there.
    if (store.erase(key)) files->writeValueMapToFile(store, storepath());
}
