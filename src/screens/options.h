// The options screen: three yes/no settings, the pause after each turn, gallery, add form.
#pragma once

#include "ui/screen_end.h"

namespace kb {

// Runs the options screen until Back or Escape (left); writes the settings file once on
// leaving. The window's close button does not end it: the request stays queued for the
// screen underneath.
ScreenEnd showOptions();

}  // namespace kb
