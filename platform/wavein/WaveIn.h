// The wave-in interface: capture devices, their formats, capture buffers
// handed to a driver and returned filled through messages posted to a window.
// The calls are served by whichever driver the program links (the desktop's
// sound server or PortAudio for the real program, the scripted driver for tests).
#pragma once

#include "platform/toolkit/Messages.h"
#include "platform/wavein/MMResult.h"

#include <cstdint>

using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using DWORD_PTR = std::uintptr_t;

struct TWaveInHandle;            // opaque: a handle is a key, never dereferenced
using HWAVEIN = TWaveInHandle *; // an open capture device; 0 names none

// A capture format. Only linear PCM is known.
struct WAVEFORMATEX {
    WORD wFormatTag;       // WAVE_FORMAT_PCM
    WORD nChannels;        // interleaved channels per frame
    DWORD nSamplesPerSec;  // frames per second
    DWORD nAvgBytesPerSec; // nSamplesPerSec * nBlockAlign
    WORD nBlockAlign;      // bytes per frame: nChannels * wBitsPerSample / 8
    WORD wBitsPerSample;   // 8 or 16
    WORD cbSize;           // extra bytes after the record; 0 for PCM
};

// One capture buffer as the caller describes it to the driver.
struct WAVEHDR {
    char *lpData;          // the caller's buffer
    DWORD dwBufferLength;  // its size in bytes
    DWORD dwBytesRecorded; // bytes filled, set by the driver on return
    DWORD_PTR dwUser;      // the caller's own, never touched
    DWORD dwFlags;         // WHDR_* flags
    DWORD dwLoops;         // unused for capture
    WAVEHDR *lpNext;       // unused here, left as the caller wrote it
    DWORD_PTR reserved;    // unused here, left as the caller wrote it
};

// What a device is called and can do.
struct WAVEINCAPSA {
    WORD wMid;            // manufacturer, 0 here
    WORD wPid;            // product, 0 here
    DWORD vDriverVersion; // 0 here
    char szPname[32];     // the device name, cut to fit, NUL-terminated
    DWORD dwFormats;      // 0 here: ask with WAVE_FORMAT_QUERY instead
    WORD wChannels;       // most input channels the device offers
    WORD wReserved1;      // 0
};
static_assert(sizeof(WAVEINCAPSA) == 48, "callers pass the record's size as 48");

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu; // device number of the default input
constexpr WORD WAVE_FORMAT_PCM = 1;       // wFormatTag of linear PCM

constexpr DWORD WAVE_FORMAT_QUERY = 0x00001; // waveInOpen flag: only ask about the format
constexpr DWORD CALLBACK_NULL = 0x00000;     // waveInOpen flag: no notifications
constexpr DWORD CALLBACK_WINDOW = 0x10000;   // waveInOpen flag: post notifications to a window

constexpr DWORD WHDR_DONE = 0x01;     // returned by the driver
constexpr DWORD WHDR_PREPARED = 0x02; // prepared for the driver
constexpr DWORD WHDR_INQUEUE = 0x10;  // owned by the driver until returned

constexpr UINT MM_WIM_OPEN = 958;  // wParam = handle: the handle is open
constexpr UINT MM_WIM_CLOSE = 959; // wParam = handle: the handle is closed
constexpr UINT MM_WIM_DATA = 960;  // wParam = handle, lParam = the returned WAVEHDR

// Number of capture devices; they are numbered 0 to n-1.
UINT waveInGetNumDevs();

// Fills caps (size must be sizeof(WAVEINCAPSA)) for a device or WAVE_MAPPER.
MMRESULT waveInGetDevCapsA(UINT device, WAVEINCAPSA *caps, UINT size);

// Opens a device and posts MM_WIM_OPEN to the callback window (a failure stores 0 in
// *handle); with WAVE_FORMAT_QUERY only asks whether the device takes the format.
MMRESULT waveInOpen(HWAVEIN *handle, UINT device, const WAVEFORMATEX *format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);

// Marks a header (size must be sizeof(WAVEHDR)) as ready for the driver.
MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR *header, UINT size);

// Queues a prepared header; it comes back filled in MM_WIM_DATA, in queue order.
MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR *header, UINT size);

// Starts capturing into the queued headers.
MMRESULT waveInStart(HWAVEIN handle);

// Stops capturing and returns every queued header, the one being filled with what it holds.
MMRESULT waveInReset(HWAVEIN handle);

// Closes the handle and posts MM_WIM_CLOSE; WAVERR_STILLPLAYING while headers are queued.
MMRESULT waveInClose(HWAVEIN handle);

// Frames the caller never got as captured sound since the process started: no room left
// while no header was queued, lost before reaching us, or silence while the device was gone.
std::uint64_t WaveInDroppedFrames();

// Whether an open handle's device delivers sound: false from when its device or sound server
// is lost until sound comes from it again; false for a handle that is not open.
bool WaveInLive(HWAVEIN handle);
