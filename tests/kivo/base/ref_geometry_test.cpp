/*
 * Pins down shared ownership through RefPtr, the order in which affine transforms combine, and the
 * treatment of edges in Rect. Each test stands alone and works on small values that can be checked
 * by hand.
 */
#include "kivo/base/Geometry.h"
#include "kivo/base/Ref.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Tracks how many instances exist through a counter owned by the test, which has to outlive them.
struct Counted : kivo::Ref {
    explicit Counted(int* alive) : alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int* alive;
};

}  // namespace

TEST(RefPtr, LastOwnerDeletes) {
    int alive = 0;
    {
        kivo::RefPtr<Counted> a = kivo::makeRef<Counted>(&alive);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        kivo::RefPtr<Counted> b = a;
        kivo::RefPtr<kivo::Ref> base = b;
        // One object, three owners: a, b and base, the last through the base class.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        a.reset();
        b = nullptr;
        EXPECT_EQ(alive, 1);
        // A raw pointer to a live object can be adopted again.
        Counted* raw = static_cast<Counted*>(base.get());
        // The count lives in the object, so a second RefPtr made from a raw pointer joins the
        // existing owners, and base can then let go.
        kivo::RefPtr<Counted> again(raw);
        base.reset();
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(AffineTransform, ConcatAppliesFirstThenSecond) {
    using namespace kivo;
    AffineTransform local = AffineTransform::IDENTITY.translate(10, 0).scale(2, 2);
    AffineTransform parent = AffineTransform::IDENTITY.translate(100, 50);
    AffineTransform world = local.concat(parent);
    // Scale comes first, then the local move, then the parent: (1, 1) becomes (2, 2), (12, 2) and
    // (112, 52). Moving before scaling would give x = 122.
    EXPECT_EQ(world.apply(Vec2{1, 1}), (Vec2{112, 52}));
    Vec2 back = world.invert().apply(Vec2{112, 52});
    EXPECT_TRUE(back.fuzzyEquals({1, 1}, 1e-4f));

    AffineTransform quarter = AffineTransform::IDENTITY.rotate(std::numbers::pi_v<float> / 2);
    EXPECT_TRUE(quarter.apply(Vec2{1, 0}).fuzzyEquals({0, 1}, 1e-6f));
    Rect box = quarter.apply(Rect{0, 0, 2, 1});
    EXPECT_NEAR(box.size.width, 1, 1e-5);
    EXPECT_NEAR(box.size.height, 2, 1e-5);
}

TEST(Rect, EdgesAreInside) {
    kivo::Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.containsPoint({10, 10}));
    EXPECT_FALSE(r.containsPoint({10.01f, 5}));
    EXPECT_TRUE(r.intersectsRect({10, 10, 5, 5}));
    // The union spans x from -5 to 10 and y from 0 to 10, hence width 15 and height 10.
    EXPECT_EQ(r.unionWithRect({-5, 2, 1, 1}), (kivo::Rect{-5, 0, 15, 10}));
}
