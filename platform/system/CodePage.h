// ANSI code pages of the game's languages: 1252 (Western), 1250 (Central European),
// 1251 (Cyrillic) and 932 (Japanese, double-byte), and the double-byte pages of the text
// library's Chinese and Korean line breaking: 936 (Simplified Chinese), 949 (Korean) and 950
// (Traditional Chinese). Texts of the game are bytes in the
// process's code page; conversion to Unicode goes through iconv.
#pragma once
#include <cstdint>
#include <string>

// The process's ANSI code page (1252 at start).
unsigned GetACP();
// Sets the process's code page; answers false (and keeps the old one) for an unknown page.
bool SetACP(unsigned codePage);

// True when the byte starts a two-byte character in the code page (only the double-byte pages have such bytes).
bool IsDBCSLeadByteEx(unsigned codePage, uint8_t byte);
bool IsDBCSLeadByte(uint8_t byte);

// Byte length of the character starting at text[0] in the code page: 1 or 2. A lead byte
// followed by the end of the text counts 1, so a walk never steps past the end.
size_t CharLength(unsigned codePage, const char* text, size_t remaining);

// Case folding of single-byte characters (two-byte characters are left as they are).
char CharUpperCp(unsigned codePage, char c);
char CharLowerCp(unsigned codePage, char c);
std::string UpperCase(const std::string& text, unsigned codePage = GetACP());
std::string LowerCase(const std::string& text, unsigned codePage = GetACP());

// Conversions; bytes that do not convert become '?' (U+FFFD towards Unicode).
std::u32string ToUnicode(const std::string& text, unsigned codePage = GetACP());
std::string ToUtf8(const std::string& text, unsigned codePage = GetACP());
std::string FromUtf8(const std::string& utf8, unsigned codePage = GetACP());
