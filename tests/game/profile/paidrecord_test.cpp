// What was paid once is never paid again, whatever happens to the secure store: every paying
// action (a stamp-rally-2 reward, the login bonus, a purchase, a video) against every way the
// store's files can be lost, damaged, rolled back or left unwritten, on the real sealed store
// of the desktop platform side.
#include "Profilefixture.h"

#include "game/platform/desktop/Nkosplugindesktop.h"
#include "game/profile/Paidrecord.h"
#include "game/shop/Purchaseledger.h"
#include "kivo/io/DocumentWriter.h"
#include "kivo/io/Plist.h"

namespace {

// A platform side whose secure store drops every write, as an unwritable store did.
class Droppingstore : public Nkospluginrecorder {
public:
    void safeSave(const std::string&, const std::string&) override {}
};

class Paidrecordtest : public Profiletest {
protected:
    // Everything in memory is gone, the saves' bookkeeping too; the files stay.
    void fullrestart() {
        Nksaves::resetfortesting();
        restart();
        knowservertime();
    }
    std::string storepath() const { return dir + "securestore.plist"; }
    std::string readfile(const std::string& path) const {
        return kivo::FileUtils::getInstance()->getStringFromFile(path);
    }
    void writefile(const std::string& path, const std::string& text) const {
        kivo::FileUtils::getInstance()->writeStringToFile(text, path);
    }
};

struct Payingaction {
    const char* name;
    // Pays once; true when something was paid.
    std::function<bool()> pay;
    // What the player holds of what the action pays.
    std::function<int(User&)> held;
    int amount;
};

std::vector<Payingaction> payingactions() {
    const std::string product = Appconfig::shared().productprefix + "_candy_1";
    return {
        {"stamp rally 2 reward",
         [] { return Engine::sharedInstance()->user()->trytogetrewardsforstamprally2mission().got; },
         [](User& u) { return u.getProperty(Userproperty::coins); }, 3000},
        // No scripted draw: the first entry of the table, 1000 coins.
        {"login bonus", [] { return Engine::sharedInstance()->checkIfWeShouldReceiveLoginBonus().got; },
         [](User& u) { return u.getProperty(Userproperty::coins); }, 1000},
        {"purchase", [product] { return Purchaseledger::creditpurchase(product, "order-1"); },
         [](User& u) { return u.getProperty(Userproperty::candies) - 10; }, 24},
        {"video", [] { return Purchaseledger::creditvideoreward(1000, "video-1"); },
         [](User& u) { return u.getProperty(Userproperty::coins); }, 1000},
    };
}

}  // namespace

TEST_F(Paidrecordtest, NoLossOfTheSecureStorePaysAgain) {
    // Each is given the data folder and the store as it was before the payment.
    struct Damage {
        const char* what;
        std::function<void(const std::string& dir, const std::string& before)> apply;
    };
    auto files = [] { return kivo::FileUtils::getInstance(); };
    const Damage damages[] = {
        {"store deleted",
         [](const std::string& d, const std::string&) { std::filesystem::remove(d + "securestore.plist"); }},
        {"key deleted",
         [](const std::string& d, const std::string&) { std::filesystem::remove(d + "securestore.key"); }},
        {"store cut short",
         [](const std::string& d, const std::string&) {
             std::filesystem::resize_file(d + "securestore.plist",
                                          std::filesystem::file_size(d + "securestore.plist") / 2);
         }},
        {"store rolled back",
         [files](const std::string& d, const std::string& before) {
             files()->writeStringToFile(before, d + "securestore.plist");
         }},
        {"entry removed",
         [files](const std::string& d, const std::string&) {
             kivo::ValueMap store = kivo::plist::parseMap(files()->getStringFromFile(d + "securestore.plist"));
             for (const char* key : {"stamprally2", "dailyearnings", "creditedtokens"}) store.erase(key);
             files()->writeStringToFile(kivo::plist::serialize(kivo::Value(store)), d + "securestore.plist");
         }},
        {"store replaced by a link",
         [files](const std::string& d, const std::string& before) {
             files()->writeStringToFile(before, d + "elsewhere");
             std::filesystem::remove(d + "securestore.plist");
             std::filesystem::create_symlink(d + "elsewhere", d + "securestore.plist");
         }},
    };
    for (const Payingaction& action : payingactions()) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(action.name) + ", " + damage.what);
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            std::filesystem::create_directories(dir);
            Nkosplugin::setinstancefortesting(std::make_unique<Nkosplugindesktop>());
            fullrestart();
            Nkosplugin::sharedInstance()->notecompletedachievement(User::achievementidentifierforrally2mission(1));
            // Something in the store before the payment, so that a rollback has a file to go back to.
            Nkosplugin::sharedInstance()->safeSave("other", "x");
            const std::string before = readfile(storepath());

            ASSERT_TRUE(action.pay());
            EXPECT_EQ(action.held(*user()), action.amount);
            fullrestart();
            testing::internal::CaptureStderr();
            damage.apply(dir, before);
            fullrestart();
            EXPECT_FALSE(action.pay());
            fullrestart();
            EXPECT_FALSE(action.pay());
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(action.held(*user()), action.amount);
            // The link was never followed, nor the file behind it changed.
            if (std::filesystem::exists(dir + "elsewhere")) {
                EXPECT_EQ(readfile(dir + "elsewhere"), before);
            }
        }
    }
}

TEST_F(Paidrecordtest, AStoreThatCannotBeWrittenPaysOnce) {
    for (const Payingaction& action : payingactions()) {
        SCOPED_TRACE(action.name);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(dir);
        auto store = std::make_unique<Droppingstore>();
        store->achievements[User::achievementidentifierforrally2mission(1)] = 2;
        Nkosplugin::setinstancefortesting(std::move(store));
        fullrestart();
        EXPECT_TRUE(action.pay());
        // Thousands of attempts in one run, and more after restarts, pay nothing more.
        for (int attempt = 0; attempt < 200; ++attempt) EXPECT_FALSE(action.pay());
        fullrestart();
        EXPECT_FALSE(action.pay());
        EXPECT_EQ(action.held(*user()), action.amount);
    }
}

TEST_F(Paidrecordtest, AProfileWithoutItsOwnRecordTakesTheSecureStoresAndOldFilesLoadAsBefore) {
    // A profile written before the mirror existed: no "pm" key, the rewards only in the store.
    writedocument("u", {{"p", kivo::ValueMap{{"1", 3000}}}});
    platform->store["stamprally2"] = "[1]";
    platform->achievements[User::achievementidentifierforrally2mission(1)] = 2;
    platform->achievements[User::achievementidentifierforrally2mission(2)] = 2;
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 3000);
    Stamprally2reward reward = user()->trytogetrewardsforstamprally2mission();
    EXPECT_EQ(reward.mission, 2);
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 8000);
    // Both are in the profile's own record now: losing the store pays neither again.
    EXPECT_EQ(user()->paidmarks("stamprally2"), (std::vector<std::string>{"1", "2"}));
    platform->store.clear();
    restart();
    EXPECT_FALSE(user()->trytogetrewardsforstamprally2mission().got);
    // And the store is mended from the profile at the next start.
    EXPECT_EQ(platform->store["stamprally2"], "[1,2]");
}

TEST_F(Paidrecordtest, TheSecureStoreFollowsOnlyOnceTheProfileIsOnDisk) {
    kivo::DocumentWriter::shared().start();
    platform->achievements[User::achievementidentifierforrally2mission(1)] = 2;
    // The profile cannot be written: the reward stays in memory with its mark, and the store
    // does not claim it before the profile holds it.
    std::filesystem::create_directory(dir + "u");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(user()->trytogetrewardsforstamprally2mission().got);
    kivo::DocumentWriter::shared().flush();
    Nksaves::shared().collect();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Nksaves::shared().hasfailed());
    EXPECT_EQ(platform->store.count("stamprally2"), 0u);
    EXPECT_FALSE(user()->trytogetrewardsforstamprally2mission().got);

    std::filesystem::remove(dir + "u");
    EXPECT_TRUE(Nksaves::shared().flush());
    EXPECT_EQ(platform->store["stamprally2"], "[1]");
    kivo::DocumentWriter::shared().stop();
    restart();
    EXPECT_EQ(user()->getProperty(Userproperty::coins), 3000);
}
