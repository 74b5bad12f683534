// Removing the link markup of the database's texts ("@12[the link's text]") before printing.
#pragma once
#include <string>

// Copies the text character by character (a two-byte character of the code page counts as one
// and is always copied whole) through three states: plain text, where "@" starts a link number
// and "[" and "]" are dropped; the link number, whose digits, "@" and "]" are dropped and where
// "[" starts the link's text; the link's text, where "]" returns to plain text and "@" and "["
// are dropped. Everything else is copied, so "@12[X]" becomes "X". A link number of more than 15
// digits fails: false, the text unchanged. Otherwise the text takes the result and the answer is
// true.
bool StripLinks(std::string& text, unsigned codePage);
