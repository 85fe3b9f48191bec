// Result codes of the multimedia calls: 0 is success, every other value names
// what went wrong. The codes of the neighbouring multimedia services are here
// too because the error texts cover them.
#pragma once

#include <cstdint>

using MMRESULT = std::uint32_t; // a multimedia call's result

constexpr MMRESULT MMSYSERR_NOERROR = 0;        // success
constexpr MMRESULT MMSYSERR_ERROR = 1;          // unspecified error
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;    // device number out of range
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;     // driver failed to enable
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;      // device already in use
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;    // handle not open
constexpr MMRESULT MMSYSERR_NODRIVER = 6;       // no driver, or the device went away
constexpr MMRESULT MMSYSERR_NOMEM = 7;          // out of memory
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;   // call not supported
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;      // result code out of range
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;     // unknown flag
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;    // bad argument (null pointer, wrong record size)
constexpr MMRESULT WAVERR_BADFORMAT = 32;       // format not supported by the device
constexpr MMRESULT WAVERR_STILLPLAYING = 33;    // buffers still queued
constexpr MMRESULT WAVERR_UNPREPARED = 34;      // header not prepared
constexpr MMRESULT WAVERR_SYNC = 35;            // device is synchronous
constexpr MMRESULT MIDIERR_UNPREPARED = 64;     // header not prepared
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;   // still something playing
constexpr MMRESULT MIDIERR_NOMAP = 66;          // no current map
constexpr MMRESULT MIDIERR_NOTREADY = 67;       // hardware still busy
constexpr MMRESULT MIDIERR_NODEVICE = 68;       // port no longer connected
constexpr MMRESULT MIDIERR_INVALIDSETUP = 69;   // invalid setup
constexpr MMRESULT TIMERR_NOCANDO = 97;         // request not completed
constexpr MMRESULT TIMERR_STRUCT = 129;         // wrong time record size
constexpr MMRESULT JOYERR_PARMS = 165;          // bad parameters
constexpr MMRESULT JOYERR_NOCANDO = 166;        // request not completed
constexpr MMRESULT JOYERR_UNPLUGGED = 167;      // joystick unplugged
constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;  // file not found
constexpr MMRESULT MMIOERR_OUTOFMEMORY = 258;   // out of memory
constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;    // cannot open
constexpr MMRESULT MMIOERR_CANNOTCLOSE = 260;   // cannot close
constexpr MMRESULT MMIOERR_CANNOTREAD = 261;    // cannot read
constexpr MMRESULT MMIOERR_CANNOTWRITE = 262;   // cannot write
constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;    // cannot seek
constexpr MMRESULT MMIOERR_CANNOTEXPAND = 264;  // cannot expand file
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265; // chunk not found
constexpr MMRESULT MMIOERR_UNBUFFERED = 266;    // file is unbuffered
