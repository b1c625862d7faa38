// stdio.h: the C spelling of <cstdio> for the DOS build.
#pragma once
#include <cstdio>
