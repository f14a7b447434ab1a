// What the bridge's tests share: a fresh game world around the Android platform side (writable
// directory, configuration, the kits' stand-ins, a director whose frames drain the callbacks),
// and for the JVM tests the one embedded JVM of the process with the activity class loaded.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/platform/android/Mainthreadqueue.h"
#include "game/platform/android/Nativeadrequests.h"
#include "game/platform/android/NkosPluginAndroid.h"
#include "game/platform/android/kits/Imobilekit.h"
#include "game/platform/android/kits/Nendkit.h"
#include "game/platform/android/kits/Rankerskit.h"
#include "game/profile/Engine.h"
#include "game/util/Appconfig.h"
#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/HttpClient.h"
#include "tests/kivo/io/TempDir.h"

class Bridgeworld : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        datadir = fs::path(datafolder.path()).parent_path();
        kivo::FileUtils::getInstance()->setWritablePath(datadir.string());
        Appconfig& config = Appconfig::shared();
        config.leaderboardids = {"CgkIboardbestscore", "CgkIboardtotalscor"};
        config.imobilepublisherid = "12345";
        config.imobilemediaid = "234567";
        config.imobilespotid = "345678";
        config.nendspotid = "456789";
        config.rankersappid = "rankersappid14";
        imobile::Adsmodule::reset();
        RankersBridge::reset();
        NendInterstitialModule::calls.clear();
        plugin = new NkosPluginAndroid();
        Nkosplugin::setinstancefortesting(std::unique_ptr<Nkosplugin>(plugin));
    }

    void TearDown() override {
        Nkosplugin::setinstancefortesting(nullptr);
        jni::NkNativeImobileView::purge();
        jni::Mainthreadqueue::shared().clear();
        RankersBridge::reset();
        Engine::resetfortesting();
        kivo::HttpClient::destroyInstance();
        kivo::Director::destroyInstance();
        Appconfig::resetfortesting();
        kivo::FileUtils::destroyInstance();
    }

    // One frame: the queued callbacks run.
    static void frame() { kivo::Director::getInstance()->step(1.0f / 60); }

    User* user() { return Engine::sharedInstance()->user(); }

    TempDir datafolder{"tinktink-jni"};
    std::filesystem::path datadir;
    NkosPluginAndroid* plugin = nullptr;
};
