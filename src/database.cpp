// database: (being written)
#include "database.h"
