#pragma once
// HTTP GET on libcurl's multi interface, or in the browser build on the browser's own requests
// (emscripten's Fetch). Nothing runs on a thread of ours: completions run inside poll(), which
// the director's frame calls while requests are outstanding, so every completion runs on the
// game thread.
//
// For an input journal (Journal.h) every answer can be watched just before its completion runs
// (setObserver), and a replay can take the network away and answer each request from the
// journal instead (setAnswerSource): requests are then numbered as they were, 1 for the first
// get() of the client, and each answer names the number of the request it belongs to.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

struct HttpResponse {
    // HTTP status code; 0 when no HTTP answer arrived (refused, timed out, bad URL).
    int status = 0;
    std::string body;
    // Empty on success; otherwise a short English description for logs.
    std::string error;
    // The tag given to get(), handed back so one handler can serve several requests.
    std::string tag;

    bool succeeded() const { return error.empty() && status >= 200 && status < 300; }
};

// What one request may take; an empty field uses the client's setting.
struct HttpRequestOptions {
    // Seconds; 0 means no limit.
    std::optional<double> connectTimeoutSeconds = std::nullopt;
    std::optional<double> totalTimeoutSeconds = std::nullopt;
    // A larger answer (after content decoding) fails with an error before any caller sees it.
    std::optional<std::size_t> maxBodyBytes = std::nullopt;
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;
    using RequestId = unsigned;

    // An answer as a journal keeps it: the request's number, its address, and what came back.
    struct Exchange {
        RequestId request = 0;
        std::string url;
        HttpResponse response;
    };
    // Sees every answer, in delivery order, just before its completion runs (also answers whose
    // requester is gone: those have no completion but were delivered all the same). Empty: off.
    using Observer = std::function<void(const Exchange&)>;
    static void setObserver(Observer observer);
    // Replay: no request reaches the network; each poll() asks `due` for the answers to deliver
    // now, in order. An answer for a request that is not outstanding, or that asked another
    // address, is handed to `unmatched` with the reason instead. Empty functions: the network.
    using AnswerSource = std::function<std::vector<Exchange>()>;
    using Unmatched = std::function<void(const Exchange& answer, const std::string& why)>;
    static void setAnswerSource(AnswerSource due, Unmatched unmatched);

    static HttpClient* getInstance();
    // Drops every outstanding request without calling its completion.
    static void destroyInstance();

    // Starts a GET. The URL is used as given (escaping is the caller's). The completion runs
    // later, from poll(), never from inside get(). Returns the request's id (never 0).
    RequestId get(const std::string& url, const std::string& tag, Completion done,
                  const HttpRequestOptions& options = {});

    // Forgets a request; its completion is never called. Unknown ids are ignored.
    void cancel(RequestId id);

    // Advances every transfer and runs the completions of the finished ones on the calling
    // thread. waitMs > 0 first waits up to that long for network activity (tests and tools;
    // the frame loop passes 0 and never blocks).
    void poll(int waitMs = 0);

    // The settings of requests that do not bring their own. Seconds; 0 means no limit.
    // Defaults: 10 s to connect, 30 s in total.
    void setTimeouts(double connectSeconds, double totalSeconds);
    // A larger answer (after content decoding) fails with an error. Default 8 MiB.
    void setMaxBodyBytes(std::size_t bytes);

    std::size_t pendingCount() const;

    // One transfer's state; defined in the .cpp.
    struct Request;
    // A request that has finished, waiting for its completion to run.
    struct Finished {
        RequestId id = 0;
        std::string url;
        Completion done;
        HttpResponse response;
    };

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    ~HttpClient();

private:
    HttpClient();
    // The transport's halves of get(), cancel() and poll() (HttpClientCurl.cpp, HttpClientFetch.cpp).
    void transportGet(RequestId id, const std::string& url, const std::string& tag, Completion done,
                      const HttpRequestOptions& options);
    void transportCancel(RequestId id);
    void transportPoll(int waitMs, std::vector<Finished>& done);
    // `code`: the transport's result (a CURLcode; unused by Fetch, which sets the response).
    void finish(Request& request, int code, std::vector<Finished>& done);
    // A replay's answers due now, moved from scripted_ to `done`.
    void takeScriptedAnswers(std::vector<Finished>& done);
    void updateFramePolling();
    static long milliseconds(double seconds);

    // The transport's shared handle: curl's multi handle (Fetch needs none).
    void* transport_ = nullptr;
    RequestId nextId_ = 1;
    std::map<RequestId, std::unique_ptr<Request>> requests_;
    // Requests that failed before reaching curl; answered at the next poll.
    std::vector<Finished> failedEarly_;
    // A replay's requests, waiting for their answers in the journal.
    std::map<RequestId, Finished> scripted_;
    long connectTimeoutMs_ = 10000;
    long totalTimeoutMs_ = 30000;
    std::size_t maxBodyBytes_ = 8u << 20;
};

}  // namespace kivo
