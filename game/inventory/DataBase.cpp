/*
 * Implements the database that a script fills with chapters, sub-chapters and cards, the selection
 * state over them, the document screen's link texts and the saving of card flags. Create empties
 * the database and runs the script, whose Initialize function calls AddChapter, AddSubChapter and
 * AddCard to fill it. Each map stores its entries by handle, and each order list holds iterators
 * into those maps, so the two must be emptied together. The current chapter and each chapter's
 * current sub-chapter are map iterators guarded by a valid flag, and the current card is a handle.
 * Link texts are built by formatting each line twice with FormatLinkLine: once to measure, once to
 * copy.
 */
#include "game/inventory/DataBase.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "platform/files/Reader.h"
#include "resources/StringManager.h"
#include "scene/SaveFormat.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

void CDataBaseChapter::Reset(int32_t nameId)
{
    // The current sub-chapter iterator and the order list both point into the sub-chapter map, so
    // all three are dropped together, leaving no stale iterator.
    m_nameId = nameId;
    m_curSubChapterValid = false;
    m_subChapterOrder.clear();
    m_subChapters.clear();
}

size_t FormatLinkLine(char (&buffer)[CDataBase::MAX_LINE_LENGTH + 1], bool link, int32_t handle, const char* text)
{
    if (!text)
        text = "";
    // The 16-byte prefix holds "@", the longest int32 ("-2147483648", 11 characters), "[" and the
    // terminator.
    char prefix[16] = "";
    size_t prefixLength = 0;
    if (link)
        prefixLength = static_cast<size_t>(std::snprintf(prefix, sizeof prefix, "@%d[", handle));
    const size_t suffixLength = link ? 3 : 2; // "]" CR LF, or CR LF
    // The text's share is what the line limit leaves after the prefix and suffix. For handle 42
    // the prefix "@42[" is 4 bytes, so the text is cut at 511 - 4 - 3 = 504 bytes and the line is
    // 511 bytes plus the terminator. A plain line keeps up to 509 bytes of text.
    const size_t textLength = strnlen(text, CDataBase::MAX_LINE_LENGTH - prefixLength - suffixLength);
    std::memcpy(buffer, prefix, prefixLength);
    std::memcpy(buffer + prefixLength, text, textLength);
    size_t length = prefixLength + textLength;
    if (link)
        buffer[length++] = ']';
    buffer[length++] = '\r';
    buffer[length++] = '\n';
    buffer[length] = 0;
    return length;
}

void AppendLinkLine(std::string& text, bool link, int32_t handle, const char* line)
{
    char buffer[CDataBase::MAX_LINE_LENGTH + 1];
    // Only the formatted length is appended, so the terminator stays out of the string.
    text.append(buffer, FormatLinkLine(buffer, link, handle, line));
}

const char* CDataBase::Text(int32_t id)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return "";
    // The id is cast to an unsigned value, so a negative id becomes a large one, and a null answer
    // from the table becomes the empty text.
    const char* text = core->GetStringManager()->GetString(static_cast<uint32_t>(id));
    return text ? text : "";
}

bool CDataBase::Create(const char* scriptFile)
{
    // The database is emptied first, so the script's Initialize fills an empty database.
    Destroy();
    CCore* core = CCore::PeekCore();
    CScriptHost* scripts = core ? core->GetScriptHost() : nullptr;
    const int32_t handle = GetNewScriptHandle();
    if (!scripts || !scriptFile || !scripts->CreateScript(nullptr, handle, scriptFile))
    {
        LogPrintf("Erreur ( CDataBase \\ Create ) : Erreur création script !");
        return false;
    }
    // The result of InitializeScript is not checked. The script is destroyed right after its one
    // run, and the entries it added remain in the maps.
    scripts->InitializeScript(handle);
    if (!scripts->DestroyScript(handle))
    {
        LogPrintf("Erreur ( CDataBase \\ Create ) : Erreur destruction script !");
        return false;
    }
    // The flags are set after the script has run, so every stored card is a link whatever flag the
    // script gave it, card 0 included.
    SetAllCardFlags(1);
    return true;
}

void CDataBase::Destroy()
{
    m_curChapterValid = false;
    m_chapterOrder.clear();
    m_chapters.clear();
    m_cards.clear();
}

bool CDataBase::AddChapter(int32_t handle, int32_t nameId)
{
    // The chapter is constructed only when the handle is new; an existing one is reset in place,
    // so its node and any iterator to it stay valid. Either way the handle is pushed onto the
    // order again, so a chapter added twice is listed twice.
    auto [entry, inserted] = m_chapters.try_emplace(handle, nameId);
    if (!inserted)
        entry->second.Reset(nameId);
    m_chapterOrder.push_back(entry);
    // Only the first entry of the order becomes current; later additions leave the selection
    // alone.
    if (m_chapterOrder.size() == 1)
    {
        m_curChapter = entry;
        m_curChapterValid = true;
    }
    return true;
}

bool CDataBase::AddSubChapter(int32_t chapter, int32_t handle, int32_t nameId)
{
    auto found = m_chapters.find(chapter);
    if (found == m_chapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ AddSubChapter ) : Erreur chapitre introuvable !");
        return false;
    }
    CDataBaseChapter& owner = found->second;
    // A re-added sub-chapter keeps its node but loses its card list, while its cards stay in
    // m_cards. It is listed again in the chapter's order.
    auto [entry, inserted] = owner.m_subChapters.try_emplace(handle);
    entry->second.m_nameId = nameId;
    if (!inserted)
        entry->second.m_cardOrder.clear();
    owner.m_subChapterOrder.push_back(entry);
    if (owner.m_subChapterOrder.size() == 1)
    {
        owner.m_curSubChapter = entry;
        owner.m_curSubChapterValid = true;
    }
    return true;
}

bool CDataBase::AddCard(int32_t handle, const CDataBaseCard* card)
{
    if (!card)
    {
        LogPrintf("Erreur ( CDataBase \\ AddCard ) : Erreur pointeur de fiche invalide !");
        return false;
    }
    // Card 0 replaces any card 0 without any chapter check and goes into no sub-chapter list.
    if (handle == 0)
    {
        m_cards[0] = *card;
        return true;
    }
    auto chapter = m_chapters.find(card->m_chapter);
    CDataBaseSubChapterMap::iterator subChapter;
    // The sub-chapter is searched only once the chapter is found, thanks to short-circuit
    // evaluation.
    if (chapter == m_chapters.end() ||
        (subChapter = chapter->second.m_subChapters.find(card->m_subChapter)) == chapter->second.m_subChapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ AddCard ) : Erreur chapitre introuvable !");
        return false;
    }
    // insert_or_assign keeps an existing node, so the other lists that refer to this handle see
    // the new contents. The card is also pushed onto this sub-chapter's list again.
    auto entry = m_cards.insert_or_assign(handle, *card).first;
    subChapter->second.m_cardOrder.push_back(entry);
    return true;
}

// ---- Selection

int32_t CDataBase::SetCurChapterByIndex(int32_t index)
{
    // Casting to an unsigned value makes a negative index huge, so -1 becomes 4294967295 and one
    // comparison rejects it along with indices past the end.
    if (static_cast<uint32_t>(index) >= m_chapterOrder.size())
    {
        LogPrintf("Erreur ( CDataBase \\ SetCurChapterByIndex ) : Erreur chapitre introuvable !");
        return -1;
    }
    m_curChapter = m_chapterOrder[index];
    m_curChapterValid = true;
    return m_curChapter->first;
}

bool CDataBase::SetCurChapterByHandle(int32_t handle)
{
    auto found = m_chapters.find(handle);
    if (found == m_chapters.end())
    {
        // Unlike a failed sub-chapter selection, a failed chapter selection also drops the current
        // chapter.
        m_curChapterValid = false;
        LogPrintf("Erreur ( CDataBase \\ SetCurChapterByHandle ) : Erreur chapitre introuvable !");
        return false;
    }
    m_curChapter = found;
    m_curChapterValid = true;
    return true;
}

bool CDataBase::SetCurSubChapterByHandle(int32_t, int32_t subChapter)
{
    if (!m_curChapterValid)
    {
        LogPrintf("Erreur ( CDataBase \\ SetCurSubChapterByHandle ) : Erreur iterateur de chapitre invalide !");
        return false;
    }
    // The sub-chapter is looked up in the current chapter only; the first parameter is ignored.
    CDataBaseChapter& chapter = m_curChapter->second;
    auto found = chapter.m_subChapters.find(subChapter);
    if (found == chapter.m_subChapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ SetCurSubChapterByHandle ) : Erreur sous-chapitre invalide !");
        return false;
    }
    chapter.m_curSubChapter = found;
    chapter.m_curSubChapterValid = true;
    return true;
}

int32_t CDataBase::GetCurSubChapterHandle()
{
    if (!m_curChapterValid)
    {
        LogPrintf("Erreur ( CDataBase \\ GetCurSubChapterHandle ) : Erreur iterateur de chapitre invalide !");
        return 0;
    }
    const CDataBaseChapter& chapter = m_curChapter->second;
    if (!chapter.m_curSubChapterValid)
    {
        LogPrintf("Erreur ( CDataBase \\ GetCurSubChapterHandle ) : Erreur sous-chapitre invalide !");
        return 0;
    }
    return chapter.m_curSubChapter->first;
}

bool CDataBase::SetCurCardByHandle(int32_t handle)
{
    auto card = m_cards.find(handle);
    if (card == m_cards.end())
    {
        LogPrintf("Erreur ( CDataBase \\ SetCurCardByHandle ) : Erreur Card introuvable !");
        return false;
    }
    m_curCard = handle;
    auto chapter = m_chapters.find(card->second.m_chapter);
    if (chapter == m_chapters.end())
    {
        // A missing chapter unsets the current chapter. A missing sub-chapter, below, leaves the
        // chapter current with its old sub-chapter selection.
        m_curChapterValid = false;
        LogPrintf("Erreur ( CDataBase \\ SetCurCardByHandle ) : Erreur chapitre introuvable !");
        return false;
    }
    m_curChapter = chapter;
    m_curChapterValid = true;
    CDataBaseChapter& owner = chapter->second;
    auto subChapter = owner.m_subChapters.find(card->second.m_subChapter);
    if (subChapter == owner.m_subChapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ SetCurCardByHandle ) : Erreur souschapitre introuvable !");
        return false;
    }
    owner.m_curSubChapter = subChapter;
    owner.m_curSubChapterValid = true;
    return true;
}

// ---- Stepping through the current sub-chapter's cards

int32_t CDataBase::StepCard(int32_t step, const char* operation)
{
    // -1 is the initial value of the current card, so a database where no card was ever selected
    // answers -1 without a log line.
    if (m_curCard == -1)
        return -1;
    if (!m_curChapterValid)
    {
        LogPrintf("Erreur ( CDataBase \\ %s ) : Erreur iterateur de chapitre invalide !", operation);
        return -1;
    }
    const CDataBaseChapter& chapter = m_curChapter->second;
    if (!chapter.m_curSubChapterValid)
    {
        LogPrintf("Erreur ( CDataBase \\ %s ) : Erreur sous-chapitre invalide !", operation);
        return -1;
    }
    const auto& cards = chapter.m_curSubChapter->second.m_cardOrder;
    // The search stops at the first listing of the current card, so a card listed twice always
    // steps from its first place.
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i]->first == m_curCard)
        {
            const size_t count = cards.size();
            // count is at least 1 here because a match was found. Any positive step moves forward,
            // and zero or a negative step moves back. With 3 cards, forward from i = 2 gives (2 +
            // 1) % 3 = 0 and backward from i = 0 gives (0 + 3 - 1) % 3 = 2.
            const size_t next = step > 0 ? (i + 1) % count : (i + count - 1) % count;
            return cards[next]->first;
        }
    LogPrintf("Erreur ( CDataBase \\ %s ) : Erreur sous-chapitre suivant introuvable !", operation);
    return -1;
}

int32_t CDataBase::GetNextCardByHandle() { return StepCard(1, "GetNextCardByHandle"); }

int32_t CDataBase::GetPrevCardByHandle() { return StepCard(-1, "GetPrevCardByHandle"); }

// ---- Link texts

bool CDataBase::BuildLinkText(const std::vector<SLine>& lines, CLinkText& out)
{
    // Measured first, then written straight into the array handed over.
    char buffer[MAX_LINE_LENGTH + 1];
    // The text pointers are fetched once into the lines, so both passes format identical text and
    // the sizes match. An empty list gives size 0, which is a one-byte array holding only the
    // terminator.
    size_t size = 0;
    for (const SLine& line : lines)
        size += FormatLinkLine(buffer, line.link, line.handle, line.text);
    // With nothrow new, a failed allocation leaves out null and is answered with false instead of
    // an exception.
    out.reset(new (std::nothrow) char[size + 1]);
    if (!out)
        return false;
    char* write = out.get();
    for (const SLine& line : lines)
    {
        const size_t length = FormatLinkLine(buffer, line.link, line.handle, line.text);
        std::memcpy(write, buffer, length);
        write += length;
    }
    *write = 0;
    return true;
}

bool CDataBase::BuildSubChapterLines(const CDataBaseChapter& chapter, CLinkText& out)
{
    std::vector<SLine> lines;
    lines.reserve(chapter.m_subChapterOrder.size());
    for (const auto& entry : chapter.m_subChapterOrder)
        lines.push_back({entry->first, true, Text(entry->second.m_nameId)});
    if (!BuildLinkText(lines, out))
    {
        LogPrintf("Erreur ( CDataBase \\ BuildSubChapterLinkText ) : Erreur allocation liste texte !");
        return false;
    }
    return true;
}

bool CDataBase::BuildSubChapterLinkText(int32_t chapterIndex, CLinkText& out)
{
    // out is cleared first, so every failure path leaves it null.
    out.reset();
    if (static_cast<uint32_t>(chapterIndex) >= m_chapterOrder.size())
    {
        LogPrintf("Erreur ( CDataBase \\ BuildSubChapterLinkText ) : Erreur chapitre introuvable !");
        return false;
    }
    return BuildSubChapterLines(m_chapterOrder[chapterIndex]->second, out);
}

bool CDataBase::BuildSubChapterLinkTextByHandle(int32_t chapter, CLinkText& out)
{
    out.reset();
    auto found = m_chapters.find(chapter);
    if (found == m_chapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ BuildSubChapterLinkTextByHandle ) : Le chapitre %d n'existe pas !", chapter);
        return false;
    }
    return BuildSubChapterLines(found->second, out);
}

bool CDataBase::BuildCardLinkText(int32_t chapter, int32_t subChapter, CLinkText& out)
{
    out.reset();
    auto owner = m_chapters.find(chapter);
    if (owner == m_chapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur chapitre introuvable !");
        return false;
    }
    auto found = owner->second.m_subChapters.find(subChapter);
    if (found == owner->second.m_subChapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur sous-chapitre introuvable !");
        return false;
    }
    std::vector<SLine> lines;
    lines.reserve(found->second.m_cardOrder.size());
    for (const auto& entry : found->second.m_cardOrder)
        lines.push_back({entry->first, entry->second.m_flag != 0, Text(entry->second.m_titleId)});
    if (!BuildLinkText(lines, out))
    {
        LogPrintf("Erreur ( CDataBase \\ BuildCardLinkText ) : Erreur allocation liste texte !");
        return false;
    }
    return true;
}

// ---- Look-ups

CDataBaseChapter* CDataBase::GetChapterByHandle(int32_t handle)
{
    auto found = m_chapters.find(handle);
    // A chapter with no current sub-chapter, for example one that has no sub-chapters yet, is
    // treated as absent.
    if (found == m_chapters.end() || !found->second.m_curSubChapterValid)
    {
        LogPrintf("Erreur ( CDataBase \\ GetChapterByHandle ) : Erreur chapitre introuvable !");
        return nullptr;
    }
    return &found->second;
}

CDataBaseCard* CDataBase::GetCardByHandle(int32_t handle)
{
    auto found = m_cards.find(handle);
    if (found == m_cards.end())
    {
        LogPrintf("Erreur ( CDataBase \\ GetCardByHandle ) : Erreur card introuvable !");
        return nullptr;
    }
    return &found->second;
}

const char* CDataBase::GetChapterName(int32_t chapter)
{
    auto found = m_chapters.find(chapter);
    if (found == m_chapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ GetChapterName ) : Erreur chapitre introuvable !");
        return nullptr;
    }
    // Text never answers null, so null from here only means an unknown chapter.
    return Text(found->second.m_nameId);
}

const char* CDataBase::GetSubChapterName(int32_t chapter, int32_t subChapter)
{
    auto owner = m_chapters.find(chapter);
    if (owner == m_chapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ GetSubChapterName ) : Erreur chapitre introuvable !");
        return nullptr;
    }
    auto found = owner->second.m_subChapters.find(subChapter);
    if (found == owner->second.m_subChapters.end())
    {
        LogPrintf("Erreur ( CDataBase \\ GetSubChapterName ) : Erreur sous-chapitre introuvable !");
        return nullptr;
    }
    return Text(found->second.m_nameId);
}

int32_t CDataBase::GetSubChapterHandle(int32_t chapterIndex, int32_t subChapterIndex)
{
    if (static_cast<uint32_t>(chapterIndex) >= m_chapterOrder.size())
    {
        LogPrintf("Erreur ( CDataBase \\ GetSubChapterHandle ) : Erreur chapitre introuvable !");
        return -1;
    }
    // The index is counted in the order lists, so a handle listed twice takes two indices.
    const auto& order = m_chapterOrder[chapterIndex]->second.m_subChapterOrder;
    if (static_cast<uint32_t>(subChapterIndex) >= order.size())
    {
        LogPrintf("Erreur ( CDataBase \\ GetSubChapterHandle ) : Erreur sous-chapitre introuvable !");
        return -1;
    }
    return order[subChapterIndex]->first;
}

int32_t CDataBase::GetChapterIndex(int32_t chapter) const
{
    // The first listing wins, so a chapter added twice gives its first index.
    for (size_t i = 0; i < m_chapterOrder.size(); ++i)
        if (m_chapterOrder[i]->first == chapter)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CDataBase::GetSubChapterIndex(int32_t chapter, int32_t subChapter) const
{
    auto owner = m_chapters.find(chapter);
    if (owner == m_chapters.end())
        return -1;
    const auto& order = owner->second.m_subChapterOrder;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i]->first == subChapter)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- Card flags

void CDataBase::SetAllCardFlags(uint8_t value)
{
    for (auto& entry : m_cards)
        entry.second.m_flag = value;
}

void CDataBase::SetCardFlag(int32_t handle, uint8_t value)
{
    // An unknown handle is logged by GetCardByHandle, and no flag changes.
    if (CDataBaseCard* card = GetCardByHandle(handle))
        card->m_flag = value;
}

bool CDataBase::IsCardFlagSet(int32_t handle)
{
    CDataBaseCard* card = GetCardByHandle(handle);
    return card && card->m_flag != 0;
}

bool CDataBase::SaveCardFlags(save::COutput& out) const
{
    // The count has to precede the entries, so the flagged cards are counted first. Cards whose
    // flag is 0 are not written, so after a load they keep whatever flag they have then.
    int32_t count = 0;
    for (const auto& entry : m_cards)
        if (entry.second.m_flag != 0)
            ++count;
    out.I32(count);
    for (const auto& entry : m_cards)
        if (entry.second.m_flag != 0)
        {
            out.I32(entry.first);
            out.U8(entry.second.m_flag);
        }
    return true;
}

bool CDataBase::LoadCardFlags(CReader& in)
{
    // Five bytes is the smallest entry size, and ReadCount uses it to check the count against the
    // bytes left.
    constexpr uint64_t ENTRY_SIZE = 5; // int32 handle, flag byte
    int32_t count = 0;
    if (!save::ReadCount(in, ENTRY_SIZE, count))
        return false;
    std::vector<std::pair<int32_t, uint8_t>> flags;
    // All entries are read into a temporary list before any card is touched, so a block that
    // proves short leaves every flag as it was.
    in.Array(flags, static_cast<uint64_t>(count), ENTRY_SIZE, [](CReader& r, std::pair<int32_t, uint8_t>& flag) {
        flag.first = r.I32();
        flag.second = r.U8();
    });
    if (!in.Ok())
        return false;
    for (const auto& flag : flags)
    {
        auto card = m_cards.find(flag.first);
        // Handles that match no card are skipped without a log line.
        if (card != m_cards.end())
            card->second.m_flag = flag.second;
    }
    return true;
}
