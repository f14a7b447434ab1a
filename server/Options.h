#pragma once
// Configuration of tinktink-server: built-in defaults, then a JSON file (--config), then the
// command line, each overriding the one before.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tinkserver {

// The desktop game's default server address is http://127.0.0.1:8742.
inline constexpr int kDefaultPort = 8742;
// The game's own application id.
inline constexpr int kGameAppId = 2;

// One event loop per core.
int defaultThreads();

struct ServerOptions {
    std::string host = "127.0.0.1";
    // 0 picks a free port; the "listening on" line tells which one.
    int port = kDefaultPort;
    // Empty: the folder "content" beside the executable, else the installed content.
    std::filesystem::path content;
    // The browser build's folder (build/web/site), served at /play/; empty: none.
    std::filesystem::path web;
    // Application id → newest version, dotted decimal ("1.0.0").
    std::map<int, std::string> versions{{kGameAppId, TINKTINK_SERVER_GAME_VERSION}};
    // Address the promotion sources may name as ${base}; empty: http://host:port once bound.
    std::string publicUrl;
    // Event loops, one thread each; every connection lives on one of them.
    int threads = defaultThreads();
    // Seconds a whole request may take to arrive, and a connection may stay idle between
    // requests; an answer gets as long, plus time for its size (see HttpServer.h).
    int timeoutSeconds = 5;
    // How often the content folder is checked for changes, in milliseconds.
    int reloadMilliseconds = 1000;
};

enum class ParseOutcome { Run, Help, Error };

// Fills `options` from the command line (and the file named by --config). On Help, `message`
// holds the usage text; on Error, a one-line reason.
ParseOutcome parseCommandLine(int argc, const char* const* argv, ServerOptions& options, std::string& message);

// Applies a JSON configuration document; members absent from it keep their current values.
bool applyConfigText(std::string_view text, ServerOptions& options, std::string& error);

std::string usageText();

// A version the game can compare: at least two dot-separated decimal parts.
bool isComparableVersion(std::string_view version);

// The game compares versions part by part and fails the check when the counts differ, so the
// game's own application must be given a version shaped like the build's ("1.0.0").
bool hasGameVersionShape(std::string_view version);

// An application id as sent in a query: 1 to 9 decimal digits. Returns -1 when malformed.
int parseAppId(std::string_view text);

}  // namespace tinkserver
