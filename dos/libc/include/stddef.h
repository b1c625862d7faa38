// stddef.h: the C spelling of <cstddef> for the DOS build.
#pragma once
#include <cstddef>
