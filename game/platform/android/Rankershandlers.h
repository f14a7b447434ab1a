// The bridge's side of the tournament kit: its delegate and the handlers of its API calls.
#pragma once

#include <string>

#include "game/platform/android/kits/Rankerskit.h"

class RankersDelegate : public rankers::Delegate {
public:
    // Tells every listener rankersstartcompetitiongame.
    void startGame(const std::string& competitionid) override;
    void didCompetitionAppear() override {}
    void didCompetitionDisappear() override {}
};

// Answers a competition update: a type-4 reply with "success" true and a "competition" tells
// every listener rankerscompetitionavailable with the competition's local end time.
class UpdateCompetitionHandler : public rankers::Apihandler {
public:
    void handler(int responsetype, const std::string& body, const std::string& second) override;
};

// Reads the reply of a posted score; it changes nothing.
class PostScoreHandler : public rankers::Apihandler {
public:
    void handler(int responsetype, const std::string& body, const std::string& second) override;
    bool succeeded() const { return _succeeded; }

private:
    bool _succeeded = false;
};

// "￥" and the score's digits without separators.
std::string rankersdisplayscore(int score);
