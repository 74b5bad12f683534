// The language of the keyboard layout, as a Windows language id (1033 English, 1036 French, ...).
#pragma once
#include <cstdint>

// The language id of the current keyboard layout: the one set by SetKeyboardLanguage, else taken
// from the locale of the environment (LC_ALL, LC_MESSAGES, LANG), else 1033.
uint16_t GetKeyboardLanguage();
// Sets the language (tests, settings); 0 goes back to the environment's.
void SetKeyboardLanguage(uint16_t language);
// Whether the language is one of the French ones whose dates are written day first
// (1036, 2060, 4108, 5132, 6156).
bool IsFrenchLanguage(uint16_t language);
