// The run summary written by --report: one JSON object.
//
// The host fills "frames", "scenes", "alerts", "frame_ms" and (when drawing) "draw_calls"; any
// part of the program adds its own key with add(), which is called when the report is written,
// so the value is whatever it is at the end of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace tinktink::desktop {

// Median, 99th percentile and maximum of a series (nearest-rank percentiles; all 0 when empty).
struct SeriesSummary {
    double median = 0;
    double p99 = 0;
    double max = 0;
};
SeriesSummary summarise(std::vector<double> values);

class Report {
public:
    using Writer = std::function<void(rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator)>;

    // A later add() with the same key replaces the earlier one.
    void add(const std::string& key, Writer writer);

    void noteScene(const std::string& name) { _scenes.push_back(name); }
    void noteAlert(const std::string& title, const std::string& message) {
        _alerts.push_back({title, message});
    }
    void noteFrame(double milliseconds) { _frameMs.push_back(milliseconds); }
    void noteDrawCalls(unsigned calls) { _drawCalls.push_back(double(calls)); }

    uint64_t frames() const { return _frameMs.size(); }
    const std::vector<std::string>& scenes() const { return _scenes; }

    std::string toJson() const;
    // Atomic write; false when the file cannot be written.
    bool write(const std::string& path) const;

private:
    std::map<std::string, Writer> _extra;
    std::vector<std::string> _scenes;
    std::vector<std::pair<std::string, std::string>> _alerts;
    std::vector<double> _frameMs;
    std::vector<double> _drawCalls;
};

}  // namespace tinktink::desktop
