// Nkourtime: server ("real") time, which the player cannot change by setting the device clock.
//
// The server answers GET "/gettime" with {"t": <seconds since the epoch>}. At each answer we
// keep the server's time together with the monotonic clock's reading; real time afterwards is
// that server time plus the monotonic seconds passed since. So changing the device clock while
// the game runs moves neither real time nor the life timers. `offset()` still reports server time
// minus device time, as of the last answer.
//
// Answers arrive through kivo::HttpClient::poll() on the game thread.
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/profile/Nkdate.h"

namespace kivo {
struct HttpResponse;
}

class Protocol_nkourtime {
public:
    virtual ~Protocol_nkourtime() = default;
    // An answer set the offset.
    virtual void updatedRealtime() = 0;
    // The offset was dropped (the app went to the background).
    virtual void lostRealtime() = 0;
    // A request failed; an offset held from before stays in force.
    virtual void failedGettingTime() = 0;
};

class Nkourtime {
public:
    static Nkourtime* sharedInstance();
    // Drops the instance and forgets its requests (their answers are never delivered). Tests only.
    static void resetfortesting();

    // Set semantics; listeners are called in the order they were added.
    void addListener(Protocol_nkourtime* listener);
    void removeListener(Protocol_nkourtime* listener);

    // Sends a request for the time; nothing waits for it.
    void refresh() { refreshtime(); }
    void appwillforeground() { refreshtime(); }
    // Drops the offset: time may pass unseen while the app is in the background.
    void appdidbackground();

    // Real time now, or a date that is not valid while no offset is held (and then a request
    // is sent, unless one is already under way).
    Nkdate dateReal();
    // The real time of a device-clock date.
    Nkdate realdateForLocaldate(const Nkdate& localdate);

    // Server time minus device time, in seconds: real time is now device time + offset.
    void setTheOffset(double seconds);
    void informlistenersoferror();

    bool hasoffset() const { return _haveoffset; }
    // As of the last answer (or setTheOffset).
    double offset() const { return _offset; }
    // Requests sent and not yet answered.
    size_t requestsunderway() const { return _underway.size(); }

    // The time endpoint of the configured time server.
    static std::string timeurl();
    // One answer of the time endpoint: sets the offset or informs of the error.
    void handleanswer(const kivo::HttpResponse& response);
    // A time reply is a few dozen bytes; a longer one is refused unread.
    static constexpr std::size_t replylimit = 4096;
    // The "t" of a reply body; false for anything but a JSON object with an integer "t", and
    // for a body over `replylimit`.
    static bool parsereply(const std::string& body, long long& t);

    ~Nkourtime();

private:
    Nkourtime() = default;
    void refreshtime();

    double _offset = 0;
    bool _haveoffset = false;
    std::vector<Protocol_nkourtime*> _listeners;
    // Real time and monotonic clock at the last answer.
    double _anchorreal = 0;
    double _anchormonotonic = 0;
    std::set<unsigned> _underway;
    // Answers check it, so none reaches an instance that tests have dropped.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
