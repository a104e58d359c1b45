// The credits page.
#pragma once

#include "ui/screen_end.h"

namespace kb {

// Shows the page of thanks until a new left click or Escape (left), or until the close
// button is pressed (closeRequested, at once).
ScreenEnd showCredits();

}  // namespace kb
