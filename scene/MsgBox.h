// The message box shown over the current page. One global box exists while a page shows it.
//
// Only what the engine core calls is here so far: the per-frame forwards, which do nothing
// while there is no box, and the process-wide context text the box reads.
#pragma once
#include <cstdint>
#include <string>

class CMsgBox
{
public:
    static void Update(int32_t time);
    static void Draw();
    static void PreRefresh();
    static void Refresh();

    // The text the core's message-box commands store for the box.
    static void SetContextName(const char* text);
    static const std::string& GetContextName();
};
