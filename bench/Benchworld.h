// A headless game world on the generated "2x" content for benchmarks: a fresh writable
// directory, silent audio, a recording platform side, no reachable server, the phone's design
// size, and every singleton torn down again at the end.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/app/Appconfig.h"
#include "game/app/Gameapplication.h"
#include "game/platform/Nkospluginrecorder.h"
#include "game/profile/Engine.h"
#include "kivo/core/Director.h"
#include "kivo/io/AudioEngine.h"
#include "kivo/io/Device.h"
#include "kivo/io/FileUtils.h"
#include "kivo/render/SpriteFrameCache.h"
#include "kivo/render/TextureCache.h"

struct Benchworld {
    explicit Benchworld(const std::string& name) {
        namespace fs = std::filesystem;
        dir = fs::temp_directory_path() / ("bench-" + name + "-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        kivo::FileUtils::getInstance()->setWritablePath(dir.string());
        kivo::FileUtils::getInstance()->setSearchPaths({std::string(TINKTINK_BINARY_DIR) + "/Resources"});
        kivo::AudioEngine::useSilentBackend();
        kivo::Device::setDPI(320);
        Nkosplugin::setinstancefortesting(std::make_unique<Nkospluginrecorder>());
        // Nothing listens on port 9 of loopback: every server request fails fast.
        Appconfig::shared().setserverbase("http://127.0.0.1:9");
        Gameapplication::setupresolution();
        kivo::Director::getInstance()->setFrameSize(640, 1136);
    }
    ~Benchworld() {
        kivo::Director::destroyInstance();
        kivo::SpriteFrameCache::destroyInstance();
        kivo::TextureCache::destroyInstance();
        kivo::AudioEngine::destroyInstance();
        Engine::resetfortesting();
        Nkosplugin::setinstancefortesting(nullptr);
        Appconfig::resetfortesting();
        kivo::FileUtils::destroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Benchworld(const Benchworld&) = delete;
    Benchworld& operator=(const Benchworld&) = delete;

    std::filesystem::path dir;
};
