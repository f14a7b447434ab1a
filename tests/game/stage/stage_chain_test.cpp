// Chains drawn by injected touches: joining, release, cash-in, conversion and splits.
#include "Stagefixture.h"
#include "game/profile/User.h"
#include "game/stage/Chainrules.h"
#include "game/stage/Mycoin.h"
#include "kivo/scene/DrawNode.h"

using namespace kivo;

// The worked examples: what a released chain scores and what it leaves on the stage.
TEST_F(Stagefixture, ReleasedChainsScoreAndConvertAsTheRulesSay) {
    // Each score is the chain's sum times its multiplier: three 10s give 30 x 2 = 60, and twelve
    // 1s give 12 x 7 = 84. Coins that do not fill a conversion group are lost, so 49 ones leave
    // four 10s and the other nine go, while 50 ones become a single 50.
    struct Case {
        int value;
        int length;
        int score;
        std::map<int, int> left;  // ordinary coins on the stage afterwards, by value
    };
    const Case cases[] = {
        {10, 3, 60, {}},
        {1, 4, 12, {}},
        {1, 12, 84, {{10, 1}}},  // ten become one 10-yen coin, two are flung away
        {5, 2, 10, {{10, 1}}},
        {500, 3, 10500, {}},
        {1, 2, 0, {{1, 2}}},  // a chain of two that does not convert stays
        {500, 2, 0, {{500, 2}}},
        {1, 49, 49 * 7, {{10, 4}}},
        {1, 50, 50 * 7, {{50, 1}}},
        {100, 5, 500 * 4, {{500, 1}}},
    };
    startstage();
    for (const Case& c : cases) {
        // A converted coin left over from the last case would otherwise turn up in this case's
        // coinsbyvalue().
        clearstage();
        // All cases share one session, so the score keeps adding up and only the difference
        // belongs to this chain.
        int before = stage->session().score();
        drag(layrow(c.value, c.length));
        EXPECT_EQ(stage->session().score() - before, c.score) << c.length << " x " << c.value;
        EXPECT_EQ(coinsbyvalue(), c.left) << c.length << " x " << c.value;
        // The streak must be empty even after a chain of two that scored nothing and left its
        // coins in place.
        EXPECT_TRUE(stage->streak().empty());
    }
}

TEST_F(Stagefixture, ACoinJoinsWithinOneAndAThirdWidthsOfAnyChainCoin) {
    startstage();
    clearstage();
    auto* a = stage->addonecoinofvalue(10, Vec2(80, 150));
    // The offsets are given in coin widths, so they bracket the reach between 1.34 and 1.36 widths
    // whatever size the coin has.
    float width = a->getContentSize().width;
    // b is just inside a's reach; c is inside a's reach but out of b's; d is just out of both.
    auto* b = stage->addonecoinofvalue(10, Vec2(80 + 1.34f * width, 150));
    // From b this is 1.34 x the square root of 2, about 1.9 widths. c can join only because the
    // reach is also measured from a, not just from the chain's last coin.
    auto* c = stage->addonecoinofvalue(10, Vec2(80, 150 + 1.34f * width));
    auto* d = stage->addonecoinofvalue(10, Vec2(80 - 1.36f * width, 150 - 0.0f));
    // It lies 1.34 widths from both b and c, so distance cannot be what keeps it out; its value
    // is.
    auto* other = stage->addonecoinofvalue(5, Vec2(80 + 1.34f * width, 150 + 1.34f * width));
    Director* director = Director::getInstance();
    director->injectTouchBegan(1, screenpoint(a));
    // b is visited before c, so b is the chain's last coin when c is tried. The path then ends on
    // two coins that are already in the chain.
    for (Node* coin : {static_cast<Node*>(b), static_cast<Node*>(c), static_cast<Node*>(d), static_cast<Node*>(other),
                       static_cast<Node*>(a), static_cast<Node*>(b)}) {
        director->injectTouchMoved(1, screenpoint(coin));
    }
    // Dragging back over a and b adds neither again; d is too far, `other` has another value.
    ASSERT_EQ(stage->streak().size(), 3u);
    EXPECT_EQ(stage->streak()[2], c);
    // The finger lifts over b, the middle of the chain, and the whole chain still cashes in: 30 x
    // 2 = 60.
    director->injectTouchEnded(1, screenpoint(b));
    EXPECT_EQ(stage->session().score(), 60);
}

TEST_F(Stagefixture, ASecondFingerDuringADragIsIgnored) {
    startstage();
    clearstage();
    auto coins = layrow(10, 3);
    auto strangers = layrow(50, 3);
    Director* director = Director::getInstance();
    director->injectTouchBegan(1, screenpoint(coins[0]));
    director->injectTouchMoved(1, screenpoint(coins[1]));
    // Finger 2 makes a complete gesture over three equal coins that could form a chain of their
    // own. Neither its moves nor its release may touch the chain that finger 1 holds.
    director->injectTouchBegan(2, screenpoint(strangers[0]));
    director->injectTouchMoved(2, screenpoint(strangers[1]));
    director->injectTouchEnded(2, screenpoint(strangers[1]));
    EXPECT_EQ(stage->streak().size(), 2u);
    director->injectTouchMoved(1, screenpoint(coins[2]));
    director->injectTouchEnded(1, screenpoint(coins[2]));
    EXPECT_EQ(stage->session().score(), 60);
    EXPECT_EQ(coinsbyvalue(), (std::map<int, int>{{50, 3}}));
}

TEST_F(Stagefixture, ADoubleTapWithinHalfASecondSplitsTheCoin) {
    startstage();
    clearstage();
    auto* coin = layrow(500, 1)[0];
    tapcoin(coin);
    run(0.6f);
    tapcoin(coin);  // too late: a new first tap
    EXPECT_EQ(coinsbyvalue(), (std::map<int, int>{{500, 1}}));
    run(0.3f);
    // This comes 0.3 s after the second tap, which counted as a new first tap, so the two make a
    // pair and the 500 becomes five 100s.
    tapcoin(coin);
    EXPECT_EQ(coinsbyvalue(), (std::map<int, int>{{100, 5}}));
    EXPECT_EQ(stage->session().reverseconversionsremaining(), 1);
    EXPECT_EQ(stage->session().result().figure(Resultfigure::splitpenalty), 2000);
    // The pieces cannot be touched for half a second.
    std::vector<Streakcoin*> pieces;
    for (const RefPtr<Node>& child : stage->stagenode()->getChildren()) {
        // The coin that was split may still be a child of the stage while it goes away, so coins
        // on their way out are skipped.
        if (auto* piece = dynamic_cast<Tinkcoin*>(child.get()); piece && !piece->abouttodisappear()) {
            pieces.push_back(piece);
        }
    }
    ASSERT_EQ(pieces.size(), 5u);
    for (Streakcoin* piece : pieces) EXPECT_FALSE(static_cast<Tinkcoin*>(piece)->touchable());
    run(0.55f);
    for (Streakcoin* piece : pieces) EXPECT_TRUE(static_cast<Tinkcoin*>(piece)->touchable());
}

TEST_F(Stagefixture, ACoinTakenOffTheStageMidChainResetsTheChain) {
    startstage();
    clearstage();
    auto coins = layrow(10, 3);
    Director* director = Director::getInstance();
    director->injectTouchBegan(1, screenpoint(coins[0]));
    director->injectTouchMoved(1, screenpoint(coins[1]));
    // Losing one coin empties the whole chain, coins[0] included, so the streak keeps no pointer
    // to a coin that has left the stage.
    stage->removestreakcoinfromparentnode(coins[1]);
    EXPECT_TRUE(stage->streak().empty());
    // The finger is still down from before the reset. Lifting it over another 10 must not cash in
    // the dropped chain.
    director->injectTouchEnded(1, screenpoint(coins[2]));
    EXPECT_EQ(stage->session().score(), 0);
}

TEST_F(Stagefixture, TheChainLineRunsRoundTheColourWheelThenStaysRed) {
    // Twelve segments go once round the wheel, 30 degrees of hue each: segment 4 is at 120
    // degrees, green, and segment 8 at 240, blue. Segment 12 would be back at red, and the colour
    // stops there.
    EXPECT_EQ(Chainrules::chainlinecolour(0), Color4F(1, 0, 0, 1));
    EXPECT_EQ(Chainrules::chainlinecolour(4), Color4F(0, 1, 0, 1));
    EXPECT_EQ(Chainrules::chainlinecolour(8), Color4F(0, 0, 1, 1));
    EXPECT_EQ(Chainrules::chainlinecolour(11).g, 0.0f);
    for (int segment : {12, 13, 40}) EXPECT_EQ(Chainrules::chainlinecolour(segment), Color4F(1, 0, 0, 1));

    startstage();
    clearstage();
    // Fourteen coins make thirteen segments, just enough to have one, index 12, past the end of
    // the wheel.
    auto coins = layrow(1, 14);
    Director* director = Director::getInstance();
    director->injectTouchBegan(1, screenpoint(coins[0]));
    for (Streakcoin* coin : coins) director->injectTouchMoved(1, screenpoint(coin));
    run(1.0f / 60);
    // Thirteen segments of two triangles each, and a marker on each of the 14 coins.
    auto* line = dynamic_cast<DrawNode*>(stage->chainlinelayer()->getChildren().front().get());
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->getVertices().size(), 13u * 4);
    const Color4B red(255, 0, 0, 255);
    // Each segment has four vertices in a row, so segment k starts at 4k. Segment 12 starts at 48
    // and is the first to stay red; segment 11, at 44, still has a wheel colour.
    EXPECT_EQ(line->getVertices()[12 * 4].colors, red);
    EXPECT_NE(line->getVertices()[11 * 4].colors, red);
}

TEST(SceneGameRules, MultipliersAndLastBonusesByCount) {
    // Chain length:                    0  1  2  3  4  5  6  7  8  20
    const int ordinary[] = {1, 0, 1, 2, 3, 4, 5, 7, 7, 7};
    // 500s have their own scale: three give 1500 x 7 = 10500, and it stops at 10 from five coins
    // on, where ordinary coins stop at 7 from seven on. The 1 for a pair does not make it score,
    // since two 500s are not cashed in at all.
    const int fivehundred[] = {1, 1, 1, 7, 8, 10, 10, 10, 10, 10};
    const int lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 20};
    for (size_t k = 0; k < std::size(lengths); ++k) {
        EXPECT_EQ(Chainrules::chainmultiplier(10, lengths[k]), ordinary[k]) << lengths[k];
        EXPECT_EQ(Chainrules::chainmultiplier(500, lengths[k]), fivehundred[k]) << lengths[k];
    }
    // The counts sit on the edges of the bands: 2 to 4 give 20, 5 to 7 give 100, 8 to 11 give 200
    // and 12 starts 500. A single coin is the exception with the largest bonus.
    const std::pair<int, int> bonuses[] = {{1, 2000}, {2, 20},  {4, 20},   {5, 100},
                                           {7, 100},  {8, 200}, {11, 200}, {12, 500}};
    for (auto [count, bonus] : bonuses) EXPECT_EQ(Chainrules::lastbonusforcount(count), bonus) << count;
    // Values with nothing to turn into answer with 0 or an empty list: a 1 has no smaller coin, a
    // 500 no larger one, and 7 is not a coin value.
    EXPECT_EQ(Chainrules::splitpiecevalue(1), 0);
    EXPECT_TRUE(Chainrules::conversiongroupsizes(500).empty());
    EXPECT_TRUE(Chainrules::conversiongroupsizes(7).empty());
}

TEST_F(Stagefixture, TappingTheMyCoinUsesItWithoutScoreAndPlayGoesOn) {
    Engine::sharedInstance()->user()->setmycoinlevel(Engine::sharedInstance()->user()->mycoin(), 3);
    startstage();
    clearstage();
    RefPtr<Mycoin> coin = Mycoin::create(Engine::sharedInstance()->user()->mycoin(), 3, stage->lights(), true);
    coin->setTag(SceneGame::Stagetype::Stagetype_mycoin);
    stage->addcointostage(coin, Vec2(150, 150), 1, 1);
    EXPECT_EQ(coin->value(), 530);
    // Physics runs before the tap, so the last check can tell that the skill gave it back after
    // holding the stage.
    stage->togglephysics(true);
    tapcoin(coin);
    EXPECT_EQ(stage->session().score(), 0) << "a level-3 my-coin multiplies by 0";
    EXPECT_EQ(stage->session().result().mycoinuses, 1);
    EXPECT_EQ(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_mycoin), 0) << "used, it is going";
    EXPECT_TRUE(stage->ishalfpaused()) << "the skill's intro holds the stage";
    run(4);
    EXPECT_FALSE(stage->ishalfpaused());
    EXPECT_TRUE(stage->isgameinterfaceon());
    EXPECT_TRUE(stage->isphysicsrunning());
}

TEST_F(Stagefixture, ThirtyCashedInCoinsDropTheMyCoin) {
    startstage();
    clearstage();
    drag(layrow(10, 4));
    EXPECT_EQ(stage->mycoinmeter(), 4);
    // 4 + 9 x 3 = 31: the meter passes 30, starts again, and one my-coin waits to drop.
    for (int k = 0; k < 9; ++k) {
        // 500s do not convert, so each round cashes in exactly three coins. The meter stands at 28
        // after the eighth round and passes 30 in the ninth.
        clearstage();
        drag(layrow(500, 3));
    }
    EXPECT_EQ(stage->pendingmycoins(), 1);
    // The one coin above 30 is not carried over into the next filling.
    EXPECT_EQ(stage->mycoinmeter(), 0);
    // While it waits, cash-ins do not fill the meter.
    clearstage();
    drag(layrow(10, 3));
    EXPECT_EQ(stage->mycoinmeter(), 0);
    stage->addcoinsifneeded();
    EXPECT_EQ(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_mycoin), 1);
    EXPECT_EQ(stage->pendingmycoins(), 0);
}

TEST_F(Stagefixture, ABlastCashesInTheOrdinaryCoinsWithinItsRadius) {
    startstage();
    clearstage();
    for (float x : {100.0f, 130.0f, 160.0f, 260.0f}) stage->addonecoinofvalue(10, Vec2(x, 150));
    stage->addonecoinofvalue(-1, Vec2(130, 180));  // a collector coin stays
    // The coins at 100 and 160 are exactly 30 away, so the edge of the radius counts as inside.
    // The collector coin is just as near and is spared for its kind, not its distance.
    stage->exploderemoveandcashinoncoinsatpositionwithradius(Vec2(130, 150), 30);
    EXPECT_EQ(stage->session().score(), 30) << "no chain: the values' plain sum";
    EXPECT_EQ(coinsbyvalue(), (std::map<int, int>{{10, 1}}));
    EXPECT_EQ(stage->countcoinsonstage(SceneGame::Stagetype::Stagetype_collectcoin), 1);
}
