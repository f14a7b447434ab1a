// Stand-in of the Rankers tournament kit: set-up, the delegate, competitions and score posting.
// On a phone the kit's own library takes its place (docs/android.md). Tests play the kit's
// answers through the handlers it was given (`handlers`) and its delegate (`delegate`).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace rankers {

// The kit tells its delegate about competitions and the start of a competition game.
class Delegate {
public:
    virtual ~Delegate() = default;
    virtual void startGame(const std::string& competitionid) = 0;
    virtual void didCompetitionAppear() = 0;
    virtual void didCompetitionDisappear() = 0;
};

// The answer to one API call: the response type (4 answers a competition update), the body and
// a second text.
class Apihandler {
public:
    virtual ~Apihandler() = default;
    virtual void handler(int responsetype, const std::string& body, const std::string& second) = 0;
};

}  // namespace rankers

class RankersBridge {
public:
    static void setup(const std::string& appkey, const std::string& appid);
    // The kit keeps its delegate.
    static void set_delegate(std::unique_ptr<rankers::Delegate> delegate);
    static void update_competition_with_handler(std::shared_ptr<rankers::Apihandler> handler);
    static void show_competition();
    static void post_score(int score, const std::string& displaytext, std::shared_ptr<rankers::Apihandler> handler);
    static void dispose_score();

    // ---- the stand-in's own side, for tests ----
    // "setup <app id>" (the key is a secret and is never noted), "post_score 1234 ￥1234", ...
    static std::vector<std::string> calls;
    static std::vector<std::shared_ptr<rankers::Apihandler>> handlers;
    static rankers::Delegate* delegate();
    static void reset();
};
