// string.h: the C spelling of <cstring> for the DOS build.
#pragma once
#include <cstring>
