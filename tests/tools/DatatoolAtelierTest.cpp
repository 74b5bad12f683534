// datatool atelier-dump: the listing of a workshop chunk body, its canonical rewrite, and the
// bodies it refuses. The bodies are written here byte by byte, as the layout has them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Least significant byte first; a negative value keeps its two's-complement bits, so -1 gives four
// 0xFF bytes.
std::string I32(int32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = char((uint32_t(value) >> (8 * i)) & 0xFF);
    return bytes;
}

// A length-prefixed string: "QI" gives the count 2 in four bytes, then Q and I, six bytes in all.
// An empty text is just a zero count.
std::string Text(const std::string& text) { return I32(int32_t(text.size())) + text; }

// Fields are stored as age then value; the listing prints value first, as "A" 1 5 for Object("A",
// 5, 1).
std::string Object(const std::string& name, int32_t age, int32_t value) { return Text(name) + I32(age) + I32(value); }

std::string Element(const std::string& name, int32_t age, int32_t value, int32_t state, int32_t tool)
{
    return Object(name, age, value) + I32(state) + I32(tool);
}

// A manager's block without rules: one pending combination (id 3, one input, no result, key
// "QI") and the counter 12.
std::string ManagerBlock(int32_t tool)
{
    // The zero after the element is the result count; then come the key, the empty rule id, the
    // phase 0, no performed combinations and the counter. Unordered passes tool 7, yet its listing
    // shows 1 and its rewrite equals Canonical, so the tool is kept only as a flag.
    return I32(0) + I32(0) + I32(1) + I32(3) + I32(1) + Element("Vis", 40, -1, 2, tool) + I32(0) + Text("QI") +
           Text("") + I32(0) + I32(0) + I32(12);
}

// Both ends are included, and each tab is its index followed by a cell count of 0: EmptyTabs(1,
// 11) gives eleven blocks of eight bytes.
std::string EmptyTabs(int32_t from, int32_t to)
{
    std::string bytes;
    for (int32_t tab = from; tab <= to; ++tab)
        bytes += I32(tab) + I32(0);
    return bytes;
}

// The body in the writer's own order.
std::string Canonical()
{
    // Tab 0 holds two cells, A at row 0 column 2 and B at row 1 column 0. Then come tabs 1 to 11,
    // two arrivals, a drag object followed by its file, five state words, flags Alpha then Zed,
    // performed rules Combi001 then Combi130, and the manager block.
    return I32(12) + I32(0) + I32(2) + I32(0) + I32(2) + Object("A", 5, 1) + I32(1) + I32(0) +
           Object("B\x01", -1, 2) + EmptyTabs(1, 11) + I32(2) + Object("Front", 100, -1) + Object("Back", 0, 9) +
           I32(1) + Object("Cle", 700, 6) + Text("Spr\\Cle.SPR") + I32(4) + I32(-1) + I32(3) + I32(120) + I32(-1) +
           I32(2) + Text("Alpha") + I32(-2) + Text("Zed\"") + I32(1) + I32(2) + Text("Combi001") + Text("Combi130") +
           ManagerBlock(1);
}

// The same state as a file may hold it otherwise: two tab blocks only, the cells and the flags
// out of order, a tool flag of 7, a name with a zero byte inside, and three bytes after the body.
std::string Unordered()
{
    // The tab count is 2: an empty tab 5 comes first, then tab 0 with B before A. The zero byte
    // cuts the name to "B\x01" in both the listing and the rewrite. Flags and performed rules
    // appear in reverse order. The rewrite still equals Canonical, so missing tabs are filled in
    // as empty.
    return I32(2) + I32(5) + I32(0) + I32(0) + I32(2) + I32(1) + I32(0) + Object(std::string("B\x01\0zz", 5), -1, 2) +
           I32(0) + I32(2) + Object("A", 5, 1) + I32(2) + Object("Front", 100, -1) + Object("Back", 0, 9) + I32(1) +
           Object("Cle", 700, 6) + Text("Spr\\Cle.SPR") + I32(4) + I32(-1) + I32(3) + I32(120) + I32(-1) + I32(2) +
           Text("Zed\"") + I32(1) + Text("Alpha") + I32(-2) + I32(2) + Text("Combi130") + Text("Combi001") +
           ManagerBlock(7) + "xyz";
}

// Only the tabs line differs between the two bodies; it holds the block count read from the file.
// Cell lines print the age unsigned, so -1 shows as 4294967295, while arrival lines print it
// signed.
std::string Listing(const char* tabs)
{
    std::string listing = std::string("tabs ") + tabs + "\n";
    listing += "tab 0 2\n  cell 0 2 \"A\" 1 5\n  cell 1 0 \"B\\x01\" 2 4294967295\n";
    for (int tab = 1; tab < 12; ++tab)
        listing += "tab " + std::to_string(tab) + " 0\n";
    listing += "arrivals 2\n  arrival \"Front\" -1 100\n  arrival \"Back\" 9 0\n"
               "drag \"Cle\" 6 700 \"Spr\\\\Cle.SPR\"\n"
               "state 4 -1 3 120 -1\n"
               "flags 2\n  flag \"Alpha\" -2\n  flag \"Zed\\\"\" 1\n"
               "performed 2\n  rule \"Combi001\"\n  rule \"Combi130\"\n"
               "bracketed 0\nrules 0\n"
               "pending 1\n  combi 3 rule=\"\" phase=0 key=\"QI\"\n    in \"Vis\" -1 40 2 1\n"
               "performed-combis 0\ncounter 12\n";
    return listing;
}

class DatatoolAtelierTest : public ::testing::Test
{
protected:
    // options carry their own leading space, as in " --resave path". Each call rewrites the shared
    // file "body".
    test::ToolRun Dump(const std::string& body, const std::string& options = "")
    {
        test::WriteFile(dir / "body", body);
        return test::Datatool(dir, "atelier-dump " + dir / "body" + options);
    }

    test::TempDir dir;
};

TEST_F(DatatoolAtelierTest, ListsTheBodyAndWritesItBackInTheWritersOrder)
{
    // --resave writes the canonical body to the given path, which is then compared byte for byte.
    test::ToolRun canonical = Dump(Canonical(), " --resave " + dir / "again");
    EXPECT_EQ(canonical.code, 0) << canonical.err;
    EXPECT_EQ(canonical.out, Listing("12"));
    EXPECT_EQ(test::ReadFile(dir / "again"), Canonical());

    test::ToolRun unordered = Dump(Unordered(), " --resave " + dir / "again");
    EXPECT_EQ(unordered.code, 0) << unordered.err;
    // Trailing bytes are reported in the listing, not refused, and are left out of the rewrite.
    EXPECT_EQ(unordered.out, Listing("2") + "trailing bytes=3\n");
    EXPECT_EQ(test::ReadFile(dir / "again"), Canonical());
}

TEST_F(DatatoolAtelierTest, AnEmptyWorkshopAndNoDrag)
{
    const std::string body = I32(12) + EmptyTabs(0, 11) + I32(0) + I32(0) + I32(-1) + I32(-1) + I32(0) + I32(-1) +
                             I32(-1) + I32(0) + I32(0) + I32(0) + I32(0) + I32(0) + I32(0) + I32(0);
    // The workshop part is 136 bytes: 4 for the tab count, 96 for twelve empty tabs, 8 for no
    // arrivals and no drag, 20 for the state, and 8 for no flags and no performed rules. The
    // manager block's five zeros add 20.
    ASSERT_EQ(body.size(), 136u + 20u);
    test::ToolRun run = Dump(body, " --resave " + dir / "again");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("arrivals 0\ndrag none\nstate -1 -1 0 -1 -1\nflags 0\nperformed 0\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\ncounter 0\n"), std::string::npos) << run.out;
    // An empty workshop rewrites to the very same bytes.
    EXPECT_EQ(test::ReadFile(dir / "again"), body);
}

TEST_F(DatatoolAtelierTest, TheManagersBlockReplacesTheBuiltInTable)
{
    // One bracketed name, one rule, a pending combination bound to it (phase 1) and a performed
    // one whose rule is not in the table.
    const std::string rule = I32(2) + Element("Casserole", -1, -1, 1, 0) + Element("RepasFroid", -1, -1, 0, 0) +
                             I32(1) + Element("PlatPretACuire", -1, -1, 0, 0) + Text("");
    // One input element, no results and the key; the same bytes serve the pending and the
    // performed entry.
    const std::string pending = I32(1) + Element("Casserole", 10, 4, 2, 0) + I32(0) + Text("I_Plat");
    // The pending entry is id 4 with rule Combi007 and phase 1; the performed entry is id 5 with
    // rule Combi999 and phase 0; the counter is 9.
    const std::string block = I32(1) + Text("SangleLongue") + I32(1) + Text("Combi007") + rule + I32(1) + I32(4) +
                              pending + Text("Combi007") + I32(1) + I32(1) + I32(5) + pending + Text("Combi999") +
                              I32(0) + I32(9);
    const std::string body = I32(12) + EmptyTabs(0, 11) + I32(0) + I32(0) + I32(-1) + I32(-1) + I32(0) + I32(-1) +
                             I32(-1) + I32(0) + I32(0) + block;
    test::ToolRun run = Dump(body, " --resave " + dir / "again");
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string manager =
        "bracketed 1\n  name \"SangleLongue\"\n"
        "rules 1\n  rule \"Combi007\" key=\"\"\n"
        "    in \"Casserole\" -1 4294967295 1 0\n    in \"RepasFroid\" -1 4294967295 0 0\n"
        "    out \"PlatPretACuire\" -1 4294967295 0 0\n"
        "pending 1\n  combi 4 rule=\"Combi007\" phase=1 key=\"I_Plat\"\n    in \"Casserole\" 4 10 2 0\n"
        "performed-combis 1\n  combi 5 rule=\"\" phase=0 key=\"I_Plat\"\n    in \"Casserole\" 4 10 2 0\n"
        "counter 9\n";
    ASSERT_GE(run.out.size(), manager.size());
    // The manager's lines come last, so only the listing's tail is compared.
    EXPECT_EQ(run.out.substr(run.out.size() - manager.size()), manager);
    // A performed combination without its rule is written back with an empty rule id.
    const std::string expected = body.substr(0, body.size() - 4 - 4 - Text("Combi999").size()) + Text("") +
                                 I32(0) + I32(9);
    // Text("Combi999") is 12 bytes. Cutting it off together with the phase and counter (8 bytes),
    // then appending an empty rule id, phase 0 and counter 9, gives the expected rewrite.
    EXPECT_EQ(test::ReadFile(dir / "again"), expected);
}

TEST_F(DatatoolAtelierTest, RefusedBodiesPrintNothingAndWriteNothing)
{
    // Everything after the tabs of an empty workshop: 14 words, 56 bytes. Zero tab blocks followed
    // by this tail is otherwise accepted, so each case isolates one fault.
    const std::string tail = I32(0) + I32(0) + I32(-1) + I32(-1) + I32(0) + I32(-1) + I32(-1) + I32(0) + I32(0) +
                             I32(0) + I32(0) + I32(0) + I32(0) + I32(0);
    // One tab block for tab 0 with one cell; a case appends the row, the column and the object.
    const std::string oneCell = I32(1) + I32(0) + I32(1);
    // tail.substr(0, 40) keeps the ten words up to the bracketed count, so the -1 lands where the
    // rule count is read. The cut-counter case drops two of the counter's four bytes.
    const struct
    {
        const char* what;
        std::string body;
    } cases[] = {
        {"empty", ""},
        {"13 tab blocks", I32(13) + EmptyTabs(0, 11) + EmptyTabs(0, 0) + tail},
        {"a negative tab block count", I32(-1) + tail},
        {"tab index 12", I32(1) + I32(12) + I32(0) + tail},
        {"tab index -1", I32(1) + I32(-1) + I32(0) + tail},
        {"row 6", oneCell + I32(6) + I32(0) + Object("A", 0, 0) + tail},
        {"column 3", oneCell + I32(0) + I32(3) + Object("A", 0, 0) + tail},
        {"a negative cell count", I32(1) + I32(0) + I32(-1) + tail},
        {"a cell count past the end", I32(1) + I32(0) + I32(1000) + tail},
        {"a name of 256 bytes", oneCell + I32(0) + I32(0) + Object(std::string(256, 'n'), 0, 0) + tail},
        {"a negative name length", oneCell + I32(0) + I32(0) + I32(-4) + tail},
        {"a negative arrival count", I32(0) + I32(-1) + tail},
        {"a huge arrival count", I32(0) + I32(0x7FFFFFFF) + tail},
        {"a drag file of 256 bytes", I32(0) + I32(0) + I32(1) + Object("A", 0, 0) + Text(std::string(256, 'f')) + tail},
        {"no manager block", I32(0) + I32(0) + I32(0) + I32(-1) + I32(-1) + I32(0) + I32(-1) + I32(-1) + I32(0) +
                                 I32(0)},
        {"a cut counter", I32(0) + tail.substr(0, tail.size() - 2)},
        {"a negative rule count", I32(0) + tail.substr(0, 40) + I32(-1)},
    };
    for (const auto& c : cases)
    {
        test::ToolRun run = Dump(c.body, " --resave " + dir / "out");
        // A crash gives code -1 and fails this check, so a refused body must end in an error exit.
        EXPECT_GE(run.code, 1) << c.what;
        EXPECT_LE(run.code, 127) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        // The prefix shows that the message comes from the tool itself, not from the shell.
        EXPECT_EQ(run.err.rfind("datatool atelier-dump: ", 0), 0u) << c.what << ": " << run.err;
        // All cases share the folder, so a file left by one case would also show up in every later
        // case.
        EXPECT_FALSE(test::Exists(dir / "out")) << c.what;
    }
}
} // namespace
