// The decibel scale under the level meter: six ticks, one column right of the
// LEDs that light at -24, -12, -6, -3, -1 and 0 dB, labelled in a 6-pixel font.
#pragma once

#include "platform/toolkit/Graphics.h"

constexpr TColor ScaleGreen = RGB(0, 174, 0); // ticks and labels; the ground is black

// The 164 x 12 scale picture: ticks in rows 0 to 3, labels in rows 6 to 11.
TBitmap DrawScalePicture();
