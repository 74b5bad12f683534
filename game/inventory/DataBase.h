// The in-game database: the encyclopaedia of chapters, sub-chapters and cards that the player reads
// on the document screen and prints. A member of the core, filled by a script ("CreateDatabase"
// runs it once; its Initialize function adds the entries through "AddChapter", "AddSubChapter" and
// "AddCard").
//
// Texts are never stored: every entry holds text ids of the core's string table, looked up when a
// text is needed (an id the table does not hold gives the empty text). Chapters, the sub-chapters
// of a chapter and cards are each kept by handle in ordered maps; the order the script added them
// in is kept in lists of references to the map entries (map iterators, which stay valid while the
// entries live: entries are only replaced in place, and all of them go together in Destroy).
//
// Besides the look-ups the database keeps a current chapter, a current sub-chapter per chapter
// and a current card, builds the link texts of the document screen (lines "@handle[text]" and
// plain lines, each ended by CR LF) and steps to the previous or next card inside the current
// sub-chapter, wrapping around. Every failure writes one line to the log, beginning with
// "Erreur ( CDataBase", and answers false, null, 0 or -1 as each operation says.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CReader;
namespace save
{
class COutput;
}

// A card as "AddCard" gives it and the database keeps it.
struct CDataBaseCard
{
    uint8_t m_flag = 1;           // 1: listed as a link; 0: listed as plain text
    int32_t m_chapter = 0;        // handle of its chapter
    int32_t m_subChapter = 0;     // handle of its sub-chapter
    int32_t m_titleId = 0;        // text id of its title (the text of its link)
    int32_t m_textId = 0;         // text id of its body
    int32_t m_pictureTextId = 0;  // text id of the text printed under its picture
    int32_t m_pictureLineId = 0;  // text id of the line printed under that text
    std::string m_fileName;       // its picture's file name, may be empty
};

using CDataBaseCardMap = std::map<int32_t, CDataBaseCard>;

struct CDataBaseSubChapter
{
    int32_t m_nameId = 0;
    // Its cards in the order they were added (a card added twice is listed twice).
    std::vector<CDataBaseCardMap::iterator> m_cardOrder;
};

using CDataBaseSubChapterMap = std::map<int32_t, CDataBaseSubChapter>;

class CDataBaseChapter
{
public:
    CDataBaseChapter() = default;
    explicit CDataBaseChapter(int32_t nameId) : m_nameId(nameId) {}
    virtual ~CDataBaseChapter() = default;
    // Its lists refer into its own map: a chapter is never copied.
    CDataBaseChapter(const CDataBaseChapter&) = delete;
    CDataBaseChapter& operator=(const CDataBaseChapter&) = delete;

    // Gives the chapter the name id and no sub-chapters, with no current one.
    void Reset(int32_t nameId);

    int32_t m_nameId = 0;
    CDataBaseSubChapterMap m_subChapters;
    // Its sub-chapters in the order they were added.
    std::vector<CDataBaseSubChapterMap::iterator> m_subChapterOrder;
    CDataBaseSubChapterMap::iterator m_curSubChapter{};
    bool m_curSubChapterValid = false;
};

using CDataBaseChapterMap = std::map<int32_t, CDataBaseChapter>;

// A link text handed to its caller, who owns it.
using CLinkText = std::unique_ptr<char[]>;

class CDataBase
{
public:
    // Empty: no current chapter, no current card.
    CDataBase() = default;
    virtual ~CDataBase() { Destroy(); }
    CDataBase(const CDataBase&) = delete;
    CDataBase& operator=(const CDataBase&) = delete;

    // Empties the database, then runs the script file's Initialize function, which fills it, and
    // flags every card as a link. False (logged) when the script cannot be made or destroyed;
    // what the script added stays.
    bool Create(const char* scriptFile);
    // Empties the cards, the chapters and the chapter order and unsets the current chapter; the
    // current card keeps its handle.
    void Destroy();

    // Adds (or resets) a chapter and lists it; the first chapter listed becomes current. True.
    bool AddChapter(int32_t handle, int32_t nameId);
    // Adds (or resets) a sub-chapter of a chapter and lists it there; the first one listed
    // becomes the chapter's current sub-chapter. False (logged) for an unknown chapter.
    bool AddSubChapter(int32_t chapter, int32_t handle, int32_t nameId);
    // Stores a copy of the card (replacing any card of that handle) and lists it in its
    // sub-chapter; handle 0 is stored but listed nowhere. False (logged) for a null card or an
    // unknown chapter or sub-chapter.
    bool AddCard(int32_t handle, const CDataBaseCard* card);

    // ---- Selection
    // The chapter at the index of the chapter order becomes current; its handle, or -1 (logged).
    int32_t SetCurChapterByIndex(int32_t index);
    // The chapter becomes current (true); else no chapter is current and false (logged).
    bool SetCurChapterByHandle(int32_t handle);
    // Selects the sub-chapter inside the current chapter (the chapter handle is not used).
    bool SetCurSubChapterByHandle(int32_t chapter, int32_t subChapter);
    // The current chapter's current sub-chapter's handle; 0 (logged) when there is none.
    int32_t GetCurSubChapterHandle();
    // The card becomes current, its chapter current and its sub-chapter that chapter's current
    // one. False (logged) for an unknown card, chapter or sub-chapter; the current card is set
    // as soon as the card is found.
    bool SetCurCardByHandle(int32_t handle);
    int32_t GetCurCard() const { return m_curCard; }
    bool HasCurChapter() const { return m_curChapterValid; }
    // The current chapter's handle; -1 when none is current.
    int32_t GetCurChapterHandle() const { return m_curChapterValid ? m_curChapter->first : -1; }

    // The card after (before) the current one in the current sub-chapter's list, wrapping
    // around; -1 without a current card (no log line) or when the current card is not listed
    // there (logged). The current card stays.
    int32_t GetNextCardByHandle();
    int32_t GetPrevCardByHandle();

    // ---- Link texts: one "@%d[%s]" CR LF line per entry (a plain "%s" CR LF line for a card
    //      whose flag is 0). A line is at most 511 bytes: a longer text is cut. An empty list
    //      gives the empty text. False (logged, out null) for an unknown chapter or
    //      sub-chapter or when the text cannot be allocated.
    // The sub-chapters of the chapter at the index of the chapter order, in the order added.
    bool BuildSubChapterLinkText(int32_t chapterIndex, CLinkText& out);
    bool BuildSubChapterLinkTextByHandle(int32_t chapter, CLinkText& out);
    // The cards of a sub-chapter, in the order added.
    bool BuildCardLinkText(int32_t chapter, int32_t subChapter, CLinkText& out);

    // ---- Look-ups (a failure is logged)
    // The chapter, null when absent or without a current sub-chapter.
    CDataBaseChapter* GetChapterByHandle(int32_t handle);
    CDataBaseCard* GetCardByHandle(int32_t handle);
    // The localised names; null when the chapter (sub-chapter) is absent.
    const char* GetChapterName(int32_t chapter);
    const char* GetSubChapterName(int32_t chapter, int32_t subChapter);
    // The handle of an entry of the orders by indices, or -1.
    int32_t GetSubChapterHandle(int32_t chapterIndex, int32_t subChapterIndex);
    // Index of the first entry with the handle, or -1 (no log line).
    int32_t GetChapterIndex(int32_t chapter) const;
    int32_t GetSubChapterIndex(int32_t chapter, int32_t subChapter) const;

    // The chapters in the order added.
    const std::vector<CDataBaseChapterMap::iterator>& GetChapterOrder() const { return m_chapterOrder; }
    const CDataBaseCardMap& GetCards() const { return m_cards; }

    // ---- Card flags
    void SetAllCardFlags(uint8_t value);
    void SetCardFlag(int32_t handle, uint8_t value);
    bool IsCardFlagSet(int32_t handle);
    // int32 count of the flagged cards, then for each, in ascending handle order, int32 handle and
    // the flag byte. True.
    bool SaveCardFlags(save::COutput& out) const;
    // Reads what SaveCardFlags wrote and sets the flags of the cards it names; handles no card has
    // are skipped. False, nothing changed, when the count is negative or more than the bytes left
    // hold, or the block is short.
    bool LoadCardFlags(CReader& in);

    // The localised text of an id: the core's string table, the empty text for an unknown id or
    // without a core.
    static const char* Text(int32_t id);

    // Bytes a link or plain line may hold, its CR LF included.
    static constexpr size_t MAX_LINE_LENGTH = 511;

private:
    struct SLine
    {
        int32_t handle; // the link's handle
        bool link;      // a link line, else a plain one
        const char* text;
    };
    bool BuildLinkText(const std::vector<SLine>& lines, CLinkText& out);
    bool BuildSubChapterLines(const CDataBaseChapter& chapter, CLinkText& out);
    int32_t StepCard(int32_t step, const char* operation);

    std::vector<CDataBaseChapterMap::iterator> m_chapterOrder;
    CDataBaseCardMap m_cards;
    CDataBaseChapterMap m_chapters;
    CDataBaseChapterMap::iterator m_curChapter{};
    bool m_curChapterValid = false;
    int32_t m_curCard = -1;
};

// Formats one link-text line into the buffer (zero-terminated) and answers its length: "@handle[text]"
// CR LF for a link, "text" CR LF otherwise, the text cut so that the line stays within
// CDataBase::MAX_LINE_LENGTH bytes. A null text is the empty text.
size_t FormatLinkLine(char (&buffer)[CDataBase::MAX_LINE_LENGTH + 1], bool link, int32_t handle, const char* text);
// Appends one link-text line, "@handle[text]" CR LF for a link, "text" CR LF otherwise, the text
// cut so that the line stays within CDataBase::MAX_LINE_LENGTH bytes.
void AppendLinkLine(std::string& text, bool link, int32_t handle, const char* line);
