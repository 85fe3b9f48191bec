// Four doubles side by side for the engine's hot loops. Each lane does exactly
// what the scalar code would do, so results stay the same to the bit.
#pragma once

#include <cstring>

typedef double TQuad __attribute__((vector_size(4 * sizeof(double)))); // four doubles

// Quads never cross a call boundary (always inlined), so GCC's note that passing them
// changes the ABI without AVX does not apply; it comes at every call, hence file-wide.
// Only the sources of the hot loops include this header.
#pragma GCC diagnostic ignored "-Wpsabi"

// Four doubles from p, any alignment.
[[gnu::always_inline]] inline TQuad LoadQuad(const double *p) {
    TQuad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four doubles to p, any alignment.
[[gnu::always_inline]] inline void StoreQuad(double *p, TQuad v) { std::memcpy(p, &v, sizeof v); }

// A hot loop built twice, for AVX2 and for any x86-64; the loader picks one at start.
// Clang 14 asks two things of it: it is called only from its own file (callers
// elsewhere would not find the chooser's name), and its own body passes no quad to
// a call and takes none back, inlined or not; its loops over quads live in
// always-inlined helpers that take pointers.
// Not under ThreadSanitizer: the loader runs the choosing function before the
// sanitizer's runtime is ready, and the program dies at start.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define OMBREL_HOT_LOOP [[gnu::target_clones("avx2", "default")]]
#else
#define OMBREL_HOT_LOOP
#endif
