// Nkvariable: an optional text. Kind 0 means no value; kind 1 carries `text`. The profile hands
// the player's world rank in it; the promotion client's readVariable answers one.
#pragma once

#include <cstdint>
#include <string>

struct Nkvariable {
    static constexpr uint8_t kind_none = 0;
    static constexpr uint8_t kind_text = 1;

    uint8_t kind = kind_none;
    std::string text;

    static Nkvariable none() { return {}; }
    static Nkvariable oftext(std::string value) { return {kind_text, std::move(value)}; }
    bool hastext() const { return kind == kind_text; }
};
