// col332: (being written)
#include "col332.h"
