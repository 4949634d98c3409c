#pragma once

#include <cstddef>
#include <fstream>
#include <string>

// The test process's resident memory in KiB, as /proc/self/status gives it: "VmRSS" now, "VmHWM" at its highest.
inline std::size_t residentKib(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ':', 0) == 0)
            return std::stoul(line.substr(field.size() + 1));
    return 0;
}

// From here on "VmHWM" counts anew.
inline bool resetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentKib("VmHWM") <= residentKib("VmRSS") + 1024;
}
