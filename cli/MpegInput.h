// MPEG audio files (MP1, MP2, MP3) read with libmpg123 directly, which can be
// asked to keep quiet: through libsndfile, its notes about a damaged or
// mistaken file go to standard error.
#pragma once

#include "cli/SoundInput.h"

#include <memory>
#include <string>

// How libsndfile would take the file: for MPEG audio by its first bytes (an MPEG frame
// header, or an ID3 tag before one), by its name only (.mp1, .mp2, .mp3, when no header it
// knows comes first), or not. Only regular files are looked into.
enum class TMpegGuess { No, ByContent, ByName };
TMpegGuess GuessMpeg(const std::string &path);

// The file as MPEG audio; throws TInputError, in one line, when it cannot be read as such.
std::unique_ptr<TSoundInput> OpenMpegFile(const std::string &path, TChannelChoice choice);
