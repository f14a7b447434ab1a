#include "game/platform/android/Rankershandlers.h"

#include <rapidjson/document.h>

#include <cstdio>

#include "game/platform/Nkosplugin.h"

namespace {

constexpr int kCompetitionresponse = 4;

bool successful(const rapidjson::Document& reply) {
    if (reply.HasParseError() || !reply.IsObject()) return false;
    auto success = reply.FindMember("success");
    return success != reply.MemberEnd() && success->value.IsBool() && success->value.GetBool();
}

}  // namespace

void RankersDelegate::startGame(const std::string& /*competitionid*/) {
    Nkosplugin::sharedInstance()->notestartcompetitiongame();
}

void UpdateCompetitionHandler::handler(int responsetype, const std::string& body, const std::string& /*second*/) {
    if (responsetype != kCompetitionresponse) return;
    rapidjson::Document reply;
    reply.Parse(body.data(), body.size());
    if (!successful(reply)) return;
    auto competition = reply.FindMember("competition");
    if (competition == reply.MemberEnd() || !competition->value.IsObject()) return;
    auto end = competition->value.FindMember("end_at_unixtime");
    if (end == competition->value.MemberEnd() || !end->value.IsNumber()) return;
    // Within some 30,000 years of 1970: anything else is no time the clock can show.
    double seconds = end->value.GetDouble();
    if (!(seconds > -1e12 && seconds < 1e12)) return;
    std::string endtime = rankerslocaltime(static_cast<std::time_t>(seconds));
    if (!endtime.empty()) Nkosplugin::sharedInstance()->notecompetitionavailable(endtime);
}

void PostScoreHandler::handler(int /*responsetype*/, const std::string& body, const std::string& /*second*/) {
    rapidjson::Document reply;
    reply.Parse(body.data(), body.size());
    _succeeded = successful(reply);
}

std::string rankerslocaltime(std::time_t unixtime) {
    std::tm local{};
    if (!localtime_r(&unixtime, &local)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string rankersdisplayscore(int score) { return "￥" + std::to_string(score); }
