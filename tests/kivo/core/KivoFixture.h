// A fresh Director for every test: 320 x 480 design points stretched over a 640 x 960 window,
// and helpers to run frames and build a running scene.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivo/core/Director.h"
#include "kivo/scene/Node.h"
#include "kivo/scene/Scene.h"

namespace kivo::testing {

class KivoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::destroyInstance();
        director = Director::getInstance();
        director->setFrameSize(640, 960);
        director->setDesignResolutionSize(320, 480, ResolutionPolicy::EXACT_FIT);
    }
    void TearDown() override { Director::destroyInstance(); }

    void steps(int frames, float dt = 1.0f / 60) {
        for (int i = 0; i < frames; ++i) director->step(dt);
    }
    // A scene that is running once this returns.
    RefPtr<Scene> runScene() {
        RefPtr<Scene> scene = Scene::create();
        director->runWithScene(scene);
        director->step(0);
        return scene;
    }

    Director* director = nullptr;
};

// A node that writes its life-cycle calls and its destruction into a shared log.
class LoggingNode : public Node {
public:
    static RefPtr<LoggingNode> create(std::string name, std::vector<std::string>* log) {
        RefPtr<LoggingNode> node(new LoggingNode());
        node->_label = std::move(name);
        node->_log = log;
        return node;
    }
    void onEnter() override {
        Node::onEnter();
        _log->push_back(_label + ".onEnter");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        _log->push_back(_label + ".onEnterTransitionDidFinish");
    }
    void onExitTransitionDidStart() override {
        Node::onExitTransitionDidStart();
        _log->push_back(_label + ".onExitTransitionDidStart");
    }
    void onExit() override {
        Node::onExit();
        _log->push_back(_label + ".onExit");
    }

protected:
    ~LoggingNode() override { _log->push_back(_label + ".destroyed"); }

private:
    std::string _label;
    std::vector<std::string>* _log = nullptr;
};

}  // namespace kivo::testing
