// The system mixer's three volume controls, stored in the program.
#include "platform/sound/SystemMixer.h"

#include "platform/sound/SoftMixer.h"

#include <atomic>
#include <cstring>

// Answers the mixer queries from an in-memory table of eight device entries and three source
// lines, each line holding one atomic volume. A handle is a pointer into g_Devices and is valid
// while it falls below the current device count. Line IDs and control IDs are fixed bases plus the
// line's index in g_Lines, so each query maps an ID back to its line by subtraction. Only a set on
// the wave-out line reaches the sound mixer, through SetMixerLineGain; the other two lines only
// keep their values.
struct MixerDevice
{
    UINT id;
};

namespace
{
// One source line: its component type, the name reported for it, and its volume, atomic so
// queries, sets and GetMixerLineValue read and write it without a lock.
struct Line
{
    DWORD componentType;
    const char* name;
    std::atomic<DWORD> value{0xFFFF};
};

// The order here fixes each line's index, from which its source number, line ID and control ID are
// built.
Line g_Lines[] = {
    {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave", {0xFFFF}},
    {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", {0xFFFF}},
    {MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", {0xFFFF}},
};
// The two bases lie far apart, so a line ID given as a control ID, or the reverse, wraps or lands
// outside the three lines and is refused.
constexpr DWORD LINE_ID_BASE = 0x10000;
constexpr DWORD CONTROL_ID_BASE = 0x100;
// Devices that exist now; every check that indexes g_Devices also caps the index at its eight
// entries.
std::atomic<UINT> g_DeviceCount{1};
MixerDevice g_Devices[8] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};

// A handle is valid only while it points at one of the first g_DeviceCount entries, so lowering
// the count invalidates the handles above it.
bool ValidMixer(HMIXEROBJ mixer)
{
    return mixer >= g_Devices && mixer < g_Devices + g_DeviceCount.load() && mixer < g_Devices + 8;
}

Line* LineByType(DWORD type)
{
    for (Line& l : g_Lines)
        if (l.componentType == type)
            return &l;
    return nullptr;
}

Line* LineById(DWORD id)
{
    // The subtraction is unsigned: an ID below the base wraps to a huge index and is refused like
    // one above the range, while 0x10001 gives index 1, the compact disc line.
    DWORD index = id - LINE_ID_BASE;
    return index < 3 ? &g_Lines[index] : nullptr;
}

Line* LineByControl(DWORD id)
{
    DWORD index = id - CONTROL_ID_BASE;
    return index < 3 ? &g_Lines[index] : nullptr;
}

// Copies at most size - 1 characters and always writes the terminator, so a long name is cut
// short; size must be at least 1.
void Copy(char* to, size_t size, const char* from)
{
    std::strncpy(to, from, size - 1);
    to[size - 1] = 0;
}
} // namespace

UINT mixerGetNumDevs()
{
    return g_DeviceCount.load();
}

MMRESULT mixerOpen(HMIXER* mixer, UINT id, uintptr_t, uintptr_t, DWORD)
{
    if (!mixer)
        return MMSYSERR_INVALPARAM;
    if (id >= g_DeviceCount.load() || id >= 8)
        return MMSYSERR_BADDEVICEID;
    *mixer = &g_Devices[id];
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer)
{
    return ValidMixer(mixer) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetDevCapsA(uintptr_t id, MIXERCAPSA* caps, UINT size)
{
    if (id >= g_DeviceCount.load())
        return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(MIXERCAPSA))
        return MMSYSERR_INVALPARAM;
    // Fields not set below, such as the manufacturer and support flags, stay zero.
    std::memset(caps, 0, sizeof(MIXERCAPSA));
    Copy(caps->szPname, sizeof caps->szPname, "Software Mixer");
    caps->vDriverVersion = 0x100;
    caps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags)
{
    if (!ValidMixer(mixer))
        return MMSYSERR_INVALHANDLE;
    if (!line || line->cbStruct < sizeof(MIXERLINEA))
        return MMSYSERR_INVALPARAM;
    // Only the low four bits choose the query kind; the object-type bits above them are ignored.
    if ((flags & 0xF) != MIXER_GETLINEINFOF_COMPONENTTYPE)
        return MMSYSERR_NOTSUPPORTED;
    Line* l = LineByType(line->dwComponentType);
    if (!l)
        return MIXERR_INVALLINE;
    line->dwDestination = 0;
    // The line's index serves as its source number and builds the line ID that
    // mixerGetLineControlsA maps back.
    line->dwSource = static_cast<DWORD>(l - g_Lines);
    line->dwLineID = LINE_ID_BASE + line->dwSource;
    line->fdwLine = 1; // active
    line->cChannels = 1;
    line->cConnections = 0;
    line->cControls = 1;
    Copy(line->szShortName, sizeof line->szShortName, l->name);
    Copy(line->szName, sizeof line->szName, l->name);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags)
{
    if (!ValidMixer(mixer))
        return MMSYSERR_INVALHANDLE;
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || !controls->pamxctrl ||
        controls->cbmxctrl < sizeof(MIXERCONTROLA))
        return MMSYSERR_INVALPARAM;
    if ((flags & 0xF) != MIXER_GETLINECONTROLSF_ONEBYTYPE)
        return MMSYSERR_NOTSUPPORTED;
    Line* l = LineById(controls->dwLineID);
    if (!l)
        return MIXERR_INVALLINE;
    if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
        return MIXERR_INVALCONTROL;
    MIXERCONTROLA* c = controls->pamxctrl;
    std::memset(c, 0, sizeof(MIXERCONTROLA));
    c->cbStruct = sizeof(MIXERCONTROLA);
    c->dwControlID = CONTROL_ID_BASE + static_cast<DWORD>(l - g_Lines);
    c->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    c->fdwControl = 1; // uniform
    Copy(c->szShortName, sizeof c->szShortName, "Volume");
    Copy(c->szName, sizeof c->szName, "Volume");
    c->lMinimum = 0;
    c->lMaximum = 0xFFFF;
    controls->cControls = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD)
{
    if (!ValidMixer(mixer))
        return MMSYSERR_INVALHANDLE;
    if (!details || !details->paDetails || details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
        details->cChannels < 1)
        return MMSYSERR_INVALPARAM;
    Line* l = LineByControl(details->dwControlID);
    if (!l)
        return MIXERR_INVALCONTROL;
    auto* values = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
    // Every requested channel gets the same value, since each line has one uniform channel.
    for (DWORD i = 0; i < details->cChannels; ++i)
        values[i].dwValue = l->value.load();
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD)
{
    if (!ValidMixer(mixer))
        return MMSYSERR_INVALHANDLE;
    if (!details || !details->paDetails || details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
        details->cChannels < 1)
        return MMSYSERR_INVALPARAM;
    Line* l = LineByControl(details->dwControlID);
    if (!l)
        return MIXERR_INVALCONTROL;
    // Only the first channel's value is read, and anything above 0xFFFF is clamped.
    DWORD value = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)[0].dwValue;
    value = value > 0xFFFF ? 0xFFFF : value;
    l->value.store(value);
    // 0xFFFF becomes exact unity (65536); any other value is used directly as a 16.16 gain, so
    // 32768 gives half gain.
    if (l->componentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT)
        SetMixerLineGain(value == 0xFFFF ? MIX_UNITY_GAIN : static_cast<int32_t>(value));
    return MMSYSERR_NOERROR;
}

void SetMixerDeviceCount(UINT count)
{
    // Clamped to the table's eight entries; 0 makes every handle invalid and mixerOpen refuse
    // every ID.
    g_DeviceCount.store(count > 8 ? 8 : count);
}

DWORD GetMixerLineValue(DWORD componentType)
{
    Line* l = LineByType(componentType);
    // An unknown component type reads as 0.
    return l ? l->value.load() : 0;
}
