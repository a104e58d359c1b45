// The add-wrestler form: every value of a new wrestler typed in, checked and appended.
#pragma once

#include "ui/screen_end.h"

namespace kb {

// Runs the form: asks for name, rank, fights fought, fights won, weight, height, biceps and
// picture file name one after another, refusing a name or rank already in the roster and
// more fights won than fought, then appends the wrestler to the roster file and brings
// settings, roster and pictures in line ("DONE!"). Escape in any field leaves with nothing
// written. A roster that already holds the most wrestlers it can ("Roster Is Full!") or a
// file that cannot be written ("Could Not Save Wrestler!") leaves the files as they were.
// Returns with the work page cleared, always as left: the window's close button does nothing
// here.
ScreenEnd addWrestler();

}  // namespace kb
