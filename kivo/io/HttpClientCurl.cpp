// The libcurl transport of HttpClient (desktop and servers' tools); HttpClientFetch.cpp is the
// browser's.
#include "kivo/io/HttpClient.h"

#include <curl/curl.h>

#include <mutex>

namespace kivo {

// Runs each GET as a curl easy handle attached to one shared multi handle. transportGet configures
// the handle and stores its Request in requests_, writeBody gathers the body while transportPoll
// drives the transfers, and finish turns an ended one into a Finished entry for the caller's list.
// Curl holds raw pointers into the Request, so a Request has to outlive its easy handle. A handle
// is therefore detached from the multi handle, then cleaned up, and only then is its map entry
// erased.
struct HttpClient::Request {
    RequestId id = 0;
    std::string url;
    CURL* easy = nullptr;
    Completion done;
    HttpResponse response;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

// Curl may call this many times per answer, with pieces of any size. The limit is tested before
// appending: with maxBody 10 and 8 bytes held, a piece of 2 is kept, while a piece of 3 sets
// tooLarge and stops the transfer.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpClient::Request*>(user);
    const size_t bytes = size * count;
    if (request->response.body.size() + bytes > request->maxBody) {
        request->tooLarge = true;
        return 0;  // makes curl abort the transfer with CURLE_WRITE_ERROR
    }
    request->response.body.append(data, bytes);
    return bytes;
}

}  // namespace

HttpClient::HttpClient() {
    static std::once_flag once;
    // Curl's global set-up belongs to the process, not to the client, so a client created after
    // destroyInstance() does not repeat it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    transport_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Outstanding requests are dropped without running their completions. The multi handle goes
    // last, after every easy handle has left it.
    for (auto& [id, request] : requests_) {
        curl_multi_remove_handle(static_cast<CURLM*>(transport_), request->easy);
        curl_easy_cleanup(request->easy);
    }
    requests_.clear();
    failedEarly_.clear();
    scripted_.clear();
    updateFramePolling();
    curl_multi_cleanup(static_cast<CURLM*>(transport_));
}

void HttpClient::transportGet(RequestId id, const std::string& url, const std::string& tag, Completion done,
                              const HttpRequestOptions& options) {
    auto request = std::make_unique<Request>();
    request->id = id;
    request->url = url;
    request->done = std::move(done);
    request->response.tag = tag;
    // Limits are settled when the request starts, so changing the client's settings later does not
    // affect a transfer already under way.
    request->maxBody = options.maxBodyBytes.value_or(maxBodyBytes_);
    const long connectTimeoutMs =
        options.connectTimeoutSeconds ? milliseconds(*options.connectTimeoutSeconds) : connectTimeoutMs_;
    const long totalTimeoutMs =
        options.totalTimeoutSeconds ? milliseconds(*options.totalTimeoutSeconds) : totalTimeoutMs_;

    CURL* easy = transport_ ? curl_easy_init() : nullptr;
    if (!easy) {
        request->response.error = "could not start the request";
        // get() must not run a completion itself, so the failure is queued for the next poll.
        failedEarly_.push_back({id, url, std::move(request->done), std::move(request->response)});
        return;
    }
    request->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Keeps curl from using signals for its time-outs, which could disturb the rest of the
    // process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Only web protocols, also after a redirect: a server must not bounce us to file:// or
    // anything else curl happens to speak.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Let the server compress; the body limit applies to the decoded bytes.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
    // Fails early when the server announces a larger body; writeBody catches the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request->maxBody));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    // The Request is on the heap, so this address stays valid when the unique_ptr moves into
    // requests_ below.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());

    if (curl_multi_add_handle(static_cast<CURLM*>(transport_), easy) != CURLM_OK) {
        // The handle never joined the multi handle, so it is cleaned up directly; the Request
        // itself is freed on return.
        curl_easy_cleanup(easy);
        request->response.error = "could not start the request";
        failedEarly_.push_back({id, url, std::move(request->done), std::move(request->response)});
    } else {
        requests_.emplace(id, std::move(request));
    }
}

void HttpClient::transportCancel(RequestId id) {
    auto it = requests_.find(id);
    // An id that already finished, or failed before reaching curl, is not in the map and is
    // ignored here.
    if (it == requests_.end()) return;
    curl_multi_remove_handle(static_cast<CURLM*>(transport_), it->second->easy);
    curl_easy_cleanup(it->second->easy);
    requests_.erase(it);
}

void HttpClient::finish(Request& request, int curlCode, std::vector<Finished>& done) {
    // Curl writes a long through this pointer, so an int would not do. It stays 0 when no HTTP
    // answer arrived.
    long status = 0;
    curl_easy_getinfo(request.easy, CURLINFO_RESPONSE_CODE, &status);
    request.response.status = static_cast<int>(status);
    // Checked before the general case because an abort by writeBody arrives as CURLE_WRITE_ERROR,
    // which would hide the real reason. The status may still be 200 here; the error text is what
    // makes succeeded() false.
    if (request.tooLarge || curlCode == CURLE_FILESIZE_EXCEEDED) {
        request.response.error = "response body larger than " + std::to_string(request.maxBody) + " bytes";
        request.response.body.clear();
    } else if (curlCode != CURLE_OK) {
        request.response.error = request.errorBuffer[0]
                                     ? std::string(request.errorBuffer)
                                     : std::string(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
    }
    // Leaves the id and the easy handle in place, since transportPoll still needs both to release
    // the request.
    done.push_back({request.id, std::move(request.url), std::move(request.done), std::move(request.response)});
}

void HttpClient::transportPoll(int waitMs, std::vector<Finished>& done) {
    auto* multi = static_cast<CURLM*>(transport_);
    if (multi && !requests_.empty()) {
        // Skips the wait when answers are already in the list, so they are not held up by network
        // activity.
        if (waitMs > 0 && done.empty()) curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Request* request = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
            // Copied out now because the message does not survive curl_multi_remove_handle below.
            const int code = message->data.result;
            if (!request) continue;
            auto it = requests_.find(request->id);
            finish(*request, code, done);
            curl_multi_remove_handle(multi, request->easy);
            curl_easy_cleanup(request->easy);
            // Destroys the Request, so it comes after the last use of request->easy. No completion
            // runs inside this loop, so none can change requests_ while it is being worked
            // through.
            if (it != requests_.end()) requests_.erase(it);
        }
    }
}

}  // namespace kivo
