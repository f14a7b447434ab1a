// Appconfig: every address, product prefix and outside-service identifier the game uses.
//
// Build-time defaults point at the game's own server on loopback (server/ listens on 8742 by
// default); the desktop host overrides them from its settings file and `--server`. Keys of
// outside services have no default in code: they stay empty (the feature stays off) unless a
// setting names them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "kivo/base/Value.h"
#include "kivo/io/HttpClient.h"

struct Appconfig {
    // Base addresses ("scheme://host[:port]", no trailing slash) of the game's three servers.
    std::string timeserver = "http://127.0.0.1:8742";
    std::string versionserver = "http://127.0.0.1:8742";
    std::string promoserver = "http://127.0.0.1:8742";

    // Pages opened in the web view or read by the game.
    std::string newspageurl = "http://127.0.0.1:8742/pages/news.html";
    std::string helpurl = "http://127.0.0.1:8742/pages/help.html";
    std::string termsurl = "http://127.0.0.1:8742/pages/terms.html";
    std::string legalurl = "http://127.0.0.1:8742/pages/legal.html";
    std::string gachaprobabilityurl = "http://127.0.0.1:8742/pages/gacha.html";
    std::string otherappsurl = "http://127.0.0.1:8742/pages/apps.html";
    std::string storelink = "http://127.0.0.1:8742/pages/store.html";

    // Every request to the game's own servers (time, version, promotion, news page) gives up
    // after this many seconds without a connection, and after this many in all, so a server
    // that accepts and never answers ends in the failure path instead of a long wait. Settings
    // "connecttimeout" and "requesttimeout"; a value that is not a number of seconds between 0
    // and a day is ignored.
    double connecttimeout = 5;
    double requesttimeout = 10;

    // Store product ids are this prefix followed by "_candy_1" ... "_candy_8".
    std::string productprefix = "jp.tinktink.game";
    // The version server's and the promotion server's id of this application.
    std::string appid = "2";
    std::string crosspromotionid = "2";

    // Outside services: empty until a setting names them.
    std::array<std::string, 2> leaderboardids;  // 18 characters each
    // The achievements behind the 30 stamp-rally-2 missions, in mission order; empty keeps the
    // desktop build's own local ids.
    std::vector<std::string> stamprally2achievementids;
    std::string rankersappkey;       // 32 characters
    std::string rankersappid;        // 14 characters
    std::string imobilepublisherid;  // 5 digits
    std::string imobilemediaid;      // 6 digits
    std::string imobilespotid;       // 6 digits
    std::string nendapikey;          // 40 hex digits
    std::string nendspotid;          // 6 digits
    // Scheme and host of the native-ad endpoint; the game's own server stands in for it until a
    // setting names the real one.
    std::string zucksendpoint = "http://127.0.0.1:8742";
    std::string storepublickey;  // Base64 RSA-2048 SubjectPublicKeyInfo

    // The desktop platform side runs its own tournaments (one competition to the end of each
    // local day) only when the setting "desktoptournaments" is true; the phone's come from the
    // tournament kit.
    bool desktoptournaments = false;
    // The desktop has no store and no rewarded video, as a phone without them: only with the
    // developer setting "desktopteststore" true does its signed test store sell candies and its
    // test video pay coins, for tests, the soak and the bot.
    bool desktopteststore = false;
    // Developer setting "botbuyscandies": the player bot (--autoplay) takes the extended time
    // even when it is short of candies, buying them in the store's candy popup, so that a run
    // with the test store goes through a purchase.
    bool botbuyscandies = false;

    static Appconfig& shared();

    // Points the three servers, the native-ad endpoint and the pages at one base address.
    void setserverbase(const std::string& base);
    // Overrides the fields named in `settings` (keys as the field names above; the two board
    // ids as "leaderboardid0" and "leaderboardid1", the achievements as the array
    // "stamprally2achievementids"). Unknown keys are reported through
    // `unknownkey` so that the host can say which line of its settings file it did not use.
    void apply(const kivo::ValueMap& settings, std::string* unknownkey = nullptr);
    // The limits of one request to the game's own servers whose answer may be at most
    // `maxbodybytes` long.
    kivo::HttpRequestOptions ownserverrequest(std::size_t maxbodybytes) const;
    // Back to the build-time defaults (tests).
    static void resetfortesting();
};
