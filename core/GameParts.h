// The game's database and print manager as the core and the script commands see them. The core
// holds one database (CDataBase) for its whole life and builds the print manager (CPrintManager)
// on request; the database and printing commands reach both. Their classes belong to the game's
// inventory library, above the core's top and the scripts: that library installs these
// operations at static initialisation. Without it (a program without the game) the core holds no
// database and builds no print manager, and those commands answer as for a missing one.
#pragma once
#include <string>

class CDataBase;
class CPrintManager;

class CGameParts
{
public:
    virtual ~CGameParts() = default;

    // A new, empty database; null when out of memory.
    virtual CDataBase* NewDataBase() = 0;
    virtual void DeleteDataBase(CDataBase* base) = 0;
    // CDataBase::Destroy: empties the database.
    virtual void DestroyDataBase(CDataBase* base) = 0;
    // CDataBase::Create: empties the database and runs the script file that fills it.
    virtual bool CreateDataBase(CDataBase* base, const char* script) = 0;
    virtual bool AddChapter(CDataBase* base, int handle, int nameId) = 0;
    virtual bool AddSubChapter(CDataBase* base, int chapter, int handle, int nameId) = 0;
    // A card made of these fields, flagged as a link, added under the handle card.
    virtual bool AddCard(CDataBase* base, int chapter, int subChapter, int card, int titleId, int textId,
                         const char* picture, int pictureTextId, int pictureLineId) = 0;
    // CDataBase::SetCurCardByHandle, GetNextCardByHandle, GetPrevCardByHandle.
    virtual bool SetCurCard(CDataBase* base, int card) = 0;
    virtual int GetNextCard(CDataBase* base) = 0;
    virtual int GetPrevCard(CDataBase* base) = 0;
    // Selects the chapter at the index of the chapter list: its handle, the link text of its
    // sub-chapters and its current sub-chapter's handle (0 when none). False when the chapter or
    // its text is missing.
    virtual bool SetCurChapter(CDataBase* base, int index, int& chapter, std::string& links, int& subChapter) = 0;
    // Selects the sub-chapter in the current chapter: the link text of its cards. False when the
    // sub-chapter or its text is missing.
    virtual bool SetCurSubChapter(CDataBase* base, int chapter, int subChapter, std::string& links) = 0;
    // The localised texts of a card; false when no card bears the handle.
    struct CCardTexts
    {
        std::string title, body, picture, pictureText, pictureLine;
    };
    virtual bool GetCardTexts(CDataBase* base, int card, CCardTexts& texts) = 0;

    // A new print manager (no printer, quality -3, portrait, colour); null when out of memory.
    virtual CPrintManager* NewPrintManager() = 0;
    // CPrintManager::Create.
    virtual bool CreatePrintManager(CPrintManager* printer) = 0;
    virtual void DeletePrintManager(CPrintManager* printer) = 0;

    // The print manager's settings as the printing commands give them: the greyscale flag, and
    // the print quality numbered 0 high, 1 medium, 2 low, 3 (or any other number) draft.
    virtual void SetGreyscale(CPrintManager* printer, bool greyscale) = 0;
    virtual bool GetGreyscale(const CPrintManager* printer) = 0;
    virtual void SetQuality(CPrintManager* printer, int quality) = 0;
    virtual int GetQuality(const CPrintManager* printer) = 0;
    // CPrintManager::PrintCard with the card's chapter and sub-chapter names and texts, by mode:
    // 0 the text part, 1 the picture part, any other both; false when no card bears the handle.
    virtual bool PrintCard(CPrintManager* printer, CDataBase* base, int card, int mode) = 0;
    virtual bool PrintChapter(CPrintManager* printer, int chapter, bool withPictures) = 0;
    virtual bool PrintDatabase(CPrintManager* printer, bool withPictures) = 0;
    // CPrintManager::Screenshot.
    virtual bool PrintScreenshot(CPrintManager* printer) = 0;
};

// The installed operations, null until the inventory library installs them. The installed
// object lives until the process ends.
void SetGameParts(CGameParts* parts);
CGameParts* GetGameParts();
