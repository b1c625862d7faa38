// b64read: (being written)
#include "b64read.h"
