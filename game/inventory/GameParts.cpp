// The game's parts that the core holds and the database and printing commands reach: this
// library's database and print manager, installed at static initialisation. The library's link
// options name the installation's symbol, so that every program linking the library has them.
#include "core/GameParts.h"

#include "game/inventory/DataBase.h"
#include "game/inventory/PrintManager.h"

#include <cstdint>
#include <new>

namespace
{
// Print qualities as the printer settings store them.
constexpr int32_t PRINT_QUALITY_HIGH = -4;
constexpr int32_t PRINT_QUALITY_MEDIUM = -3;
constexpr int32_t PRINT_QUALITY_LOW = -2;
constexpr int32_t PRINT_QUALITY_DRAFT = -1;

class CInventoryParts : public CGameParts
{
public:
    CDataBase* NewDataBase() override { return new (std::nothrow) CDataBase(); }
    void DeleteDataBase(CDataBase* base) override { delete base; }
    void DestroyDataBase(CDataBase* base) override { base->Destroy(); }

    CPrintManager* NewPrintManager() override { return new (std::nothrow) CPrintManager(); }
    bool CreatePrintManager(CPrintManager* printer) override { return printer->Create(); }
    void DeletePrintManager(CPrintManager* printer) override { delete printer; }

    void SetGreyscale(CPrintManager* printer, bool greyscale) override { printer->m_bGreyscale = greyscale; }
    bool GetGreyscale(const CPrintManager* printer) override { return printer->m_bGreyscale; }

    void SetQuality(CPrintManager* printer, int quality) override
    {
        switch (quality)
        {
        case 0: printer->m_nQuality = PRINT_QUALITY_HIGH; break;
        case 1: printer->m_nQuality = PRINT_QUALITY_MEDIUM; break;
        case 2: printer->m_nQuality = PRINT_QUALITY_LOW; break;
        default: printer->m_nQuality = PRINT_QUALITY_DRAFT; break;
        }
    }

    int GetQuality(const CPrintManager* printer) override
    {
        switch (printer->m_nQuality)
        {
        case PRINT_QUALITY_MEDIUM: return 1;
        case PRINT_QUALITY_LOW: return 2;
        case PRINT_QUALITY_DRAFT: return 3;
        default: return 0;
        }
    }
};
} // namespace

// The installed parts live until the process ends: cores released at the very end still delete
// their database through them.
extern "C" {
extern const int aldane_game_parts;
const int aldane_game_parts = (SetGameParts(new CInventoryParts()), 1);
}
