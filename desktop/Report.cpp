/*
 * Collects a run's frame times, scene entries, alerts and draw calls, and turns them into JSON at
 * the end. The note functions only append; what ties the series together is the frame index, which
 * is the position in the vectors noteFrame fills. noteScene stores the index the next noted frame
 * will get, so a scene has to be noted before the frame it is entered in. toJson computes its
 * summaries afresh from the raw series, and write saves its result.
 */
#include "desktop/Report.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "kivo/io/FileUtils.h"

namespace tinktink::desktop {

// Takes a copy because it sorts. The 99th percentile of 150 values is number ceil(148.5) = 149 in
// order, the second largest; with fewer than 100 values it equals the maximum.
SeriesSummary summarise(std::vector<double> values) {
    SeriesSummary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    auto rank = [&](double p) {
        size_t index = size_t(std::ceil(p * double(values.size())));
        return values[std::clamp<size_t>(index, 1, values.size()) - 1];
    };
    size_t n = values.size();
    // An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.p99 = rank(0.99);
    s.max = values.back();
    return s;
}

// The writer runs only in toJson, so whatever it refers to must still exist then.
void Report::add(const std::string& key, Writer writer) { _extra[key] = std::move(writer); }

// These five vectors grow together; toJson relies on their equal length when it uses one index for
// several of them.
void Report::noteFrame(const FrameTimes& ms) {
    _frameMs.push_back(ms.physics + ms.update + ms.draw);
    _physicsMs.push_back(ms.physics);
    _updateMs.push_back(ms.update);
    _drawMs.push_back(ms.draw);
    _frameEnds.push_back(ms.endedAt);
}

void Report::noteDrawCalls(unsigned calls) {
    _drawCalls.push_back(double(calls));
    // Debug starts of kivo's own demo scenes enter no scene of the game's.
    _drawCallsByScene[_scenes.empty() ? std::string("(no scene)") : _scenes.back()].push_back(double(calls));
}

namespace {

rapidjson::Value summaryValue(const std::vector<double>& series,
                              rapidjson::Document::AllocatorType& a) {
    SeriesSummary s = summarise(series);
    rapidjson::Value v(rapidjson::kObjectType);
    v.AddMember("median", s.median, a);
    v.AddMember("p99", s.p99, a);
    v.AddMember("max", s.max, a);
    return v;
}

// A scene is usually built in the frame before the one it is entered in, and its pictures are
// uploaded when it first shows, up to a fade later: a change spans the frame before its entry
// to this long after it (or to the next change).
constexpr double kSceneChangeMs = 1000;

}  // namespace

std::string Report::toJson() const {
    rapidjson::Document doc(rapidjson::kObjectType);
    // Strings are copied into this allocator. AddMember and PushBack move their argument and leave
    // it null, so each value is completed before it is added.
    auto& a = doc.GetAllocator();
    doc.AddMember("frames", uint64_t(_frameMs.size()), a);
    rapidjson::Value scenes(rapidjson::kArrayType);
    for (const std::string& name : _scenes) scenes.PushBack(rapidjson::Value(name.c_str(), a), a);
    doc.AddMember("scenes", scenes, a);
    rapidjson::Value alerts(rapidjson::kArrayType);
    for (const auto& [title, message] : _alerts) {
        rapidjson::Value alert(rapidjson::kObjectType);
        alert.AddMember("title", rapidjson::Value(title.c_str(), a), a);
        alert.AddMember("message", rapidjson::Value(message.c_str(), a), a);
        alerts.PushBack(alert, a);
    }
    doc.AddMember("alerts", alerts, a);
    // Each part is summarised on its own, so the medians of the parts need not add up to the
    // frame's.
    rapidjson::Value frameMs = summaryValue(_frameMs, a);
    frameMs.AddMember("physics", summaryValue(_physicsMs, a), a);
    frameMs.AddMember("update", summaryValue(_updateMs, a), a);
    frameMs.AddMember("draw", summaryValue(_drawMs, a), a);
    doc.AddMember("frame_ms", frameMs, a);
    if (!_drawCalls.empty()) {
        rapidjson::Value drawCalls = summaryValue(_drawCalls, a);
        rapidjson::Value byScene(rapidjson::kObjectType);
        for (const auto& [scene, calls] : _drawCallsByScene)
            byScene.AddMember(rapidjson::Value(scene.c_str(), a), summaryValue(calls, a), a);
        drawCalls.AddMember("scenes", byScene, a);
        doc.AddMember("draw_calls", drawCalls, a);
    }
    if (!_frameEnds.empty()) {
        rapidjson::Value launch(rapidjson::kObjectType), byScene(rapidjson::kObjectType);
        launch.AddMember("first_frame", _frameEnds.front(), a);
        for (size_t i = 0; i < _scenes.size(); ++i) {
            // A scene noted after the last frame has no end time yet, and a scene entered again
            // keeps its first time.
            if (_sceneFrames[i] >= _frameEnds.size() || byScene.HasMember(_scenes[i].c_str())) continue;
            byScene.AddMember(rapidjson::Value(_scenes[i].c_str(), a), rapidjson::Value(_frameEnds[_sceneFrames[i]]), a);
        }
        launch.AddMember("scenes", byScene, a);
        doc.AddMember("launch_ms", launch, a);
    }
    rapidjson::Value changes(rapidjson::kArrayType);
    for (size_t i = 0; i < _scenes.size(); ++i) {
        // With entries at frames 10 and 15, end is 14 and the loop covers 9 to 13. If the next
        // entry is at 11, the entered + 2 keeps end at 11, so frame 10 itself is still covered.
        const size_t entered = _sceneFrames[i];
        // Up to the frame before the next change's entry, where that one's window starts.
        const size_t end = i + 1 < _scenes.size() ? std::max(_sceneFrames[i + 1], entered + 2) - 1 : _frameMs.size();
        double longest = 0;
        for (size_t f = entered > 0 ? entered - 1 : 0; f < std::min(end, _frameMs.size()); ++f) {
            // Testing f > entered first also keeps _frameEnds[entered] from being read when the
            // scene was noted after the last frame.
            if (f > entered && _frameEnds[f] - _frameEnds[entered] > kSceneChangeMs) break;
            longest = std::max(longest, _frameMs[f]);
        }
        rapidjson::Value change(rapidjson::kObjectType);
        change.AddMember("scene", rapidjson::Value(_scenes[i].c_str(), a), a);
        change.AddMember("longest_frame_ms", longest, a);
        changes.PushBack(change, a);
    }
    doc.AddMember("scene_changes", changes, a);
    // Comes last so that the check for an existing key sees all of the host's.
    for (const auto& [key, writer] : _extra) {
        rapidjson::Value value;
        writer(value, a);
        // Extra keys never overwrite the host's own.
        if (doc.HasMember(key.c_str())) continue;
        doc.AddMember(rapidjson::Value(key.c_str(), a), value, a);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool Report::write(const std::string& path) const {
    std::error_code ec;
    // The error_code overload reports failure without throwing.
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return false;
    return kivo::FileUtils::getInstance()->writeStringToFile(toJson(), full.string());
}

}  // namespace tinktink::desktop
