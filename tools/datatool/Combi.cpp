// datatool combi-dump and combi-run: the combination manager's table as text, and scripts of calls
// on one manager with its saved block, through the game's own manager, writer and reader.
//
// A script holds one call per line; tokens are separated by spaces and tabs, "" is the empty
// text, "-" a null text where AddCombi and CreateRule take one, and an object is NAME,
// NAME/VALUE or NAME/VALUE/TIME. Each call prints exactly one line; a line that is not a call
// ends the run with a message and exit code 1.
#include "tools/datatool/Datatool.h"

#include "game/inventory/CombiManager.h"
#include "platform/files/Reader.h"
#include "platform/system/Clock.h"
#include "scene/SaveFormat.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
// One element as NAME/VALUE/TIME/STATE/TOOL, with the tool flag written as 1 or 0, so each element
// stays a single space-free token on the printed line.
std::string Element(const CCombiElement& element)
{
    const CInventoryObject& object = element.m_Object;
    return object.m_Name + "/" + std::to_string(object.m_nValue) + "/" + std::to_string(object.m_nTimeAcquired) +
           "/" + std::to_string(element.m_nState) + "/" + (element.m_bTool ? "1" : "0");
}

// The inputs and the results each follow their count, so a line can be split back into its two
// lists without knowing the element layout beforehand.
std::string Record(const CCombiRecord& record)
{
    std::string text = "key=" + record.m_QIKey + " in=" + std::to_string(record.m_Inputs.size());
    for (const CCombiElement& input : record.m_Inputs)
        text += " " + Element(input);
    text += " out=" + std::to_string(record.m_Results.size());
    for (const CCombiElement& result : record.m_Results)
        text += " " + Element(result);
    return text;
}

// Takes no arguments and dumps a default-built manager: every class with its member count and
// members, then every rule, then every bracketed result name, one per line, in the order of each
// container's iteration.
int CombiDump(const std::vector<std::string>& args)
{
    if (!args.empty())
        return Usage("combi-dump");
    CCombiManager combis;
    std::string text;
    for (const auto& group : combis.m_Classes)
    {
        text += "class " + group.first + " " + std::to_string(group.second.size());
        for (const std::string& member : group.second)
            text += " " + member;
        text += "\n";
    }
    for (const auto& rule : combis.m_Rules)
        text += "rule " + rule.first + " " + Record(rule.second) + "\n";
    for (const auto& name : combis.m_BracketedResults)
        text += "bracketed " + name.first + "\n";
    // The whole table is built first and written in one call to stdout.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// Registered with an empty argument text, since the command takes none.
Register dumpCommand("combi-dump", "", CombiDump);

// ---------------------------------------------------------------------------------------------
// combi-run

// A line of the script that is not a call: the reason, for the message.
struct SBadLine
{
    std::string reason;
};

class CCombiRun
{
public:
    // For the run's lifetime the clock reads the script's m_nClock times 1000000, so a Clock call
    // changes the time that later calls and objects without a TIME see. The destructor clears the
    // source again.
    explicit CCombiRun(bool empty) : m_bEmpty(empty)
    {
        SetClockSource([this] { return uint64_t(m_nClock) * 1000000ull; });
        NewManager();
    }
    ~CCombiRun() { SetClockSource(nullptr); }

    // The line printed for one call; throws SBadLine for a line that is not one.
    std::string Call(const std::vector<std::string>& tokens);

private:
    void NewManager()
    {
        // Resetting first destroys the old manager before the new one is built, so the two never
        // exist at the same time.
        m_pCombis.reset();
        m_pCombis = m_bEmpty ? std::make_unique<CCombiManager>(CCombiManager::SEmpty{})
                             : std::make_unique<CCombiManager>();
    }

    // The two-character token "" is how a script writes the empty text; any other token is taken
    // as it stands.
    static std::string Text(const std::string& token) { return token == "\"\"" ? std::string() : token; }
    // A text that "-" makes null: its storage, or null.
    static const char* Nullable(const std::string& token, std::string& storage)
    {
        // A non-null result points into storage, so the caller must keep storage alive for as long
        // as the pointer is used.
        if (token == "-")
            return nullptr;
        storage = Text(token);
        return storage.c_str();
    }
    static int64_t Number(const std::string& token, int64_t low, int64_t high);
    static int32_t Id(const std::string& token) { return int32_t(Number(token, INT32_MIN, INT32_MAX)); }
    CInventoryObject Object(const std::string& token) const;

    static std::string Flag(bool value) { return value ? "1" : "0"; }
    // The phase is always printed; the element is printed after it only when the phase is
    // COMBI_INPUT or COMBI_RESULT.
    static std::string Cursor(int32_t phase, const CCombiElement& element)
    {
        return phase == COMBI_INPUT || phase == COMBI_RESULT ? std::to_string(phase) + " " + Element(element)
                                                             : std::to_string(phase);
    }
    static std::string Slot(bool found, const CCombiElement& element)
    {
        return found ? "1 " + Element(element) : "0";
    }
    std::string Combi(const CPendingCombi* combi) const
    {
        if (!combi)
            return "null";
        return "rule=" + (combi->m_bHasRule ? combi->m_RuleId : std::string()) + " " + Record(combi->m_Record);
    }
    std::string Save(const std::string& path) const;
    std::string Load(const std::string& path);

    // Chosen once, at construction; every later NewManager builds the same kind of manager again.
    bool m_bEmpty;
    uint32_t m_nClock = 0;
    std::unique_ptr<CCombiManager> m_pCombis;
};

// Accepts an optional leading minus and then decimal digits only. The empty token fails the first
// check, and a lone "-" fails the digit test because it keeps at at 0. For example, "-12" becomes
// -12, and "+3" or "1x" is rejected.
int64_t CCombiRun::Number(const std::string& token, int64_t low, int64_t high)
{
    size_t at = token.size() > 1 && token[0] == '-' ? 1 : 0;
    if (at == token.size())
        throw SBadLine{"not a number: " + token};
    int64_t value = 0;
    for (; at < token.size(); ++at)
    {
        if (token[at] < '0' || token[at] > '9')
            throw SBadLine{"not a number: " + token};
        value = value * 10 + (token[at] - '0');
        // Capping the magnitude at UINT32_MAX + 1 keeps the sum far from int64 overflow while
        // still admitting every bound used here, including INT32_MIN and UINT32_MAX.
        if (value > int64_t(UINT32_MAX) + 1)
            throw SBadLine{"out of range: " + token};
    }
    if (token[0] == '-')
        value = -value;
    // The range check comes after the sign is applied, so "-0" is 0 and is accepted wherever 0 is.
    if (value < low || value > high)
        throw SBadLine{"out of range: " + token};
    return value;
}

// Splits on '/': "Key" gives value -1 and the current script clock as time, "Key/3" gives value 3,
// and "Key/3/1000" also sets time 1000. An empty VALUE or TIME part fails as not a number, and
// more than two slashes is rejected.
CInventoryObject CCombiRun::Object(const std::string& token) const
{
    std::vector<std::string> parts(1);
    for (char c : token)
    {
        if (c == '/')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() > 3)
        throw SBadLine{"not an object: " + token};
    const int32_t value = parts.size() > 1 ? Id(parts[1]) : -1;
    const uint32_t time = parts.size() > 2 ? uint32_t(Number(parts[2], 0, UINT32_MAX)) : m_nClock;
    return CInventoryObject(Text(parts[0]), value, time);
}

// A manager that cannot write its block prints "error" and the script goes on, but a file that
// cannot be written ends the run.
std::string CCombiRun::Save(const std::string& path) const
{
    save::COutput out;
    if (!m_pCombis->Save(out))
        return "error";
    if (!WriteWholeFile(path, out.Data().data(), out.Size()))
        throw SBadLine{CannotWrite(path)};
    return "ok";
}

// An unreadable file ends the run; a block that the manager's Load rejects only prints "error".
std::string CCombiRun::Load(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
        throw SBadLine{CannotRead(path)};
    CReader in(bytes.data(), bytes.size());
    return m_pCombis->Load(in) ? "ok" : "error";
}

// Checks the argument count before any handler runs, so a wrong count is reported even when the
// arguments are also malformed. Arguments are parsed inside the handlers, so a bad number or
// object still throws SBadLine out of this call.
std::string CCombiRun::Call(const std::vector<std::string>& tokens)
{
    CCombiManager& c = *m_pCombis;
    const std::string& name = tokens[0];
    const size_t count = tokens.size() - 1;
    auto arg = [&](size_t i) -> const std::string& { return tokens[i + 1]; };
    // The output of the cursor and slot calls; it is fresh for each line, so nothing carries over
    // between script lines.
    CCombiElement element;

    // The calls by name: their number of arguments and what they print.
    using Handler = std::function<std::string()>;
    // The name maps to the exact number of arguments and the handler whose string becomes the
    // printed line.
    const std::map<std::string, std::pair<size_t, Handler>> calls = {
        {"Clock",
         {1,
          [&] {
              // Script time is a plain unsigned 32-bit number. The clock source scales it when the
              // manager reads it.
              m_nClock = uint32_t(Number(arg(0), 0, UINT32_MAX));
              return std::string("ok");
          }}},
        {"NewManager",
         {0,
          [&] {
              NewManager();
              return std::string("ok");
          }}},
        {"NewCombiId", {0, [&] { return std::to_string(NewCombiId()); }}},
        {"AddClass", {1, [&] { return Flag(c.AddClass(Text(arg(0)))); }}},
        {"AddToClass", {2, [&] { return Flag(c.AddToClass(Text(arg(0)), Text(arg(1)))); }}},
        {"AddClassToClass", {2, [&] { return Flag(c.AddClassToClass(Text(arg(0)), Text(arg(1)))); }}},
        {"RemoveFromClass", {2, [&] { return Flag(c.RemoveFromClass(Text(arg(0)), Text(arg(1)))); }}},
        {"CreateRule",
         {2,
          [&] {
              std::string key;
              // key lives until the handler returns, which covers the CreateRule call that
              // receives its pointer.
              return Flag(c.CreateRule(Text(arg(0)), Nullable(arg(1), key)));
          }}},
        {"AddRuleInput", {2, [&] { return Flag(c.AddRuleInput(Text(arg(0)), Text(arg(1)))); }}},
        {"AddRuleResult", {2, [&] { return Flag(c.AddRuleResult(Text(arg(0)), Text(arg(1)))); }}},
        {"AddCombi",
         {8,
          [&] {
              // The first argument is a plain text. Each of the other seven may be "-" for null,
              // and storage keeps the non-null ones alive through the call.
              std::string storage[7];
              const char* texts[7];
              for (size_t i = 0; i < 7; ++i)
                  texts[i] = Nullable(arg(i + 1), storage[i]);
              return Flag(c.AddCombi(Text(arg(0)).c_str(), texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                     texts[6]));
          }}},
        {"IsObjectOfClass", {2, [&] { return Flag(c.IsObjectOfClass(Text(arg(0)), Text(arg(1)))); }}},
        {"IsBracketedResult", {1, [&] { return Flag(c.IsBracketedResult(Text(arg(0)))); }}},
        {"GetRule",
         {1,
          [&] {
              const CCombiRecord* rule = c.GetRule(Text(arg(0)));
              return rule ? Record(*rule) : std::string("null");
          }}},
        {"StartCombination",
         {2,
          [&] {
              // The outputs start at -1, so any the call leaves unwritten print as -1 after the
              // found flag.
              int32_t id = -1, a = -1, b = -1;
              const bool found = c.StartCombination(Object(arg(0)), Object(arg(1)), id, a, b);
              return Flag(found) + " " + std::to_string(id) + " " + std::to_string(a) + " " + std::to_string(b);
          }}},
        {"AddToCombination", {2, [&] { return std::to_string(c.AddToCombination(Id(arg(0)), Object(arg(1)))); }}},
        {"RemoveFromCombination",
         {2, [&] { return std::to_string(c.RemoveFromCombination(Id(arg(0)), Object(arg(1)))); }}},
        {"ClonePending", {1, [&] { return std::to_string(c.ClonePending(Id(arg(0)))); }}},
        {"RemovePending", {1, [&] { return std::to_string(c.RemovePending(Id(arg(0)))); }}},
        {"NextPendingId", {1, [&] { return std::to_string(c.NextPendingId(Id(arg(0)))); }}},
        {"PrevPendingId", {1, [&] { return std::to_string(c.PrevPendingId(Id(arg(0)))); }}},
        {"FirstPendingId", {0, [&] { return std::to_string(c.FirstPendingId()); }}},
        {"AreAllInputsFilled", {1, [&] { return Flag(c.AreAllInputsFilled(Id(arg(0)))); }}},
        {"HasFilledInput", {1, [&] { return Flag(c.HasFilledInput(Id(arg(0)))); }}},
        {"IsFirstPending", {1, [&] { return Flag(c.IsFirstPending(Id(arg(0)))); }}},
        {"IsLastPending", {1, [&] { return Flag(c.IsLastPending(Id(arg(0)))); }}},
        {"AreAllResultsTaken", {1, [&] { return Flag(c.AreAllResultsTaken(Id(arg(0)))); }}},
        {"GetPending", {1, [&] { return Combi(c.GetPending(Id(arg(0)))); }}},
        {"GetPerformed",
         {1,
          [&] {
              // Reads m_Performed directly; an id with no entry prints "null", like GetPending.
              auto found = c.m_Performed.find(Id(arg(0)));
              return Combi(found == c.m_Performed.end() ? nullptr : &found->second);
          }}},
        {"GetPendingRuleId",
         {1,
          [&] {
              const std::string rule = c.GetPendingRuleId(Id(arg(0)));
              // An empty rule id is printed as "" so that the line still carries a visible token.
              return rule.empty() ? std::string("\"\"") : rule;
          }}},
        {"CommitPending",
         {1,
          [&] {
              c.CommitPending(Id(arg(0)));
              return std::string("ok");
          }}},
        {"MarkResultsFilled",
         {1,
          [&] {
              c.MarkResultsFilled(Id(arg(0)));
              return std::string("ok");
          }}},
        {"FirstElement", {1, [&] { return Cursor(c.FirstElement(Id(arg(0)), element), element); }}},
        {"NextElement", {1, [&] { return Cursor(c.NextElement(Id(arg(0)), element), element); }}},
        {"FindElement", {2, [&] { return Cursor(c.FindElement(Id(arg(0)), Text(arg(1)), element), element); }}},
        {"FirstPerformedElement",
         {1, [&] { return Cursor(c.FirstPerformedElement(Object(arg(0)), element), element); }}},
        {"NextPerformedElement",
         {1, [&] { return Cursor(c.NextPerformedElement(Object(arg(0)), element), element); }}},
        {"FindInputSlot", {2, [&] { return Slot(c.FindInputSlot(Id(arg(0)), Object(arg(1)), element), element); }}},
        {"FindResultSlot", {2, [&] { return Slot(c.FindResultSlot(Id(arg(0)), Object(arg(1)), element), element); }}},
        {"StartDismantling",
         {1,
          [&] {
              int32_t id = -1;
              const bool found = c.StartDismantling(Object(arg(0)), id);
              return Flag(found) + " " + std::to_string(id);
          }}},
        {"Save", {1, [&] { return Save(arg(0)); }}},
        {"Load", {1, [&] { return Load(arg(0)); }}},
    };
    // An unknown name is reported before its arguments are looked at.
    auto call = calls.find(name);
    if (call == calls.end())
        throw SBadLine{"unknown call " + name};
    if (count != call->second.first)
        throw SBadLine{name + " takes " + std::to_string(call->second.first) + " arguments"};
    return call->second.second();
}

// The tokens of a line: runs of bytes other than spaces and tabs.
std::vector<std::string> Tokens(const std::string& line)
{
    // Runs of separators yield no empty tokens; for example, "a  b\t" gives "a" and "b".
    std::vector<std::string> tokens;
    std::string token;
    for (char c : line)
    {
        if (c == ' ' || c == '\t')
        {
            if (!token.empty())
                tokens.push_back(std::move(token));
            token.clear();
        }
        else
            token += c;
    }
    if (!token.empty())
        tokens.push_back(std::move(token));
    return tokens;
}

// An optional leading "--empty" makes every manager of the run start from an empty table. Exactly
// one script path must follow.
int CombiRun(const std::vector<std::string>& args)
{
    const bool empty = !args.empty() && args[0] == "--empty";
    if (args.size() != (empty ? 2u : 1u))
        return Usage("combi-run");
    const std::string& path = args.back();
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
        return Fail("combi-run", CannotRead(path));

    CCombiRun run(empty);
    size_t lineNumber = 0;
    // A last line without a line feed is still run. Setting start one past end stops the loop
    // after it.
    for (size_t start = 0; start < bytes.size();)
    {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        std::string line(bytes.begin() + long(start), bytes.begin() + long(end));
        // A CR before the line feed is a blank.
        if (end < bytes.size() && !line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        ++lineNumber;
        const std::vector<std::string> tokens = Tokens(line);
        // Blank lines and lines whose first token begins with '#' are skipped but still counted,
        // so reported line numbers match the file.
        if (tokens.empty() || tokens[0][0] == '#')
            continue;
        std::string answer;
        try
        {
            answer = run.Call(tokens);
        }
        catch (const SBadLine& bad)
        {
            // stdout is flushed first, so the answers already printed come out before the failure
            // message.
            std::fflush(stdout);
            return Fail("combi-run", path + ":" + std::to_string(lineNumber) + ": " + bad.reason);
        }
        answer += "\n";
        std::fwrite(answer.data(), 1, answer.size(), stdout);
    }
    std::fflush(stdout);
    return 0;
}

Register runCommand("combi-run", "[--empty] SCRIPT", CombiRun);

// ---------------------------------------------------------------------------------------------
// Fuzz seeds of the manager block reader: blocks the manager writes after a few calls.

Seeds CombiSeeds()
{
    Seeds seeds;
    // A fixed clock keeps the times in the saved blocks the same on every build of the seeds; it
    // is cleared again before returning.
    SetClockSource([] { return uint64_t(250000) * 1000000ull; });
    auto add = [&](const char* name, const CCombiManager& combis) {
        save::COutput out;
        // Save's result is not checked; whatever the output holds is added as a seed.
        combis.Save(out);
        seeds.emplace_back(name, out.Data());
    };
    {
        CCombiManager combis;
        add("fresh.blk", combis);
        int32_t id, a, b;
        // A combination of two objects with values and acquisition times, extended by a third,
        // committed, cloned, and walked over its first two elements. A second one is then started
        // from objects with value -1 and time 0, and the manager is saved after all of these
        // calls.
        combis.StartCombination(CInventoryObject("FruitDeGladiata", 3, 1000), CInventoryObject("Casserole", 4, 2000),
                                id, a, b);
        combis.AddToCombination(id, CInventoryObject("FruitDeMephitia", 5, 249000));
        combis.CommitPending(id);
        const int32_t clone = combis.ClonePending(id);
        CCombiElement element;
        combis.FirstElement(clone, element);
        combis.NextElement(clone, element);
        combis.StartCombination(CInventoryObject("BidonDAcide", -1, 0), CInventoryObject("CotonLunaire", -1, 0), id,
                                a, b);
        add("played.blk", combis);
    }
    {
        // A small table of its own, with a combination whose rule is not in it.
        CCombiManager combis{CCombiManager::SEmpty{}};
        // A rule added with its last two texts null, then a clone of pending id -7, which no call
        // here has started.
        combis.AddCombi("R", "K", "(t)", "x", "=", "[r]", nullptr, nullptr);
        combis.ClonePending(-7);
        add("small.blk", combis);
    }
    SetClockSource(nullptr);
    return seeds;
}

RegisterSeeds combiSeeds("combi", CombiSeeds);
} // namespace
} // namespace datatool
