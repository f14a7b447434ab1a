// Raw bytes as one connection of tinktink-server receives them, through the same Exchange and
// Router that serve real sockets. The first byte sets how the rest arrives (in pieces of 1 to
// 64 bytes), so every split of a request is tried. Every answer must be a whole HTTP head, and
// nothing may be answered after a closing one.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "server/ContentStore.h"
#include "server/Exchange.h"
#include "server/Options.h"

namespace {

std::shared_ptr<const tinkserver::ContentSnapshot> fixedContent() {
    auto snapshot = std::make_shared<tinkserver::ContentSnapshot>();
    snapshot->fallbackPromotion = "{}";
    snapshot->promotion[2] = R"({"variables":{"banner":"50"}})";
    snapshot->pages["news.html"] = tinkserver::Page{"application/xhtml+xml; charset=utf-8", "<html/>"};
    return snapshot;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tinkserver::ServerOptions options;
    static const auto content = fixedContent();
    static const tinkserver::Router router([] { return content; }, options);
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    tinkserver::Exchange exchange(router, "127.0.0.1");
    std::string buffer;
    while (!input.empty()) {
        const size_t take = std::min(piece, input.size());
        buffer.append(input.substr(0, take));
        input.remove_prefix(take);
        while (!buffer.empty()) {
            size_t used = 0;
            tinkserver::Reply reply;
            if (exchange.next(buffer, used, reply) == tinkserver::Exchange::Outcome::NeedMore) break;
            check(used > 0 && used <= buffer.size());
            check(reply.head.rfind("HTTP/1.1 ", 0) == 0);
            check(reply.head.size() >= 4 && reply.head.compare(reply.head.size() - 4, 4, "\r\n\r\n") == 0);
            check(!reply.logLine.empty() && reply.logLine.back() == '\n');
            if (reply.close) return 0;
            buffer.erase(0, used);
        }
        // The connection never holds more than a header's worth unanswered.
        check(buffer.size() <= tinkserver::kMaxHeaderBytes);
    }
    return 0;
}
