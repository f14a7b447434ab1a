/*
 * Reduces a run to a JSON summary of bounded size. During the run the note functions fold each
 * frame, scene entry, alert and draw-call count into running series and capped lists; toJson()
 * then reads that state without changing it, and write() saves the result. The frame counter ties
 * them together: until noteFrame() advances it, it is the index of the frame in progress, so a
 * scene must be noted before the frame it is entered in. Draw calls are credited to whichever
 * scene was noted last.
 */
#include "desktop/Report.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "kivo/io/FileUtils.h"

namespace tinktink::desktop {

// Takes the values by copy because it sorts them; SeriesSample::summary() relies on this to keep
// its sample in place.
SeriesSummary summarise(std::vector<double> values) {
    SeriesSummary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    auto rank = [&](double p) {
        // Nearest rank, counted from 1: 150 values give ceil(148.5) = 149, so values[148]. Ten
        // values give ceil(9.9) = 10, the largest. The clamp keeps the rank inside the vector.
        size_t index = size_t(std::ceil(p * double(values.size())));
        return values[std::clamp<size_t>(index, 1, values.size()) - 1];
    };
    size_t n = values.size();
    // An even count averages the two middle values, so 1, 2, 3, 10 has a median of 2.5, which need
    // not be a value of the series.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.p99 = rank(0.99);
    s.max = values.back();
    return s;
}

SeriesSummary SeriesSample::summary() const {
    SeriesSummary s = summarise(_kept);
    // Once the series outgrows the sample, its largest value may have been dropped from it, so the
    // maximum tracked separately replaces the sample's.
    s.max = _max;
    return s;
}

void SeriesSample::add(double value) {
    // The first value sets the maximum outright, so a series of negative values isn't held at the
    // initial 0.
    _max = _count == 0 ? value : std::max(_max, value);
    ++_count;
    if (_kept.size() < kKept) {
        _kept.push_back(value);
        return;
    }
    // Each value so far stays in the sample with the same chance, kKept / count (reservoir
    // sampling); splitmix64 steps the seed.
    _random += 0x9E3779B97F4A7C15ull;
    uint64_t z = _random;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // _count already includes this value, so the 10000th gets a slot from 0 to 9999 and enters the
    // sample with a chance of 4096 in 10000, replacing the value in that slot.
    const uint64_t slot = z % _count;
    if (slot < kKept) _kept[slot] = value;
}

// The writer is only stored here and runs in toJson(), so whatever it captures by reference must
// live until then.
void Report::add(const std::string& key, Writer writer) { _extra[key] = std::move(writer); }

namespace {

// A scene is usually built in the frame before the one it is entered in, and its pictures are
// uploaded when it first shows, up to a fade later: a change spans the frame before its entry
// to this long after it (or to the next change).
constexpr double kSceneChangeMs = 1000;

template <class T>
void listBounded(std::vector<T>& list, uint64_t& leftOut, T entry) {
    if (list.size() < Report::kListed) {
        list.push_back(std::move(entry));
    } else {
        ++leftOut;
    }
}

}  // namespace

void Report::noteScene(const std::string& name) {
    _lastScene = name;
    listBounded(_scenes, _scenesLeftOut, name);
    // Pending names count towards the cap too, as noteFrame() will move them into the map.
    if (!_launchByScene.count(name) && _launchByScene.size() + _launchPending.size() < kScenesWithDrawCalls)
        _launchPending.push_back(name);
    if (!_changes.empty() && _changes.back().open) {
        // The frame before this entry is the new scene's build, not the old one's, unless the
        // old one was entered in it.
        SceneChange& old = _changes.back();
        // With the old scene entered in frame 10 and this one in frame 11, the last noted frame is
        // 10 and counts for both. With this one in frame 12, frame 11 counts for the new scene
        // alone.
        if (_frames > 0 && _frames - 1 <= old.entered) old.longest = std::max(old.longest, _lastFrameMs);
        old.open = false;
    }
    SceneChange change{.scene = name, .entered = _frames, .longest = _frames > 0 ? _lastFrameMs : 0};
    // The previous change is closed above even when the list is full, so the last one listed still
    // ends at its successor's entry.
    if (_changes.size() < kListed) {
        _changes.push_back(std::move(change));
    } else {
        ++_changesLeftOut;
    }
}

void Report::noteAlert(const std::string& title, const std::string& message) {
    listBounded(_alerts, _alertsLeftOut, {title, message});
}

// Works one frame behind: _lastFrameMs still holds frame index - 1, since the newest frame may yet
// turn out to be the next scene's build.
void Report::noteChangeFrame(SceneChange& change, uint64_t index, double endedAt) {
    // The frame before this one is inside the change for good now.
    if (index > change.entered) change.longest = std::max(change.longest, _lastFrameMs);
    if (index == change.entered) change.enteredAt = endedAt;
    // If the entry frame ended at 5000 ms, a frame ending at 6010 closes the change and its own
    // work is left out.
    if (index > change.entered && endedAt - change.enteredAt > kSceneChangeMs) change.open = false;
}

void Report::noteFrame(const FrameTimes& ms) {
    const double whole = ms.physics + ms.update + ms.draw;
    // Must come before _lastFrameMs and _frames are updated below, as it needs the previous
    // frame's time and this frame's index.
    if (!_changes.empty() && _changes.back().open) noteChangeFrame(_changes.back(), _frames, ms.endedAt);
    if (_frames == 0) _firstFrameEnd = ms.endedAt;
    if (_frames > 0) _longestAfterFirst = std::max(_longestAfterFirst, whole);
    for (const std::string& name : _launchPending) _launchByScene.emplace(name, ms.endedAt);
    _launchPending.clear();
    _frameMs.add(whole);
    _physicsMs.add(ms.physics);
    _updateMs.add(ms.update);
    _drawMs.add(ms.draw);
    _lastFrameMs = whole;
    ++_frames;
}

void Report::noteDrawCalls(unsigned calls) {
    _drawCalls.add(double(calls));
    // Debug starts of kivo's own demo scenes enter no scene of the game's.
    const std::string scene = _lastScene.empty() ? std::string("(no scene)") : _lastScene;
    auto it = _drawCallsByScene.find(scene);
    if (it == _drawCallsByScene.end()) {
        // Scenes past the cap get no series of their own, but their calls are already in the run's
        // total series.
        if (_drawCallsByScene.size() >= kScenesWithDrawCalls) return;
        it = _drawCallsByScene.emplace(scene, SeriesSample()).first;
    }
    it->second.add(double(calls));
}

namespace {

rapidjson::Value summaryValue(const SeriesSample& series, rapidjson::Document::AllocatorType& a) {
    SeriesSummary s = series.summary();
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
    doc.AddMember("frames", _frames, a);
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
    frameMs.AddMember("max_after_first", _longestAfterFirst, a);
    frameMs.AddMember("physics", summaryValue(_physicsMs, a), a);
    frameMs.AddMember("update", summaryValue(_updateMs, a), a);
    frameMs.AddMember("draw", summaryValue(_drawMs, a), a);
    doc.AddMember("frame_ms", frameMs, a);
    if (_drawCalls.count() > 0) {
        rapidjson::Value drawCalls = summaryValue(_drawCalls, a);
        rapidjson::Value byScene(rapidjson::kObjectType);
        for (const auto& [scene, calls] : _drawCallsByScene)
            byScene.AddMember(rapidjson::Value(scene.c_str(), a), summaryValue(calls, a), a);
        drawCalls.AddMember("scenes", byScene, a);
        doc.AddMember("draw_calls", drawCalls, a);
    }
    if (_frames > 0) {
        rapidjson::Value launch(rapidjson::kObjectType), byScene(rapidjson::kObjectType);
        launch.AddMember("first_frame", _firstFrameEnd, a);
        for (const std::string& name : _scenes) {
            auto it = _launchByScene.find(name);
            // Walking _scenes gives order of entry rather than the map's sorted order, so a scene
            // entered again must be skipped here, as must one with no launch time recorded.
            if (it == _launchByScene.end() || byScene.HasMember(name.c_str())) continue;
            byScene.AddMember(rapidjson::Value(name.c_str(), a), rapidjson::Value(it->second), a);
        }
        launch.AddMember("scenes", byScene, a);
        doc.AddMember("launch_ms", launch, a);
    }
    rapidjson::Value changes(rapidjson::kArrayType);
    for (const SceneChange& c : _changes) {
        double longest = c.longest;
        // The one still open has its last frame in hand.
        if (c.open && _frames > c.entered) longest = std::max(longest, _lastFrameMs);
        rapidjson::Value change(rapidjson::kObjectType);
        change.AddMember("scene", rapidjson::Value(c.scene.c_str(), a), a);
        change.AddMember("longest_frame_ms", longest, a);
        changes.PushBack(change, a);
    }
    doc.AddMember("scene_changes", changes, a);
    if (_scenesLeftOut + _alertsLeftOut + _changesLeftOut > 0) {
        rapidjson::Value leftOut(rapidjson::kObjectType);
        leftOut.AddMember("scenes", _scenesLeftOut, a);
        leftOut.AddMember("alerts", _alertsLeftOut, a);
        leftOut.AddMember("scene_changes", _changesLeftOut, a);
        doc.AddMember("left_out", leftOut, a);
    }
    for (const auto& [key, writer] : _extra) {
        rapidjson::Value value;
        // The writer runs even if its key turns out to be taken, and must allocate from the
        // allocator it is given because the value is moved into this document.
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
    // A relative path is resolved against the current directory at the time of writing; the
    // error_code form reports failure without throwing.
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return false;
    return kivo::FileUtils::getInstance()->writeStringToFile(toJson(), full.string());
}

}  // namespace tinktink::desktop
