/*
 * Keeps one process-wide settings object and the ways to change it. A single base address can fill
 * in the servers and pages together, and a map of named settings then overrides single fields.
 * Both write in place, so a field that no setting names keeps its earlier value. Requests to the
 * game's own servers take their time limits from the same object, so settings have to be applied
 * before the request options are built.
 */
#include "game/util/Appconfig.h"

#include <utility>

Appconfig& Appconfig::shared() {
    static Appconfig config;
    return config;
}

// Assigns into the same object, so references obtained from shared() stay valid and see the
// defaults.
void Appconfig::resetfortesting() { shared() = Appconfig(); }

void Appconfig::setserverbase(const std::string& given) {
    std::string base = given;
    while (!base.empty() && base.back() == '/') base.pop_back();
    timeserver = versionserver = promoserver = zucksendpoint = base;
    newspageurl = base + "/pages/news.html";
    helpurl = base + "/pages/help.html";
    termsurl = base + "/pages/terms.html";
    legalurl = base + "/pages/legal.html";
    gachaprobabilityurl = base + "/pages/gacha.html";
    otherappsurl = base + "/pages/apps.html";
    storelink = base + "/pages/store.html";
}

void Appconfig::apply(const kivo::ValueMap& settings, std::string* unknownkey) {
    // Maps each key to a member pointer, so a further plain text setting needs only a row here.
    const std::pair<const char*, std::string Appconfig::*> fields[] = {
        {"timeserver", &Appconfig::timeserver},
        {"versionserver", &Appconfig::versionserver},
        {"promoserver", &Appconfig::promoserver},
        {"newspageurl", &Appconfig::newspageurl},
        {"helpurl", &Appconfig::helpurl},
        {"termsurl", &Appconfig::termsurl},
        {"legalurl", &Appconfig::legalurl},
        {"gachaprobabilityurl", &Appconfig::gachaprobabilityurl},
        {"otherappsurl", &Appconfig::otherappsurl},
        {"storelink", &Appconfig::storelink},
        {"productprefix", &Appconfig::productprefix},
        {"appid", &Appconfig::appid},
        {"crosspromotionid", &Appconfig::crosspromotionid},
        {"rankersappkey", &Appconfig::rankersappkey},
        {"rankersappid", &Appconfig::rankersappid},
        {"imobilepublisherid", &Appconfig::imobilepublisherid},
        {"imobilemediaid", &Appconfig::imobilemediaid},
        {"imobilespotid", &Appconfig::imobilespotid},
        {"nendapikey", &Appconfig::nendapikey},
        {"nendspotid", &Appconfig::nendspotid},
        {"zucksendpoint", &Appconfig::zucksendpoint},
        {"storepublickey", &Appconfig::storepublickey},
    };
    // The one base address first, so that a setting naming one server or page refines it.
    auto base = settings.find("server");
    if (base != settings.end()) setserverbase(base->second.asString());
    const std::pair<const char*, double Appconfig::*> timeouts[] = {
        {"connecttimeout", &Appconfig::connecttimeout},
        {"requesttimeout", &Appconfig::requesttimeout},
    };
    for (const auto& [key, value] : settings) {
        bool known = key == "server";
        for (const auto& [name, field] : timeouts) {
            if (key != name) continue;
            known = true;
            double seconds = value.asDouble();
            // Zero, negative values, NaN and a full day or more leave the field as it was, yet the
            // key still counts as known.
            if (seconds > 0 && seconds < 86400) this->*field = seconds;
        }
        if (key == "stamprally2achievementids") {
            // Cleared first, so applying settings again replaces the list instead of adding to it.
            stamprally2achievementids.clear();
            for (const kivo::Value& id : value.asValueVector()) stamprally2achievementids.push_back(id.asString());
            known = true;
        }
        if (key == "desktoptournaments") {
            desktoptournaments = value.asBool();
            known = true;
        }
        if (key == "desktopteststore") {
            desktopteststore = value.asBool();
            known = true;
        }
        if (key == "botbuyscandies") {
            botbuyscandies = value.asBool();
            known = true;
        }
        if (key == "leaderboardid0" || key == "leaderboardid1") {
            // The last character is the index: "leaderboardid1" gives 1. The exact comparison
            // above keeps it within the two entries.
            leaderboardids[key.back() - '0'] = value.asString();
            known = true;
        }
        for (const auto& [name, field] : fields) {
            if (key == name) {
                this->*field = value.asString();
                known = true;
            }
        }
        // Keeps only the first unknown key met, so the caller must pass in an empty string. The
        // remaining settings are still applied.
        if (!known && unknownkey && unknownkey->empty()) *unknownkey = key;
    }
}

kivo::HttpRequestOptions Appconfig::ownserverrequest(std::size_t maxbodybytes) const {
    return {
        .connectTimeoutSeconds = connecttimeout, .totalTimeoutSeconds = requesttimeout, .maxBodyBytes = maxbodybytes};
}
