// The credits page.
#pragma once

namespace kb {

// Shows the page of thanks until a new left click or Escape; the close button ends the
// program.
void showCredits();

}  // namespace kb
