// A headless game world on the generated "2x" content for benchmarks: a fresh writable
// directory, silent audio, a recording platform side, no reachable server, the phone's design
// size, and every singleton torn down again at the end.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/app/Testworld.h"

struct Benchworld {
    explicit Benchworld(const std::string& name) {
        namespace fs = std::filesystem;
        dir = fs::temp_directory_path() / ("bench-" + name + "-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        Testworld::setupheadless(dir.string(), std::string(TINKTINK_BINARY_DIR) + "/Resources");
    }
    ~Benchworld() {
        Testworld::teardownheadless();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Benchworld(const Benchworld&) = delete;
    Benchworld& operator=(const Benchworld&) = delete;

    std::filesystem::path dir;
};
