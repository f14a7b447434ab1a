#include "server/Routes.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "server/ContentStore.h"
#include "server/Options.h"

namespace tinkserver {
namespace {

using Clock = std::chrono::steady_clock;

// Set when routing starts so the access log can say how long the answer took; requests that
// the library rejects before routing (malformed request lines) log without a duration.
thread_local Clock::time_point requestStart{};

std::string jsonObject(std::initializer_list<std::pair<const char*, std::string>> strings) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  for (const auto& [key, value] : strings) {
    writer.Key(key);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

void sendJson(httplib::Response& res, int status, std::string body) {
  res.status = status;
  res.set_content(std::move(body), "application/json; charset=utf-8");
}

// Large bodies (the promotion document, a few hundred kilobytes with its pictures) are written
// straight from the content snapshot, which the provider keeps alive, instead of being copied
// into every response.
void sendShared(httplib::Response& res, std::shared_ptr<const std::string> body,
                const char* contentType) {
  res.status = 200;
  if (body->size() < 16 * 1024) {
    res.set_content(*body, contentType);
    return;
  }
  const size_t size = body->size();
  res.set_content_provider(size, contentType,
                           [body = std::move(body)](size_t offset, size_t length,
                                                    httplib::DataSink& sink) {
                             return sink.write(body->data() + offset, length);
                           });
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  sendJson(res, status, jsonObject({{"error", message}}));
}

bool containsNoCase(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    bool same = true;
    for (size_t j = 0; j < needle.size() && same; ++j) {
      char a = haystack[i + j];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      same = a == needle[j];
    }
    if (same) return true;
  }
  return false;
}

// Rejects paths that try to climb or smuggle separators. Lookups only ever hit the in-memory
// snapshot, so this is a second fence that also keeps such probes out of the 404 noise.
const char* pathProblem(std::string_view rawPath, std::string_view decodedPath) {
  if (rawPath.empty() || rawPath.front() != '/') return "the path must start with /";
  if (containsNoCase(rawPath, "%2f") || containsNoCase(rawPath, "%5c")) {
    return "encoded slashes are not allowed";
  }
  if (decodedPath.find('\\') != std::string_view::npos ||
      decodedPath.find('\0') != std::string_view::npos || containsNoCase(rawPath, "%00")) {
    return "the path holds a forbidden character";
  }
  size_t start = 1;
  while (start <= decodedPath.size()) {
    size_t slash = decodedPath.find('/', start);
    std::string_view segment = decodedPath.substr(start, slash - start);
    if (segment == "." || segment == "..") return "dot segments are not allowed";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return nullptr;
}

// One query parameter given at most once, within the length limit. Returns false (and answers
// 400) when it is repeated or too long; `present` tells whether it was there.
bool singleParam(const httplib::Request& req, httplib::Response& res, const char* key,
                 std::string& value, bool& present) {
  size_t count = req.get_param_value_count(key);
  present = count > 0;
  if (count > 1) {
    sendError(res, 400, std::string("parameter ") + key + " is given more than once");
    return false;
  }
  if (present) {
    value = req.get_param_value(key);
    if (value.size() > kMaxParamLength) {
      sendError(res, 400, std::string("parameter ") + key + " is too long");
      return false;
    }
  }
  return true;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Parameter names only: values may one day carry identifiers that do not belong in a log.
std::string queryKeys(const httplib::Request& req) {
  std::string keys;
  for (const auto& [key, value] : req.params) {
    (void)value;
    keys += keys.empty() ? "?" : "&";
    for (char c : key.substr(0, 32)) keys += (c >= 0x21 && c < 0x7f) ? c : '_';
  }
  return keys;
}

std::string printable(std::string_view text, size_t limit) {
  std::string out;
  for (char c : text.substr(0, limit)) {
    out += (c >= 0x21 && c < 0x7f) ? c : '_';
  }
  if (text.size() > limit) out += "...";
  return out;
}

void logRequest(const httplib::Request& req, const httplib::Response& res) {
  std::string duration = "-";
  if (requestStart != Clock::time_point{}) {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.3fms", ms);
    duration = text;
    requestStart = {};
  }
  std::string line = utcStamp() + " " + printable(req.remote_addr, 64) + " " +
                     printable(req.method, 16) + " " + printable(req.path, 128) + queryKeys(req) +
                     " " + std::to_string(res.status) + " " +
                     std::to_string(res.body.empty() ? res.content_length_ : res.body.size()) +
                     "B " + duration + "\n";
  // One write per line keeps lines from different threads whole.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void installRoutes(httplib::Server& server, ContentStore& store, const ServerOptions& options) {
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});

  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    requestStart = Clock::now();
    if (req.method != "GET" && req.method != "HEAD") {
      res.set_header("Allow", "GET, HEAD");
      // Any body the client sent is left unread: end the connection rather than parse it.
      res.set_header("Connection", "close");
      sendError(res, 405, "only GET is served");
      return httplib::Server::HandlerResponse::Handled;
    }
    std::string_view target = req.target;
    if (target.size() > kMaxTargetLength) {
      sendError(res, 414, "the request target is too long");
      return httplib::Server::HandlerResponse::Handled;
    }
    size_t question = target.find('?');
    std::string_view rawPath = target.substr(0, question);
    std::string_view query =
        question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
    if (rawPath.size() > kMaxPathLength || query.size() > kMaxQueryLength) {
      sendError(res, 414, "the path or query is too long");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (const char* problem = pathProblem(rawPath, req.path)) {
      sendError(res, 400, problem);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* message = res.status == 404   ? "not found"
                          : res.status == 400 ? "bad request"
                          : res.status == 414 ? "the request target is too long"
                          : res.status == 413 ? "the request is too large"
                                              : "request failed";
    sendError(res, res.status, message);
  });

  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        sendError(res, 500, "internal error");
      });

  server.set_logger(logRequest);

  server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    sendJson(res, 200, R"({"status":"ok"})");
  });

  server.Get("/gettime", [](const httplib::Request&, httplib::Response& res) {
    long long seconds = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    res.set_header("Cache-Control", "no-store");
    sendJson(res, 200, "{\"t\":" + std::to_string(seconds) + "}");
  });

  server.Get("/v", [&options](const httplib::Request& req, httplib::Response& res) {
    std::string app;
    bool present = false;
    if (!singleParam(req, res, "app", app, present)) return;
    if (!present) return sendError(res, 404, "no application id given");
    int id = parseAppId(app);
    if (id < 0) return sendError(res, 400, "the application id must be a decimal number");
    auto version = options.versions.find(id);
    if (version == options.versions.end()) return sendError(res, 404, "unknown application");
    res.set_header("Cache-Control", "no-cache");
    sendJson(res, 200, jsonObject({{"v", version->second}}));
  });

  server.Get("/", [&store](const httplib::Request& req, httplib::Response& res) {
    std::string ver, app, ignored;
    bool hasVer = false, hasApp = false, present = false;
    if (!singleParam(req, res, "ver", ver, hasVer) || !singleParam(req, res, "app", app, hasApp)) {
      return;
    }
    // appver, scale and screenh are part of the game's request but do not change the document;
    // they are still held to the same limits.
    for (const char* key : {"appver", "scale", "screenh"}) {
      if (!singleParam(req, res, key, ignored, present)) return;
    }
    if (!hasVer) return sendError(res, 400, "parameter ver is missing");
    if (ver != "2") return sendError(res, 400, "only document format ver=2 is served");
    if (!hasApp) return sendError(res, 400, "parameter app is missing");
    int id = parseAppId(app);
    if (id < 0) return sendError(res, 400, "the application id must be a decimal number");
    auto snapshot = store.current();
    auto doc = snapshot->promotion.find(id);
    const std::string& body =
        doc != snapshot->promotion.end() ? doc->second : snapshot->fallbackPromotion;
    res.set_header("Cache-Control", "no-cache");
    sendShared(res, std::shared_ptr<const std::string>(snapshot, &body),
               "application/json; charset=utf-8");
  });

  server.Get(R"(/pages/([^/]+))", [&store](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    auto snapshot = store.current();
    auto page = isServablePageName(name) ? snapshot->pages.find(name) : snapshot->pages.end();
    if (page == snapshot->pages.end()) return sendError(res, 404, "not found");
    res.set_header("Cache-Control", "no-cache");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'self'; img-src 'self' data:; "
                   "base-uri 'none'; form-action 'none'");
    res.status = 200;
    res.set_content(page->second.body, page->second.contentType.c_str());
  });
}

}  // namespace tinkserver
