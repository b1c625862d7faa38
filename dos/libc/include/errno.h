// errno.h: the C spelling of <cerrno> for the DOS build.
#pragma once
#include <cerrno>
