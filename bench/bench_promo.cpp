// A hostile promotion document against the real host, with a window (SDL's offscreen driver):
// a stand-in promotion server in this process answers with a document at every limit the
// game's reader has — pictures of 4096 pixels a side and a row of 1024 ones (far past the
// pixel budget), sixty-four screen patterns that match every scene and cost nearly the most
// their automata may, each screen full of buttons, cycles, pictures and ticker bands laid over
// the whole screen. The built-in player then goes from the title through a whole game to the
// receipt, so that every scene of a play prepares its promotion screen while the document's
// pictures decode.
//
// The anchor is the same run against an empty document. Counters, from the host's report:
// longest_frame_ms (the longest frame but the first, which builds the first scene and answers
// to the launch's budget), first_frame_ms, p99_frame_ms, and promotion_loaded (1 when the
// hostile document was taken, as it should be: it is within every limit it is refused at).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Hostprocess.h"
#include "game/promo/Nkpromodocument.h"
#include "kivo/io/Codec.h"
#include "kivo/io/Image.h"

namespace {

using hostprocess::kHost;

std::string pngbase64(int side) {
    kivo::Image image;
    std::vector<uint8_t> pixels(size_t(side) * side * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 200, pixels[i + 3] = 160;
    image.initWithRawData(std::move(pixels), side, side);
    return kivo::base64Encode(image.encodePNG());
}

std::string button(const std::string& picture) {
    return R"({"off": ")" + picture + R"(", "on": ")" + picture +
           R"(", "pos": {"relation": 9}, "target": {"type": "url", "target": "https://example.org/"}})";
}

template <class Make>
std::string list(int count, Make make) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + make(i);
    return out + "]";
}

std::string hostiledocument() {
    const Nkpromolimits& limits = Nkpromodocument::kLimits;
    const std::string huge = pngbase64(4096), large = pngbase64(1024), small = pngbase64(64);
    std::string images = "{";
    for (int i = 0; i < int(limits.pictures); ++i) {
        const std::string& data = i < 8 ? huge : i < 40 ? large : small;
        images += (i ? "," : "") + std::string("\"p") + std::to_string(i) + R"(": {"data": ")" + data + "\"}";
    }
    images += "}";
    const int items = int(limits.itemsperlist);
    // 110 different characters a line, different on every line: each is a glyph to lay out.
    auto text = [](int line) {
        std::string out;
        for (int c = 0; c < 110; ++c) {
            const unsigned cp = 0x4E00 + unsigned(line) * 110 + unsigned(c);
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
        return out;
    };
    const std::string screen =
        R"({"buttons": )" + list(items, [](int i) { return button("p" + std::to_string(8 + i % 32)); }) +
        R"(, "images": )" +
        list(items, [](int i) { return R"({"image": "p)" + std::to_string(i % 64) + R"(", "blink": "yes"})"; }) +
        R"(, "cyclebuttons": )" +
        list(8,
             [](int) {
                 return R"({"frametime": "0.1", "buttons": )" +
                        list(32, [](int i) { return button("p" + std::to_string(i)); }) + "}";
             }) +
        R"(, "telops": )" +
        list(4,
             [&text, &limits](int band) {
                 return R"({"pos": {"relation": 4}, "h": ")" + std::to_string(limits.telopheight) +
                        R"(", "bgcolor": {"r": "0", "g": "0", "b": "1", "a": "1"}, "texts": )" +
                        list(8,
                             [&text, band](int i) {
                                 return R"({"string": ")" + text(band * 8 + i) +
                                        R"(", "pps": "1000", "textcolor": {"r": "1", "g": "1", "b": "1", "a": "1"}})";
                             }) +
                        "}";
             }) +
        "}";
    // Every pattern matches every scene, each padded to the most the document's patterns may
    // cost together.
    const size_t padding = limits.patternstates / limits.screens - 16;
    std::string screens = "{";
    for (int i = 0; i < int(limits.screens); ++i) {
        screens += (i ? "," : "") + std::string("\".*|") + std::to_string(i) + "a{" + std::to_string(padding) +
                   "}\": " + screen;
    }
    screens += "}";
    return R"({"variables": {"banner": "100"}, "images": )" + images + R"(, "screens": )" + screens + "}";
}

struct Figures {
    bool ok = false;
    std::string failure;
    double longest = 0, first = 0, p99 = 0;
    bool loaded = false;
};

// One autoplayed game from the title against a promotion server answering `document`.
Figures play(const std::string& document) {
    Figures figures;
    httplib::Server server;
    server.Get("/", [&document](const httplib::Request&, httplib::Response& response) {
        response.set_content(document, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    char pattern[] = "/tmp/tinktink-promobench-XXXXXX";
    if (!mkdtemp(pattern)) {
        server.stop();
        serving.join();
        figures.failure = "no scratch directory";
        return figures;
    }
    const std::string dir = pattern, report = dir + "/report.json";
    hostprocess::Run run = hostprocess::run(
        {kHost, "--server", "http://127.0.0.1:" + std::to_string(port), "--scene", "title", "--autoplay", "--games",
         "1", "--unpaced", "--seed", "5", "--data-dir", dir + "/data", "--report", report},
        true);
    server.stop();
    serving.join();
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!run.ok) {
        figures.failure = run.failure;
        return figures;
    }
    rapidjson::Document json;
    json.Parse(text.str().c_str());
    if (json.HasParseError() || !json.IsObject() || !json.HasMember("frame_ms")) {
        figures.failure = "the host wrote no report";
        return figures;
    }
    figures.ok = true;
    figures.longest = json["frame_ms"]["max_after_first"].GetDouble();
    figures.p99 = json["frame_ms"]["p99"].GetDouble();
    figures.first = json["launch_ms"]["first_frame"].GetDouble();
    figures.loaded = json.HasMember("promotion") && json["promotion"].HasMember("document") &&
                     std::string(json["promotion"]["document"].GetString()) == "loaded";
    return figures;
}

// Arguments: 0 the empty document (the anchor), 1 the hostile one.
void BM_PromotionDocument(benchmark::State& state) {
    if (const std::string why = hostprocess::missing(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string document = state.range(0) == 1 ? hostiledocument() : "{}";
    Figures figures;
    for (auto _ : state) figures = play(document);
    if (!figures.ok) {
        state.SkipWithError(figures.failure.c_str());
        return;
    }
    state.counters["longest_frame_ms"] = figures.longest;
    state.counters["p99_frame_ms"] = figures.p99;
    state.counters["first_frame_ms"] = figures.first;
    state.counters["promotion_loaded"] = figures.loaded ? 1 : 0;
    state.counters["document_MB"] = double(document.size()) / (1 << 20);
    state.SetLabel(state.range(0) == 1 ? "hostile" : "empty");
}
BENCHMARK(BM_PromotionDocument)->ArgName("hostile")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
