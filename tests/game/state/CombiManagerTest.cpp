// The combination manager: its built-in table, the rule grammar and class queries, matching with
// its order and re-seating, the program-wide id counter, the element cursor and the manager's
// block of saved games (ages across clock changes, damaged blocks refused with nothing changed).
#include "GameStateFixture.h"

#include "platform/files/Reader.h"
#include "platform/system/Clock.h"
#include "scene/SaveFormat.h"

#include <climits>
#include <cstring>

namespace
{
using gamestate::GameStateTest;

class CombiManagerTest : public GameStateTest
{
protected:
    static CInventoryObject Object(const char* name, int32_t value = -1)
    {
        return CInventoryObject(name, value, 500);
    }

    static std::vector<std::string> Names(const std::vector<CCombiElement>& slots)
    {
        std::vector<std::string> names;
        for (const CCombiElement& slot : slots)
            names.push_back(slot.m_Object.m_Name);
        return names;
    }

    static std::vector<int32_t> States(const std::vector<CCombiElement>& slots)
    {
        std::vector<int32_t> states;
        for (const CCombiElement& slot : slots)
            states.push_back(slot.m_nState);
        return states;
    }

    static std::vector<unsigned char> Block(const CCombiManager& combis)
    {
        save::COutput out;
        EXPECT_TRUE(combis.Save(out));
        return out.Data();
    }

    static bool LoadBlock(CCombiManager& combis, const std::vector<unsigned char>& bytes)
    {
        CReader in(bytes.data(), bytes.size());
        return combis.Load(in) && in.AtEnd();
    }

    CCombiManager::SEmpty empty;
};

// Records equal but for the times of b, later by shift (a load at another clock keeps ages).
bool SameRecord(const CCombiRecord& a, const CCombiRecord& b, uint32_t shift = 0)
{
    auto same = [shift](const std::vector<CCombiElement>& x, const std::vector<CCombiElement>& y) {
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].m_Object.m_Name != y[i].m_Object.m_Name || x[i].m_Object.m_nValue != y[i].m_Object.m_nValue ||
                x[i].m_Object.m_nTimeAcquired + shift != y[i].m_Object.m_nTimeAcquired ||
                x[i].m_nState != y[i].m_nState || x[i].m_bTool != y[i].m_bTool)
                return false;
        return true;
    };
    return same(a.m_Inputs, b.m_Inputs) && same(a.m_Results, b.m_Results) && a.m_QIKey == b.m_QIKey;
}

bool SameRules(const CCombiManager& a, const CCombiManager& b, uint32_t shift = 0)
{
    if (a.m_Rules.size() != b.m_Rules.size())
        return false;
    for (const auto& rule : a.m_Rules)
    {
        const CCombiRecord* other = b.GetRule(rule.first);
        if (!other || !SameRecord(rule.second, *other, shift))
            return false;
    }
    return true;
}

TEST_F(CombiManagerTest, BuiltInContentHasThePartsCounts)
{
    CCombiManager combis;
    EXPECT_EQ(combis.m_Classes.size(), 50u);
    ASSERT_EQ(combis.m_Rules.size(), 77u);
    int byInputs[5] = {}, withTool = 0, nothing = 0;
    for (const auto& rule : combis.m_Rules)
    {
        const CCombiRecord& record = rule.second;
        ASSERT_LE(record.m_Inputs.size(), 4u) << rule.first;
        ++byInputs[record.m_Inputs.size()];
        bool tool = false;
        for (const CCombiElement& input : record.m_Inputs)
            tool = tool || input.m_bTool;
        withTool += tool;
        for (const CCombiElement& result : record.m_Results)
            nothing += result.m_Object.m_Name == "NULL";
        for (const auto* slots : {&record.m_Inputs, &record.m_Results})
            for (const CCombiElement& slot : *slots)
            {
                EXPECT_EQ(slot.m_nState, COMBI_HIDDEN);
                EXPECT_EQ(slot.m_Object.m_nValue, -1);
                EXPECT_EQ(slot.m_Object.m_nTimeAcquired, 0xFFFFFFFFu);
            }
    }
    EXPECT_EQ(byInputs[2], 38);
    EXPECT_EQ(byInputs[3], 38);
    EXPECT_EQ(byInputs[4], 1);
    EXPECT_EQ(combis.GetRule("Combi061")->m_Inputs.size(), 4u);
    EXPECT_EQ(withTool, 29);
    EXPECT_EQ(nothing, 10);
    EXPECT_EQ(combis.m_BracketedResults.size(), 17u);
    EXPECT_TRUE(combis.IsBracketedResult("SangleLongue"));
    EXPECT_TRUE(combis.IsBracketedResult("MelangeSagittariaRaisinLunaire"));
    EXPECT_FALSE(combis.IsBracketedResult("[SangleLongue]"));
    EXPECT_TRUE(combis.m_Pending.empty());
    EXPECT_TRUE(combis.m_Performed.empty());

    // Member counts after merges and removals.
    const std::pair<const char*, size_t> sizes[] = {
        {"@CasserolesVidables", 24},
        {"@Nourriture", 34},
        {"@MauvaiseNourritureBanni1", 30},
        {"@MatieresOrganiques", 62},
        {"@RecipientsVidables", 35},
        {"@RecipientsPleins", 38},
        {"@Fracasseurs", 19},
        {"@Bustes", 5},
    };
    for (const auto& size : sizes)
        EXPECT_EQ(combis.m_Classes.at(size.first).size(), size.second) << size.first;

    // Keys and object names are independent literals, odd spellings included.
    EXPECT_EQ(combis.GetRule("Combi116")->m_Results[0].m_Object.m_Name, "EtoileDeXuldakir");
    EXPECT_EQ(combis.GetRule("Combi116")->m_QIKey, "I_EtoileDeXulkadir");
    EXPECT_EQ(combis.GetRule("Combi063")->m_QIKey, "I_GlodeDeSpores");
    EXPECT_EQ(combis.GetRule("Combi007")->m_QIKey, "");
    EXPECT_EQ(Names(combis.GetRule("Combi085")->m_Results), (std::vector<std::string>{"Flute", "GluanceDYrshnouff"}));
    EXPECT_EQ(Names(combis.GetRule("Combi060")->m_Inputs),
              (std::vector<std::string>{"BrasMecaniqueEndommage", "@Demonteur"}));
    EXPECT_TRUE(combis.GetRule("Combi060")->m_Inputs[1].m_bTool);
}

TEST_F(CombiManagerTest, ClassQueries)
{
    CCombiManager combis;
    const struct
    {
        const char* className;
        const char* object;
        bool member;
    } cases[] = {
        {"@Fruits", "FruitDeVoracia", true},
        {"FruitDeVoracia", "FruitDeVoracia", false}, // an object is no class
        {"@NoSuchClass", "FruitDeVoracia", false},
        {"", "", false},
        {"NULL", "NULL", false},
        {"@fruits", "FruitDeVoracia", false}, // names are case-sensitive
        {"@MauvaiseNourritureBanni1", "FruitDeVoracia", false},
        {"@MauvaiseNourritureBanni1", "FruitDeGladiata", true},
        {"@CasserolesPleines", "PlatPretACuire", true},
        {"@MatieresEpurees", "ConcentreDYrsagtt", false},
        {"@MatieresEpurees", "ConcentredYrsagtt", true},
        {"@RecipientsPleins", "EssenceDeKlipsagtt2", true}, // through three merges
        {"@Bustes", "Buste", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(combis.IsObjectOfClass(c.className, c.object), c.member) << c.className << " " << c.object;
}

TEST_F(CombiManagerTest, ClassOperations)
{
    CCombiManager combis(empty);
    EXPECT_FALSE(combis.AddToClass("@A", "x"));
    EXPECT_TRUE(combis.AddClass("@A"));
    EXPECT_TRUE(combis.AddToClass("@A", "x"));
    EXPECT_FALSE(combis.AddToClass("@A", "x")); // already there
    EXPECT_TRUE(combis.AddClass("@B"));
    EXPECT_FALSE(combis.AddClassToClass("@B", "@C"));
    EXPECT_FALSE(combis.AddClassToClass("@C", "@A"));
    EXPECT_TRUE(combis.AddClassToClass("@B", "@A"));
    EXPECT_TRUE(combis.AddToClass("@A", "y")); // after the merge: the snapshot does not grow
    EXPECT_TRUE(combis.IsObjectOfClass("@B", "x"));
    EXPECT_FALSE(combis.IsObjectOfClass("@B", "y"));
    EXPECT_TRUE(combis.RemoveFromClass("@B", "absent"));
    EXPECT_FALSE(combis.RemoveFromClass("@C", "x"));
    EXPECT_TRUE(combis.RemoveFromClass("@B", "x"));
    EXPECT_FALSE(combis.IsObjectOfClass("@B", "x"));
    EXPECT_TRUE(combis.AddClass("@A")); // an existing class is emptied
    EXPECT_TRUE(combis.m_Classes.at("@A").empty());
}

TEST_F(CombiManagerTest, AddCombiGrammar)
{
    const struct
    {
        const char* key;
        const char* t[6];
        std::vector<std::string> inputs;
        std::vector<bool> tools;
        std::vector<std::string> results;
    } cases[] = {
        {nullptr,
         {"Casserole", "RepasFroid", "=", "PlatPretACuire", nullptr, nullptr},
         {"Casserole", "RepasFroid"},
         {false, false},
         {"PlatPretACuire"}},
        // t3 is the separator without being compared; t4 to t6 are results.
        {"K", {"a", "b", "x", "r1", "r2", "r3"}, {"a", "b"}, {false, false}, {"r1", "r2", "r3"}},
        // "=" in t4: three inputs and two results.
        {"K", {"a", "(b)", "c", "=", "r1", "r2"}, {"a", "b", "c"}, {false, true, false}, {"r1", "r2"}},
        // "=" in t5: four inputs, t6 the only result.
        {"K", {"a", "b", "c", "d", "=", "r"}, {"a", "b", "c", "d"}, {false, false, false, false}, {"r"}},
        // "=" in t5 wins over "=" in t4.
        {"K", {"a", "b", "c", "=", "=", "r"}, {"a", "b", "c", "="}, {false, false, false, false}, {"r"}},
        // Tools lose their first and last characters unexamined; "(" alone is the empty name.
        {"K", {"(@Demonteur)", "(x", "=", "(", nullptr, nullptr}, {"@Demonteur", ""}, {true, true}, {"("}},
        // Null texts add nothing.
        {"K", {nullptr, "b", "=", nullptr, "r", nullptr}, {"b"}, {false}, {"r"}},
    };
    for (const auto& c : cases)
    {
        CCombiManager combis(empty);
        EXPECT_TRUE(combis.AddCombi("R", c.key, c.t[0], c.t[1], c.t[2], c.t[3], c.t[4], c.t[5]));
        const CCombiRecord* rule = combis.GetRule("R");
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(Names(rule->m_Inputs), c.inputs) << c.t[0];
        std::vector<bool> tools;
        for (const CCombiElement& input : rule->m_Inputs)
            tools.push_back(input.m_bTool);
        EXPECT_EQ(tools, c.tools) << c.t[0];
        EXPECT_EQ(Names(rule->m_Results), c.results) << c.t[0];
        EXPECT_EQ(rule->m_QIKey, c.key ? c.key : "");
    }
}

TEST_F(CombiManagerTest, RuleOperations)
{
    CCombiManager combis(empty);
    // A bracketed name is entered even when the rule does not exist.
    EXPECT_FALSE(combis.AddRuleResult("Missing", "[SangleLongue]"));
    EXPECT_TRUE(combis.IsBracketedResult("SangleLongue"));
    EXPECT_FALSE(combis.AddRuleInput("Missing", "a"));
    EXPECT_TRUE(combis.AddRuleResult("Missing", "x") == false && combis.GetRule("Missing") == nullptr);
    EXPECT_TRUE(combis.AddRuleResult("R", "[") == false);
    EXPECT_TRUE(combis.IsBracketedResult(""));

    EXPECT_TRUE(combis.AddCombi("R", "K1", "a", "b", "=", "c", nullptr, nullptr));
    EXPECT_TRUE(combis.CreateRule("R", "K2")); // the second definition only
    EXPECT_TRUE(combis.AddRuleInput("R", "z"));
    EXPECT_TRUE(combis.AddRuleResult("R", "[w]"));
    EXPECT_EQ(Names(combis.GetRule("R")->m_Inputs), std::vector<std::string>{"z"});
    EXPECT_EQ(Names(combis.GetRule("R")->m_Results), std::vector<std::string>{"w"});
    EXPECT_EQ(combis.GetRule("R")->m_QIKey, "K2");
}

TEST_F(CombiManagerTest, CheckUnknownObjectsLogsWhatTheCoreLacks)
{
    CCombiManager combis(empty);
    combis.AddClass("@C");
    combis.AddToClass("@C", "Known");
    combis.AddToClass("@C", "Lost");
    combis.AddCombi("R1", nullptr, "(Known)", "@C", "@Nowhere", "=", "NULL", "@C");
    AddCoreSprite("Known");
    test::DebugCapture capture;
    core->SetLog(true);
    combis.CheckUnknownObjects();
    core->SetLog(false);
    EXPECT_EQ(capture.Text(), "CCombiManager \\ CheckUnknownObjects: Unknown object 'Lost'.\n"
                              "CCombiManager \\ CheckUnknownObjects: Unknown class '@Nowhere'.\n"
                              "CCombiManager \\ CheckUnknownObjects: Unknown object 'NULL'.\n"
                              "CCombiManager \\ CheckUnknownObjects: a combi result is a class ('@C').\n");
}

TEST_F(CombiManagerTest, TheIdCounterIsProgramWide)
{
    SetCombiIdCounter(0);
    EXPECT_EQ(NewCombiId(), 0);
    EXPECT_EQ(NewCombiId(), 1);
    {
        CCombiManager first;
        EXPECT_EQ(first.ClonePending(7), 2);
    }
    CCombiManager second; // a new manager does not reset it
    EXPECT_EQ(NewCombiId(), 3);
    EXPECT_EQ(GetCombiIdCounter(), 4);
    // Post-incremented without bound: it wraps.
    SetCombiIdCounter(INT32_MAX);
    EXPECT_EQ(NewCombiId(), INT32_MAX);
    EXPECT_EQ(NewCombiId(), INT32_MIN);
}

TEST_F(CombiManagerTest, StartCombinationTakesTheFirstRuleThatFits)
{
    CCombiManager combis;
    int32_t id = -1, a = -1, b = -1;
    ASSERT_TRUE(combis.StartCombination(Object("FruitDeGladiata", 4), Object("Casserole"), id, a, b));
    EXPECT_EQ(combis.GetPendingRuleId(id), "Combi020");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    const CPendingCombi* combi = combis.GetPending(id);
    ASSERT_NE(combi, nullptr);
    EXPECT_EQ(States(combi->m_Record.m_Inputs), (std::vector<int32_t>{2, 2, 0}));
    EXPECT_EQ(combi->m_Record.m_Inputs[1].m_Object, Object("FruitDeGladiata", 4));
    EXPECT_EQ(States(combis.GetRule("Combi020")->m_Inputs), (std::vector<int32_t>{1, 1, 0}));

    // A third object re-picks the first rule holding all three.
    EXPECT_EQ(combis.AddToCombination(id, Object("FruitDeMephitia")), 2);
    EXPECT_EQ(combis.GetPendingRuleId(id), "Combi021");
    EXPECT_EQ(Names(combi->m_Record.m_Inputs),
              (std::vector<std::string>{"Casserole", "FruitDeGladiata", "FruitDeMephitia"}));
    EXPECT_EQ(Names(combi->m_Record.m_Results), std::vector<std::string>{"MelangeGladiataMephitia"});
    EXPECT_EQ(States(combis.GetRule("Combi021")->m_Inputs), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_TRUE(combis.AreAllInputsFilled(id));
    EXPECT_EQ(combis.AddToCombination(id, Object("Casserole")), -1); // no rule: unchanged
    EXPECT_EQ(combis.GetPendingRuleId(id), "Combi021");
    EXPECT_EQ(combis.AddToCombination(id + 100, Object("Casserole")), -1);

    // A class input takes a member, and the slot bears the object's name.
    ASSERT_TRUE(combis.StartCombination(Object("RetrofuseeBleueVide"), Object("Fulmicoton"), id, a, b));
    EXPECT_EQ(combis.GetPendingRuleId(id), "Combi010");
    EXPECT_EQ(combis.GetPending(id)->m_Record.m_Inputs[1].m_Object.m_Name, "Fulmicoton");

    // Two identical objects need two slots.
    EXPECT_FALSE(combis.StartCombination(Object("Casserole"), Object("Casserole"), id, a, b));
    EXPECT_EQ(id, -1);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
}

TEST_F(CombiManagerTest, MatchingAndReSeatingFollowTheirStepsLiterally)
{
    // Greedy first-slot matching refuses R1 although "y" in slot 0 and "x" in slot 1 would fit.
    CCombiManager combis(empty);
    combis.AddClass("@Any");
    combis.AddToClass("@Any", "x");
    combis.AddToClass("@Any", "y");
    combis.AddCombi("R1", nullptr, "@Any", "x", "=", "r", nullptr, nullptr);
    combis.AddCombi("R2", nullptr, "x", "@Any", "=", "r", nullptr, nullptr);
    int32_t id, a, b;
    ASSERT_TRUE(combis.StartCombination(Object("x"), Object("y"), id, a, b));
    EXPECT_EQ(combis.GetPendingRuleId(id), "R2");

    // Placed objects are covered first-fit before the new one: rule B would hold p, q and n with
    // p in slot 1, but p takes the class slot first and n finds none.
    CCombiManager refused(empty);
    refused.AddClass("@PN");
    refused.AddToClass("@PN", "p");
    refused.AddToClass("@PN", "n");
    refused.AddCombi("A", nullptr, "p", "q", "=", "r", nullptr, nullptr);
    refused.AddCombi("B", nullptr, "@PN", "p", "q", "=", "r", nullptr);
    ASSERT_TRUE(refused.StartCombination(Object("p"), Object("q"), id, a, b));
    EXPECT_EQ(refused.AddToCombination(id, Object("n")), -1);
    EXPECT_EQ(refused.GetPendingRuleId(id), "A");

    // Re-seating gives the new object the first open slot that takes it: here the class slot
    // that covered p, so p, which fits no other slot, is dropped.
    CCombiManager dropped(empty);
    dropped.AddClass("@PN");
    dropped.AddToClass("@PN", "p");
    dropped.AddToClass("@PN", "n");
    dropped.AddCombi("A", nullptr, "p", "q", "=", "r", nullptr, nullptr);
    dropped.AddCombi("B", nullptr, "@PN", "n", "q", "=", "r", nullptr);
    ASSERT_TRUE(dropped.StartCombination(Object("p", 1), Object("q", 2), id, a, b));
    EXPECT_EQ(dropped.AddToCombination(id, Object("n", 3)), 0);
    EXPECT_EQ(dropped.GetPendingRuleId(id), "B");
    const CPendingCombi* combi = dropped.GetPending(id);
    EXPECT_EQ(Names(combi->m_Record.m_Inputs), (std::vector<std::string>{"n", "n", "q"}));
    EXPECT_EQ(States(combi->m_Record.m_Inputs), (std::vector<int32_t>{2, 0, 2}));
    EXPECT_EQ(combi->m_Record.m_Inputs[2].m_Object.m_nValue, 2);
    // Only the new object's slot is marked known in the rule.
    EXPECT_EQ(States(dropped.GetRule("B")->m_Inputs), (std::vector<int32_t>{1, 0, 0}));

    // Seating: a slot that took A is not offered to B, although it now bears a name that takes B:
    // two copies of one object go into two slots, each keeping its own value.
    CCombiManager seated(empty);
    seated.AddClass("@Any");
    seated.AddToClass("@Any", "x");
    seated.AddCombi("R", nullptr, "x", "@Any", "=", "r", nullptr, nullptr);
    ASSERT_TRUE(seated.StartCombination(Object("x", 1), Object("x", 2), id, a, b));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    combi = seated.GetPending(id);
    EXPECT_EQ(Names(combi->m_Record.m_Inputs), (std::vector<std::string>{"x", "x"}));
    EXPECT_EQ(States(combi->m_Record.m_Inputs), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(combi->m_Record.m_Inputs[0].m_Object.m_nValue, 1);
    EXPECT_EQ(combi->m_Record.m_Inputs[1].m_Object.m_nValue, 2);
    EXPECT_EQ(States(seated.GetRule("R")->m_Inputs), (std::vector<int32_t>{1, 1}));
}

TEST_F(CombiManagerTest, PendingCombinationsInIdOrder)
{
    CCombiManager combis;
    SetCombiIdCounter(10);
    int32_t first, second, third, a, b;
    combis.StartCombination(Object("Casserole"), Object("RepasFroid"), first, a, b);
    second = combis.ClonePending(first);
    third = combis.ClonePending(second);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 11);
    EXPECT_EQ(third, 12);
    EXPECT_EQ(NewCombiId(), 13);
    EXPECT_EQ(combis.FirstPendingId(), 10);
    EXPECT_EQ(combis.NextPendingId(10), 11);
    EXPECT_EQ(combis.NextPendingId(12), -1);
    EXPECT_EQ(combis.PrevPendingId(10), -1);
    EXPECT_EQ(combis.PrevPendingId(12), 11);
    EXPECT_EQ(combis.NextPendingId(5), -1); // not pending
    EXPECT_EQ(combis.PrevPendingId(99), -1);
    EXPECT_TRUE(combis.IsFirstPending(10));
    EXPECT_FALSE(combis.IsFirstPending(11));
    EXPECT_TRUE(combis.IsLastPending(12));
    EXPECT_FALSE(combis.IsLastPending(99));

    EXPECT_EQ(combis.RemovePending(10), 11); // the smallest: the next one
    EXPECT_EQ(combis.RemovePending(12), 11); // the largest: the one before
    EXPECT_EQ(combis.RemovePending(11), -1); // the only one
    EXPECT_EQ(combis.RemovePending(11), 0);  // not pending
    EXPECT_EQ(combis.FirstPendingId(), -1);

    // A clone of an id that is not pending first makes the empty entry under that id.
    const int32_t clone = combis.ClonePending(40);
    ASSERT_NE(combis.GetPending(40), nullptr);
    EXPECT_TRUE(combis.GetPending(clone)->m_Record.m_Inputs.empty());
    EXPECT_EQ(combis.GetPendingRuleId(clone), "");
    EXPECT_TRUE(combis.AreAllInputsFilled(clone)); // no inputs
    EXPECT_FALSE(combis.HasFilledInput(clone));
}

TEST_F(CombiManagerTest, RemoveCommitAndDismantle)
{
    CCombiManager combis;
    int32_t id, a, b;
    ASSERT_TRUE(combis.StartCombination(Object("BidonDAcide"), Object("CotonLunaire"), id, a, b));
    EXPECT_EQ(combis.GetPendingRuleId(id), "Combi015");
    EXPECT_EQ(combis.RemoveFromCombination(id, Object("Absent")), -1);
    EXPECT_EQ(combis.RemoveFromCombination(id + 50, Object("CotonLunaire")), 0);
    EXPECT_EQ(combis.RemoveFromCombination(id, Object("CotonLunaire")), 0);
    EXPECT_EQ(States(combis.GetPending(id)->m_Record.m_Inputs), (std::vector<int32_t>{2, 1}));
    EXPECT_FALSE(combis.AreAllInputsFilled(id));
    EXPECT_TRUE(combis.HasFilledInput(id));
    EXPECT_EQ(combis.AddToCombination(id, Object("CotonLunaire", 9)), 1);
    EXPECT_TRUE(combis.AreAllInputsFilled(id));

    combis.CommitPending(id);
    const CPendingCombi* combi = combis.GetPending(id);
    ASSERT_NE(combi, nullptr);
    for (const CCombiElement& result : combi->m_Record.m_Results)
    {
        EXPECT_EQ(result.m_nState, COMBI_PLACED);
        EXPECT_EQ(result.m_Object.m_nValue, id);
    }
    EXPECT_EQ(States(combis.GetRule("Combi015")->m_Results), (std::vector<int32_t>{1, 1}));
    ASSERT_EQ(combis.m_Performed.count(id), 1u);
    EXPECT_TRUE(SameRecord(combis.m_Performed.at(id).m_Record, combi->m_Record));
    EXPECT_FALSE(combis.AreAllResultsTaken(id));
    EXPECT_TRUE(combis.AreAllResultsTaken(id + 50));

    // The performed combination's element walk, by the value of an object it made.
    CCombiElement element;
    const CInventoryObject made("Fulmicoton", id, 0);
    EXPECT_EQ(combis.FirstPerformedElement(made, element), COMBI_INPUT);
    EXPECT_EQ(element.m_Object.m_Name, "BidonDAcide");
    EXPECT_EQ(combis.NextPerformedElement(made, element), COMBI_INPUT);
    EXPECT_EQ(combis.NextPerformedElement(made, element), COMBI_RESULT);
    EXPECT_EQ(element.m_Object.m_Name, "Fulmicoton");

    // Dismantling the object reopens its combination and takes it out of the performed ones.
    int32_t reopened = -1;
    ASSERT_TRUE(combis.StartDismantling(made, reopened));
    EXPECT_NE(reopened, id);
    EXPECT_EQ(combis.GetPendingRuleId(reopened), "Combi015");
    EXPECT_EQ(combis.m_Performed.count(id), 0u);
    // Else the first rule with that result.
    ASSERT_TRUE(combis.StartDismantling(CInventoryObject("PoudreAFusil", -5, 0), reopened));
    EXPECT_EQ(combis.GetPendingRuleId(reopened), "Combi004");
    int32_t none = 0;
    EXPECT_FALSE(combis.StartDismantling(CInventoryObject("Nothing", -5, 0), none));
    EXPECT_EQ(none, -1);

    combis.MarkResultsFilled(reopened);
    EXPECT_EQ(States(combis.GetPending(reopened)->m_Record.m_Results), std::vector<int32_t>{2});
    combis.GetPending(reopened)->m_Record.m_Results[0].m_nState = COMBI_TAKEN;
    EXPECT_TRUE(combis.AreAllResultsTaken(reopened));
}

TEST_F(CombiManagerTest, ElementCursorAndSearches)
{
    CCombiManager combis;
    int32_t id, a, b;
    ASSERT_TRUE(combis.StartCombination(Object("TonneletDePoudre"), Object("Fusil"), id, a, b));
    EXPECT_EQ(combis.GetPendingRuleId(id), "Combi070");

    std::vector<std::string> walk;
    CCombiElement element;
    for (int32_t phase = combis.FirstElement(id, element); phase != COMBI_NO_MORE;
         phase = combis.NextElement(id, element))
        walk.push_back(std::to_string(phase) + element.m_Object.m_Name);
    EXPECT_EQ(walk, (std::vector<std::string>{"0TonneletDePoudre", "0Fusil", "1PoudreAFusil"}));
    EXPECT_EQ(combis.NextElement(id, element), COMBI_NO_MORE); // and so on
    EXPECT_EQ(element.m_Object.m_Name, "");
    EXPECT_EQ(element.m_Object.m_nValue, -1);
    EXPECT_EQ(combis.FirstElement(id + 9, element), COMBI_NO_MORE);

    // Searches by name or class; FindElement moves the cursor, FindInputObject does not.
    EXPECT_EQ(combis.FindElement(id, "PoudreAFusil", element), COMBI_RESULT);
    EXPECT_EQ(combis.FindElement(id, "@Leviers", element), COMBI_INPUT); // the class holds Fusil
    EXPECT_EQ(element.m_Object.m_Name, "Fusil");
    EXPECT_TRUE(combis.GetCursor(id, element));
    EXPECT_EQ(element.m_Object.m_Name, "Fusil");
    EXPECT_EQ(combis.FindElement(id, "Fusi", element), COMBI_NO_MORE);
    EXPECT_FALSE(combis.GetCursor(id, element));

    CCombiManager fresh;
    ASSERT_TRUE(fresh.StartDismantling(CInventoryObject("PoudreAFusil", -1, 0), id));
    EXPECT_EQ(fresh.GetPendingRuleId(id), "Combi004");
    EXPECT_TRUE(fresh.FindInputSlot(id, Object("PetitCouteau"), element));
    EXPECT_TRUE(element.m_bTool);
    EXPECT_FALSE(fresh.FindInputSlot(id, Object("PoudreAFusil"), element));
    EXPECT_TRUE(fresh.FindResultSlot(id, Object("PoudreAFusil"), element));
    EXPECT_TRUE(fresh.FindInputObject(id, "CartouchesDeFusil", element));
    EXPECT_EQ(element.m_Object.m_Name, "CartouchesDeFusil");
    EXPECT_FALSE(fresh.FindInputObject(id + 1, "CartouchesDeFusil", element));

    // An input naming a class is found for any member.
    ASSERT_TRUE(fresh.StartDismantling(CInventoryObject("RetrofuseeRougeChargee", -1, 0), id));
    EXPECT_TRUE(fresh.FindInputObject(id, "Fulmicoton", element));
    EXPECT_EQ(element.m_Object.m_Name, "@Explosifs");

    // A combination without inputs walks its results alone, from the first.
    CCombiManager resultsOnly(empty);
    resultsOnly.CreateRule("R", nullptr);
    resultsOnly.AddRuleResult("R", "r1");
    resultsOnly.AddRuleResult("R", "r2");
    ASSERT_TRUE(resultsOnly.StartDismantling(CInventoryObject("r2", -1, 0), id));
    walk.clear();
    for (int32_t phase = resultsOnly.FirstElement(id, element); phase != COMBI_NO_MORE;
         phase = resultsOnly.NextElement(id, element))
        walk.push_back(std::to_string(phase) + element.m_Object.m_Name);
    EXPECT_EQ(walk, (std::vector<std::string>{"1r1", "1r2"}));
}

// ---------------------------------------------------------------------------------------------
// Saved state

uint32_t U32At(const std::vector<unsigned char>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST_F(CombiManagerTest, AFreshManagersBlock)
{
    SetClockMs(1000);
    SetCombiIdCounter(42);
    CCombiManager combis;
    const std::vector<unsigned char> bytes = Block(combis);
    EXPECT_EQ(U32At(bytes, 0), 17u);
    // The bracketed names in byte order: "BidonPotasseEtEntonnoir" first.
    EXPECT_EQ(U32At(bytes, 4), 23u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 31), "BidonPotasseEtEntonnoir");
    // The last parts: no pending, no performed, the counter.
    const size_t end = bytes.size();
    EXPECT_EQ(U32At(bytes, end - 12), 0u);
    EXPECT_EQ(U32At(bytes, end - 8), 0u);
    EXPECT_EQ(U32At(bytes, end - 4), 42u);
    // The rules by id; a rule slot carries time -1, so its stored age is now + 1.
    CReader in(bytes.data(), bytes.size());
    for (uint32_t names = in.U32(); names > 0; --names)
        in.Skip(in.U32());
    EXPECT_EQ(in.U32(), 77u);
    std::string text;
    EXPECT_TRUE(save::ReadText(in, text, 255));
    EXPECT_EQ(text, "Combi001");
    EXPECT_EQ(in.U32(), 2u);
    EXPECT_TRUE(save::ReadText(in, text, 255));
    EXPECT_EQ(text, "SangleCourte");
    const int32_t fields[] = {1001, -1, 0, 0}; // age, value, state, tool
    for (int32_t field : fields)
        EXPECT_EQ(in.I32(), field);
    CCombiManager loaded(empty);
    SetCombiIdCounter(0);
    ASSERT_TRUE(LoadBlock(loaded, bytes));
    EXPECT_EQ(GetCombiIdCounter(), 42);
    EXPECT_TRUE(SameRules(combis, loaded));
    EXPECT_EQ(loaded.m_BracketedResults, combis.m_BracketedResults);
    EXPECT_TRUE(loaded.m_Classes.empty()); // the classes are not saved

    // An empty text is its zero length alone.
    CCombiManager one(empty);
    one.CreateRule("", nullptr);
    SetCombiIdCounter(3);
    std::vector<unsigned char> expected(36, 0);
    expected[4] = 1;  // one rule; its id, inputs, results and key are empty
    expected[32] = 3; // no pending, no performed, the counter
    EXPECT_EQ(Block(one), expected);
}

TEST_F(CombiManagerTest, ARoundTripKeepsCombinationsAndAges)
{
    SetClockMs(100000);
    CCombiManager combis;
    int32_t id, a, b;
    ASSERT_TRUE(combis.StartCombination(CInventoryObject("BidonDAcide", 7, 95000),
                                        CInventoryObject("CotonLunaire", 8, 99000), id, a, b));
    combis.CommitPending(id);
    const int32_t other = combis.ClonePending(id);
    CCombiElement element;
    combis.FirstElement(other, element);
    combis.NextElement(other, element);
    combis.NextElement(other, element); // phase 1
    combis.GetPending(other)->m_Record.m_Inputs[0].m_bTool = true;
    const int32_t counter = GetCombiIdCounter();
    const std::vector<unsigned char> bytes = Block(combis);

    // Loaded much later, and across the wrap of the 32-bit clock: ages are kept.
    for (uint64_t later : {uint64_t(500000), uint64_t(0x100000000ull + 3000)})
    {
        SetClockMs(later);
        const uint32_t now = timeGetTime();
        SetCombiIdCounter(0);
        CCombiManager loaded;
        ASSERT_TRUE(LoadBlock(loaded, bytes));
        EXPECT_EQ(GetCombiIdCounter(), counter);
        EXPECT_TRUE(SameRules(combis, loaded, now - 100000u));
        ASSERT_NE(loaded.GetPending(id), nullptr);
        const CCombiElement& acid = loaded.GetPending(id)->m_Record.m_Inputs[0];
        EXPECT_EQ(acid.m_Object.m_Name, "BidonDAcide");
        EXPECT_EQ(acid.m_Object.m_nValue, 7);
        EXPECT_EQ(acid.m_Object.GetAge(now), 5000u);
        EXPECT_EQ(loaded.GetPending(id)->m_Record.m_Inputs[1].m_Object.GetAge(now), 1000u);
        EXPECT_EQ(loaded.GetRule("Combi001")->m_Inputs[0].m_Object.GetAge(now), 100001u);
        EXPECT_EQ(loaded.GetPendingRuleId(id), "Combi015");
        EXPECT_EQ(loaded.GetPending(other)->m_nPhase, COMBI_RESULT);
        EXPECT_TRUE(loaded.GetPending(other)->m_Record.m_Inputs[0].m_bTool);
        ASSERT_EQ(loaded.m_Performed.count(id), 1u);
        EXPECT_EQ(loaded.m_Performed.at(id).m_Record.m_Results[0].m_Object.m_nValue, id);
        EXPECT_EQ(Block(loaded), bytes); // written again, the same bytes
        SetClockMs(100000);
    }
}

// A block of one rule "R" (one input named name, tool flag tool) and one pending combination of
// id 5 on rule ruleId, counter 9.
std::vector<unsigned char> HandBlock(const std::string& name, int32_t tool, const std::string& ruleId)
{
    save::COutput out;
    out.I32(0);
    out.I32(1);
    out.String("R");
    out.I32(1);
    out.String(name);
    out.I32(0);
    out.I32(-1);
    out.I32(1);
    out.I32(tool);
    out.I32(0);
    out.String("");
    out.I32(1);
    out.I32(5);
    out.I32(0);
    out.I32(0);
    out.String("");
    out.String(ruleId);
    out.I32(1);
    out.I32(0);
    out.I32(9);
    return out.Data();
}

TEST_F(CombiManagerTest, LoadKeepsWhatThePartPins)
{
    SetClockMs(0);
    CCombiManager combis(empty);
    // A tool flag of 7 is true, and written back as 1.
    ASSERT_TRUE(LoadBlock(combis, HandBlock("a", 7, "R")));
    EXPECT_TRUE(combis.GetRule("R")->m_Inputs[0].m_bTool);
    EXPECT_EQ(combis.GetPendingRuleId(5), "R");
    EXPECT_EQ(combis.GetPending(5)->m_nPhase, 1);
    EXPECT_EQ(Block(combis), HandBlock("a", 1, "R"));
    // A pending combination whose rule is not in the block refers to none.
    ASSERT_TRUE(LoadBlock(combis, HandBlock("a", 0, "Combi001")));
    EXPECT_EQ(combis.GetPendingRuleId(5), "");
    EXPECT_FALSE(combis.GetPending(5)->m_bHasRule);
    EXPECT_EQ(Block(combis), HandBlock("a", 0, ""));
    // A zero byte cuts a text; a 255-byte name loads whole.
    ASSERT_TRUE(LoadBlock(combis, HandBlock(std::string("ab\0cd", 5), 0, "R")));
    EXPECT_EQ(combis.GetRule("R")->m_Inputs[0].m_Object.m_Name, "ab");
    ASSERT_TRUE(LoadBlock(combis, HandBlock(std::string(255, 'n'), 0, "R")));
    EXPECT_EQ(combis.GetRule("R")->m_Inputs[0].m_Object.m_Name, std::string(255, 'n'));
    // A pending combination refers to its rule by id: once the table is replaced it finds the
    // new one, never the old.
    int32_t id, a, b;
    combis.AddCombi("Z", "K", "x", "y", "=", "r", nullptr, nullptr);
    ASSERT_TRUE(combis.StartCombination(Object("x"), Object("y"), id, a, b));
    ASSERT_TRUE(LoadBlock(combis, HandBlock("a", 0, "R")));
    EXPECT_EQ(combis.GetRule("Z"), nullptr);
    combis.CommitPending(5);
    EXPECT_EQ(combis.m_Performed.count(5), 1u);
}

TEST_F(CombiManagerTest, DamagedBlocksAreRefusedAndChangeNothing)
{
    SetClockMs(0);
    CCombiManager source;
    int32_t id, a, b;
    ASSERT_TRUE(source.StartCombination(Object("BidonDAcide"), Object("CotonLunaire"), id, a, b));
    source.CommitPending(id);
    const std::vector<unsigned char> good = Block(source);

    CCombiManager combis(empty);
    combis.AddCombi("Mine", nullptr, "x", "y", "=", "z", nullptr, nullptr);
    ASSERT_TRUE(combis.StartCombination(Object("x"), Object("y"), id, a, b));
    const std::vector<unsigned char> before = Block(combis);
    const int32_t counter = GetCombiIdCounter();
    auto unchanged = [&] {
        EXPECT_EQ(Block(combis), before);
        EXPECT_EQ(GetCombiIdCounter(), counter);
    };

    // Every cut of the block is refused.
    for (size_t size = 0; size < good.size(); ++size)
    {
        CReader in(good.data(), size);
        ASSERT_FALSE(combis.Load(in)) << size;
    }
    unchanged();

    const struct
    {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"count beyond the bytes", {0x00, 0x00, 0x00, 0x10, 1, 0, 0, 0, 0}},
        {"text of 256 bytes", HandBlock(std::string(256, 'n'), 0, "R")},
        {"negative text length",
         [] {
             std::vector<unsigned char> bytes = HandBlock("a", 0, "R");
             bytes[8] = 0xFF, bytes[9] = 0xFF, bytes[10] = 0xFF, bytes[11] = 0xFF;
             return bytes;
         }()},
        {"huge element count",
         [] {
             std::vector<unsigned char> bytes = HandBlock("a", 0, "R");
             bytes[13] = 0xFF, bytes[14] = 0xFF, bytes[15] = 0x7F;
             return bytes;
         }()},
    };
    for (const auto& c : cases)
    {
        CReader in(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(combis.Load(in)) << c.what;
    }
    unchanged();
}

TEST_F(CombiManagerTest, SaveRefusesTextsAReaderCouldNotTake)
{
    const struct
    {
        const char* what;
        void (*spoil)(CCombiManager&);
    } cases[] = {
        {"bracketed name", [](CCombiManager& c) { c.m_BracketedResults[std::string(256, 'b')] = true; }},
        {"rule id", [](CCombiManager& c) { c.CreateRule(std::string(256, 'r'), nullptr); }},
        {"QI key", [](CCombiManager& c) { c.CreateRule("R", std::string(256, 'k').c_str()); }},
        {"input name", [](CCombiManager& c) { c.AddRuleInput("Combi001", std::string(256, 'i')); }},
        {"pending object",
         [](CCombiManager& c) {
             c.m_Pending[3].m_Record.m_Results.push_back(
                 CCombiElement{CInventoryObject(std::string(256, 'o'), 0, 0)});
         }},
    };
    for (const auto& c : cases)
    {
        CCombiManager combis;
        c.spoil(combis);
        save::COutput out;
        EXPECT_FALSE(combis.Save(out)) << c.what;
    }
    CCombiManager longest;
    longest.AddRuleInput("Combi001", std::string(255, 'i'));
    save::COutput out;
    EXPECT_TRUE(longest.Save(out));
}
} // namespace
