// Short English texts for multimedia result codes, shown to the user in
// warning boxes when a capture call fails.
#pragma once

#include <cstdint>

// The text of a result code; only its low 16 bits count. Static storage, never freed.
const char *TranslateMMError(std::uint32_t code);
