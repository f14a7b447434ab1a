// Shared set-up for the label tests: a clean engine, a temporary resource folder, and the
// system's M+ 2p Bold (the face the game's TrueType font is made from).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kivo/core/Director.h"
#include "kivo/io/FileUtils.h"
#include "kivo/render/BMFont.h"
#include "kivo/render/FontFreeType.h"
#include "kivo/render/TextureCache.h"

inline std::string systemRoundedFont() {
    for (const char* candidate :
         {"/usr/share/fonts/opentype/mplus/Mplus2-Bold.otf", "/usr/share/fonts/truetype/mplus/mplus-2p-bold.ttf"}) {
        if (std::filesystem::exists(candidate)) return candidate;
    }
    return "";
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = systemRoundedFont();
        ASSERT_FALSE(font.empty()) << "fonts-mplus is not installed (scripts/install-deps)";
    }
    void TearDown() override {
        kivo::BMFont::purgeCache();
        kivo::FontFreeType::purgeUnused();
        kivo::TextureCache::destroyInstance();
        kivo::FileUtils::destroyInstance();
        kivo::Director::destroyInstance();
    }
    void useScale(float scale) { kivo::Director::getInstance()->setContentScaleFactor(scale); }

    std::string font;
};
