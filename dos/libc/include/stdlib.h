// stdlib.h: the C spelling of <cstdlib> for the DOS build.
#pragma once
#include <cstdlib>
