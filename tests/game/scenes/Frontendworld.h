// Scene helpers shared by the title, prepare and shop tests: run a scene, find its nodes by
// name, read the shown alert and press its buttons as a finger would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../Gametestsupport.h"
#include "game/frame/Masterscene.h"
#include "game/profile/Nkourtime.h"
#include "kivo/scene/Label.h"
#include "kivo/scene/Scene.h"
#include "kivo/ui/Button.h"

class Frontendworld : public Gameworld {
protected:
    // Runs `scene` (replacing any running one without a fade) and enters it.
    template <class Layer>
    Layer* show(kivo::RefPtr<kivo::Scene> scene, const std::string& name) {
        kivo::Director* director = kivo::Director::getInstance();
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        director->step(0);
        return dynamic_cast<Layer*>(director->getRunningScene()->getChildByName(name));
    }
    static std::string runningscene() {
        kivo::Scene* scene = kivo::Director::getInstance()->getRunningScene();
        return scene ? scene->getName() : "";
    }
    // True once `name` runs within `seconds` of frames (a scene may pass on quickly).
    bool reaches(const std::string& name, float seconds = 1.0f) {
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            run(1.0f / 60);
            if (runningscene() == name) return true;
        }
        return false;
    }
    // Server time known: real time = device time.
    static void withservertime() { Nkourtime::sharedInstance()->setTheOffset(0); }

    static void collect(kivo::Node* node, const std::function<void(kivo::Node*)>& visit) {
        visit(node);
        for (const kivo::RefPtr<kivo::Node>& child : node->getChildren()) collect(child, visit);
    }
    // The first node of that name under `root`, depth first.
    template <class Kind = kivo::Node>
    static Kind* find(kivo::Node* root, const std::string& name) {
        Kind* found = nullptr;
        collect(root, [&](kivo::Node* node) {
            if (!found && node->getName() == name) found = dynamic_cast<Kind*>(node);
        });
        return found;
    }
    static bool shown(kivo::Node* node) {
        for (; node; node = node->getParent()) {
            if (!node->isVisible()) return false;
        }
        return true;
    }
    static kivo::Vec2 middle(kivo::Node* node) {
        kivo::Size size = node->getContentSize();
        return node->convertToWorldSpace(kivo::Vec2(size.width / 2, size.height / 2));
    }
    void press(kivo::Node* node) {
        ASSERT_NE(node, nullptr);
        tap(middle(node));
    }
    static std::string alerttitle(Masterscene* scene) {
        return scene->alertpopup()->isVisible() ? scene->alertpopup()->currentalert().title() : "";
    }
    // The shown alert's ok (first) or cancel (last) button.
    void pressalert(Masterscene* scene, bool ok) {
        std::vector<kivo::Button*> buttons;
        collect(scene->alertpopup()->container(), [&buttons](kivo::Node* node) {
            if (auto* button = dynamic_cast<kivo::Button*>(node)) buttons.push_back(button);
        });
        ASSERT_FALSE(buttons.empty());
        bool first = ok != scene->alertpopup()->currentalert().flipokandcancel();
        tap(middle(first ? buttons.front() : buttons.back()));
    }
    // Answers every alert with ok, as a player in a hurry would, collecting their titles.
    std::vector<std::string> answerall(Masterscene* scene, bool ok = true) {
        std::vector<std::string> titles;
        for (int i = 0; i < 20 && scene->alertpopup()->isVisible(); ++i) {
            titles.push_back(alerttitle(scene));
            pressalert(scene, ok);
        }
        return titles;
    }
};
