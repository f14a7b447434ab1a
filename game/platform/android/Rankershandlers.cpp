#include "game/platform/android/Rankershandlers.h"

#include "game/platform/Nkosplugin.h"
#include "game/util/Nkjson.h"

namespace {

constexpr int kCompetitionresponse = 4;
// A competition reply is a small object; anything longer is not one.
constexpr std::size_t kMaxreplybytes = 64 * 1024;

// The reply parsed, with "success" true.
bool successful(const std::string& body, rapidjson::Document& reply) {
    if (!Nkjson::parse(body, kMaxreplybytes, reply)) return false;
    const rapidjson::Value* success = Nkjson::member(reply, "success");
    return success && success->IsBool() && success->GetBool();
}

}  // namespace

void RankersDelegate::startGame(const std::string& /*competitionid*/) {
    Nkosplugin::sharedInstance()->notestartcompetitiongame();
}

void UpdateCompetitionHandler::handler(int responsetype, const std::string& body, const std::string& /*second*/) {
    if (responsetype != kCompetitionresponse) return;
    rapidjson::Document reply;
    if (!successful(body, reply)) return;
    const rapidjson::Value* competition = Nkjson::member(reply, "competition");
    const rapidjson::Value* end = competition ? Nkjson::member(*competition, "end_at_unixtime") : nullptr;
    if (!end || !end->IsNumber()) return;
    // Within some 30,000 years of 1970: anything else is no time the clock can show.
    double seconds = end->GetDouble();
    if (!(seconds > -1e12 && seconds < 1e12)) return;
    std::string endtime = Nkosplugin::competitionendtime(static_cast<std::time_t>(seconds));
    if (!endtime.empty()) Nkosplugin::sharedInstance()->notecompetitionavailable(endtime);
}

void PostScoreHandler::handler(int /*responsetype*/, const std::string& body, const std::string& /*second*/) {
    rapidjson::Document reply;
    _succeeded = successful(body, reply);
}

std::string rankersdisplayscore(int score) { return "￥" + std::to_string(score); }
