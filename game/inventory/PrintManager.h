// The printing service of the database pages and screenshots.
//
// Only what the engine core calls is here so far.
#pragma once
#include <cstdint>

class CPrintManager
{
public:
    // No printer, print quality -3, portrait, colour.
    CPrintManager() = default;
    virtual ~CPrintManager() { Release(); }

    // Releases any open printer; true.
    bool Create();
    void Release();

    void* m_pPrinter = nullptr;
    int32_t m_nQuality = -3;
    bool m_bLandscape = false;
    bool m_bGreyscale = false;
};
