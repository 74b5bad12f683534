// The combination manager, as far as the inventory store reaches it: the pending combinations
// by id and the walk over their elements. The rule table and the combining operations come with
// the workshop; until then a manager holds no rules and makes no pending combination itself.
#pragma once
#include "game/inventory/InventoryObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Where an element stands in its combination.
enum CombiElementState : int32_t
{
    COMBI_HIDDEN = 0, // not placed, not yet shown by name
    COMBI_NAMED = 1,  // shown by name, not placed
    COMBI_PLACED = 2, // placed (an input) or made (a result)
};

// What FirstElement and NextElement answer.
enum CombiElementKind : int32_t
{
    COMBI_INPUT = 0,
    COMBI_RESULT = 1,
    COMBI_NO_MORE = 2,
};

struct CCombiElement
{
    CInventoryObject m_Object;
    int32_t m_nState = COMBI_HIDDEN;
    bool m_bTool = false; // an input written between parentheses in its rule
};

struct CCombiRecord
{
    std::vector<CCombiElement> m_Inputs;
    std::vector<CCombiElement> m_Results;
    std::string m_QIKey; // empty when the rule has none
};

class CReader;
namespace save
{
class COutput;
}

// The next value of the program-wide combination id counter (1 first).
int32_t NewCombiId();

// A combination record for a saved game at the time now: int32 input count, the inputs, int32
// result count, the results, the QI key (int32 length, bytes); an element is its object
// (CInventoryObject::Write), int32 state, int32 tool flag.
void WriteCombiRecord(save::COutput& out, const CCombiRecord& record, uint32_t now);

class CCombiManager
{
public:
    CCombiManager() = default;
    virtual ~CCombiManager() = default;

    // The smallest pending id, the next or the previous one in id order; -1 when there is none.
    int32_t FirstPendingId() const;
    int32_t NextPendingId(int32_t id) const;
    int32_t PrevPendingId(int32_t id) const;
    // The walk over a pending record's elements: its inputs in order, then its results, then
    // COMBI_NO_MORE for every further call. The record keeps the cursor; an id that is not
    // pending answers COMBI_NO_MORE. The element is copied out.
    int32_t FirstElement(int32_t id, CCombiElement& element);
    int32_t NextElement(int32_t id, CCombiElement& element);

    // Whether the class (a name beginning with "@") exists and holds the object; a manager
    // without its rule table knows no class.
    bool IsObjectOfClass(const char* className, const char* objectName) const;

    // The manager block of a saved game: the bracketed result names, the rules, the pending and
    // the performed combinations, then the id counter. False when a name is too long.
    bool Save(save::COutput& out) const;
    // Reads what Save wrote; false on a short or damaged block, the manager then unchanged.
    bool Load(CReader& in);

    // Appends what WriteCombiRecord wrote to the record's lists (time acquired := now - age;
    // tool flag set when not 0). False on a short or malformed record.
    static bool ReadCombiRecord(CReader& in, CCombiRecord& record, uint32_t now);

    struct SPending
    {
        CCombiRecord m_Record;
        size_t m_nCursor = 0; // inputs first, then results
    };
    // The pending combinations by id.
    std::map<int32_t, SPending> m_Pending;
};
