/*
 * Builds the stripped copy in a separate string in a single pass and swaps it into the caller's
 * text only at the end, so the early false return leaves the text exactly as it was.
 */
#include "game/inventory/StripLinks.h"

#include "platform/system/CodePage.h"

#include <cstddef>

namespace
{
enum class LinkState
{
    PLAIN,
    NUMBER,
    TEXT,
};

// Digits a link number may have.
constexpr size_t MAX_LINK_DIGITS = 15;
} // namespace

bool StripLinks(std::string& text, unsigned codePage)
{
    std::string result;
    // The result can never grow past the input, because every branch copies at most the bytes it
    // has just read.
    result.reserve(text.size());
    LinkState state = LinkState::PLAIN;
    size_t digits = 0;
    for (size_t i = 0; i < text.size();)
    {
        // Multi-byte characters are copied before the state switch, so a trailing byte that equals
        // '@', '[' or ']' never changes the state and is never dropped.
        const size_t length = CharLength(codePage, text.data() + i, text.size() - i);
        if (length > 1)
        {
            result.append(text, i, length);
            i += length;
            continue;
        }
        const char c = text[i++];
        switch (state)
        {
        case LinkState::PLAIN:
            if (c == '@')
            {
                state = LinkState::NUMBER;
                digits = 0;
            }
            else if (c != '[' && c != ']')
                result += c;
            break;
        case LinkState::NUMBER:
            if (c >= '0' && c <= '9')
            {
                // The count is reset only when '@' starts a link in plain text, so
                // "@1234567890123456[" fails on its sixteenth digit.
                if (++digits > MAX_LINK_DIGITS)
                    return false;
            }
            else if (c == '[')
                state = LinkState::TEXT;
            else if (c != '@' && c != ']')
                result += c;
            break;
        case LinkState::TEXT:
            if (c == ']')
                state = LinkState::PLAIN;
            else if (c != '@' && c != '[')
                result += c;
            break;
        }
    }
    text.swap(result);
    return true;
}
