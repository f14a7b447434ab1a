/*
 * Brings a real stage to a known state and plays it through injected touches. The random source is
 * seeded before each test; startstage() then builds the scene and runs frames until play has
 * begun, and clearstage() can empty it for exact sums. The other helpers work through the `stage`
 * pointer, so startstage() has to succeed before they are called.
 */
#include "Stagefixture.h"

#include "kivo/scene/Scene.h"

using namespace kivo;

void Stagefixture::SetUp() {
    Gameworld::SetUp();
    Nkrandom::seedforrepeatablerun(7);
}

void Stagefixture::startstage(const std::map<int, bool>& items) {
    Tinksession session(Tinksession::Mode::Mode_normal, false, items, false);
    RefPtr<Scene> scene = SceneGame::createScene(session);
    ASSERT_NE(scene, nullptr);
    Director::getInstance()->runWithScene(scene);
    run(1.0f / 60);
    stage = SceneGame::running();
    ASSERT_NE(stage, nullptr);
    // At most 600 frames, ten seconds, so a countdown that never ends fails the check below
    // instead of hanging. A failed ASSERT here leaves only this function; the calling test goes
    // on.
    for (int frame = 0; frame < 600 && stage->session().state() != Tinksession::State::State_started; ++frame) {
        run(1.0f / 60);
    }
    ASSERT_EQ(stage->session().state(), Tinksession::State::State_started);
}

void Stagefixture::clearstage() {
    // The feed is stopped before the coins are removed, so that no new ones drop in behind the
    // loop.
    stage->stopaddingcoinsifneededrepetition();
    stage->togglephysics(false);
    // A copy of the list, since removing a coin changes the stage's own list during the walk. The
    // references also keep each node alive until the loop ends.
    std::vector<RefPtr<Node>> children = stage->stagenode()->getChildren();
    for (const RefPtr<Node>& child : children) {
        if (auto* coin = dynamic_cast<Streakcoin*>(child.get())) stage->removestreakcoinfromparentnode(coin);
    }
    run(1.0f / 60);
}

std::vector<Streakcoin*> Stagefixture::layrow(int value, int count, float spacing) {
    std::vector<Streakcoin*> coins;
    const Size& size = stage->stagenode()->getContentSize();
    Vec2 at(60, 120);
    for (int k = 0; k < count; ++k) {
        Streakcoin* coin = stage->addonecoinofvalue(value, at);
        coin->setRotation(0);
        coins.push_back(coin);
        // With coins 50 wide and a spacing of 1.1 the step is 55, used both along a row and up to
        // the next one.
        float step = spacing * coin->getContentSize().width;
        at.x += step;
        if (at.x > size.width - 60) {
            at.x = 60;
            at.y += step;
        }
    }
    return coins;
}

Vec2 Stagefixture::screenpoint(const Node* coin) const {
    return stage->stagenode()->convertToWorldSpace(coin->getPosition());
}

void Stagefixture::drag(const std::vector<Streakcoin*>& coins) {
    Director* director = Director::getInstance();
    std::vector<Vec2> points;
    for (const Streakcoin* coin : coins) points.push_back(screenpoint(coin));
    // Needs at least one coin. With exactly one, this is a touch and a lift on the same point.
    director->injectTouchBegan(1, points.front());
    for (size_t k = 1; k < points.size(); ++k) director->injectTouchMoved(1, points[k]);
    director->injectTouchEnded(1, points.back());
}

void Stagefixture::tapcoin(const Streakcoin* coin) { tap(screenpoint(coin)); }

std::map<int, int> Stagefixture::coinsbyvalue() const {
    std::map<int, int> counts;
    for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) {
        auto* coin = dynamic_cast<Streakcoin*>(child.get());
        if (coin && !coin->abouttodisappear() && child->getTag() == SceneGame::Stagetype::Stagetype_tinkcoin)
            ++counts[coin->value()];
    }
    return counts;
}
