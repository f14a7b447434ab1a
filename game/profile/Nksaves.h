// Nksaves: the save documents on disk, their last good generations, and what happens when a
// document cannot be written.
//
// Generations. Each document "x" keeps its last good generation beside it as "x.lastgood":
// every save first moves the main file there, and only a main file known to be good (read
// whole, or written by us in this run) is moved, so a damaged one never pushes the good one
// out. Reading takes the main file, or the last good generation when the main one is missing
// or damaged, so damage loses at most the last change.
//
// Failed saves (a folder in the way, a read-only or full disk). The newest state of each
// document that could not be written is kept and written again every `retryinterval` seconds,
// when the game goes to the background and when it exits. The first failure of a run of them
// is logged once with its reason, and the player is told once, through the notice the
// application installs; a run ends when every document has been written.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "kivo/base/Value.h"

class Nksaves {
public:
    static Nksaves& shared();
    // Forgets every document's state and the notice (tests only).
    static void resetfortesting();

    // The document `filename` of the writable directory: false when neither the main file nor
    // its last good generation holds one.
    bool read(const std::string& filename, kivo::ValueMap& document);
    // Writes the document, or keeps it for the retries; false when it could not be written now.
    bool write(const std::string& filename, const kivo::ValueMap& document);
    // Writes every kept document again; true when none is left.
    bool retrypending();
    bool haspending() const;

    // Tells the player that progress cannot be saved; answers false when it could not be shown
    // yet (no scene to show it on), and is then asked again at the next retry.
    using Notice = std::function<bool()>;
    void setfailurenotice(Notice notice) { _notice = std::move(notice); }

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
        bool pending = false;
        kivo::ValueMap latest;
    };
    bool writedocument(const std::string& path, Document& document, std::string* why);
    void notefailure(const std::string& path, const std::string& why);
    void updateretrytimer();

    // By full path, since the writable directory may change (tests, --data-dir).
    std::map<std::string, Document> _documents;
    bool _failing = false;
    bool _told = false;
    Notice _notice;
};
