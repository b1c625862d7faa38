// gamepad: (being written)
#include "gamepad.h"
