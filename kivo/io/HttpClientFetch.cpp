// The browser's transport of HttpClient: emscripten's Fetch, over the page's own XMLHttpRequest.
// The browser calls back between frames; the answer waits in its request until poll() hands it
// to the completion, so completions still run from poll() and never from inside get().
//
// What the browser keeps to itself: it follows redirects (within http and https only), decodes
// compressed bodies, and answers a request to another origin without CORS headers with status 0.
// It offers no separate connect time-out, so the total time-out bounds the whole request.
#include "kivo/io/HttpClient.h"

#include <emscripten/fetch.h>

#include <cstring>

namespace kivo {

struct HttpClient::Request {
    RequestId id = 0;
    std::string url;
    emscripten_fetch_t* fetch = nullptr;
    Completion done;
    HttpResponse response;
    std::size_t maxBody = 0;
    // The browser has answered; poll() finishes the request.
    bool arrived = false;
    // Being closed by us (cancel, the client going away): its answer is not wanted.
    bool closing = false;
};

namespace {

// Called by the browser when the request ends either way. Closing a request still in flight
// (cancel, the client going away) calls here at once, with `closing` set: nothing is recorded
// for a request about to be forgotten.
void answered(emscripten_fetch_t* fetch) {
    auto* request = static_cast<HttpClient::Request*>(fetch->userData);
    if (!request || request->closing) return;
    HttpResponse& response = request->response;
    response.status = fetch->status;
    if (fetch->numBytes > request->maxBody) {
        response.error = "response body larger than " + std::to_string(request->maxBody) + " bytes";
    } else if (fetch->status == 0) {
        // The browser does not say why: refused, unreachable, timed out or another origin.
        response.error = "no answer from the server (refused, timed out or blocked by the browser)";
    } else if (fetch->data && fetch->numBytes > 0) {
        response.body.assign(fetch->data, std::size_t(fetch->numBytes));
    }
    request->fetch = nullptr;
    request->arrived = true;
    emscripten_fetch_close(fetch);
}

}  // namespace

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    for (auto& [id, request] : requests_) {
        if (request->fetch) {
            request->closing = true;
            emscripten_fetch_close(request->fetch);
        }
    }
    requests_.clear();
    failedEarly_.clear();
    scripted_.clear();
    updateFramePolling();
}

void HttpClient::transportGet(RequestId id, const std::string& url, const std::string& tag, Completion done,
                              const HttpRequestOptions& options) {
    auto request = std::make_unique<Request>();
    request->id = id;
    request->url = url;
    request->done = std::move(done);
    request->response.tag = tag;
    request->maxBody = options.maxBodyBytes.value_or(maxBodyBytes_);
    const long totalTimeoutMs =
        options.totalTimeoutSeconds ? milliseconds(*options.totalTimeoutSeconds) : totalTimeoutMs_;

    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    std::strcpy(attributes.requestMethod, "GET");
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attributes.timeoutMSecs = static_cast<unsigned long>(totalTimeoutMs);
    attributes.onsuccess = answered;
    attributes.onerror = answered;
    attributes.userData = request.get();
    // The request lives in the map before the browser can answer, so the callback always finds it.
    Request* started = request.get();
    requests_.emplace(id, std::move(request));
    emscripten_fetch_t* fetch = emscripten_fetch(&attributes, url.c_str());
    // An answer given at once has already closed the request.
    if (!started->arrived) started->fetch = fetch;
    if (!fetch && !started->arrived) {
        started->response.error = "could not start the request";
        started->arrived = true;
    }
}

void HttpClient::transportCancel(RequestId id) {
    auto it = requests_.find(id);
    if (it == requests_.end()) return;
    if (it->second->fetch) {
        it->second->closing = true;
        emscripten_fetch_close(it->second->fetch);
    }
    requests_.erase(it);
}

void HttpClient::finish(Request& request, int code, std::vector<Finished>& done) {
    (void)code;
    done.push_back({request.id, std::move(request.url), std::move(request.done), std::move(request.response)});
}

void HttpClient::transportPoll(int waitMs, std::vector<Finished>& done) {
    // Nothing can wait here: the browser delivers answers only between calls into the program.
    (void)waitMs;
    for (auto it = requests_.begin(); it != requests_.end();) {
        if (!it->second->arrived) {
            ++it;
            continue;
        }
        finish(*it->second, 0, done);
        it = requests_.erase(it);
    }
}

}  // namespace kivo
