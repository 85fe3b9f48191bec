// The texts of the multimedia result codes: a plain lookup with one default
// text for every code the table does not know.
#include "capture/mmErrMsg.h"

#include "platform/wavein/MMResult.h"

namespace {

// One row of the lookup table below, pairing a result code with its text.
struct TErrorText {
    // Sixteen bits wide, the same width the lookup cuts its argument to, so the two compare
    // directly.
    std::uint16_t Code;
    // Points at a string literal, which lasts for the whole run; the lookup can hand it out
    // without copying.
    const char *Text;
};

// Some codes of different services share a text (33/65, 34/64, 97/166).
constexpr TErrorText ErrorTexts[] = {
    {MMSYSERR_NOERROR, "no error"},
    {MMSYSERR_ERROR, "unspecified error"},
    {MMSYSERR_BADDEVICEID, "device ID out of range"},
    {MMSYSERR_NOTENABLED, "driver failed enable"},
    {MMSYSERR_ALLOCATED, "device already allocated"},
    {MMSYSERR_INVALHANDLE, "device handle is invalid"},
    {MMSYSERR_NODRIVER, "no device driver present"},
    {MMSYSERR_NOMEM, "memory allocation error"},
    {MMSYSERR_NOTSUPPORTED, "function isn't supported"},
    {MMSYSERR_BADERRNUM, "error value out of range"},
    {MMSYSERR_INVALFLAG, "invalid flag passed"},
    {MMSYSERR_INVALPARAM, "invalid parameter passed"},
    {WAVERR_BADFORMAT, "unsupported wave format"},
    {WAVERR_STILLPLAYING, "still something playing"},
    {WAVERR_UNPREPARED, "header not prepared"},
    {WAVERR_SYNC, "device is synchronous"},
    {MIDIERR_UNPREPARED, "header not prepared"},
    {MIDIERR_STILLPLAYING, "still something playing"},
    {MIDIERR_NOMAP, "no current map"},
    {MIDIERR_NOTREADY, "hardware is still busy"},
    {MIDIERR_NODEVICE, "port no longer connected"},
    {MIDIERR_INVALIDSETUP, "invalid setup"},
    {TIMERR_NOCANDO, "request not completed"},
    {TIMERR_STRUCT, "time struct size"},
    {JOYERR_PARMS, "bad parameters"},
    {JOYERR_NOCANDO, "request not completed"},
    {JOYERR_UNPLUGGED, "joystick is unplugged"},
    {MMIOERR_FILENOTFOUND, "file not found"},
    {MMIOERR_OUTOFMEMORY, "out of memory"},
    {MMIOERR_CANNOTOPEN, "cannot open"},
    {MMIOERR_CANNOTCLOSE, "cannot close"},
    {MMIOERR_CANNOTREAD, "cannot read"},
    {MMIOERR_CANNOTWRITE, "cannot write"},
    {MMIOERR_CANNOTSEEK, "cannot seek"},
    {MMIOERR_CANNOTEXPAND, "cannot expand file"},
    {MMIOERR_CHUNKNOTFOUND, "chunk not found"},
    {MMIOERR_UNBUFFERED, "file is unbuffered"},
};

// Returned instead of a null pointer, because the recording control builds a std::string straight
// from the result.
constexpr const char *UnknownCodeText = "invalid parameter passed to error translation routine!";

} // namespace

const char *TranslateMMError(std::uint32_t code) {
    // Bits above the low 16 are dropped before the search, so 0x00010000 is looked up as 0 and
    // gives "no error".
    const auto lookup = static_cast<std::uint16_t>(code & 0xFFFFu);
    // A linear search in table order: rows may stand in any order, but if a code were entered
    // twice only its first row would be found.
    for (const TErrorText &entry : ErrorTexts) {
        if (entry.Code == lookup)
            return entry.Text;
    }
    // Reached only when no row matched.
    return UnknownCodeText;
}
