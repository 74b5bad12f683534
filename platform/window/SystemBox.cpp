// The system's message box on a real display: SDL's box with the buttons of the box's kind.
#include "platform/system/Debug.h"
#include "platform/window/WindowLink.h"

#include <SDL.h>

#include <vector>

int ShowSystemMessageBox(const char* text, const char* caption, unsigned type)
{
    struct Button
    {
        int id;
        const char* label;
    };
    static const Button OK[] = {{IDOK, "OK"}};
    static const Button OK_CANCEL[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    static const Button ABORT_RETRY_IGNORE[] = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    static const Button YES_NO_CANCEL[] = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    static const Button YES_NO[] = {{IDYES, "Yes"}, {IDNO, "No"}};
    static const Button RETRY_CANCEL[] = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    const Button* buttons = OK;
    size_t count = 1;
    switch (type & 0xF)
    {
    case MB_OKCANCEL: buttons = OK_CANCEL; count = 2; break;
    case MB_ABORTRETRYIGNORE: buttons = ABORT_RETRY_IGNORE; count = 3; break;
    case MB_YESNOCANCEL: buttons = YES_NO_CANCEL; count = 3; break;
    case MB_YESNO: buttons = YES_NO; count = 2; break;
    case MB_RETRYCANCEL: buttons = RETRY_CANCEL; count = 2; break;
    default: break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < count; ++i)
    {
        SDL_MessageBoxButtonData b{};
        b.buttonid = buttons[i].id;
        b.text = buttons[i].label;
        if (i == 0)
            b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i + 1 == count)
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    unsigned icon = type & 0xF0;
    box.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
    box.title = caption ? caption : "";
    box.message = text ? text : "";
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed <= 0)
        return 0;
    return pressed;
}
