// The run summary written by --report: one JSON object.
//
// The host fills "frames", "scenes", "alerts", "frame_ms" (a frame's whole work, its longest
// but the first as "max_after_first", and its parts "physics", "update" and "draw") and, when drawing, "draw_calls" (over the run, and by the scene
// that was running, under "scenes"), "launch_ms" (from the process's start to the end of its
// first frame, and of the first frame each scene was entered in) and "scene_changes" (the longest
// frame around each scene change); any part of the program adds its own key with add(), which
// is called when the report is written, so the value is whatever it is at the end of the run.
// The host keeps a report only when --report asks for one.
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

// A series of any length in fixed memory: the exact maximum, and a uniform sample of at most
// kKept values (exact while the series is no longer) for the median and the 99th percentile.
// The sample's choices come from a fixed seed, so two runs alike report alike.
class SeriesSample {
public:
    static constexpr size_t kKept = 4096;
    void add(double value);
    uint64_t count() const { return _count; }
    SeriesSummary summary() const;

private:
    std::vector<double> _kept;
    uint64_t _count = 0;
    double _max = 0;
    uint64_t _random = 0x9E3779B97F4A7C15ull;
};

// Fixed memory however long the run: frames are counted and sampled, never kept one by one,
// and the lists (scenes, alerts, scene changes) keep their first kListed entries and count the
// rest under "left_out".
class Report {
public:
    using Writer = std::function<void(rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator)>;
    static constexpr size_t kListed = 4096;
    // Scene names that get their own draw-call series (a game has a few dozen scenes).
    static constexpr size_t kScenesWithDrawCalls = 64;

    // A later add() with the same key replaces the earlier one.
    void add(const std::string& key, Writer writer);

    void noteScene(const std::string& name);
    void noteAlert(const std::string& title, const std::string& message);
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

    uint64_t frames() const { return _frames; }
    // The scene entered last; "" before any.
    const std::string& lastScene() const { return _lastScene; }
    // The scenes entered, in order: the first kListed of them.
    const std::vector<std::string>& scenes() const { return _scenes; }

    std::string toJson() const;
    // Atomic write; false when the file cannot be written.
    bool write(const std::string& path) const;

private:
    // The longest frame from the frame before a scene's entry (its build) to kSceneChangeMs
    // after the entry, or to the frame before the next change's entry.
    struct SceneChange {
        std::string scene;
        uint64_t entered = 0;   // the index of the frame it was entered in
        double enteredAt = -1;  // that frame's end; -1 until it is noted
        double longest = 0;
        bool open = true;
    };
    void noteChangeFrame(SceneChange& change, uint64_t index, double endedAt);

    std::map<std::string, Writer> _extra;
    uint64_t _frames = 0;
    std::string _lastScene;
    std::vector<std::string> _scenes;
    uint64_t _scenesLeftOut = 0;
    std::vector<std::pair<std::string, std::string>> _alerts;
    uint64_t _alertsLeftOut = 0;
    std::vector<SceneChange> _changes;
    uint64_t _changesLeftOut = 0;
    // The last frame noted, which the next scene change counts as its build.
    double _lastFrameMs = 0;
    double _firstFrameEnd = -1;
    // The longest frame but the first, which builds the first scene and so answers to the
    // launch's budget instead.
    double _longestAfterFirst = 0;
    // Scene name -> the end of the first frame it was entered in; set when that frame is noted.
    std::map<std::string, double> _launchByScene;
    std::vector<std::string> _launchPending;
    SeriesSample _frameMs, _physicsMs, _updateMs, _drawMs, _drawCalls;
    std::map<std::string, SeriesSample> _drawCallsByScene;
};

}  // namespace tinktink::desktop
