// The workshop page names its cells and slots after what they hold, "objinv(Pince 1 2)" for the
// object "Pince" in cell (1, 2): the handlers read the object and the numbers back from the name.
// An object name read back holds at most 255 characters, and a name that does not fit its
// pattern to its last character reads as false.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace atelier
{
// Room for an object name read from a widget name, terminator included.
constexpr size_t OBJECT_NAME_SIZE = 256;
constexpr int32_t FORMULA_SLOTS = 5;

// Whether the name's first n characters are the word's, without regard to case.
bool MatchesPrefix(const std::string& name, const char* word, size_t n);
// "prefix(object a b)" and "prefix(object n)".
bool ReadObjectCell(const std::string& name, const char* prefix, std::string& object, int32_t& a, int32_t& b);
bool ReadObjectSlot(const std::string& name, const char* prefix, std::string& object, int32_t& n);
// "voidinv(x y)".
bool ReadCell(const std::string& name, int32_t& x, int32_t& y);
// A cell of a tab: x 0 to 5, y 0 to 2.
bool IsCell(int32_t x, int32_t y);
// A slot of the combining area: 0 to 4.
inline bool IsFormulaSlot(int32_t n) { return n >= 0 && n < FORMULA_SLOTS; }
} // namespace atelier
