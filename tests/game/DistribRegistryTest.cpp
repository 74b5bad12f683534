// The vending machine's registry: declarations, stocks and prices, the order of its names, its
// part of a saved game, and the text commands that reach it.
#include "GameFixture.h"
#include "game/puzzles/DistribRegistry.h"
#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"
#include "script/ScriptFunction.h"

namespace
{
class DistribRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { DistribRegistry().clear(); }
    void TearDown() override { DistribRegistry().clear(); }
};

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : DistribRegistry())
        names.push_back(name);
    return names;
}
} // namespace

TEST_F(DistribRegistryTest, StocksAndPricesOfDeclaredObjects)
{
    DistribSetObjectPrice("Lamp", 100, 40, 20);
    ASSERT_TRUE(DistribAddObject("Lamp"));
    ASSERT_TRUE(DistribAddObject("Lamp"));
    EXPECT_EQ(DistribGetObjectStock("Lamp"), 2);
    EXPECT_EQ(DistribGetObjectSellPrice("Lamp"), 20);
    DistribReInit();
    EXPECT_EQ(DistribGetObjectStock("Lamp"), 0);
    EXPECT_EQ(DistribGetObjectSellPrice("Lamp"), 40);
    EXPECT_EQ(DistribGetObjectBuyPrice("Lamp"), 100);

    // Declaring again changes the prices only; removing never goes below 0.
    ASSERT_TRUE(DistribSetObjectStock("Lamp", 1));
    DistribSetObjectPrice("Lamp", 7, 8, 9);
    EXPECT_EQ(DistribGetObjectStock("Lamp"), 1);
    EXPECT_EQ(DistribGetObjectSellPrice("Lamp"), 9);
    EXPECT_TRUE(DistribRemoveObject("Lamp"));
    EXPECT_TRUE(DistribRemoveObject("Lamp"));
    EXPECT_EQ(DistribGetObjectStock("Lamp"), 0);

    // Undeclared names: nothing is created, both prices are 10000; case makes a different name.
    for (const char* name : {"Rope", "lamp", "LAMP", ""})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DistribAddObject(name));
        EXPECT_FALSE(DistribRemoveObject(name));
        EXPECT_FALSE(DistribSetObjectStock(name, 3));
        EXPECT_EQ(DistribGetObjectStock(name), 0);
        EXPECT_EQ(DistribGetObjectBuyPrice(name), 10000);
        EXPECT_EQ(DistribGetObjectSellPrice(name), 10000);
    }
    EXPECT_EQ(DistribRegistry().size(), 1u);
}

TEST_F(DistribRegistryTest, NamesSortByteByByteWithTheShorterFirst)
{
    for (const char* name : {"b", "ab", "a", "B", "\xE9t\xE9", "Z", "abc"})
        DistribSetObjectPrice(name, 1, 1, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "Z", "a", "ab", "abc", "b", "\xE9t\xE9"}));
}

TEST_F(DistribRegistryTest, SavesStocksAndLoadsOnlyDeclaredNames)
{
    save::COutput empty;
    SaveDistributeur(empty);
    EXPECT_EQ(empty.Data(), (std::vector<unsigned char>{0, 0, 0, 0}));

    DistribSetObjectPrice("Rope", 5, 2, 1);
    DistribSetObjectPrice("Key", 5, 2, 1);
    DistribSetObjectStock("Rope", 3);
    save::COutput out;
    SaveDistributeur(out);
    EXPECT_EQ(out.Data(), (std::vector<unsigned char>{2, 0, 0, 0, 3, 0, 0, 0, 'K', 'e', 'y', 0, 0, 0, 0,
                                                      4, 0, 0, 0, 'R', 'o', 'p', 'e', 3, 0, 0, 0}));

    // Loading sets the stocks of declared names and never creates one; a declared name the block
    // does not hold (an object declared since the game was saved) keeps nothing of the game
    // played before the load.
    DistribRegistry().clear();
    DistribSetObjectPrice("Rope", 5, 2, 1);
    DistribSetObjectPrice("Lamp", 5, 2, 1);
    DistribSetObjectStock("Lamp", 2);
    CReader in(out.Data().data(), out.Data().size());
    EXPECT_TRUE(LoadDistributeur(in));
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(DistribGetObjectStock("Rope"), 3);
    EXPECT_EQ(DistribGetObjectStock("Lamp"), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Lamp", "Rope"}));

    // A short block fails the reader and keeps what was read; a name longer than 255 bytes
    // fails it before anything is written past it.
    DistribSetObjectStock("Rope", 9);
    DistribSetObjectPrice("Key", 5, 2, 1);
    DistribSetObjectStock("Key", 5);
    CReader cut(out.Data().data(), out.Data().size() - 2);
    LoadDistributeur(cut);
    EXPECT_FALSE(cut.Ok());
    EXPECT_EQ(DistribGetObjectStock("Key"), 0);
    EXPECT_EQ(DistribGetObjectStock("Rope"), 9);
    save::COutput longName;
    longName.I32(1);
    longName.String(std::string(256, 'x'));
    longName.I32(1);
    CReader refused(longName.Data().data(), longName.Data().size());
    LoadDistributeur(refused);
    EXPECT_FALSE(refused.Ok());
    // A negative count is an empty block.
    save::COutput negative;
    negative.I32(-3);
    CReader none(negative.Data().data(), negative.Data().size());
    EXPECT_TRUE(LoadDistributeur(none));
    EXPECT_TRUE(none.Ok());

    // A declared name the load would refuse fails the save instead of writing a block, and the
    // game with it, that no load takes; 255 bytes are saved and loaded back.
    for (size_t length : {size_t(255), size_t(256), size_t(1000)})
    {
        SCOPED_TRACE(length);
        DistribRegistry().clear();
        DistribSetObjectPrice("Rope", 5, 2, 1);
        DistribSetObjectPrice(std::string(length, 'x'), 5, 2, 1);
        DistribSetObjectStock(std::string(length, 'x'), 4);
        save::COutput block;
        ASSERT_EQ(SaveDistributeur(block), length <= 255);
        if (length > 255)
            continue;
        DistribSetObjectStock(std::string(length, 'x'), 0);
        CReader back(block.Data().data(), block.Data().size());
        EXPECT_TRUE(LoadDistributeur(back));
        EXPECT_TRUE(back.Ok());
        EXPECT_EQ(DistribGetObjectStock(std::string(length, 'x')), 4);
    }
}

namespace
{
class DistribCommands : public gametest::StartedGame
{
protected:
    void SetUp() override
    {
        DistribRegistry().clear();
        gametest::StartedGame::SetUp();
    }
    void TearDown() override
    {
        gametest::StartedGame::TearDown();
        DistribRegistry().clear();
    }
};
} // namespace

TEST_F(DistribCommands, AnswerByTheTable)
{
    struct Case
    {
        const char* name;
        const char* argument;
        const char* answer;
    };
    const Case cases[] = {
        {"DistribAddObject", "Lamp", "0"}, // undeclared: not created
        {"DistribSetObjectPrice", "Lamp 80 60 50", "1"},
        {"distribaddobject", "Lamp", "1"},
        {"DistribCanSellObject", "Lamp 9930", "1"}, // 50 + 9930 = 9980
        {"DistribCanSellObject", "Lamp 9931", "0"},
        {"DistribReInit", "", "1"},
        {"DistribCanSellObject", "Lamp 9920", "1"}, // empty again: 60
        {"DistribCanSellObject", "Lamp 9921", "0"},
        {"DistribCanSellObject", "Lamp", "1"},       // the number defaults to -1
        {"DistribCanSellObject", "Rope -19", "0"},   // undeclared: 10000
        {"DistribCanSellObject", "Rope -20", "1"},
        {"DistribCanSellObject", "Rope 2147483647", "0"},
        {"DistribCanSellObject", "", "0"},
        {"DistribSetObjectPrice", "Rope", "1"},      // prices default to -1
        {"DistribGetObjectSellPrice", "Lamp", "1"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(game->SendCommand(c.name, c.argument), c.answer) << c.name << " " << c.argument;
    EXPECT_EQ(DistribGetObjectBuyPrice("Rope"), -1);
    EXPECT_EQ(DistribGetObjectSellPrice("Rope"), -1);
    float price = 0.0f;
    ASSERT_TRUE(CScriptFunction::GetGlobalNumber("bDistribObjectSellPrice", price));
    EXPECT_EQ(price, 60.0f);
    game->SendCommand("DistribGetObjectSellPrice", "Nothing");
    ASSERT_TRUE(CScriptFunction::GetGlobalNumber("bDistribObjectSellPrice", price));
    EXPECT_EQ(price, 10000.0f);
}
