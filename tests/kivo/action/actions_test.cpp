// Values of every action and ease at sample points of its progress.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kivo/action/ActionEase.h"
#include "kivo/action/ActionInstant.h"
#include "kivo/action/ActionInterval.h"
#include "kivo/action/Animation.h"
#include "kivo/scene/Sprite.h"
#include "tests/kivo/core/KivoFixture.h"

namespace kivo {
namespace {

using testing::KivoTest;

// What a row reads back from the node.
enum class Reads { POSITION, SCALE, ROTATION, OPACITY };

// One row of the table: prepare gives a fresh node its starting state, make builds the action, and
// reads picks the property that the samples are compared with.
struct IntervalCase {
    std::string name;
    std::function<void(Node&)> prepare;
    std::function<RefPtr<ActionInterval>()> make;
    Reads reads;
    // Progress t and the expected (x, y) — for one-number properties only x is used.
    std::vector<std::tuple<float, float, float>> samples;
};

class IntervalActions : public KivoTest {};

TEST_F(IntervalActions, ValuesAtSampleProgress) {
    // These helpers return setters that copy their numbers, so the rows can hold them after the
    // call that made them has ended.
    auto at = [](float x, float y) { return [=](Node& n) { n.setPosition(x, y); }; };
    auto scaled = [](float sx, float sy) { return [=](Node& n) { n.setScale(sx, sy); }; };
    auto turned = [](float r) { return [=](Node& n) { n.setRotation(r); }; };
    auto opaque = [](uint8_t o) { return [=](Node& n) { n.setOpacity(o); }; };
    // The same curve twice: arch is relative to the start, archAt10 is shifted by (10, 10) for the
    // absolute action. BezierTo from (10, 10) must therefore give BezierBy's values plus 10, such
    // as 25.625 for 15.625 at a quarter.
    const BezierConfig arch{{0, 100}, {100, 100}, {100, 0}};
    const BezierConfig archAt10{{10, 110}, {110, 110}, {110, 10}};

    // To rows end at the given value whatever the start; By rows are relative to it. ScaleBy
    // multiplies, so 1.5 by 2 ends at 3 and stands at 2.25 half-way, and RotateBy is not reduced
    // to one turn: 30 + 720 = 750. In the fades 0.25 * 255 = 63.75 has to read 63, and 255 - 63.75
    // = 191.25 has to read 191.
    const std::vector<IntervalCase> cases = {
        {"MoveTo",
         at(10, 10),
         [] {
             // A quarter of the way from (10, 10) is 10 + 0.25 * 90 = 32.5 and 10 + 0.25 * 40 =
             // 20.
             return MoveTo::create(1, {100, 50});
         },
         Reads::POSITION,
         {{0, 10, 10}, {0.25f, 32.5f, 20}, {0.5f, 55, 30}, {1, 100, 50}}},
        {"MoveBy",
         at(10, 10),
         [] {
             // The duration of 2 plays no part, since update() takes progress from 0 to 1: at 0.5
             // half of (30, -20) has been added to (10, 10), which gives (25, 0).
             return MoveBy::create(2, {30, -20});
         },
         Reads::POSITION,
         {{0, 10, 10}, {0.5f, 25, 0}, {1, 40, -10}}},
        // (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3 with P0 = start.
        {"BezierBy",
         at(0, 0),
         [=] { return BezierBy::create(1, arch); },
         Reads::POSITION,
         {{0, 0, 0}, {0.25f, 15.625f, 56.25f}, {0.5f, 50, 75}, {1, 100, 0}}},
        {"BezierTo",
         at(10, 10),
         [=] { return BezierTo::create(1, archAt10); },
         Reads::POSITION,
         {{0.25f, 25.625f, 66.25f}, {0.5f, 60, 85}, {1, 110, 10}}},
        {"ScaleTo both",
         scaled(1, 1),
         [] { return ScaleTo::create(1, 3); },
         Reads::SCALE,
         {{0, 1, 1}, {0.5f, 2, 2}, {1, 3, 3}}},
        {"ScaleTo each",
         scaled(1, 2),
         [] { return ScaleTo::create(1, 2, 4); },
         Reads::SCALE,
         {{0.25f, 1.25f, 2.5f}, {1, 2, 4}}},
        {"ScaleBy both",
         scaled(1.5f, 1.5f),
         [] { return ScaleBy::create(1, 2); },
         Reads::SCALE,
         {{0.5f, 2.25f, 2.25f}, {1, 3, 3}}},
        {"ScaleBy each",
         scaled(2, 2),
         [] { return ScaleBy::create(1, 2, 0.5f); },
         Reads::SCALE,
         {{0.5f, 3, 1.5f}, {1, 4, 1}}},
        {"RotateTo plain",
         turned(0),
         [] { return RotateTo::create(1, 90); },
         Reads::ROTATION,
         {{0.5f, 45, 0}, {1, 90, 0}}},
        // The short way: from 350 to 10 is 20 degrees forward, ending at 370.
        {"RotateTo across 360",
         turned(350),
         [] { return RotateTo::create(1, 10); },
         Reads::ROTATION,
         {{0.5f, 360, 0}, {1, 370, 0}}},
        {"RotateTo backwards",
         turned(10),
         [] { return RotateTo::create(1, 350); },
         Reads::ROTATION,
         {{0.5f, 0, 0}, {1, -10, 0}}},
        // 270 and -90 are the same direction: no turn at all.
        {"RotateTo same direction",
         turned(270),
         [] { return RotateTo::create(1, -90); },
         Reads::ROTATION,
         {{0.5f, 270, 0}, {1, 270, 0}}},
        // More than a full turn: the start is reduced, keeping its sign.
        {"RotateTo from 400", turned(400), [] { return RotateTo::create(1, 0); }, Reads::ROTATION, {{1, 0, 0}}},
        {"RotateBy",
         turned(30),
         [] { return RotateBy::create(1, 720); },
         Reads::ROTATION,
         {{0.25f, 210, 0}, {1, 750, 0}}},
        // Opacity is truncated, not rounded.
        {"FadeTo",
         opaque(255),
         [] { return FadeTo::create(1, 55); },
         Reads::OPACITY,
         {{0.25f, 205, 0}, {0.5f, 155, 0}, {1, 55, 0}}},
        {"FadeIn",
         opaque(0),
         [] { return FadeIn::create(1); },
         Reads::OPACITY,
         {{0.25f, 63, 0}, {0.999f, 254, 0}, {1, 255, 0}}},
        {"FadeOut", opaque(255), [] { return FadeOut::create(1); }, Reads::OPACITY, {{0.25f, 191, 0}, {1, 0, 0}}},
        // A fade starts from the opacity the node has, not from the extreme.
        {"FadeOut from half",
         opaque(128),
         [] { return FadeOut::create(1); },
         Reads::OPACITY,
         {{0.5f, 64, 0}, {1, 0, 0}}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> node = Node::create();
        // The starting state has to be in place before startWithTarget, because the action
        // measures its way from the values it finds on the node there.
        c.prepare(*node);
        RefPtr<ActionInterval> action = c.make();
        action->startWithTarget(node);
        for (auto [t, x, y] : c.samples) {
            SCOPED_TRACE("t = " + std::to_string(t));
            // Progress is handed over directly, without the ActionManager or any frame time, so
            // the samples hit the exact points of the table.
            action->update(t);
            switch (c.reads) {
                // Positions and angles run into the hundreds and get a wider tolerance than
                // scales, as the rounding error of a float grows with its size.
                case Reads::POSITION:
                    EXPECT_NEAR(node->getPositionX(), x, 1e-3);
                    EXPECT_NEAR(node->getPositionY(), y, 1e-3);
                    break;
                case Reads::SCALE:
                    EXPECT_NEAR(node->getScaleX(), x, 1e-5);
                    EXPECT_NEAR(node->getScaleY(), y, 1e-5);
                    break;
                case Reads::ROTATION: EXPECT_NEAR(node->getRotation(), x, 1e-3); break;
                // Compared exactly, because a tolerance of one would hide the difference between
                // truncating and rounding.
                case Reads::OPACITY: EXPECT_EQ(node->getOpacity(), uint8_t(x)); break;
            }
        }
    }
}

// Two moves on one node, updated in turn. Each may add only its own share to the position it
// finds: if the second wrote its own start plus its own way, the node would be at (0, 25) half-way
// and not at (50, 25).
TEST_F(IntervalActions, MovesRunningTogetherAddUp) {
    RefPtr<Node> node = Node::create();
    RefPtr<MoveBy> right = MoveBy::create(1, {100, 0});
    RefPtr<MoveBy> up = MoveBy::create(1, {0, 50});
    right->startWithTarget(node);
    up->startWithTarget(node);
    right->update(0.5f);
    up->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(50, 25));
    right->update(1);
    up->update(1);
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));
}

// ---- eases ----

struct EaseCase {
    std::string name;
    // The inner action arrives as a plain pointer from a temporary RefPtr that ends with the
    // creating statement, so the ease has to hold a reference of its own.
    std::function<RefPtr<ActionEase>(ActionInterval*)> make;
    std::vector<std::pair<float, float>> samples;  // raw t, eased t
};

class Eases : public KivoTest {};

TEST_F(Eases, ValuesAtSampleProgress) {
    // EaseIn raises t to the rate, 0.25^2 = 0.0625, and EaseOut to its inverse, 0.25^(1/2) = 0.5.
    // EaseInOut does 0.5 * (2t)^rate in the first half, so 0.25 gives 0.125 at rate 2. The elastic
    // formula alone would end at about 1.0005 for t = 1, outside the tolerance, so the ends must
    // be given exactly. The period left out has to act like 0.3.
    const std::vector<EaseCase> cases = {
        {"EaseIn 2",
         [](ActionInterval* a) { return EaseIn::create(a, 2); },
         {{0, 0}, {0.25f, 0.0625f}, {0.5f, 0.25f}, {1, 1}}},
        {"EaseIn 3", [](ActionInterval* a) { return EaseIn::create(a, 3); }, {{0.5f, 0.125f}}},
        {"EaseOut 2",
         [](ActionInterval* a) { return EaseOut::create(a, 2); },
         {{0, 0}, {0.25f, 0.5f}, {0.5f, 0.70710678f}, {1, 1}}},
        // Mirrored halves meeting at (0.5, 0.5).
        {"EaseInOut 2",
         [](ActionInterval* a) { return EaseInOut::create(a, 2); },
         {{0, 0}, {0.25f, 0.125f}, {0.5f, 0.5f}, {0.75f, 0.875f}, {1, 1}}},
        {"EaseInOut 3",
         [](ActionInterval* a) { return EaseInOut::create(a, 3); },
         {{0.25f, 0.0625f}, {0.75f, 0.9375f}}},
        // 2^(-10 t) sin((t - p/4) 2 pi / p) + 1; with p = 0.3 the sine lands on 1/2 at these t.
        {"EaseElasticOut 0.3",
         [](ActionInterval* a) { return EaseElasticOut::create(a, 0.3f); },
         {{0, 0}, {0.1f, 1.25f}, {0.2f, 1.125f}, {0.5f, 1.015625f}, {1, 1}}},
        {"EaseElasticOut default period", [](ActionInterval* a) { return EaseElasticOut::create(a); }, {{0.1f, 1.25f}}},
        // The slow wobble the splash picture uses: the first peak overshoots by about a tenth.
        {"EaseElasticOut 0.65",
         [](ActionInterval* a) { return EaseElasticOut::create(a, 0.65f); },
         {{0.325f, 1.0f + 0.10511205f}}},
        // Elastic in is elastic out turned around: in(t) = 1 - out(1 - t).
        {"EaseElasticIn 0.3",
         [](ActionInterval* a) { return EaseElasticIn::create(a, 0.3f); },
         {{0, 0}, {0.9f, -0.25f}, {0.8f, -0.125f}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> node = Node::create();
        RefPtr<ActionEase> ease = c.make(MoveBy::create(1, {100, 0}));
        ease->startWithTarget(node);
        for (auto [t, eased] : c.samples) {
            SCOPED_TRACE("t = " + std::to_string(t));
            // First the curve by itself, then below its effect on the inner move, so a failure
            // tells which of the two is wrong.
            EXPECT_NEAR(ease->ease(t), eased, 1e-5);
            // The eased progress drives the inner action.
            node->setPosition(0, 0);
            // Started again for each sample, so that the move counts from the origin just set and
            // nothing of the previous sample remains in it.
            ease->startWithTarget(node);
            ease->update(t);
            // Elastic eases leave the range 0 to 1 and the inner action must follow without
            // clamping: 1.25 means x = 125, and -0.25 means x = -25.
            EXPECT_NEAR(node->getPositionX(), 100 * eased, 1e-3);
        }
    }
}

// ---- instants ----

class InstantActions : public KivoTest {};

// The rows share one node and run in order. Show comes after Hide, so that it has something to
// change, and RemoveSelf comes last because it takes the node out of the scene.
TEST_F(InstantActions, DoTheirWorkOnUpdate) {
    RefPtr<Scene> scene = runScene();
    RefPtr<Node> node = Node::create();
    // RemoveSelf needs a parent to be removed from; the local RefPtr keeps the node alive after
    // that for the check.
    scene->addChild(node);
    // Declared before the rows, whose callbacks and checks refer to these variables and are run
    // later in the loop.
    int calls = 0;
    Node* seen = nullptr;

    struct Row {
        RefPtr<Action> action;
        std::function<void()> check;
    };
    std::vector<Row> rows;
    rows.push_back({Hide::create(), [&] { EXPECT_FALSE(node->isVisible()); }});
    rows.push_back({Show::create(), [&] { EXPECT_TRUE(node->isVisible()); }});
    rows.push_back({Place::create({7, 8}), [&] { EXPECT_EQ(node->getPosition(), Vec2(7, 8)); }});
    rows.push_back({CallFunc::create([&] { ++calls; }), [&] { EXPECT_EQ(calls, 1); }});
    rows.push_back({CallFuncN::create([&](Node* n) { seen = n; }), [&] { EXPECT_EQ(seen, node.get()); }});
    rows.push_back({RemoveSelf::create(), [&] { EXPECT_EQ(node->getParent(), nullptr); }});
    // An instant does its work in update(), after startWithTarget has told it which node to act
    // on.
    for (auto& row : rows) {
        row.action->startWithTarget(node);
        row.action->update(1);
        row.check();
    }
}

// ---- frame animation ----

class Animations : public KivoTest {
protected:
    void SetUp() override {
        KivoTest::SetUp();
        // Four bytes per pixel, all 255. The content does not matter, as the frames are told apart
        // by their rectangles.
        texture = Texture2D::createWithPixels(std::vector<uint8_t>(64 * 16 * 4, 255), 64, 16);
        // Four frames of 16 pixels at x = 0, 16, 32 and 48 fill the 64 pixels of width. They share
        // texture and size, so only the offset distinguishes them.
        for (int i = 0; i < 4; ++i)
            frames.push_back(SpriteFrame::createWithTexture(texture, Rect(16.0f * i, 0, 16, 16)));
    }
    // Index of the frame the sprite shows, -1 for none of them.
    int shown(Sprite& sprite) {
        for (size_t i = 0; i < frames.size(); ++i)
            if (sprite.isFrameDisplayed(frames[i])) return int(i);
        return -1;
    }

    RefPtr<Texture2D> texture;
    std::vector<RefPtr<SpriteFrame>> frames;
};

TEST_F(Animations, FrameAtSampleProgress) {
    struct Case {
        std::string name;
        unsigned loops;
        std::vector<float> units;  // delay units per frame (frames 0..2)
        std::vector<std::pair<float, int>> samples;
    };
    // Frames change at their share of the total units. With {1, 1, 1} the splits are at 1/3 and
    // 2/3, so 0.32 still shows frame 0 and 0.34 shows frame 1. With two loops 0.7 is 0.4 of the
    // second round and shows frame 1, while 1 must stay on the last frame and not wrap to frame 0.
    const std::vector<Case> cases = {
        {"even frames", 1, {1, 1, 1}, {{0, 0}, {0.32f, 0}, {0.34f, 1}, {0.67f, 2}, {1, 2}}},
        // The middle frame lasts twice as long: split points at 1/4 and 3/4.
        {"long middle frame", 1, {1, 2, 1}, {{0.2f, 0}, {0.26f, 1}, {0.7f, 1}, {0.76f, 2}}},
        // Two loops: the second half starts again at frame 0.
        {"two loops", 2, {1, 1, 1}, {{0.1f, 0}, {0.4f, 2}, {0.5f, 0}, {0.7f, 1}, {1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Animation> animation = Animation::create();
        for (size_t i = 0; i < c.units.size(); ++i) animation->addSpriteFrame(frames[i], c.units[i]);
        // Delay and loops are set before Animate is created, since its duration is made from them.
        animation->setDelayPerUnit(0.1f);
        animation->setLoops(c.loops);
        RefPtr<Animate> animate = Animate::create(animation);
        float units = 0;
        for (float u : c.units) units += u;
        // Seconds per unit times units times loops: the long middle frame gives 0.1 * 4 = 0.4, the
        // two loops 0.1 * 3 * 2 = 0.6.
        EXPECT_NEAR(animate->getDuration(), 0.1f * units * float(c.loops), 1e-6);
        // Starts on frame 3, which no row uses, so a frame from 0 to 2 can only come from the
        // animation.
        RefPtr<Sprite> sprite = Sprite::createWithSpriteFrame(frames[3]);
        animate->startWithTarget(sprite);
        for (auto [t, frame] : c.samples) {
            SCOPED_TRACE("t = " + std::to_string(t));
            animate->update(t);
            EXPECT_EQ(shown(*sprite), frame);
        }
    }
}

// The frame to restore is the one the sprite had when the animation started, here 3, and it comes
// back in stop(). Without the setting the last animated frame, 1, stays.
TEST_F(Animations, RestoresTheOriginalFrameWhenAsked) {
    for (bool restore : {false, true}) {
        RefPtr<Animation> animation = Animation::createWithSpriteFrames({frames[0], frames[1]}, 0.1f);
        animation->setRestoreOriginalFrame(restore);
        RefPtr<Sprite> sprite = Sprite::createWithSpriteFrame(frames[3]);
        RefPtr<Animate> animate = Animate::create(animation);
        animate->startWithTarget(sprite);
        animate->update(1);
        animate->stop();
        EXPECT_EQ(shown(*sprite), restore ? 3 : 1);
    }
}

// A plain Node has no frame to set. There is nothing to compare: the test passes if starting,
// updating and stopping get through without a crash.
TEST_F(Animations, AnimateOnAPlainNodeDoesNothing) {
    RefPtr<Node> node = Node::create();
    RefPtr<Animate> animate = Animate::create(Animation::createWithSpriteFrames({frames[0]}, 0.1f));
    animate->startWithTarget(node);
    animate->update(0.5f);
    animate->update(1);
    animate->stop();
}

// ---- clone and reverse ----

class CloneAndReverse : public KivoTest {};

TEST_F(CloneAndReverse, ReversedActionsUndoTheOriginal) {
    struct Case {
        std::string name;
        std::function<RefPtr<FiniteTimeAction>()> make;
    };
    // Each action, then its reverse, must bring the node back where it started.
    const std::vector<Case> cases = {
        {"MoveBy",
         [] {
             return MoveBy::create(1, {30, -20});
         }},
        {"BezierBy",
         [] {
             // The curve ends (100, 0) from its start, so the reverse has to travel (-100, 0) and
             // not merely play its points with the signs changed.
             return BezierBy::create(1, {{0, 100}, {100, 100}, {100, 0}});
         }},
        {"ScaleBy", [] { return ScaleBy::create(1, 2, 4); }},
        {"RotateBy", [] { return RotateBy::create(1, 135); }},
        {"Sequence",
         [] {
             // Three properties change one after the other, so the reverse must undo every child
             // and not just the last one.
             return Sequence::create(MoveBy::create(1, {10, 0}), RotateBy::create(1, 90), ScaleBy::create(1, 2));
         }},
        {"Spawn",
         [] {
             // The children last 1 and 0.5, so at half progress the scale is finished while the
             // move is still under way. Both must have taken full effect at the end.
             return Spawn::create(MoveBy::create(1, {10, 5}), ScaleBy::create(0.5f, 3));
         }},
        {"Repeat",
         [] {
             // Three rounds add up to (9, 12), and the reverse must repeat as often to take it all
             // back.
             return Repeat::create(MoveBy::create(0.5f, {3, 4}), 3);
         }},
        {"EaseIn",
         [] {
             return EaseIn::create(MoveBy::create(1, {10, 0}), 3);
         }},
        {"EaseElasticOut", [] { return EaseElasticOut::create(RotateBy::create(1, 45)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> node = Node::create();
        // The start differs from a new node's defaults in position, scale and rotation, so a
        // reverse that merely reset the node would be caught.
        node->setPosition(5, 5);
        node->setScale(1.5f);
        node->setRotation(10);
        RefPtr<FiniteTimeAction> forward = c.make();
        // Made before the forward action has run, so the reverse cannot rely on anything recorded
        // during a run.
        RefPtr<Action> backward = forward->reverse();
        // A null pointer is how an action says that it has no reverse; the loop below would
        // dereference it.
        ASSERT_TRUE(backward);
        for (Action* a : {static_cast<Action*>(forward.get()), backward.get()}) {
            a->startWithTarget(node);
            // Stopping half-way first makes the composites pass through an inner state, instead of
            // jumping to the end in one update.
            a->update(0.5f);
            a->update(1);
            a->stop();
        }
        EXPECT_NEAR(node->getPositionX(), 5, 1e-3);
        EXPECT_NEAR(node->getPositionY(), 5, 1e-3);
        EXPECT_NEAR(node->getScaleX(), 1.5f, 1e-5);
        EXPECT_NEAR(node->getScaleY(), 1.5f, 1e-5);
        EXPECT_NEAR(node->getRotation(), 10, 1e-3);
    }
}

TEST_F(CloneAndReverse, PairsAndActionsWithoutReverse) {
    EXPECT_TRUE(dynamic_cast<FadeOut*>(FadeIn::create(1)->reverse().get()));
    EXPECT_TRUE(dynamic_cast<FadeIn*>(FadeOut::create(1)->reverse().get()));
    EXPECT_TRUE(dynamic_cast<Hide*>(Show::create()->reverse().get()));
    EXPECT_TRUE(dynamic_cast<Show*>(Hide::create()->reverse().get()));
    // The reverse of an EaseIn stays an EaseIn but takes the inverse rate, so 4 becomes 1/4. The
    // elastic eases below change class instead, Out into In.
    RefPtr<Action> easeBack = EaseIn::create(MoveBy::create(1, {1, 0}), 4)->reverse();
    ASSERT_TRUE(dynamic_cast<EaseIn*>(easeBack.get()));
    EXPECT_FLOAT_EQ(static_cast<EaseIn*>(easeBack.get())->getRate(), 0.25f);
    EXPECT_TRUE(dynamic_cast<EaseElasticIn*>(EaseElasticOut::create(MoveBy::create(1, {1, 0}))->reverse().get()));
    // Absolute targets and callbacks cannot be undone; a sequence holding one cannot either.
    EXPECT_FALSE(MoveTo::create(1, {1, 1})->reverse());
    EXPECT_FALSE(BezierTo::create(1, {})->reverse());
    EXPECT_FALSE(CallFunc::create([] {})->reverse());
    // The move in front could be undone by itself, yet the whole sequence gives null and not a
    // partial reverse.
    EXPECT_FALSE(Sequence::create(MoveBy::create(1, {1, 0}), CallFunc::create([] {}))->reverse());
}

// Both are started on different nodes before either is updated. If the clone shared children with
// the original, starting it would have pointed them at the second node and the original's update
// would move that one.
TEST_F(CloneAndReverse, ClonesAreIndependent) {
    RefPtr<Sequence> original = Sequence::create(MoveBy::create(1, {10, 0}), FadeTo::create(1, 0));
    original->setTag(7);
    RefPtr<Action> copy = original->clone();
    EXPECT_NE(copy.get(), original.get());
    EXPECT_FLOAT_EQ(static_cast<FiniteTimeAction*>(copy.get())->getDuration(), 2);
    RefPtr<Node> a = Node::create(), b = Node::create();
    original->startWithTarget(a);
    copy->startWithTarget(b);
    // Jumps to the end without a step in the first half. The move still has to be completed, which
    // the position shows, and the fade as well, which the opacity shows at the end.
    original->update(1);
    EXPECT_EQ(a->getPosition(), Vec2(10, 0));
    EXPECT_EQ(b->getPosition(), Vec2(0, 0));
    // A quarter of the total of 2 seconds is half of the first child, so 5 of the 10 units.
    copy->update(0.25f);
    EXPECT_EQ(b->getPosition(), Vec2(5, 0));
    EXPECT_EQ(a->getOpacity(), 0);
}

}  // namespace
}  // namespace kivo
