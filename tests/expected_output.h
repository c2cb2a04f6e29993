// The program's own texts as the tests expect them: the usage text, the
// test banner, the status line and the messages that name a path.  Shared
// by the unit tests and the end-to-end tests, so that each text is written
// down once.
#pragma once

#include <string>

namespace expected_output {

inline const std::string USAGE =
    "CULLDIRS [-flags] <filename>\n"
    "\n"
    "   -D  Remove the directories\n"
    "   -H  Remove hidden files\n"
    "   -L  List the files and directories that are being deleted\n"
    "   -Nx Remove the files that are older than x days\n"
    "   -O  Override any confirmation questions\n"
    "   -R  Recursively do subdirectories\n"
    "   -S  Remove system files\n"
    "   -T  Do a test of what will be removed\n"
    "\n\n";

// The closing line of a listed run: a carriage return and 79 spaces.
inline const std::string BLANK_STATUS = "\r" + std::string(79, ' ');

// "TEST  " thirteen times and a blank line.
inline std::string test_banner()
{
    std::string line;
    for (int i = 0; i < 13; ++i)
        line += "TEST  ";
    return line + "\n\n";
}

// The status line of a directory entered: the path padded to 79 columns
// between two carriage returns (a longer path is not cut).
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

}  // namespace expected_output
