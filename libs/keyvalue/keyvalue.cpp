// keyvalue: (being written)
#include "keyvalue.h"
