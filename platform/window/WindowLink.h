// Windows that other programs reach: our form of WM_COPYDATA between processes.
//
// A program publishes the top-level windows that other programs must reach in a per-user
// folder of published windows: $ALDANE_WINDOWS_DIR when set and not empty, else
// $XDG_RUNTIME_DIR/aldane-windows, else /tmp/aldane-windows-UID. The folder is made with mode
// 0700 and refused (nothing published or found, the reason on standard error) when it is a
// symbolic link, belongs to another user, is open to group or others, or is too long for a
// socket's name.
//
// A published window has a 32-bit number (not 0) and two entries named by it as 8 lower-case
// hexadecimal digits: "HHHHHHHH.title", its title written whole through the atomic writer
// (again at every SetWindowTextA), and "HHHHHHHH", a listening Unix-domain socket of type
// SOCK_SEQPACKET. Destroying the window, or the program's end, removes both.
//
// Another program's window is a handle of its own here (never one of the program's own window
// records), addressed by its number: GetTopWindow and GetWindow(GW_HWNDNEXT) walk the program's
// own top-level windows, then the published windows of other programs in ascending number;
// GetWindowTextA reads its title; IsWindow tells whether it still takes connections;
// SendMessageA of WM_COPYDATA sends it one packet (message, sender's number, kind, size, data;
// little-endian) and answers the 8-byte result of its window procedure, or 0 when the peer goes
// away or has not answered within 10 s. While it waits, the sender answers the packets sent to
// its own windows. Packets reach the window procedure from PeekMessageA (the message pump and
// every wait that pumps messages). Only processes of the same user are answered; packets over
// 1 MiB of data or not matching their header are answered 0 and not handed on.
#pragma once
#include "platform/window/Window.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDNEXT = 2;

// The largest data a WM_COPYDATA packet carries, and the packet's header size.
constexpr uint32_t COPYDATA_MAX_SIZE = 1048576;
constexpr size_t COPYDATA_HEADER_SIZE = 16;

HWND GetTopWindow(HWND parent);
HWND GetWindow(HWND window, UINT command);

// Publishes one of the program's own windows; false when the folder is refused or the title or
// the socket cannot be made, each said on stderr with its reason. Publishing a window twice
// keeps its number.
bool PublishWindow(HWND window);
// Removes a published window's socket, then its title; nothing for a window not published.
void WithdrawWindow(HWND window);
// The number of a published window of the program or of another program's window; 0 otherwise.
uint32_t GetWindowNumber(HWND window);
// The handle of another program's window by its number (null for 0 or for a number of the
// program's own windows).
HWND GetRemoteWindow(uint32_t number);
bool IsRemoteWindow(HWND window);

// The windows folder as it is now: its path, or false with the reason it is refused.
bool GetWindowsFolder(std::string& folder, std::string* reason = nullptr);

// Packets: one pass over the sockets of the published windows, handing what has come to the
// window procedures (PeekMessageA runs it).
void ServeWindowLinks();
// One received packet checked and handed on: the window procedure's result, or 0 when the
// packet is refused (shorter than its header, size not matching, data over 1 MiB, message not
// WM_COPYDATA). Exposed for the fuzz target and the tests.
LRESULT HandleCopyDataPacket(HWND window, const uint8_t* packet, size_t size);

// The packet that SendMessageA sends for a WM_COPYDATA message of the sender's number.
std::vector<uint8_t> MakeCopyDataPacket(uint32_t sender, uint32_t kind, const void* data, uint32_t size);

// Used by Window.cpp: the program's own top-level windows in their order, and the link's parts
// of the window operations for handles of other programs' windows.
std::vector<HWND> ListOwnTopWindows();
LRESULT SendToRemoteWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int GetRemoteWindowText(HWND window, char* text, int size);
BOOL IsRemoteWindowAlive(HWND window);
void OnWindowTitleChanged(HWND window, const std::string& title);
// The system's message box with the buttons of its kind (SDL's box); 0 when it cannot be shown.
// The window layer makes it the message boxes' presenter while it has a real display.
int ShowSystemMessageBox(const char* text, const char* caption, unsigned type);
