// What HttpClient does whatever carries its requests: the instance, the settings, and the frame
// polling. The transports are HttpClientCurl.cpp and HttpClientFetch.cpp.
#include "kivo/io/HttpClient.h"

#include "kivo/core/Director.h"
#include "kivo/core/Scheduler.h"

namespace kivo {

namespace {

HttpClient* g_instance = nullptr;
HttpClient::Observer g_observer;
HttpClient::AnswerSource g_answers;
HttpClient::Unmatched g_unmatched;

}  // namespace

void HttpClient::setObserver(Observer observer) { g_observer = std::move(observer); }

void HttpClient::setAnswerSource(AnswerSource due, Unmatched unmatched) {
    g_answers = std::move(due);
    g_unmatched = std::move(unmatched);
}

HttpClient::RequestId HttpClient::get(const std::string& url, const std::string& tag, Completion done,
                                      const HttpRequestOptions& options) {
    const RequestId id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    if (g_answers) {
        Finished& waiting = scripted_[id];
        waiting.id = id;
        waiting.url = url;
        waiting.done = std::move(done);
        waiting.response.tag = tag;
    } else {
        transportGet(id, url, tag, std::move(done), options);
    }
    updateFramePolling();
    return id;
}

void HttpClient::cancel(RequestId id) {
    if (scripted_.erase(id) == 0) transportCancel(id);
    updateFramePolling();
}

void HttpClient::takeScriptedAnswers(std::vector<Finished>& done) {
    for (Exchange& answer : g_answers()) {
        auto waiting = scripted_.find(answer.request);
        if (waiting == scripted_.end()) {
            if (g_unmatched)
                g_unmatched(answer, "the run has no request " + std::to_string(answer.request) + " waiting");
            continue;
        }
        if (waiting->second.url != answer.url) {
            if (g_unmatched)
                g_unmatched(answer, "request " + std::to_string(answer.request) + " asked for " + waiting->second.url);
            continue;
        }
        Finished finished = std::move(waiting->second);
        scripted_.erase(waiting);
        const std::string tag = finished.response.tag;
        finished.response = std::move(answer.response);
        finished.response.tag = tag;
        done.push_back(std::move(finished));
    }
}

void HttpClient::poll(int waitMs) {
    std::vector<Finished> done;
    done.swap(failedEarly_);
    if (g_answers) {
        takeScriptedAnswers(done);
    } else {
        transportPoll(waitMs, done);
    }
    updateFramePolling();

    // Completions may start or cancel requests, or even destroy the client: from here on only
    // the local list is touched.
    for (Finished& finished : done) {
        if (g_observer) g_observer({finished.id, finished.url, finished.response});
        if (finished.done) finished.done(finished.response);
    }
}

HttpClient* HttpClient::getInstance() {
    if (!g_instance) g_instance = new HttpClient();
    return g_instance;
}

// A later getInstance() builds a fresh client whose ids start at 1 again, so ids must not be kept
// across this call.
void HttpClient::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

long HttpClient::milliseconds(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000.0 + 0.5) : 0; }

// Affects later get() calls; transfers already started keep the limits they were given.
void HttpClient::setTimeouts(double connectSeconds, double totalSeconds) {
    connectTimeoutMs_ = milliseconds(connectSeconds);
    totalTimeoutMs_ = milliseconds(totalSeconds);
}

void HttpClient::setMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }

std::size_t HttpClient::pendingCount() const { return requests_.size() + failedEarly_.size() + scripted_.size(); }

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
