// Newspagewatch: the "new" mark of the news page. The page carries its change time in a
// <meta name="changed" content="YYYY-MM-DD hh:mm:ss"/> of its head (local time); the latest
// change time read is compared with the one the player last opened (the tap time), which is
// kept across runs in Engine's document "e". Answers that arrive after the watch is gone are
// dropped.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kivo/base/Value.h"

namespace kivo {
struct HttpResponse;
}

class Newspagewatch {
public:
    // `changed` is told whenever a change time or a tap time changes.
    explicit Newspagewatch(std::function<void()> changed) : _changed(std::move(changed)) {}

    // Asks the page for its change time; a page without one, or a failed request, changes
    // nothing.
    void checkchangedtimeofhtmlaturl(const std::string& url);
    void handlenewspageanswer(const std::string& url, const kivo::HttpResponse& response);
    // The change time (ms since the epoch) of a page body, false when the page has none.
    static bool changedtimeofhtml(const std::string& body, long long& milliseconds);

    // Takes the latest change time of `url` as opened; false, changing nothing, before any was
    // read.
    bool storeTaptimeForUrl(const std::string& url);
    // Whether a change time of `url` has been read in this run.
    bool hasTaptimeForUrl(const std::string& url) const;
    // A change time newer than the one last opened, or one never opened.
    bool hasNewerContentForUrl(const std::string& url) const;

    // Url -> tap time, milliseconds as a decimal text: the saved form.
    const std::map<std::string, kivo::Value>& taptimes() const { return _taptimes; }
    void settaptimes(std::map<std::string, kivo::Value> taptimes) { _taptimes = std::move(taptimes); }

private:
    std::function<void()> _changed;
    std::map<std::string, kivo::Value> _taptimes;
    std::map<std::string, kivo::Value> _latestchangetimes;
    // Answers of page requests check it, so none reaches a dropped watch.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
