/*
 * Checks that GetCore keeps returning one plain core, that SetCore installs a derived core in its
 * place, and that SetCore(nullptr) deletes that core and brings back a plain one.
 */
#include "core/Core.h"

#include <gtest/gtest.h>

namespace
{
struct GameCore : CCore
{
    explicit GameCore(bool* deleted) : m_pDeleted(deleted) {}
    ~GameCore() override { *m_pDeleted = true; }
    bool* m_pDeleted;
};
} // namespace

TEST(CoreSingleton, PlainCoreThenReplacement)
{
    CCore* plain = CCore::GetCore();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(CCore::GetCore(), plain);
    bool deleted = false;
    CCore::SetCore(new GameCore(&deleted));
    EXPECT_NE(dynamic_cast<GameCore*>(CCore::GetCore()), nullptr);
    CCore::SetCore(nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_NE(CCore::GetCore(), nullptr); // a plain core again
}
