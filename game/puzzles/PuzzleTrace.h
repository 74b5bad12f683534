// A record of what the puzzle and zoom screens tell the core, the scripts and the in-game
// interface, for the tool that runs one screen headless (datatool puzzle-run). Without a sink
// installed nothing is recorded and the calls cost nothing.
#pragma once
#include <cstdint>
#include <string>

class IPuzzleTraceSink
{
public:
    virtual ~IPuzzleTraceSink() = default;
    // One event, without its time: "opened \"NAME\" 1", "stop", "hudcmd NAME \"ARG\"" ...
    virtual void Line(const std::string& text) = 0;
    // While set, the in-game interface's answer to a command the tool itself sent is not recorded.
    bool m_inToolCommand = false;
};

void SetPuzzleTraceSink(IPuzzleTraceSink* sink);
IPuzzleTraceSink* GetPuzzleTraceSink();

// Text between double quotes: bytes 0x20 to 0x7E as themselves but '"' and '\', every other
// byte as \xhh.
std::string QuoteTraceText(const char* text);

void TraceOpened(const char* name, bool result);
void TraceClosed(const char* name);
void TraceStop();
void TracePointer(bool on);
void TraceHudCommand(const char* name, const char* argument);
void TraceMessageId(int32_t id);
// The in-game interface asked to play a voice line (speaker, line id), or to end it.
void TraceDialog(const char* speaker, int32_t lineId);
void TraceDialogEnd();
// The message box asked for over the current page (its text, buttons and third number).
void TraceMsgBox(int32_t text, int32_t button1, int32_t unused, int32_t button3);
// A page asked for a sound of its own: a note, or the in-game interface's back sound.
void TraceSound(const char* name);
