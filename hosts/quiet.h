// quiet: a call made with standard error sent nowhere, for the libraries below SDL that print
// pages of their own about devices they do not find, where one line of ours says it.
#pragma once

#include <functional>

// Runs body with file descriptor 2 on /dev/null and gives its result; standard error is the
// process's own again afterwards. When the descriptors cannot be moved, body runs as it is.
bool quiet_run(const std::function<bool()> &body);
