// Server time: the reply, its failures, the offset arithmetic and the monotonic clock.
#include "Localserver.h"
#include "Profilefixture.h"

namespace {

// The tests put a local server in the place of the time server and a hand-driven clock in the
// place of the device's, then follow one value: the offset, which is server time minus device
// time. An answer sets the offset and real time is then the device's time plus that offset;
// without an offset there is no valid real time. Requests finish only while the test pumps, so
// each test sets the server's answer, asks, pumps and then checks. The listener counts how the
// requests ended.
struct Timelistener : Protocol_nkourtime {
    int updated = 0, lost = 0, failed = 0;
    void updatedRealtime() override { ++updated; }
    void lostRealtime() override { ++lost; }
    void failedGettingTime() override { ++failed; }
};

class Servertimetest : public Profiletest {
protected:
    // The base fixture is set up first; the server's address must be in place before anything asks
    // for the time.
    void SetUp() override {
        Profiletest::SetUp();
        Appconfig::shared().timeserver = server.base();
        ourtime()->addListener(&listener);
    }
    // Removes the listener while the fixture still stands, since the time object holds its
    // address.
    void TearDown() override {
        ourtime()->removeListener(&listener);
        Profiletest::TearDown();
    }
    static Nkourtime* ourtime() { return Nkourtime::sharedInstance(); }
    // Sends one request and waits for its answer.
    void ask() {
        ourtime()->refresh();
        // A failed assertion here leaves only ask(), not the test that called it, so the checks
        // after it still run.
        ASSERT_TRUE(pumpuntil([] { return ourtime()->requestsunderway() == 0; }));
    }

    Localserver server;
    Timelistener listener;
};

}  // namespace

TEST_F(Servertimetest, OffsetFromTheReply) {
    // The clock stands 9.75 seconds behind the answer. Quarters are exact in binary, so the offset
    // can be compared without a tolerance.
    clock.setWall(1499999990.25);
    server.answer(200, "{\"t\": 1500000000}");
    ask();
    EXPECT_EQ(listener.updated, 1);
    EXPECT_TRUE(ourtime()->hasoffset());
    EXPECT_DOUBLE_EQ(ourtime()->offset(), 9.75);
    EXPECT_NEAR(ourtime()->dateReal().seconds(), 1500000000.0, 1e-6);
    clock.advance(100.5);
    // Passing time moves real and device time alike and leaves the offset as it was.
    EXPECT_NEAR(ourtime()->dateReal().seconds(), clock.wall() + 9.75, 1e-6);
    EXPECT_NEAR(ourtime()->realdateForLocaldate(Nkdate(1000.0)).seconds(), 1009.75, 1e-6);
}

TEST_F(Servertimetest, OtherMembersAreIgnored) {
    clock.setWall(1000.0);
    // The wanted member stands between a number and an array, so the parser must get past both
    // kinds.
    server.answer(200, "{\"v\": 3, \"t\": 2000, \"x\": [1, 2]}");
    ask();
    EXPECT_DOUBLE_EQ(ourtime()->offset(), 1000.0);
}

TEST_F(Servertimetest, FailedAnswersKeepAnOffsetHeldFromBefore) {
    struct Case {
        const char* what;
        int status;
        const char* body;
    };
    // The cases keep bare pointers into this string and the next, so both must outlive the loop.
    const std::string nested(100000, '[');
    // The time is valid and comes first, and 8 << 20 makes the filler 8388608 characters, so the
    // size alone must cause the rejection.
    const std::string huge = "{\"t\": 1500000000, \"x\": \"" + std::string(8 << 20, 'x') + "\"}";
    const Case cases[] = {
        {"no t", 200, "{\"time\": 1}"},
        {"nesting that would overflow a recursive parser", 200, nested.c_str()},
        {"a reply far over a time reply's size", 200, huge.c_str()},
        {"server error", 500, "{\"t\": 1}"},
        {"not found", 404, "{\"t\": 1}"},
        {"not JSON", 200, "<html>"},
        {"empty", 200, ""},
        {"not an object", 200, "[1]"},
        {"t as text", 200, "{\"t\": \"1500000000\"}"},
        {"t with fractions", 200, "{\"t\": 1.5}"},
        {"t null", 200, "{\"t\": null}"},
    };
    for (const Case& c : cases) {
        Nkourtime::resetfortesting();
        listener = Timelistener();
        // The reset made a new time object, and the listener registered in SetUp() is unknown to
        // it.
        ourtime()->addListener(&listener);
        server.answer(c.status, c.body);
        ask();
        EXPECT_EQ(listener.failed, 1) << c.what;
        EXPECT_EQ(listener.updated, 0) << c.what;
        EXPECT_FALSE(ourtime()->hasoffset()) << c.what;

        // The second half of each case repeats the failure with an offset already held: the
        // failure is reported again, making two, but the 5.0 stays.
        ourtime()->setTheOffset(5.0);
        ask();
        EXPECT_EQ(listener.failed, 2) << c.what;
        EXPECT_TRUE(ourtime()->hasoffset()) << c.what;
        EXPECT_DOUBLE_EQ(ourtime()->offset(), 5.0) << c.what;
    }
}

TEST_F(Servertimetest, NoServer) {
    // Replaces the address set in SetUp() before the first request goes out.
    Appconfig::shared().timeserver = Localserver::closedbase();
    ask();
    EXPECT_EQ(listener.failed, 1);
    EXPECT_FALSE(ourtime()->dateReal().isvalid());
}

TEST_F(Servertimetest, AskingWithoutAnOffsetSendsOneRequestAtATime) {
    server.answer(200, "{\"t\": 1462179700}");
    // Asking for the date without an offset returns an invalid date and, as a side effect, starts
    // a request.
    EXPECT_FALSE(ourtime()->dateReal().isvalid());
    EXPECT_EQ(ourtime()->requestsunderway(), 1u);
    // A screen that asks every frame does not flood the server.
    for (int frame = 0; frame < 60; ++frame) EXPECT_FALSE(ourtime()->dateReal().isvalid());
    EXPECT_EQ(ourtime()->requestsunderway(), 1u);
    ASSERT_TRUE(pumpuntil([] { return ourtime()->requestsunderway() == 0; }));
    // Counted on the server's side, so it also shows that no request was sent and finished
    // unnoticed.
    EXPECT_EQ(server.hits.load(), 1);
    EXPECT_TRUE(ourtime()->dateReal().isvalid());
    EXPECT_NEAR(ourtime()->dateReal().seconds(), 1462179700.0, 1e-6);
}

TEST_F(Servertimetest, ADeviceClockJumpDoesNotMoveRealTime) {
    server.answer(200, "{\"t\": 1462179600}");
    ask();
    // Taken before the jumps, as the value that must hold through both.
    double real = ourtime()->dateReal().seconds();
    // The player sets the device a day ahead, then an hour back.
    clock.setWall(clock.wall() + 86400);
    // For this to hold, the offset must shrink by the 86400 seconds the device clock gained.
    EXPECT_NEAR(ourtime()->dateReal().seconds(), real, 1e-6);
    clock.setWall(clock.wall() - 86400 - 3600);
    EXPECT_NEAR(ourtime()->dateReal().seconds(), real, 1e-6);
    // Real time follows the time that really passes.
    clock.advance(30);
    EXPECT_NEAR(ourtime()->dateReal().seconds(), real + 30, 1e-6);
    // A local date maps with the offset in force now.
    EXPECT_NEAR(ourtime()->realdateForLocaldate(Nkdate(Nkdate::DeviceNow())).seconds(), real + 30, 1e-6);
}

TEST_F(Servertimetest, ADeviceClockJumpGrantsNoLives) {
    server.answer(200, "{\"t\": 1462179600}");
    ask();
    user()->setProperty(Userproperty::livesfree, 1);
    // A week is 1008 intervals of 600 seconds, so lives counted by the device clock would fill up
    // at once.
    clock.setWall(clock.wall() + 7 * 86400);
    engine()->checkIfWeShouldReceiveTimelives();
    EXPECT_EQ(user()->getProperty(Userproperty::livesfree), 1);
    // One interval really passes, and it brings exactly one life.
    clock.advance(600);
    engine()->checkIfWeShouldReceiveTimelives();
    EXPECT_EQ(user()->getProperty(Userproperty::livesfree), 2);
}

TEST_F(Servertimetest, BackgroundDropsTheOffsetUntilTheNextAnswer) {
    server.answer(200, "{\"t\": 1462179600}");
    ask();
    ourtime()->appdidbackground();
    EXPECT_EQ(listener.lost, 1);
    EXPECT_FALSE(ourtime()->hasoffset());
    server.answer(500, "");
    // Coming to the foreground sends a request by itself; this one is answered with an error.
    ourtime()->appwillforeground();
    ASSERT_TRUE(pumpuntil([] { return ourtime()->requestsunderway() == 0; }));
    // This call also starts the next request, the one awaited below; the test never calls
    // refresh() here.
    EXPECT_FALSE(ourtime()->dateReal().isvalid());
    server.answer(200, "{\"t\": 1462179900}");
    ASSERT_TRUE(pumpuntil([] { return ourtime()->requestsunderway() == 0; }));
    EXPECT_TRUE(ourtime()->hasoffset());
    // One update comes from the first answer and one from the last; the error in between adds
    // none.
    EXPECT_EQ(listener.updated, 2);
}

TEST_F(Servertimetest, TheAnswerGrantsTheLivesDue) {
    // Launch: the profile has been away with 2 free lives and a life due long ago.
    user()->setProperty(Userproperty::livesfree, 2);
    user()->masterSetLifeReceiveStamp(Nkdate(clock.wall() - 7200));
    restart();
    server.answer(200, "{\"t\": 1462179600}");
    // Without an offset nothing can be granted yet, but the check sets off the request for the
    // time.
    engine()->checkIfWeShouldReceiveTimelives();
    EXPECT_EQ(user()->getProperty(Userproperty::livesfree), 2);
    ASSERT_TRUE(pumpuntil([] { return ourtime()->requestsunderway() == 0; }));
    // No second check is made: the arriving answer grants the lives itself, and filling stops at
    // 5.
    EXPECT_EQ(user()->getProperty(Userproperty::livesfree), 5);
}

// The time zone belongs to the whole process, so the test sets it explicitly and puts UTC back at
// the end.
TEST(Nkdate, PrintAndArithmetic) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(Nkdate(0.9).Print(), "1970-01-01 00:00:00");
    EXPECT_EQ(Nkdate(1462179600.7).Print(), "2016-05-02 09:00:00");
    // Fractions round down, not towards zero; cutting -0.5 to 0 would print the epoch instead of
    // the second before it.
    EXPECT_EQ(Nkdate(-0.5).Print(), "1969-12-31 23:59:59");
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    // In the TZ notation "JST-9" means nine hours ahead of UTC, so the epoch prints as 09:00.
    EXPECT_EQ(Nkdate(0.9).Print(), "1970-01-01 09:00:00");
    EXPECT_DOUBLE_EQ(Nkdate(10.5).timeintervalsincedate(Nkdate(3.0)), 7.5);
    EXPECT_FALSE(Nkdate().isvalid());
    Nkdate loaded;
    loaded.applyDic(Nkdate(12.25).dic());
    EXPECT_EQ(loaded, Nkdate(12.25));
    // An empty map must clear the date loaded just before, not leave 12.25 in place.
    loaded.applyDic({});
    EXPECT_FALSE(loaded.isvalid());
    // Times no calendar can show (a damaged profile's) print as nothing, and no conversion on
    // the way is undefined.
    for (double extreme : {1e300, -1e300, 9.3e18, -9.3e18, std::nan("")}) {
        // 9.3e18 is just past the largest signed 64-bit integer, about 9.22e18, so converting it
        // unchecked would be undefined.
        EXPECT_EQ(Nkdate(extreme).Print(), "") << extreme;
        EXPECT_EQ(Nkcalendar::localday(extreme), "") << extreme;
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}
