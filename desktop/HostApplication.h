// The seam between the desktop host and what it runs: the game's application object, or the
// kivo demo until the game has a first scene.
//
// The host owns the window, the GL context, the frame loop, input and the report; it calls the
// application at the same moments a phone's engine does. The application reports what the run
// summary needs (scenes entered, alerts shown) through HostContext.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kivo/base/Value.h"
#include "kivo/io/Journal.h"

namespace tinktink::desktop {

class Report;

// What a run's input journal (--record, --replay) asks of the application: values it draws
// from the platform, and the platform's answers, go through here.
class JournalTap {
public:
    virtual ~JournalTap() = default;
    // A value the platform draws (a purchase token, the time of day): while recording, real()
    // is drawn and journaled; while replaying, the journal's next draw of that name is the
    // value and real() is never called.
    virtual std::string draw(const std::string& name, const std::function<std::string()>& real) = 0;
    // A platform answer about to be delivered to the game: recorded, or checked against the
    // recording.
    virtual void callback(const std::string& name, const std::vector<std::string>& args) = 0;
    virtual bool replaying() const = 0;
};

struct HostContext {
    // Display density in dots per inch (--dpi, 320 by default).
    int dpi = 320;
    // Base address of the game's servers; `serverGiven` when the command line named it.
    std::string server;
    bool serverGiven = false;
    // The settings file's contents (keys the application understands), empty when none.
    kivo::ValueMap settings;
    std::string settingsFile;
    std::optional<uint64_t> seed;
    // --scene, "" for the normal start; spelled as in sceneNames() whatever case was typed.
    std::string scene;
    // --autoplay, --mycoin N and --mycoin-level L (0 = as saved).
    bool autoplay = false;
    int mycoin = 0;
    int mycoinLevel = 0;
    // --games N: with --autoplay, the run ends after N results (0 = it does not end by itself).
    int games = 0;
    // --mycoin-skill S (0 = off).
    int mycoinSkill = 0;
    // True without window and GL.
    bool headless = false;
    // The run summary, only with --report (null otherwise); the application may add keys
    // (Report::add).
    Report* report = nullptr;

    // A scene was entered, by its tracking name ("scenes" in the report, in order); empty
    // without a report, as is noteAlert.
    std::function<void(const std::string& trackingName)> noteScene;
    // An alert was shown ("alerts" in the report, in order).
    std::function<void(const std::string& title, const std::string& message)> noteAlert;
    // Ends the run after the current frame, with this exit status.
    std::function<void(int status)> requestQuit;
    // With --record or --replay (null otherwise): where the platform's draws and answers go.
    JournalTap* journal = nullptr;
};

class HostApplication {
public:
    virtual ~HostApplication() = default;

    // Once, as soon as the files are set up and before the window and its GL context are made
    // (a good tenth of a second): work that needs neither starts here and runs meanwhile.
    // Nothing by default.
    virtual void applicationWillStart(const HostContext& host) { (void)host; }
    // Once, after the Director, files and renderer are set up and before the first frame. The
    // application sets the frame interval, the design resolution and runs its first scene. False
    // ends the run (status 1) with `error` printed.
    virtual bool applicationDidFinishLaunching(HostContext& host, std::string* error) = 0;
    // The window lost focus or was minimised; by convention the application stops the Director's
    // frame loop (stopAnimation), and the host then sleeps until something happens.
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // The view's new size in pixels, called before the host sets the Director's frame size, as a
    // phone's engine does: the application tells a real change by comparing with the size in
    // force.
    virtual void applicationScreenSizeChanged(int width, int height) = 0;
    // Once, after the last frame, before the Director goes: the exit status the application
    // needs, non-zero when it could not finish its work (the game: progress not saved).
    virtual int applicationWillTerminate() { return 0; }
    // The state after a frame, for a journal to tell the first frame a replay differs in:
    // equal states hash alike. 0 when there is nothing to compare (nothing is checked then).
    virtual uint64_t stateHash() { return 0; }
    // "--version" prints this.
    virtual std::string version() const = 0;
    // The scenes --scene can start, by the names the report's "scenes" shows. The host accepts
    // them in any letter case, lists them in --help, and refuses any other name (status 2).
    virtual std::vector<std::string> sceneNames() const { return {}; }

    // A journal carries no key: the data folder's files the application keeps secret (keys,
    // and the sealed store, which goes as its read records instead), by path in the folder.
    virtual bool journalLeavesOut(const std::string& relativePath) const {
        (void)relativePath;
        return false;
    }
    // The sealed store of the data folder `folder` as the application would read it, record by
    // record; nothing when it has none. Reads only: no key is made.
    virtual std::vector<kivo::JournalSealed> sealedRecords(const std::string& folder) const {
        (void)folder;
        return {};
    }
    // Settings of the data folder `folder` a journal notes at its start (public values only, as
    // the test store's public key), to tell a replay what it stands in for.
    virtual std::vector<std::pair<std::string, std::string>> journalFolderMeta(const std::string& folder) const {
        (void)folder;
        return {};
    }
    // A replay's data folder `folder` is written and its settings taken from `journal`: the
    // application makes there what the journal left out (a key pair of its own) and points a
    // setting that named the recorded one at it.
    virtual void replayFolderReady(const std::string& folder, const kivo::Journal& journal,
                                   kivo::ValueMap& settings) const {
        (void)folder;
        (void)journal;
        (void)settings;
    }
    // Makes those records the sealed store of `folder` (a replay's new data folder), sealed
    // under a new key of that folder. False, with `why`, when it cannot.
    virtual bool writeSealedRecords(const std::string& folder, const std::vector<kivo::JournalSealed>& records,
                                    std::string* why) const {
        (void)folder;
        if (records.empty()) return true;
        *why = "this application keeps no sealed records";
        return false;
    }
};

}  // namespace tinktink::desktop
