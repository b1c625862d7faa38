// opl_log: the log read word by word, a new burst at each change of frame.
#include "opl_log.h"

#include <sstream>

std::vector<std::string> opl_bursts(const std::string &log)
{
    std::vector<std::string> bursts;
    std::istringstream lines(log);
    std::string frame, previous_frame, reg, value;
    while (lines >> frame >> reg >> value) {
        // The empty test opens the first burst, when there is no previous frame yet. Frames 5, 5,
        // 6 give two bursts, but 5, 6, 5 give three, since only neighbouring lines are compared.
        if (bursts.empty() || frame != previous_frame)
            bursts.emplace_back();
        bursts.back() += reg + "=" + value + " ";
        previous_frame = frame;
    }
    return bursts;
}

std::vector<int> opl_burst_frames(const std::string &log)
{
    std::vector<int> frames;
    std::istringstream lines(log);
    std::string reg, value;
    int frame;
    // Grouping follows opl_bursts, so with plain decimal frame numbers entry i here belongs to
    // burst i there.
    while (lines >> frame >> reg >> value)
        if (frames.empty() || frame != frames.back())
            frames.push_back(frame);
    return frames;
}
