// The options screen: three yes/no settings, the pause after each turn, gallery, add form.
#pragma once

namespace kb {

// Runs the options screen until Back or Escape; writes the settings file once on leaving.
void showOptions();

}  // namespace kb
