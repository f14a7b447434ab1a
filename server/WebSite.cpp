#include "server/WebSite.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "server/ContentStore.h"

namespace tinkserver {
namespace {

// A build's largest file is a resource package of some tens of megabytes.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
// A compressed copy is kept when it saves at least this share of the bytes: the resource
// packages (pictures and sounds, compressed already) still lose a tenth, a megabyte of the
// first screen's transfer.
constexpr double kWorthCompressing = 0.95;

struct Type {
    std::string_view extension;
    const char* contentType;
    bool compress;
};
constexpr Type kTypes[] = {
    {".html", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".wasm", "application/wasm", true},
    {".data", "application/octet-stream", true},
    {".json", "application/json; charset=utf-8", true},
    {".css", "text/css; charset=utf-8", true},
    {".png", "image/png", false},
    {".ico", "image/x-icon", false},
};

// Names as the build writes them: letters, digits, '.', '-' and '_', not starting with a dot.
bool isServableName(std::string_view name) {
    return !name.empty() && name.size() <= 128 && name.front() != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
           });
}

std::string quotedHash(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag = "\"";
    for (unsigned int i = 0; i < 12 && i < length; ++i) {
        tag += kHex[digest[i] >> 4];
        tag += kHex[digest[i] & 15];
    }
    return tag + "\"";
}

// gzip (not raw deflate) is what every browser accepts by that name.
std::string gzip(const std::string& bytes) {
    z_stream stream{};
    // Level 6: within half a percent of 9 on the build's files, at half the time.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool acceptsGzip(std::string_view acceptEncoding) {
    bool gzipSaid = false, gzipOk = false, anyOk = false;
    while (!acceptEncoding.empty()) {
        const size_t comma = acceptEncoding.find(',');
        std::string_view item = acceptEncoding.substr(0, comma);
        acceptEncoding = comma == std::string_view::npos ? std::string_view{} : acceptEncoding.substr(comma + 1);
        const size_t semicolon = item.find(';');
        const std::string_view coding = trim(item.substr(0, semicolon));
        bool allowed = true;
        if (semicolon != std::string_view::npos) {
            std::string_view parameter = trim(item.substr(semicolon + 1));
            if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
                // q=0, q=0.0, q=0.000: refused; anything else admits it.
                std::string_view value = trim(parameter.substr(2));
                allowed = !(value.size() >= 1 && value[0] == '0' &&
                            value.find_first_not_of("0.", 0) == std::string_view::npos);
            }
        }
        if (equalsNoCase(coding, "gzip") || equalsNoCase(coding, "x-gzip")) {
            gzipSaid = true;
            gzipOk = allowed;
        } else if (coding == "*") {
            anyOk = allowed;
        }
    }
    return gzipSaid ? gzipOk : anyOk;
}

bool matchesEtag(std::string_view ifNoneMatch, std::string_view etag) {
    ifNoneMatch = trim(ifNoneMatch);
    if (ifNoneMatch == "*") return true;
    while (!ifNoneMatch.empty()) {
        const size_t comma = ifNoneMatch.find(',');
        std::string_view tag = trim(ifNoneMatch.substr(0, comma));
        ifNoneMatch = comma == std::string_view::npos ? std::string_view{} : ifNoneMatch.substr(comma + 1);
        if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        if (tag == etag) return true;
    }
    return false;
}

std::shared_ptr<const WebSite> WebSite::load(const std::filesystem::path& folder, std::string& error) {
    auto site = std::make_shared<WebSite>();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(ec) || !isServableName(name)) continue;
        if (entry.file_size(ec) > kMaxFileBytes) {
            error = name + " is larger than the server serves";
            return nullptr;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes(static_cast<std::size_t>(entry.file_size(ec)), '\0');
        if (ec || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            error = "cannot read " + entry.path().string();
            return nullptr;
        }
        File file;
        bool compress = false;
        for (const Type& type : kTypes) {
            if (name.size() > type.extension.size() && name.ends_with(type.extension)) {
                file.contentType = type.contentType;
                compress = type.compress;
            }
        }
        file.etag = quotedHash(bytes);
        if (compress) {
            std::string packed = gzip(bytes);
            if (!packed.empty() && double(packed.size()) <= kWorthCompressing * double(bytes.size())) {
                file.gzippedFile = MemoryFile::holding(packed);
                file.gzipped = std::make_shared<const std::string>(std::move(packed));
                file.gzippedEtag = file.etag.substr(0, file.etag.size() - 1) + "-gz\"";
            }
        }
        file.bodyFile = MemoryFile::holding(bytes);
        file.body = std::make_shared<const std::string>(std::move(bytes));
        site->files_.emplace(name, std::move(file));
    }
    if (ec) {
        error = "cannot read the folder " + folder.string() + ": " + ec.message();
        return nullptr;
    }
    if (!site->files_.count("index.html")) {
        error = folder.string() + " holds no index.html (build it with make web)";
        return nullptr;
    }
    return site;
}

Answer WebSite::answer(std::string_view rest, const RequestHeaders& headers) const {
    auto it = files_.find(rest.empty() ? std::string_view("index.html") : rest);
    if (it == files_.end()) return errorAnswer(404, "not found");
    const File& file = it->second;
    const bool packed = file.gzipped && acceptsGzip(headers.acceptEncoding);
    const std::string& etag = packed ? file.gzippedEtag : file.etag;
    Answer answer;
    answer.contentType = file.contentType;
    // Every answer names its tag and that the encoding depends on the request, 304s too, so a
    // cache in between keeps one copy per encoding and revalidates it.
    answer.fields = "ETag: " + etag + "\r\nCache-Control: no-cache\r\nVary: Accept-Encoding\r\n";
    if (matchesEtag(headers.ifNoneMatch, etag)) {
        answer.status = 304;
        return answer;
    }
    if (packed) {
        answer.fields += "Content-Encoding: gzip\r\n";
        answer.body = file.gzipped;
        answer.file = file.gzippedFile;
    } else {
        answer.body = file.body;
        answer.file = file.bodyFile;
    }
    return answer;
}

}  // namespace tinkserver
