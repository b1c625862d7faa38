// region2d: (being written)
#include "region2d.h"
