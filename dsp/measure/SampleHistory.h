// The last few seconds of the recording, sample by sample, counted from the
// first sample ever recorded: what the key tracking looks back into.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

class TSampleHistory {
  public:
    // Keeps the last capacity samples (a power of two).
    explicit TSampleHistory(std::size_t capacity) : Ring(capacity) {}

    // Appends newly recorded samples.
    void Append(std::span<const std::int16_t> samples) {
        while (!samples.empty()) {
            const std::size_t at = static_cast<std::size_t>(Count) & (Ring.size() - 1);
            const std::size_t run = std::min(samples.size(), Ring.size() - at);
            std::copy_n(samples.begin(), run, Ring.begin() + static_cast<std::ptrdiff_t>(at));
            Count += static_cast<std::int64_t>(run);
            samples = samples.subspan(run);
        }
    }
    // The number of the oldest sample still kept.
    std::int64_t Begin() const {
        return std::max<std::int64_t>(0, Count - static_cast<std::int64_t>(Ring.size()));
    }
    // One past the number of the newest sample.
    std::int64_t End() const { return Count; }
    // Copies samples from..to (kept, or before the first: silence) to out.
    void Copy(std::int64_t from, std::int64_t to, std::int16_t *out) const {
        for (; from < std::min<std::int64_t>(to, 0); ++from) {
            *out++ = 0;
        }
        while (from < to) {
            const std::size_t at = static_cast<std::size_t>(from) & (Ring.size() - 1);
            const std::size_t run = std::min(static_cast<std::size_t>(to - from), Ring.size() - at);
            out = std::copy_n(Ring.begin() + static_cast<std::ptrdiff_t>(at), run, out);
            from += static_cast<std::int64_t>(run);
        }
    }
    // The first point whose envelope the kept samples cover: the first sample when none was
    // dropped (silence came before it), else reach samples after the oldest kept.
    std::int64_t FirstCovered(std::int64_t reach) const {
        return Begin() == 0 ? 0 : Begin() + reach;
    }

  private:
    std::vector<std::int16_t> Ring; // samples, the number n at n modulo the size
    std::int64_t Count = 0;         // samples appended so far
};
