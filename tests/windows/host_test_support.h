// Helpers for the tests of the Windows host: a scratch directory that a
// test stands in, files made with given attributes, and UTF-8 / UTF-16
// conversions for the test's own use.
#pragma once

#include "platform/windows/windows_host.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace host_test {

std::wstring wide(const std::string& text);
std::string utf8(const std::wstring& text);

// The directory the process stands in, as GetCurrentDirectoryW reports it.
std::wstring process_directory();

// A fresh directory under the temporary directory, made the current
// directory for the test; afterwards the process goes back to where it was
// and the directory is removed with everything in it.
class ScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Full path (UTF-8, DOS form) of `name` inside the scratch directory.
    std::string path_of(const std::string& name) const;

    std::string root;  // the scratch directory's full path, UTF-8

private:
    std::wstring saved_directory;
    std::wstring saved_drive_variable;
};

// Makes a file (with every directory above it missing) holding `content`,
// then gives it `attributes` (FILE_ATTRIBUTE_* bits; 0 leaves them).
void make_file(const std::string& path, DWORD attributes = 0, const std::string& content = "x");
void make_directory(const std::string& path, DWORD attributes = 0);

// The attributes Windows reports for `path`, or INVALID_FILE_ATTRIBUTES.
DWORD attributes_of(const std::string& path);
bool exists(const std::string& path);

// Sets the last-write time of `path` to `value` (seconds since 1970 UTC).
void set_write_time(const std::string& path, TimeValue value);

// Removes `path` and everything below it, read-only entries included.
void remove_tree(const std::wstring& path);

// Every entry of the current directory that a search with `pattern` and
// `attribute` returns, by name, in the order of the search.
std::vector<std::string> search_names(const char* pattern, uint16_t attribute);

// A directory reparse point at `link` that leads to `target` (an existing
// directory): a junction, or else a symbolic link.  The path of one made
// beforehand can be given in CULLDIRS_TEST_DIRECTORY_LINK (under Wine, which
// makes neither, a Unix symbolic link to a directory), and is then
// returned instead.  Empty when none can be had.
std::string directory_link(const std::string& link, const std::string& target);

}  // namespace host_test
