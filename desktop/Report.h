// The run summary written by --report: one JSON object.
//
// The host fills "frames", "scenes", "alerts", "frame_ms" (a frame's whole work, and its parts
// "physics", "update" and "draw") and, when drawing, "draw_calls" (over the run, and by the scene
// that was running, under "scenes"), "launch_ms" (from the process's start to the end of its
// first frame, and of the first frame each scene was entered in) and "scene_changes" (the longest
// frame around each scene change); any part of the program adds its own key with add(), which
// is called when the report is written, so the value is whatever it is at the end of the run.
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

    void noteScene(const std::string& name) {
        _scenes.push_back(name);
        _sceneFrames.push_back(_frameMs.size());
    }
    void noteAlert(const std::string& title, const std::string& message) {
        _alerts.push_back({title, message});
    }
    // One frame's work in milliseconds: physics (the worlds' steps), the rest of the update
    // (timers, actions, the game's logic), and drawing (with the screenshot, if any).
    // `endedAt`: milliseconds from the process's start to the end of the frame.
    struct FrameTimes {
        double physics = 0, update = 0, draw = 0;
        double endedAt = 0;
    };
    void noteFrame(const FrameTimes& ms);
    // The draw calls of the frame just noted, counted for the scene entered last.
    void noteDrawCalls(unsigned calls);

    uint64_t frames() const { return _frameMs.size(); }
    const std::vector<std::string>& scenes() const { return _scenes; }

    std::string toJson() const;
    // Atomic write; false when the file cannot be written.
    bool write(const std::string& path) const;

private:
    std::map<std::string, Writer> _extra;
    std::vector<std::string> _scenes;
    // The index of the frame each of _scenes was entered in.
    std::vector<size_t> _sceneFrames;
    std::vector<double> _frameEnds;
    std::vector<std::pair<std::string, std::string>> _alerts;
    std::vector<double> _frameMs, _physicsMs, _updateMs, _drawMs;
    std::vector<double> _drawCalls;
    std::map<std::string, std::vector<double>> _drawCallsByScene;
};

}  // namespace tinktink::desktop
