// Nksaves: the save documents on disk, their last good generations, the writer thread behind
// them, and what happens when a document cannot be written or read.
//
// Writing. A save hands the document to kivo's DocumentWriter: the main thread only builds the
// document (Nksavable::dic); turning it into text, writing, fsync and rename happen on the
// writer thread once the application has started it (Gameapplication), so no frame waits for
// the disk. The outcomes come back on the main thread (polled each frame while a write is out).
// Until an outcome says a document is on disk, reading it answers the state handed over.
//
// Generations. Each document "x" keeps its last good generation beside it as "x.lastgood":
// every save first moves the main file there, and only a main file known to be good (read
// whole, or written by us in this run) is moved, so a damaged one never pushes the good one
// out. Reading takes the main file, or the last good generation when the main one is missing
// or damaged, so damage loses at most the last change. A damaged file is never overwritten:
// it is moved aside as "x.damaged-YYYYMMDD-HHMMSS" (UTC) and the player is told once.
//
// Failed saves (a folder in the way, a read-only or full disk). The newest state of each
// document that could not be written is kept and written again every `retryinterval` seconds,
// when the game goes to the background and when it exits. The first failure of a run of them
// is logged once with its reason, and the player is told once, through the notice the
// application installs; a run ends when every document has been written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kivo/base/Value.h"
#include "kivo/io/FileUtils.h"

class Nksaves {
public:
    static Nksaves& shared();
    // Forgets every document's state and the notices (tests only).
    static void resetfortesting();

    // The document `filename` of the writable directory: false when neither the main file nor
    // its last good generation holds one.
    bool read(const std::string& filename, kivo::ValueMap& document);
    // A file given by its full path, as the game last handed it over (the sealed store):
    // the newest text not yet on disk, else the file, never through a symbolic link.
    kivo::FileUtils::DocumentRead readtext(const std::string& fullpath, std::string& text);
    // Hands the document over; false when it is known not to be on disk (a write that failed
    // before, or, without the writer thread, this one).
    bool write(const std::string& filename, kivo::ValueMap document);
    // The same for a file given by its full path and already in its final form (the sealed store).
    bool writetext(const std::string& fullpath, const std::string& text);

    // Takes the writer's outcomes: a document it wrote is settled, one it could not write is
    // kept for the retries. The poll while writes are out calls it; so do tests.
    void collect();
    // Writes every kept document again; true when none is left (queued writes count as written).
    bool retrypending();
    // Retries what failed and waits for the writer: true when everything is on disk. The
    // application calls it when it goes to the background and at exit.
    bool flush();
    // Something handed over is not known to be on disk: queued, being written, or failed.
    bool haspending() const;
    // A write failed and has not been written since.
    bool hasfailed() const;

    // Tells the player that progress cannot be saved; answers false when it could not be shown
    // yet (no scene to show it on), and is then asked again at the next retry.
    using Notice = std::function<bool()>;
    void setfailurenotice(Notice notice) { _notice = std::move(notice); }
    // Tells the player that a damaged save was found and set aside; asked until it answers true.
    void setdamagenotice(Notice notice) { _damagenotice = std::move(notice); }
    // Called on the main thread with the file name of each document once it is on disk.
    using Writtenlistener = std::function<void(const std::string& filename)>;
    void setwrittenlistener(Writtenlistener listener) { _written = std::move(listener); }

    static std::string lastgoodname(const std::string& filename) { return filename + ".lastgood"; }
    // Seconds between two retries of a failed save.
    static constexpr float retryinterval = 5.0f;

    // The exit: a last try for what is still unwritten.
    ~Nksaves();

private:
    Nksaves();
    struct Document {
        // The main file is one we read whole or wrote ourselves.
        bool maingood = false;
        // Handed over and not known to be on disk.
        bool pending = false;
        // The last outcome for it was a failure.
        bool failed = false;
        uint64_t ticket = 0;
        bool istext = false;
        // Shared with the writer while it writes it.
        std::shared_ptr<const kivo::Value> latest;
        std::string latesttext;
        std::string filename;
    };
    bool submit(const std::string& path, Document& document);
    void setaside(const std::string& path);
    void notefailure(const std::string& path, const std::string& why);
    void telldamage();
    void updateschedule();

    // By full path, since the writable directory may change (tests, --data-dir).
    std::map<std::string, Document> _documents;
    bool _failing = false;
    bool _told = false;
    // A damaged save was set aside and the player is still to hear of it; heard of already.
    bool _damagewaiting = false;
    bool _damagetoldonce = false;
    Notice _notice;
    Notice _damagenotice;
    Writtenlistener _written;
};
