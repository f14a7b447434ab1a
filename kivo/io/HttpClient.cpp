// What HttpClient does whatever carries its requests: the instance, the settings, and the frame
// polling. The transports are HttpClientCurl.cpp and HttpClientFetch.cpp.
#include "kivo/io/HttpClient.h"

#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"

namespace kivo {

namespace {

HttpClient* g_instance = nullptr;

}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!g_instance) g_instance = new HttpClient();
    return g_instance;
}

void HttpClient::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

long HttpClient::milliseconds(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000.0 + 0.5) : 0; }

void HttpClient::setTimeouts(double connectSeconds, double totalSeconds) {
    connectTimeoutMs_ = milliseconds(connectSeconds);
    totalTimeoutMs_ = milliseconds(totalSeconds);
}

void HttpClient::setMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }

std::size_t HttpClient::pendingCount() const { return requests_.size() + failedEarly_.size(); }

// The Director's frame polls while anything is outstanding, and only then, so an idle client
// costs a frame nothing. Checked against the scheduler itself: a Director torn down and made
// again (tests) has forgotten our entry.
void HttpClient::updateFramePolling() {
    static const std::string kKey = "kivo.http.poll";
    if (pendingCount() > 0) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        if (!scheduler->isScheduled(kKey, this)) scheduler->schedule([this](float) { poll(); }, this, 0, false, kKey);
    } else if (Director* director = Director::peekInstance()) {
        if (director->getScheduler()->isScheduled(kKey, this)) director->getScheduler()->unschedule(kKey, this);
    }
}

}  // namespace kivo
