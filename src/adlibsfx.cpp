// adlibsfx: (being written)
#include "adlibsfx.h"
