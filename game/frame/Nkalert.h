// Nkalert: one message box as the game builds it — a title, a message, up to two button labels
// and the callback that hears which button was pressed (true = ok, false = cancel).
#pragma once

#include <functional>
#include <string>

class Nkalert {
public:
    Nkalert() = default;
    Nkalert(std::string title, std::string message, std::string ok, std::string cancel,
            std::function<void(bool)> lambda, bool flipokandcancel = false)
        : _title(std::move(title)),
          _message(std::move(message)),
          _ok(std::move(ok)),
          _cancel(std::move(cancel)),
          _lambda(std::move(lambda)),
          _flipokandcancel(flipokandcancel) {}

    const std::string& title() const { return _title; }
    const std::string& message() const { return _message; }
    const std::string& ok() const { return _ok; }
    const std::string& cancel() const { return _cancel; }
    const std::function<void(bool)>& lambda() const { return _lambda; }
    // True: the buttons are laid out cancel first.
    bool flipokandcancel() const { return _flipokandcancel; }

private:
    std::string _title;
    std::string _message;
    std::string _ok;
    std::string _cancel;
    std::function<void(bool)> _lambda;
    bool _flipokandcancel = false;
};
