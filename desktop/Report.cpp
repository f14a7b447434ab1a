#include "desktop/Report.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "kivo/io/FileUtils.h"

namespace tinktink::desktop {

SeriesSummary summarise(std::vector<double> values) {
    SeriesSummary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    auto rank = [&](double p) {
        size_t index = size_t(std::ceil(p * double(values.size())));
        return values[std::clamp<size_t>(index, 1, values.size()) - 1];
    };
    size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.p99 = rank(0.99);
    s.max = values.back();
    return s;
}

void Report::add(const std::string& key, Writer writer) { _extra[key] = std::move(writer); }

void Report::noteFrame(const FrameTimes& ms) {
    _frameMs.push_back(ms.physics + ms.update + ms.draw);
    _physicsMs.push_back(ms.physics);
    _updateMs.push_back(ms.update);
    _drawMs.push_back(ms.draw);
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

}  // namespace

std::string Report::toJson() const {
    rapidjson::Document doc(rapidjson::kObjectType);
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
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return false;
    return kivo::FileUtils::getInstance()->writeStringToFile(toJson(), full.string());
}

}  // namespace tinktink::desktop
