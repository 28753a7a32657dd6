#include "process_probe.h"

#include <fstream>
#include <string>

#include <unistd.h>

int currentProcessId()
{
    return static_cast<int>(::getpid());
}

bool processRunning(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}
