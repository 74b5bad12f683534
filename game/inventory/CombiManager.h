// The combination manager: everything the workshop knows about combining objects.
//
// The manager holds named classes of objects and the rule table (rules "Combi001" ... that turn two
// to four inputs into up to three results), both built in code by the constructor from the game's
// own content (CombiContent.cpp). On top of the table it keeps the combinations the player is
// assembling (pending, by combination id) and copies of the performed ones, and it writes and reads
// all of this, with the program-wide combination id counter, in saved games (CombiSave.cpp).
//
// Names are byte strings compared exactly; a name beginning with "@" is a class, which a rule
// input names to accept any of its members. Every map iterates in ascending key order, and the
// order of the rules is the tie-break of all matching.
#pragma once
#include "game/inventory/InventoryObject.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// Where a slot stands in its combination.
enum CombiElementState : int32_t
{
    COMBI_HIDDEN = 0, // unknown: the player has not met this slot yet
    COMBI_NAMED = 1,  // known: shown by name, nothing placed
    COMBI_PLACED = 2, // filled: an object is placed (an input) or made (a result)
    COMBI_TAKEN = 3,  // only tested by AreAllResultsTaken
};

// The phase of the element cursor: what FirstElement and NextElement answer.
enum CombiElementKind : int32_t
{
    COMBI_INPUT = 0,
    COMBI_RESULT = 1,
    COMBI_NO_MORE = 2,
};

// One input or result slot. The empty element (the answer when nothing is found) has an empty
// name, value -1, time -1 and state 0.
struct CCombiElement
{
    CInventoryObject m_Object;
    int32_t m_nState = COMBI_HIDDEN;
    bool m_bTool = false; // an input written in parentheses: given back when performed
};

// A rule, and the body of every pending or performed combination.
struct CCombiRecord
{
    std::vector<CCombiElement> m_Inputs;
    std::vector<CCombiElement> m_Results;
    std::string m_QIKey; // empty when the rule has none
};

// A combination being assembled (or performed): a private copy of a rule and the rule it came
// from. The rule is kept by id, never by address, so a load that replaces the table leaves no
// dangling reference; m_bHasRule is false for a combination that refers to no rule.
struct CPendingCombi
{
    CCombiRecord m_Record;
    bool m_bHasRule = false;
    std::string m_RuleId;
    size_t m_nCursor = 0; // inside the inputs (phase 0) or the results (phase 1)
    int32_t m_nPhase = COMBI_INPUT;
};

class CReader;
namespace save
{
class COutput;
}

// The program-wide combination id counter: 0 when the program starts, never reset by a new
// manager. NewCombiId answers the current value and then increments it (wrapping, no overflow).
int32_t NewCombiId();
// The value NewCombiId answers next; loading a saved game sets it.
int32_t GetCombiIdCounter();
void SetCombiIdCounter(int32_t value);

// A combination record for a saved game at the time now: the inputs and the results, each an
// int32 count and its elements (object record, int32 state, int32 tool flag 0 or 1), then the QI
// key (int32 length, bytes). False, with nothing promised of out, when a text is longer than a
// reader takes (255 bytes).
bool WriteCombiRecord(save::COutput& out, const CCombiRecord& record, uint32_t now);

class CCombiManager
{
public:
    // The built-in classes and rules of the game.
    CCombiManager();
    // No class, no rule: only the five empty maps (tools and tests build their own table).
    struct SEmpty
    {
    };
    explicit CCombiManager(SEmpty) {}
    virtual ~CCombiManager();

    // --- Construction of the table (true on success) ---

    // Creates the class, or empties the existing one.
    bool AddClass(const std::string& className);
    // False when the class does not exist or already holds the object.
    bool AddToClass(const std::string& className, const std::string& objectName);
    // Copies the source's current members into the target; false when either does not exist.
    bool AddClassToClass(const std::string& target, const std::string& source);
    // False when the class does not exist (true when the object was not a member).
    bool RemoveFromClass(const std::string& className, const std::string& objectName);
    // Makes a rule from texts: inputs, then "=", then results; see CombiManager.cpp for the
    // grammar. Null texts are absent ones.
    bool AddCombi(const char* ruleId, const char* qiKey, const char* t1, const char* t2, const char* t3,
                  const char* t4, const char* t5, const char* t6);
    // Inserts (or resets) the rule with no slots and the key (null: empty).
    bool CreateRule(const std::string& ruleId, const char* qiKey);
    // "(name)" is a tool input; false when the rule does not exist.
    bool AddRuleInput(const std::string& ruleId, const std::string& text);
    // "[name]" enters name in the bracketed results, even when the rule does not exist (false).
    bool AddRuleResult(const std::string& ruleId, const std::string& text);

    // --- Queries of the table ---

    // True when a class of that name exists and holds the object name.
    bool IsObjectOfClass(const std::string& className, const std::string& objectName) const;
    bool IsBracketedResult(const std::string& name) const;
    // Logs every class member, rule input and result that the core's item list does not know,
    // every class input that names no class and every class given as a result.
    void CheckUnknownObjects() const;
    // The rule of that id, or null.
    const CCombiRecord* GetRule(const std::string& ruleId) const;

    // --- Pending combinations ---

    // Opens a pending combination on the first rule, in id order, that takes A and B in two
    // different input slots. Answers whether one was found; id and the slots of A and B are -1
    // otherwise.
    bool StartCombination(const CInventoryObject& a, const CInventoryObject& b, int32_t& id, int32_t& indexA,
                          int32_t& indexB);
    // Adds the object, switching to the first rule that takes every placed object and this one;
    // answers the input slot that received it, or -1 (id not pending, or no rule takes them).
    int32_t AddToCombination(int32_t id, const CInventoryObject& object);
    // A copy under a fresh id; an id that is not pending first gets an empty entry.
    int32_t ClonePending(int32_t id);
    // The first filled input of that name becomes known again: 0, or -1 when there is none; 0
    // for an id that is not pending.
    int32_t RemoveFromCombination(int32_t id, const CInventoryObject& object);
    bool AreAllInputsFilled(int32_t id) const;
    bool HasFilledInput(int32_t id) const;
    // Erases the combination; answers the next pending id, else the previous one, else -1. An
    // id that is not pending answers 0 (a real id too: callers check first).
    int32_t RemovePending(int32_t id);
    // The pending combination, or null; valid until that combination is erased.
    CPendingCombi* GetPending(int32_t id);
    const CPendingCombi* GetPending(int32_t id) const;
    // The id of the rule behind the combination; empty when not pending or it has no rule.
    std::string GetPendingRuleId(int32_t id) const;
    // The results are made (filled, valued with the id), the rule's results become known and
    // a copy goes to the performed combinations; the combination stays pending.
    void CommitPending(int32_t id);
    void MarkResultsFilled(int32_t id);
    // The element cursor: inputs in order, then results, then COMBI_NO_MORE with the empty
    // element. An id that is not pending answers COMBI_NO_MORE.
    int32_t FirstElement(int32_t id, CCombiElement& element);
    int32_t NextElement(int32_t id, CCombiElement& element);
    // The current element of the cursor; false when the id is not pending or the cursor is done.
    bool GetCursor(int32_t id, CCombiElement& element) const;
    // Walks the cursor to the first element named name or held by the class name denotes.
    int32_t FindElement(int32_t id, const std::string& name, CCombiElement& element);
    // The first input (result) slot, whatever its state, that accepts the object.
    bool FindInputSlot(int32_t id, const CInventoryObject& object, CCombiElement& element) const;
    bool FindResultSlot(int32_t id, const CInventoryObject& object, CCombiElement& element) const;
    // The first input named name or a class holding name; the cursor does not move.
    bool FindInputObject(int32_t id, const std::string& name, CCombiElement& element) const;
    // Reopens the combination that made the object (by its value), else the first rule that has
    // it as a result, as a new pending combination; false (id -1) when there is none.
    bool StartDismantling(const CInventoryObject& object, int32_t& id);
    // True unless some result has a state other than COMBI_TAKEN; true when not pending.
    bool AreAllResultsTaken(int32_t id) const;
    // The element cursor over the performed combination of the object's value.
    int32_t FirstPerformedElement(const CInventoryObject& object, CCombiElement& element);
    int32_t NextPerformedElement(const CInventoryObject& object, CCombiElement& element);

    // The pending ids in ascending order: -1 when there is none, when the id is the last (first)
    // or when the id is not pending.
    int32_t FirstPendingId() const;
    int32_t NextPendingId(int32_t id) const;
    int32_t PrevPendingId(int32_t id) const;
    bool IsFirstPending(int32_t id) const;
    bool IsLastPending(int32_t id) const;

    // --- Saved games (CombiSave.cpp) ---

    // Appends the manager block at the game's time (InventoryNow): bracketed names, rules, pending
    // and performed combinations, the id counter. False when a text is longer than 255 bytes.
    bool Save(save::COutput& out) const;
    // Reads a block that Save wrote. False on a short or damaged block: a negative count, one
    // larger than the bytes left can hold, a text longer than 255 bytes. The whole block is read
    // before anything changes, so a refused load leaves the manager and the counter as they were.
    bool Load(CReader& in);
    // Reads what WriteCombiRecord wrote at the time now into the record, replacing its lists and
    // key (time acquired := now - age; a tool flag other than 0 is true). False on a short or
    // damaged record.
    static bool ReadCombiRecord(CReader& in, CCombiRecord& record, uint32_t now);

    // The five maps, in declared order; the destructor releases them in the reverse order
    // (classes, performed, pending, rules, bracketed results).
    std::map<std::string, bool> m_BracketedResults;
    std::map<std::string, CCombiRecord> m_Rules;
    std::map<int32_t, CPendingCombi> m_Pending;
    std::map<int32_t, CPendingCombi> m_Performed;
    std::map<std::string, std::set<std::string>> m_Classes;

private:
    void BuildContent();
    bool Accepts(const std::string& slotName, const std::string& objectName) const;
    int32_t FindInput(const std::vector<CCombiElement>& slots, const std::string& objectName,
                      const std::set<size_t>& used) const;
    CCombiRecord* RuleOf(const CPendingCombi& combi);
    int32_t FirstElementOf(std::map<int32_t, CPendingCombi>& combis, int32_t id, CCombiElement& element);
    int32_t NextElementOf(std::map<int32_t, CPendingCombi>& combis, int32_t id, CCombiElement& element);
};
