// The application icon: an X of two crossing wedges, drawn in code at any size
// from one description, so the window and the desktop menu show the same figure.
#pragma once

#include "platform/toolkit/Graphics.h"

constexpr int AppIconSize = 32; // the size the window shows

// The icon as a size x size picture on a transparent (clNone) ground; size from 16 to 1024.
TBitmap DrawAppIcon(int size = AppIconSize);
