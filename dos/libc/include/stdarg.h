// stdarg.h: the C spelling of <cstdarg> for the DOS build.
#pragma once
#include <cstdarg>
