// The game's database and print manager as the core and the script commands see them. The core
// holds one database (CDataBase) for its whole life and builds the print manager (CPrintManager)
// on request; the database and printing commands reach both. Their classes belong to the game's
// inventory library, above the core's top and the scripts: that library installs these
// operations at static initialisation. Without it (a program without the game) the core holds no
// database and builds no print manager, and those commands answer as for a missing one.
#pragma once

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
};

// The installed operations, null until the inventory library installs them. The installed
// object lives until the process ends.
void SetGameParts(CGameParts* parts);
CGameParts* GetGameParts();
