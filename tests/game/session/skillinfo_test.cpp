/*
 * Checks a skill's description, mark number and sound name against a table, including numbers
 * outside the known skills, which fall back to a question mark and the sound babaaaaan.
 */
#include "game/session/Skillinfo.h"

#include <gtest/gtest.h>

TEST(Skillinfo, DescriptionsMarksAndSounds) {
    struct Case {
        int skill;
        const char* description;
        int mark;
        const char* sound;  // below level 30
    };
    const Case cases[] = {
        {1, "マイコイン周辺のコインを消去しま〜す。", 1, "dooooon0"},
        {3, "一定時間、いつもより得点が多くなるよ。", 3, "yoisho1"},
        {4, "画面内のコインを何枚か両替しま〜す。", 4, "ha_gimon1"},
        {10, "500円玉を何枚か消去しちゃいます。", 10, "fu0"},
        {11, "下からコインを何枚か消去しちゃいます。", 11, "babaaaaan"},
        {15, "コインを斜めにクロスし何枚か消去します。", 11, "babaaaaan"},
        {16, "?", 11, "babaaaaan"},
        {18, "ランダムにコインを何枚か消去します。", 11, "babaaaaan"},
        {19, "1種類のコインを何枚か下に集めるよ。", 19, "whistle"},
        {0, "?", 0, "babaaaaan"},
        {20, "?", 20, "babaaaaan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        Skill skill = static_cast<Skill>(c.skill);
        EXPECT_EQ(Skillinfo::descriptionForSkill(skill), c.description);
        EXPECT_EQ(Skillinfo::marknumberforskill(skill), c.mark);
        // Levels 29 and 30 stand on either side of the limit from which one sound, tob_happy1,
        // replaces the skill's own. This holds even for the unknown skills 0 and 20.
        EXPECT_EQ(Skillinfo::soundnameforskill(skill, 29), c.sound);
        EXPECT_EQ(Skillinfo::soundnameforskill(skill, 30), "tob_happy1");
    }
    EXPECT_EQ(Skillinfo::soundfileforskill(Skill::Skill_gather, 1), "skill-whistle.ogg");
}
