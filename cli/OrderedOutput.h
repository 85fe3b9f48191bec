// Standard output shared by the inputs decoded at once, in the order the
// inputs were given: the first input not finished writes straight through, as
// it happens; the others' text is held until its turn. An input's streams (its
// channels) come one after the other, and its error line after its output.
#pragma once

#include "cli/OutputText.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class TOrderedOutput {
  public:
    // At most ahead inputs are taken before the first that is not finished, so that no more than
    // that many outputs are ever held.
    explicit TOrderedOutput(std::size_t ahead) : Ahead(ahead) {}

    // Waits until another input may be taken, and gives it its place: the number to write under.
    std::size_t Take();
    // Writes text of stream (from 0) of input place.
    void Write(std::size_t place, std::size_t stream, std::string_view text);
    // Hands on what input place's stream wrote, when it is being written through.
    void Flush(std::size_t place, std::size_t stream);
    // Input place is finished; error, when not "", is its line for standard error.
    void Finish(std::size_t place, const std::string &error);
    // True when an input finished with an error.
    bool AnyFailed() const;

  private:
    // An input taken and not yet written out in full.
    struct TEntry {
        std::vector<std::string> Held; // text of each stream not written yet
        bool Finished = false;         // nothing more will be written
        std::string Error;             // the line for standard error, or ""
    };
    // The entry of input place.
    TEntry &At(std::size_t place) { return Entries[place - First]; }
    // Writes out the finished inputs at the front, and what the new first one has held.
    void WriteFinished();

    std::size_t Ahead;            // the most inputs taken and not written out in full
    mutable std::mutex Lock;      // guards all below and standard output and error
    std::condition_variable Room; // an input was written out in full
    std::deque<TEntry> Entries;   // inputs taken, from the first not written out in full
    std::size_t First = 0;        // the place of Entries.front()
    bool Failed = false;          // an input finished with an error
};

// The text of one stream of one input, through the ordered output.
class TOrderedText final : public TOutputText {
  public:
    TOrderedText(TOrderedOutput &output, std::size_t place, std::size_t stream)
        : Output(output), Place(place), Stream(stream) {}
    void Write(std::string_view text) override { Output.Write(Place, Stream, text); }
    void Flush() override { Output.Flush(Place, Stream); }

  private:
    TOrderedOutput &Output; // where it goes
    std::size_t Place;      // the input's place in the order
    std::size_t Stream;     // the stream of the input, from 0
};
