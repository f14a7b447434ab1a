/*
 * Notes each call as text and keeps the delegate and handlers it is given, so that a test can play
 * the kit's answers through them. Nothing here calls a handler or the delegate by itself.
 */
#include "game/platform/android/kits/Rankerskit.h"

namespace {

std::unique_ptr<rankers::Delegate>& installed() {
    static std::unique_ptr<rankers::Delegate> kept;
    return kept;
}

}  // namespace

std::vector<std::string> RankersBridge::calls;
std::vector<std::shared_ptr<rankers::Apihandler>> RankersBridge::handlers;

void RankersBridge::setup(const std::string& /*appkey*/, const std::string& appid) {
    calls.push_back("setup " + appid);
}

// Takes ownership and destroys the delegate installed before, so a pointer got earlier from
// delegate() is then dangling.
void RankersBridge::set_delegate(std::unique_ptr<rankers::Delegate> delegate) {
    calls.push_back("set_delegate");
    installed() = std::move(delegate);
}

void RankersBridge::update_competition_with_handler(std::shared_ptr<rankers::Apihandler> handler) {
    calls.push_back("update_competition_with_handler");
    // Updates and posted scores share this list in call order; an update followed by a post gives
    // handlers[0] and handlers[1].
    handlers.push_back(std::move(handler));
}

void RankersBridge::show_competition() { calls.push_back("show_competition"); }

void RankersBridge::post_score(int score, const std::string& displaytext,
                               std::shared_ptr<rankers::Apihandler> handler) {
    calls.push_back("post_score " + std::to_string(score) + " " + displaytext);
    handlers.push_back(std::move(handler));
}

void RankersBridge::dispose_score() { calls.push_back("dispose_score"); }

// Null until set_delegate has run, and again after reset().
rankers::Delegate* RankersBridge::delegate() { return installed().get(); }

void RankersBridge::reset() {
    calls.clear();
    handlers.clear();
    installed().reset();
}
