#pragma once
// The browser build, served at /play/ from the game's own origin (so the game's requests need
// no CORS): every file of one folder (build/web/site), read once when the server starts.
//
// Each file carries a strong ETag (a hash of its bytes) and "Cache-Control: no-cache", so a
// browser or a CDN keeps it and asks again with If-None-Match, which costs a 304 and no body
// until the build changes. Files of types that shrink (the page, the scripts, the wasm, the
// resource packages) are also held gzip-compressed, sent to clients that accept gzip.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "server/Routes.h"

namespace tinkserver {

class WebSite {
public:
    struct File {
        const char* contentType = "application/octet-stream";
        std::shared_ptr<const std::string> body;
        std::shared_ptr<const MemoryFile> bodyFile;
        // Null when compressing did not pay (pictures, sounds).
        std::shared_ptr<const std::string> gzipped;
        std::shared_ptr<const MemoryFile> gzippedFile;
        // Quoted, as sent; the compressed form's differs, as it is another representation.
        std::string etag;
        std::string gzippedEtag;
    };

    // Null with `error` set when the folder cannot be read or holds no index.html.
    static std::shared_ptr<const WebSite> load(const std::filesystem::path& folder, std::string& error);

    // `rest`: the path after "/play/" ("" is the page itself).
    Answer answer(std::string_view rest, const RequestHeaders& headers) const;

    std::size_t fileCount() const { return files_.size(); }

private:
    std::map<std::string, File, std::less<>> files_;
};

// Whether an Accept-Encoding value admits gzip ("gzip;q=0" refuses it, "*" admits it).
bool acceptsGzip(std::string_view acceptEncoding);

// Whether an If-None-Match value names `etag` (or is "*"); weak tags match their strong twin.
bool matchesEtag(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace tinkserver
