// font: (being written)
#include "tool.h"
int tool_font(int, char **) { return 2; }
