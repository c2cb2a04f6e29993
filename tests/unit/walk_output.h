// What the tree walk prints and asks the in-memory host for, as the walk
// tests expect it: status lines, removal messages, the closing lines, and
// the order of file passes and removals taken from the host's event log.
#pragma once

#include "expected_output.h"
#include "memory_host/memory_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace walk_output {

using namespace expected_output;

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

// One run of the walk and what must come of it.
struct WalkCase {
    const char* name;
    std::function<void()> build;  // the tree, failures and keys
    std::vector<std::string> arguments;
    std::string expected;  // the whole output after the banner
    std::string walk_end;  // C:'s current directory after the run
    std::vector<std::string> present;
    std::vector<std::string> gone;
    std::vector<std::string> order = {};   // passes_and_removals(), when given
    std::vector<std::string> enters = {};  // events_of("enter"), when given
};

// Builds the case on the machine the caller has made fresh, runs it and
// checks its outcome: the output, where the walk ended, what is left, the
// order of passes and removals, and that every search was closed.
inline void run_walk_case(const WalkCase& c)
{
    namespace mh = memory_host;
    c.build();
    mh::run(c.arguments);
    EXPECT_EQ(mh::after_banner(mh::output()), c.expected);
    EXPECT_EQ(mh::current_directory('C'), c.walk_end);
    EXPECT_EQ(mh::current_drive(), 'D');
    for (const std::string& path : c.present)
        EXPECT_TRUE(mh::exists(path.c_str())) << path << " should be there";
    for (const std::string& path : c.gone)
        EXPECT_FALSE(mh::exists(path.c_str())) << path << " should be gone";
    if (!c.order.empty()) {
        EXPECT_EQ(passes_and_removals(), c.order);
    }
    if (!c.enters.empty()) {
        EXPECT_EQ(mh::events_of("enter"), c.enters);
    }
    EXPECT_EQ(mh::searches_open(), 0);
    EXPECT_LE(mh::most_searches_open(), 1);
    EXPECT_EQ(mh::protocol_errors(), 0);
}

}  // namespace walk_output
