// interrup: (being written)
#include "interrup.h"
