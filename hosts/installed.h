// installed: where the files that come with the launcher are (its README and the menu's font),
// found from the launcher's own place, so that a message can name them by their paths.
#pragma once

#include <string>

// The README's path: the installation's (its documentation directory beside the launcher's
// bin/), else, for a launcher run from its build tree, the source tree's; else the one the
// build was configured to install. Cannot fail.
std::string installed_readme();

// The font's path: share/brivane/VEVA12.CHR beside the launcher's bin/ (in an installation and
// in the build tree alike), else the one the build was configured to install. Cannot fail.
std::string installed_font();
