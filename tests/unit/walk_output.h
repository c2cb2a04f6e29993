// What the tree walk prints and asks the in-memory host for, as the walk
// tests expect it: status lines, removal messages, the closing lines, and
// the order of file passes and removals taken from the host's event log.
#pragma once

#include "memory_host/memory_host.h"

#include <string>
#include <vector>

namespace walk_output {

inline const std::string BLANK_STATUS = "\r" + std::string(79, ' ');

// The status line of enter_directory: the path padded to 79 columns
// between two carriage returns.
inline std::string status(const std::string& path)
{
    std::string padded = path;
    if (padded.size() < 79)
        padded.resize(79, ' ');
    return "\r" + padded + "\r";
}

inline std::string deleted(const std::string& path)
{
    return "\r" + path + " DELETED\n";
}

inline std::string removed(const std::string& path)
{
    return "\r" + path + " is REMOVED\n";
}

inline std::string kept(const std::string& path)
{
    return "Unable to remove direcory: " + path + "\n";
}

inline std::string not_found(const std::string& path)
{
    return "Unable to find " + path + " as a directory\n";
}

inline std::string too_long(const std::string& path)
{
    return "Unable to enter " + path + ": the path is too long\n";
}

inline std::string test_banner()
{
    std::string line;
    for (int i = 0; i < 13; ++i)
        line += "TEST  ";
    return line + "\n\n";
}

// The last output of every listed run that began in D:\DATA: the return
// there and the blanked status line.
inline const std::string RETURN = status("D:\\DATA") + BLANK_STATUS;

// The file passes ("pass C:\S", the searches for *.TMP) and the removals
// the walk asked the host for, in order.
inline std::vector<std::string> passes_and_removals()
{
    std::vector<std::string> order;
    const std::string tail = " *.TMP";
    for (const std::string& event : memory_host::events()) {
        if (event.rfind("search ", 0) == 0 && event.size() > tail.size() &&
            event.compare(event.size() - tail.size(), tail.size(), tail) == 0)
            order.push_back("pass " + event.substr(7, event.size() - 7 - tail.size()));
        else if (event.rfind("remove ", 0) == 0)
            order.push_back(event);
    }
    return order;
}

}  // namespace walk_output
