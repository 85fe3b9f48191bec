// Pastes of any size. A selection owner hands large texts over in parts (X11's
// INCR transfer); FLTK 1.3.8 trusts the size the owner announces for it and
// writes past its buffer when that is too small (xclip announces none above
// 1 MiB), so the toolkit receives such transfers itself.
#pragma once

// Takes over every incremental selection transfer to the program's windows: the parts are
// gathered here and the whole text goes to the widget that asked for the paste, as FLTK
// delivers a paste. Once, after the display is open.
void ReceiveLargePastes();
