// The game's parts that the core holds and the database and printing commands reach: this
// library's database and print manager, installed at static initialisation. The library's link
// options name the installation's symbol, so that every program linking the library has them.
#include "core/GameParts.h"

#include "game/inventory/DataBase.h"
#include "game/inventory/PrintManager.h"

#include <cstdint>
#include <string>
#include <new>

namespace
{
// Print qualities as the printer settings store them.
constexpr int32_t PRINT_QUALITY_HIGH = -4;
constexpr int32_t PRINT_QUALITY_MEDIUM = -3;
constexpr int32_t PRINT_QUALITY_LOW = -2;
constexpr int32_t PRINT_QUALITY_DRAFT = -1;

// Forwards each CGameParts hook to this library's CDataBase or CPrintManager. It has no fields, so
// the one installed instance serves every caller.
class CInventoryParts : public CGameParts
{
public:
    // The nothrow form gives null instead of throwing when allocation fails, so callers must check
    // the result before calling CreateDataBase.
    CDataBase* NewDataBase() override { return new (std::nothrow) CDataBase(); }
    void DeleteDataBase(CDataBase* base) override { delete base; }
    // This only calls the object's Destroy and does not free it; DeleteDataBase is the separate
    // step that frees it.
    void DestroyDataBase(CDataBase* base) override { base->Destroy(); }
    bool CreateDataBase(CDataBase* base, const char* script) override { return base->Create(script); }
    bool AddChapter(CDataBase* base, int handle, int nameId) override { return base->AddChapter(handle, nameId); }
    bool AddSubChapter(CDataBase* base, int chapter, int handle, int nameId) override
    {
        return base->AddSubChapter(chapter, handle, nameId);
    }
    bool AddCard(CDataBase* base, int chapter, int subChapter, int card, int titleId, int textId, const char* picture,
                 int pictureTextId, int pictureLineId) override
    {
        // Cards added here always get m_flag 1; the card handle is passed to AddCard separately
        // rather than stored in the entry.
        CDataBaseCard entry;
        entry.m_flag = 1;
        entry.m_chapter = chapter;
        entry.m_subChapter = subChapter;
        entry.m_titleId = titleId;
        entry.m_textId = textId;
        entry.m_pictureTextId = pictureTextId;
        entry.m_pictureLineId = pictureLineId;
        // A null picture becomes an empty file name, so the assignment never reads through a null
        // pointer.
        entry.m_fileName = picture ? picture : "";
        return base->AddCard(card, &entry);
    }
    bool SetCurCard(CDataBase* base, int card) override { return base->SetCurCardByHandle(card); }
    int GetNextCard(CDataBase* base) override { return base->GetNextCardByHandle(); }
    int GetPrevCard(CDataBase* base) override { return base->GetPrevCardByHandle(); }
    bool SetCurChapter(CDataBase* base, int index, int& chapter, std::string& links, int& subChapter) override
    {
        // The chapter out-parameter is written before the checks, so a false return can still
        // leave a handle or -1 there, while links and subChapter stay untouched.
        chapter = base->SetCurChapterByIndex(index);
        CLinkText text;
        // -1 means there is no chapter at that index, and the link text is built from the same
        // index rather than from the handle.
        if (chapter == -1 || !base->BuildSubChapterLinkText(index, text))
            return false;
        links = text.get();
        subChapter = base->GetCurSubChapterHandle();
        return true;
    }
    bool SetCurSubChapter(CDataBase* base, int chapter, int subChapter, std::string& links) override
    {
        CLinkText text;
        // The link text is built only after the sub-chapter became current. It uses the database's
        // current chapter handle, not the chapter argument.
        if (!base->SetCurSubChapterByHandle(chapter, subChapter) ||
            !base->BuildCardLinkText(base->GetCurChapterHandle(), subChapter, text))
            return false;
        links = text.get();
        return true;
    }
    bool GetCardTexts(CDataBase* base, int card, CCardTexts& texts) override
    {
        const CDataBaseCard* entry = base->GetCardByHandle(card);
        // An unknown card handle returns false and leaves texts unchanged.
        if (!entry)
            return false;
        texts.title = CDataBase::Text(entry->m_titleId);
        texts.body = CDataBase::Text(entry->m_textId);
        texts.picture = entry->m_fileName;
        texts.pictureText = CDataBase::Text(entry->m_pictureTextId);
        texts.pictureLine = CDataBase::Text(entry->m_pictureLineId);
        return true;
    }

    CPrintManager* NewPrintManager() override { return new (std::nothrow) CPrintManager(); }
    bool CreatePrintManager(CPrintManager* printer) override { return printer->Create(); }
    void DeletePrintManager(CPrintManager* printer) override { delete printer; }

    void SetGreyscale(CPrintManager* printer, bool greyscale) override { printer->m_greyscale = greyscale; }
    bool GetGreyscale(const CPrintManager* printer) override { return printer->m_greyscale; }

    void SetQuality(CPrintManager* printer, int quality) override
    {
        // Maps the caller's scale onto the stored settings: 0 high, 1 medium, 2 low, and any other
        // value draft. Quality 7 or -1 both store PRINT_QUALITY_DRAFT.
        switch (quality)
        {
        case 0: printer->m_quality = PRINT_QUALITY_HIGH; break;
        case 1: printer->m_quality = PRINT_QUALITY_MEDIUM; break;
        case 2: printer->m_quality = PRINT_QUALITY_LOW; break;
        default: printer->m_quality = PRINT_QUALITY_DRAFT; break;
        }
    }

    int GetQuality(const CPrintManager* printer) override
    {
        // The inverse of SetQuality, except that any stored value other than medium, low or draft,
        // high included, reads back as 0.
        switch (printer->m_quality)
        {
        case PRINT_QUALITY_MEDIUM: return 1;
        case PRINT_QUALITY_LOW: return 2;
        case PRINT_QUALITY_DRAFT: return 3;
        default: return 0;
        }
    }

    bool PrintCard(CPrintManager* printer, CDataBase* base, int card, int mode) override
    {
        const CDataBaseCard* entry = base->GetCardByHandle(card);
        if (!entry)
            return false;
        // The names may be null. The std::string copies below keep buffers whose c_str() pointers
        // stay valid for the whole PrintCard call.
        const char* chapterName = base->GetChapterName(entry->m_chapter);
        const char* subChapterName = base->GetSubChapterName(entry->m_chapter, entry->m_subChapter);
        const std::string chapter = chapterName ? chapterName : "";
        const std::string subChapter = subChapterName ? subChapterName : "";
        const std::string title = CDataBase::Text(entry->m_titleId);
        const std::string text = CDataBase::Text(entry->m_textId);
        const std::string pictureText = CDataBase::Text(entry->m_pictureTextId);
        const std::string pictureLine = CDataBase::Text(entry->m_pictureLineId);
        const std::string file = entry->m_fileName;
        // Mode 0: the text part; mode 1: the picture part; any other: both.
        const bool textPart = mode != 1, picturePart = mode != 0;
        // A part that is not printed passes null for each of its fields. Chapter and sub-chapter
        // names also go as null when the database has none, not as empty strings.
        return printer->PrintCard(textPart && chapterName ? chapter.c_str() : nullptr,
                                  textPart && subChapterName ? subChapter.c_str() : nullptr,
                                  textPart ? title.c_str() : nullptr, textPart ? text.c_str() : nullptr,
                                  picturePart ? pictureText.c_str() : nullptr, picturePart ? pictureLine.c_str() : nullptr,
                                  picturePart ? file.c_str() : nullptr);
    }
    bool PrintChapter(CPrintManager* printer, int chapter, bool withPictures) override
    {
        return printer->PrintChapter(chapter, withPictures);
    }
    bool PrintDatabase(CPrintManager* printer, bool withPictures) override { return printer->PrintDatabase(withPictures); }
    // Needs no database; it goes straight to the print manager's Screenshot.
    bool PrintScreenshot(CPrintManager* printer) override { return printer->Screenshot(); }
};
} // namespace

// The installed parts live until the process ends: cores released at the very end still delete
// their database through them.
extern "C" {
// This extern declaration gives the const external linkage, which a namespace-scope const would
// otherwise lack in C++.
extern const int aldane_game_parts;
// The comma expression runs SetGameParts during static initialisation and leaves the constant at
// 1. The instance is never deleted.
const int aldane_game_parts = (SetGameParts(new CInventoryParts()), 1);
}
