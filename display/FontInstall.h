// Installing a font file for the user: copied into the per-user font folder, made known to
// the process, optionally recorded under a value name in the list of installed fonts.
#pragma once

// Fails for a null path, or when registering without a value name, or when the file cannot be
// copied or is not a font.
bool InstallFont(const char* path, bool registerFont, const char* valueName);
// Forgets the font, removes its value (when a name is given) and deletes the installed copy;
// answers whether the copy was deleted.
bool UninstallFont(const char* path, const char* valueName);
