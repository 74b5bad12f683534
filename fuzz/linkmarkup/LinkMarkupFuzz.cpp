// Parses an arbitrary text as link markup and checks what comes out: every link lies inside
// the plain text, shows at most 255 characters and carries a card index that is not negative.
#include "scene/TxtItem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string plain;
    std::vector<LinkMarkupLink> links;
    if (ParseLinkMarkup(text.c_str(), plain, links) != MARKUP_OK)
        return 0;
    if (plain.size() > text.size())
        std::abort();
    for (const LinkMarkupLink& link : links)
        if (link.start > plain.size() || link.length > 255 || link.start + link.length > plain.size() ||
            link.cardIndex < 0)
            std::abort();
    return 0;
}
