// The in-game database: chapters, sub-chapters and cards, a member of the core.
//
// Only what the engine core calls is here so far.
#pragma once
#include <string>
#include <vector>

class CDataBase
{
public:
    CDataBase() = default;
    virtual ~CDataBase() = default;

    // Empties the chapters, sub-chapters and cards and clears the current selection.
    void Destroy();

    std::vector<std::string> m_Chapters;
    int m_nCurrent = -1;
};
