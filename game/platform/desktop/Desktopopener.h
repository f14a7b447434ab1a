// Desktopopener: hands a web address to the desktop's opener (`xdg-open`), for the browser and
// the web view of the desktop platform side.
//
// Only http and https addresses go out, and the address is one element of the opener's argument
// vector, never a shell command line: an address from the promotion document or a news page can
// neither run a command nor open a local file or another scheme's handler.
#pragma once

#include <string>
#include <vector>

namespace Desktopopener {

// True for "http://" or "https://" (any case) followed by a host, with no space or control
// character anywhere.
bool isopenable(const std::string& url);

// Starts the opener on `url` without waiting for it; false when the address is refused or the
// opener could not be started.
bool open(const std::string& url);

// The web view: in the browser build a view inside the page, over the game, that the player
// closes (a new tab would take the game's focus and pause it); on the desktop the same as open().
bool showinview(const std::string& url);

// An opener that could not be started, or that ended with a failure status (the desktop has no
// browser, say): the address and why, in the opener's own words where it said any.
struct Failure {
    std::string url;
    std::string why;
};
// The failures since the last call, oldest first. They are found aside, as each opener ends,
// and wait here for the main thread, which tells the player.
std::vector<Failure> takefailures();

// The program started by `open` ("xdg-open", looked up on PATH); tests point it at a recorder.
void setcommandfortesting(const std::string& program);

}  // namespace Desktopopener
