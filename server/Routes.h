#pragma once
// The HTTP surface of tinktink-server:
//   GET /gettime            {"t": seconds since the Unix epoch}
//   GET /v?app=ID           {"v": "newest version"}; unknown or missing id → 404
//   GET /?ver=2&app=ID&...  the promotion document of the application
//   GET /pages/NAME         the web pages the game opens (news, help, terms, legal, gacha)
//   GET /healthz            liveness for load balancers
// HEAD is answered like GET; every other method gets 405.

#include <cstddef>

namespace httplib {
class Server;
}

namespace tinkserver {

class ContentStore;
struct ServerOptions;

// Request limits, in bytes. The game's longest request is the promotion query, well under 200.
inline constexpr std::size_t kMaxTargetLength = 2048;
inline constexpr std::size_t kMaxPathLength = 256;
inline constexpr std::size_t kMaxQueryLength = 1024;
inline constexpr std::size_t kMaxParamLength = 64;

void installRoutes(httplib::Server& server, ContentStore& store, const ServerOptions& options);

}  // namespace tinkserver
