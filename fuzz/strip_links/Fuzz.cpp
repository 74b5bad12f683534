// StripLinks on any text in every code page: it never reads outside the text and, in a
// single-byte page, leaves no markup character; a link line or plain line built from any text
// stays within the line length and strips back to that text (cut to the line's room).
#include "game/inventory/DataBase.h"
#include "game/inventory/StripLinks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const unsigned CODE_PAGES[] = {1252, 1250, 1251, 932};
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (unsigned codePage : CODE_PAGES)
    {
        std::string text = input;
        if (!StripLinks(text, codePage))
        {
            if (text != input)
                std::abort();
            continue;
        }
        if (text.size() > input.size())
            std::abort();
        if (codePage != 932 && text.find_first_of("@[]") != std::string::npos)
            std::abort();
    }

    // The builder's lines: the text without its markup characters and zero bytes, any handle
    // the first bytes give.
    int32_t handle = 0;
    std::memcpy(&handle, data, size < sizeof handle ? size : sizeof handle);
    std::string plain;
    for (char c : input)
        if (c != '@' && c != '[' && c != ']' && c != 0)
            plain += c;
    for (bool link : {true, false})
    {
        std::string line;
        AppendLinkLine(line, link, handle, plain.c_str());
        if (line.size() > CDataBase::MAX_LINE_LENGTH || line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n"))
            std::abort();
        if (!StripLinks(line, 1252))
            std::abort();
        // A negative handle's sign is not a digit: it stays before the text.
        const std::string sign = link && handle < 0 ? "-" : "";
        const std::string expected = sign + plain;
        if (line.size() < 2 || line.compare(0, line.size() - 2, expected, 0, line.size() - 2) != 0)
            std::abort();
    }
    return 0;
}
