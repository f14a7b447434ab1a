/*
 * Collects the server's settings from a JSON file and from the command line into one options
 * object, checking each value before it counts. The command line is walked twice: first for help
 * and configuration files, then for the other options, so that these override the files. Versions
 * from either source go through the same check. The first mistake ends the work with a message,
 * and settings applied before it stay in the object, so a caller should not use the options after
 * an error.
 */
#include "server/Options.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/JsonSource.h"

namespace tinkserver {
namespace {

// Accepts the text only when all of it is one number within low to high, both included. "80x"
// fails because the conversion stops before the x, and empty text, a leading space or a plus sign
// fail too. `out` is written only on success, so callers can pass an option's field directly and
// keep its old value on failure.
bool parseInt(std::string_view text, int low, int high, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// Both the "versions" member and --app-version end here. The id is compared as a number, so "02"
// also means the game's own application and meets the stricter shape check. The map entry is
// replaced only after every check has passed.
bool setVersion(std::string_view app, std::string_view version, ServerOptions& options, std::string& error) {
    int id = parseAppId(app);
    if (id < 0) {
        error = "application id must be 1 to 9 digits: " + std::string(app);
        return false;
    }
    if (!isComparableVersion(version)) {
        error = "version of app " + std::to_string(id) +
                " must be two or more dot-separated numbers: " + std::string(version);
        return false;
    }
    if (id == kGameAppId && !hasGameVersionShape(version)) {
        error = "version of app " + std::to_string(id) + " must have as many parts as the game's own " +
                TINKTINK_SERVER_GAME_VERSION + ", or every game would fail its version check: " + std::string(version);
        return false;
    }
    options.versions[id] = std::string(version);
    return true;
}

// An empty file counts as read and gives empty text, which the JSON parse then refuses.
bool readFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

}  // namespace

// Walks the parts between dots: "1.0.0" gives three parts and passes, "1" has only one, and "1."
// fails on its empty last part.
bool isComparableVersion(std::string_view version) {
    int parts = 0;
    size_t start = 0;
    while (true) {
        size_t dot = version.find('.', start);
        // When no dot is left, npos as the count takes the rest of the text.
        std::string_view part = version.substr(start, dot == std::string_view::npos ? dot : dot - start);
        int value = 0;
        // The game reads each part as an int; keep them well inside its range.
        if (part.empty() || part.size() > 9 || !parseInt(part, 0, 999999999, value)) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts >= 2;
}

// Compares only the number of dots: beside a build version of "1.0.0", "2.5.1" fits and "2.5" does
// not. It doesn't look at the parts, so isComparableVersion has to come first.
bool hasGameVersionShape(std::string_view version) {
    const std::string_view game = TINKTINK_SERVER_GAME_VERSION;
    return std::count(version.begin(), version.end(), '.') == std::count(game.begin(), game.end(), '.');
}

// The library may report 0 when it cannot tell the number of cores; at least one loop is needed to
// serve anything.
int defaultThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// Nine digits at most keep the value below the int limit of 2147483647, so the conversion after
// the loop cannot overflow and its result needs no check. Signs and spaces are refused, and
// leading zeros are dropped: "007" gives 7. As only digits pass, -1 can't be mistaken for an id.
int parseAppId(std::string_view text) {
    if (text.empty() || text.size() > 9) return -1;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
    }
    int id = 0;
    std::from_chars(text.data(), text.data() + text.size(), id);
    return id;
}

// Members are applied in the order they stand in the text, so a repeated one takes its last value.
// An unknown name is an error rather than ignored, so a misspelt setting is noticed. A new setting
// needs a branch here, and also an entry in kOptions if the command line is to accept it.
bool applyConfigText(std::string_view text, ServerOptions& options, std::string& error) {
    rapidjson::Document doc;
    if (!parseJsonSource(text, doc, error)) {
        error = "configuration: " + error;
        return false;
    }
    if (!doc.IsObject()) {
        error = "configuration must be a JSON object";
        return false;
    }
    for (auto& member : doc.GetObject()) {
        std::string name = member.name.GetString();
        const auto& value = member.value;
        // Both helpers write their target only on success and leave the reason in `error`; the
        // shared test of `ok` after the chain of names then ends the function.
        auto wantString = [&](std::string& out) {
            if (!value.IsString()) {
                error = "configuration member \"" + name + "\" must be a string";
                return false;
            }
            out = value.GetString();
            return true;
        };
        // Only a JSON integer passes: 5 is accepted, while 5.0 and "5" are refused.
        auto wantInt = [&](int low, int high, int& out) {
            if (!value.IsInt() || value.GetInt() < low || value.GetInt() > high) {
                error = "configuration member \"" + name + "\" must be an integer from " + std::to_string(low) +
                        " to " + std::to_string(high);
                return false;
            }
            out = value.GetInt();
            return true;
        };
        bool ok = true;
        if (name == "host") {
            ok = wantString(options.host);
        } else if (name == "port") {
            ok = wantInt(0, 65535, options.port);
        } else if (name == "content") {
            std::string dir;
            ok = wantString(dir);
            options.content = dir;
        } else if (name == "web") {
            std::string dir;
            ok = wantString(dir);
            options.web = dir;
        } else if (name == "public_url") {
            ok = wantString(options.publicUrl);
        } else if (name == "threads") {
            ok = wantInt(1, 1024, options.threads);
        } else if (name == "timeout_seconds") {
            ok = wantInt(1, 300, options.timeoutSeconds);
        } else if (name == "reload_milliseconds") {
            ok = wantInt(50, 3600000, options.reloadMilliseconds);
        } else if (name == "versions") {
            if (!value.IsObject()) {
                error = "configuration member \"versions\" must map application ids to version strings";
                return false;
            }
            // Entries are merged into the map already there, so a file that lists only app 3
            // leaves the version of app 2 as it was.
            for (auto& entry : value.GetObject()) {
                if (!entry.value.IsString()) {
                    error = "version of app " + std::string(entry.name.GetString()) + " must be a string";
                    return false;
                }
                if (!setVersion(entry.name.GetString(), entry.value.GetString(), options, error)) {
                    return false;
                }
            }
        } else {
            error = "unknown configuration member \"" + name + "\"";
            return false;
        }
        if (!ok) return false;
    }
    return true;
}

std::string usageText() {
    return "usage: tinktink-server [options]\n"
           "\n"
           "Serves the game's time, version, promotion document and pages over HTTP.\n"
           "\n"
           "  --config FILE          JSON configuration; later options override it\n"
           "  --host HOST            address to listen on (default 127.0.0.1)\n"
           "  --port PORT            port to listen on (default 8742; 0 picks a free port)\n"
           "  --content DIR          content folder (default: \"content\" beside the executable,\n"
           "                         else the installed content)\n"
           "  --app-version APP=VER  newest version of an application (repeatable; default 2=" +
           std::string(TINKTINK_SERVER_GAME_VERSION) +
           ")\n"
           "  --public-url URL       address the promotion sources name as ${base}\n"
           "                         (default http://HOST:PORT)\n"
           "  --web DIR              the browser build to serve at /play/ (default: none)\n"
           "  --threads N            event-loop threads (default: one per core)\n"
           "  --timeout SECONDS      time for a whole request to arrive, and for an idle\n"
           "                         connection to stay open (default 5)\n"
           "  --reload-ms MS         how often the content folder is checked (default 1000)\n"
           "  --help                 this text\n"
           "\n"
           "Once listening it prints \"listening on http://HOST:PORT\" on standard output;\n"
           "each request is logged as one line on standard error. SIGTERM or SIGINT stops it\n"
           "after the requests in progress.\n";
}

// With "--port 9000 --config a.json" and a port of 8000 in the file, the first pass sets 8000 and
// the second sets 9000. Several files are applied from left to right, each over the one before.
// Help is found in the first pass, so it is given even when an ordinary option is wrong.
ParseOutcome parseCommandLine(int argc, const char* const* argv, ServerOptions& options, std::string& message) {
    // The file comes first wherever --config stands, so the command line always wins.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            message = usageText();
            return ParseOutcome::Help;
        }
        if (arg == "--config") {
            if (i + 1 >= argc) {
                message = "--config needs a file";
                return ParseOutcome::Error;
            }
            std::string text;
            if (!readFile(argv[i + 1], text)) {
                message = std::string("cannot read configuration file ") + argv[i + 1];
                return ParseOutcome::Error;
            }
            if (!applyConfigText(text, options, message)) {
                message = std::string(argv[i + 1]) + ": " + message;
                return ParseOutcome::Error;
            }
            // Steps over the file name, so that it isn't itself examined as an option.
            ++i;
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.substr(0, 2) != "--") {
            message = "unexpected argument: " + std::string(arg);
            return ParseOutcome::Error;
        }
        static constexpr std::string_view kOptions[] = {"--config",      "--host",    "--port",    "--content",
                                                        "--public-url",  "--threads", "--timeout", "--reload-ms",
                                                        "--app-version", "--web"};
        // The name is checked before its value is asked for, so an unknown option at the end of
        // the line is reported as unknown and not as lacking a value.
        if (std::find(std::begin(kOptions), std::end(kOptions), arg) == std::end(kOptions)) {
            message = "unknown option: " + std::string(arg) + " (see --help)";
            return ParseOutcome::Error;
        }
        if (i + 1 >= argc) {
            message = std::string(arg) + " needs a value (see --help)";
            return ParseOutcome::Error;
        }
        // Each option takes exactly one value, whatever it looks like, and moving the index here
        // keeps the loop from reading it as an option.
        std::string_view value = argv[++i];
        // Returns the outcome as well as setting the message, so a branch can report and leave in
        // one statement.
        auto badNumber = [&](int low, int high) {
            message = std::string(arg) + " must be a number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ": " + std::string(value);
            return ParseOutcome::Error;
        };
        // The first pass has already applied the file. Its name was consumed just above, so there
        // is nothing left to do.
        if (arg == "--config") {
            continue;
        } else if (arg == "--host") {
            options.host = value;
        } else if (arg == "--port") {
            if (!parseInt(value, 0, 65535, options.port)) return badNumber(0, 65535);
        } else if (arg == "--content") {
            options.content = std::string(value);
        } else if (arg == "--web") {
            options.web = std::string(value);
        } else if (arg == "--public-url") {
            options.publicUrl = value;
        } else if (arg == "--threads") {
            if (!parseInt(value, 1, 1024, options.threads)) return badNumber(1, 1024);
        } else if (arg == "--timeout") {
            if (!parseInt(value, 1, 300, options.timeoutSeconds)) return badNumber(1, 300);
        } else if (arg == "--reload-ms") {
            if (!parseInt(value, 50, 3600000, options.reloadMilliseconds)) {
                return badNumber(50, 3600000);
            }
        } else if (arg == "--app-version") {
            // Splits at the first '=': "2=1.0.0" gives the id "2" and the version "1.0.0". An
            // empty id or version is left for setVersion to refuse.
            size_t eq = value.find('=');
            if (eq == std::string_view::npos) {
                message = "--app-version wants APP=VERSION: " + std::string(value);
                return ParseOutcome::Error;
            }
            if (!setVersion(value.substr(0, eq), value.substr(eq + 1), options, message)) {
                return ParseOutcome::Error;
            }
        }
    }
    // Tested after both passes, because a file as well as the command line can set the host. The
    // port needs no such test, since 0 is a valid choice.
    if (options.host.empty()) {
        message = "--host must not be empty";
        return ParseOutcome::Error;
    }
    return ParseOutcome::Run;
}

}  // namespace tinkserver
