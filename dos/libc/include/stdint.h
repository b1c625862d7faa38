// stdint.h: the C spelling of <cstdint> for the DOS build.
#pragma once
#include <cstdint>
