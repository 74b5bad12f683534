// Words in the sample's pictures. A picture that carries words is made once per language, from the
// language's string listing (sample/strings/FR.txt, UK.txt, read as str-build reads it): an art
// command given "--strings LISTING" draws the texts of the listing's ids, and the build lays the
// picture into that language's folder. The words are drawn in the game's own face (Arial bold,
// through the text services), so that the code page's accented capitals (À, É, Ê, Î ...) keep
// their accents. Without a listing the words are left out of the picture.
#pragma once
#include "tools/datatool/Images.h"

#include <cstdint>
#include <string>
#include <vector>

namespace datatool
{
// The string-table ids of the words the sample's pictures carry.
enum PictureWordId : uint32_t
{
    WORD_JOURNAL = 7500,        // the journal's title
    WORD_NOTE_TIME = 7501,      // the note found on the desk: the meeting's time,
    WORD_NOTE_PLACE = 7502,     // its place
    WORD_NOTE_SIGNED = 7503,    // and its signature
    WORD_BOARD = 7504,          // the investigation board's title
    WORD_TAPS = 7505,           // the taps boards' title, before the board's number
    WORD_GRID = 7506,           // the ideogram grid's title
    WORD_DOOR = 7507,           // the lever door's title
    WORD_LEFT = 7508,           // the mark of a left lever or dial
    WORD_RIGHT = 7509,          // the mark of a right lever or dial
    WORD_KEYPAD = 7510,         // the keypad's title, before its variant's code
    WORD_SHAPES = 7511,         // the shapes panel's title
    WORD_EDUCATOR = 7512,       // the harmonic educator's title,
    WORD_MOON_KEYS = 7513,      // its lunar keyboard
    WORD_SIGN_KEYS = 7514,      // and its ideogram keyboard
    WORD_CONTROL_BOX = 7515,    // the control box's title
    WORD_TEMPLE = 7516,         // the temple seen through the telescope
    WORD_SCALE = 7517,          // the scale's title
    WORD_WEIGH = 7518,          // the scale's weighing button
    WORD_VENDING = 7519,        // the vending machine's name
    WORD_ASSEMBLY = 7520,       // the workshop's combining area,
    WORD_ARRIVALS = 7521,       // its arrival pile
    WORD_WORKSHOP = 7522,       // and its name
    WORD_MARK_SKULL = 7523,     // the workshop's marks, two letters each: the skull,
    WORD_MARK_CONCH = 7524,     // the conch,
    WORD_MARK_FLUTE = 7525,     // the flute,
    WORD_MARK_DRUNK = 7526,     // drunkenness,
    WORD_MARK_LIGHT = 7527,     // lightness,
    WORD_MARK_SPEED = 7528,     // speed,
    WORD_MARK_VIOLET = 7529,    // violet sight
    WORD_MARK_GREEN = 7530,     // and green sight
    WORD_SCORE = 7531,          // the credits' score page
    WORD_GALLERY_HALL = 7532,   // the bonus gallery's thumbnails: the hall,
    WORD_GALLERY_LOGO = 7533,   // the logo movie,
    WORD_GALLERY_MUSIC = 7534,  // the music
    WORD_GALLERY_COMICS = 7535, // and the comics
    WORD_LAVA = 7536,           // the control box's lava display
    WORD_LUMEN = 7537,          // and its lumen display
    WORD_CLEAR = 7538,          // the keypad's clear button
    WORD_RESET = 7539,          // the restart buttons of the scale and the harmonic educator
    WORD_FIRST = WORD_JOURNAL,
    WORD_LAST = WORD_RESET
};

// Takes "--strings LISTING" out of the arguments and reads the listing for the words this run
// draws. False, with the message, for a listing that cannot be read, holds an id twice or lacks
// one of the pictures' words.
bool TakePictureWords(std::vector<std::string>& args, std::string& error);

// The text of the word in the listing read, in its code page; "" when no listing was given.
std::string PictureWord(PictureWordId id);

// Draws code page 1252 text in Arial bold whose cell is `height` pixels high, centred on cx, the
// cell's top at `top`, blended into a 3-channel picture. With maxWidth above 0 the face is made
// smaller, as far as half the height, until the text fits that width. Answers the width drawn.
int DrawWords(Image& image, const std::string& text, int cx, int top, int height, Colour c, int maxWidth = 0);
// The width in pixels of the text at that cell height.
int WordsWidth(const std::string& text, int height);
} // namespace datatool
