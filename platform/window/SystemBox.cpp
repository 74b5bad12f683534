// The system's message box on a real display: SDL's box with the buttons of the box's kind. Where
// SDL cannot show one (an X server without the core fonts its box draws with, a Wayland desktop
// without zenity), a small window of our own shows the text and the buttons, drawn with the text
// services, and waits for a click on a button, Return (the first button) or Escape and the
// window's close button (the last).
#include "platform/gdi/Gdi.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/system/Debug.h"
#include "platform/window/WindowLink.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace
{
struct Button
{
    int id;
    const char* label;
};

// The buttons of a box's kind, the default one (Return) first and the cancelling one (Escape)
// last.
std::vector<Button> ButtonsOf(unsigned type)
{
    switch (type & 0xF)
    {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}

int ShowSdlBox(const char* text, const char* caption, unsigned type, const std::vector<Button>& buttons)
{
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        SDL_MessageBoxButtonData b{};
        b.buttonid = buttons[i].id;
        b.text = buttons[i].label;
        if (i == 0)
            b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i + 1 == buttons.size())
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

// The box of our own: the text wrapped at the window's width over a light panel, the buttons in
// a row at the bottom right.
class COwnBox
{
public:
    COwnBox(const char* text, const char* caption, const std::vector<Button>& buttons)
        : m_Text(text ? text : ""), m_Caption(caption ? caption : ""), m_Buttons(buttons)
    {
    }
    ~COwnBox()
    {
        if (m_hFont)
            DeleteObject(m_hFont);
        if (m_pWindow)
            SDL_DestroyWindow(m_pWindow);
    }

    // The button pressed; 0 when the box cannot be shown.
    int Run()
    {
        m_hFont = CreateFontA(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
        if (!m_hFont || !Layout())
            return 0;
        m_pWindow = SDL_CreateWindow(m_Caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_nWidth,
                                     m_nHeight, SDL_WINDOW_SHOWN);
        if (!m_pWindow)
            return 0;
        SDL_RaiseWindow(m_pWindow);
        Draw();
        for (;;)
        {
            // Polled rather than waited for: SDL's wait is woken by a message another thread sends
            // to a window of ours, which may reach the box's window as it is destroyed (an X error
            // on the way out).
            SDL_Event event;
            if (!SDL_PollEvent(&event))
            {
                SDL_Delay(10);
                continue;
            }
            const bool ours = event.window.windowID == SDL_GetWindowID(m_pWindow);
            switch (event.type)
            {
            case SDL_QUIT: return m_Buttons.back().id;
            case SDL_WINDOWEVENT:
                if (ours && event.window.event == SDL_WINDOWEVENT_CLOSE)
                    return m_Buttons.back().id;
                if (ours)
                    Draw();
                break;
            case SDL_KEYDOWN:
                if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                    return m_Buttons.front().id;
                if (event.key.keysym.sym == SDLK_ESCAPE)
                    return m_Buttons.back().id;
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.windowID == SDL_GetWindowID(m_pWindow) && event.button.button == SDL_BUTTON_LEFT)
                    for (size_t i = 0; i < m_Buttons.size(); ++i)
                        if (Inside(m_Places[i], event.button.x, event.button.y))
                            return m_Buttons[i].id;
                break;
            default: break;
            }
        }
    }

private:
    static constexpr int WIDTH = 520, MARGIN = 20, BUTTON_WIDTH = 96, BUTTON_HEIGHT = 30, GAP = 10;
    static constexpr int MAX_TEXT_HEIGHT = 600;

    static bool Inside(const RECT& rect, int x, int y)
    {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    }

    // The text's height at the box's width decides the window's.
    bool Layout()
    {
        HDC dc = CreateSurfaceDC(nullptr, 0, WIDTH, MAX_TEXT_HEIGHT, 32, 0, 0, 0);
        if (!dc)
            return false;
        SelectObject(dc, m_hFont);
        RECT rect{MARGIN, MARGIN, WIDTH - MARGIN, MARGIN};
        DrawTextA(dc, m_Text.c_str(), -1, &rect, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        ReleaseSurfaceDC(dc);
        m_TextRect = RECT{MARGIN, MARGIN, WIDTH - MARGIN, std::min<LONG>(rect.bottom, MAX_TEXT_HEIGHT)};
        m_nWidth = WIDTH;
        m_nHeight = int(m_TextRect.bottom) + MARGIN + BUTTON_HEIGHT + MARGIN;
        int right = WIDTH - MARGIN;
        m_Places.assign(m_Buttons.size(), RECT{});
        for (size_t i = m_Buttons.size(); i-- > 0;)
        {
            m_Places[i] = RECT{right - BUTTON_WIDTH, m_nHeight - MARGIN - BUTTON_HEIGHT, right, m_nHeight - MARGIN};
            right -= BUTTON_WIDTH + GAP;
        }
        return true;
    }

    void Draw()
    {
        SDL_Surface* surface = SDL_GetWindowSurface(m_pWindow);
        if (!surface || surface->format->BitsPerPixel != 32 || SDL_LockSurface(surface) != 0)
            return;
        HDC dc = CreateSurfaceDC(surface->pixels, surface->pitch, surface->w, surface->h, 32, surface->format->Rmask,
                                 surface->format->Gmask, surface->format->Bmask);
        if (dc)
        {
            SelectObject(dc, m_hFont);
            SetBkMode(dc, TRANSPARENT);
            Fill(dc, RECT{0, 0, surface->w, surface->h}, RGB(240, 240, 240));
            SetTextColor(dc, RGB(0, 0, 0));
            RECT text = m_TextRect;
            DrawTextA(dc, m_Text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
            for (size_t i = 0; i < m_Buttons.size(); ++i)
            {
                RECT place = m_Places[i];
                Fill(dc, place, RGB(i == 0 ? 200 : 225, i == 0 ? 215 : 225, i == 0 ? 240 : 225));
                HBRUSH frame = CreateSolidBrush(RGB(90, 90, 90));
                FrameRect(dc, &place, frame);
                DeleteObject(frame);
                DrawTextA(dc, m_Buttons[i].label, -1, &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
            ReleaseSurfaceDC(dc);
        }
        SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(m_pWindow);
    }

    static void Fill(HDC dc, const RECT& rect, COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }

    std::string m_Text, m_Caption;
    std::vector<Button> m_Buttons;
    std::vector<RECT> m_Places;
    RECT m_TextRect{};
    int m_nWidth = 0, m_nHeight = 0;
    HFONT m_hFont = nullptr;
    SDL_Window* m_pWindow = nullptr;
};
// While a box waits, the pointer is the system's again: the game's window lets it go (its
// relative mode grabs it, and it hides the system's cursor to draw its own); all comes back after.
class CFreePointer
{
public:
    CFreePointer()
        : m_bRelative(SDL_GetRelativeMouseMode() == SDL_TRUE), m_pGrabbed(SDL_GetGrabbedWindow()),
          m_nCursor(SDL_ShowCursor(SDL_QUERY))
    {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        if (m_pGrabbed)
            SDL_SetWindowGrab(m_pGrabbed, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
    ~CFreePointer()
    {
        SDL_ShowCursor(m_nCursor);
        if (m_pGrabbed)
            SDL_SetWindowGrab(m_pGrabbed, SDL_TRUE);
        SDL_SetRelativeMouseMode(m_bRelative ? SDL_TRUE : SDL_FALSE);
    }
    CFreePointer(const CFreePointer&) = delete;
    CFreePointer& operator=(const CFreePointer&) = delete;

private:
    bool m_bRelative;
    SDL_Window* m_pGrabbed;
    int m_nCursor;
};
} // namespace

int ShowSystemMessageBox(const char* text, const char* caption, unsigned type)
{
    const std::vector<Button> buttons = ButtonsOf(type);
    CFreePointer pointer;
    if (int pressed = ShowSdlBox(text, caption, type, buttons))
        return pressed;
    return COwnBox(text, caption, buttons).Run();
}
