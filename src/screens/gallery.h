// The gallery: the roster one wrestler at a time, with delete, restore and back.
#pragma once

#include "ui/screen_end.h"

namespace kb {

// Runs the gallery until "Back" is clicked or Escape is held (left), or the window is asked
// to close (closeRequested).
// Every visit starts at roster entry 1 with the picture and the text column sliding in.
// The arrows step through the roster (wrapping round), "Del Wrestler?" deletes the wrestler
// shown (one per press), "Restore To Defaults?" puts the shipped roster back. A rewrite
// that fails says so ("Could Not Save Roster!", "Shipped Roster Missing!") and changes
// nothing. With an empty roster only the heading, the count and Restore and Back are shown.
ScreenEnd showGallery();

}  // namespace kb
