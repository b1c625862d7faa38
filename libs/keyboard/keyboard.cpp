// keyboard: (being written)
#include "keyboard.h"
