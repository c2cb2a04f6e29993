// The directory search, attributes, deletion and removal of the Windows
// host, on real files in a scratch directory.

#include "host_test_support.h"

#include <algorithm>
#include <cstring>

namespace {

using host_test::attributes_of;
using host_test::exists;
using host_test::make_directory;
using host_test::make_file;
using host_test::search_names;

// The order of a search is up to the file system, so names are sorted before they are compared.
// Sorting is by byte, which puts REPORT.TXTX before a.txt.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The entry `name` as a search for every name with `attribute` reports it.
bool find_entry(const char* name, uint16_t attribute, FILEFINDBUF* out)
{
    // The name goes to DosFindFirst as the pattern, so a wildcard works too and gives the first
    // match. The handle is closed whether or not anything was found.
    HDIR handle = HDIR_CREATE;
    uint16_t count = 1;
    int status = DosFindFirst(name, &handle, attribute, out, sizeof *out, &count, 0);
    DosFindClose(handle);
    return status == 0;
}

class SearchTest : public host_test::ScratchDirectory {};

class AttributeTest : public SearchTest {
protected:
    void SetUp() override
    {
        // The base comes first because it sets root, which path_of needs.
        SearchTest::SetUp();
        make_file(path_of("plain.txt"));
        make_file(path_of("readonly.txt"), FILE_ATTRIBUTE_READONLY);
        make_file(path_of("hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
        make_file(path_of("system.txt"), FILE_ATTRIBUTE_SYSTEM);
        make_file(path_of("both.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        make_file(path_of("archive.txt"), FILE_ATTRIBUTE_ARCHIVE);
        make_directory(path_of("dir"));
        make_directory(path_of("hiddendir"), FILE_ATTRIBUTE_HIDDEN);
    }
};

// An entry is returned only when each of its hidden, system and directory
// bits is among those asked for; "." and ".." never are.
TEST_F(AttributeTest, SearchReturnsEntriesByTheirBits)
{
    // An entry with two bits needs both: both.txt is missing from the hidden row and from the
    // system row and appears once the two are asked for together. Read-only and archive files need
    // no bit of their own. FIND_DIRECTORIES_ONLY, joined to FILE_DIRECTORY, drops the files.
    struct Case {
        uint16_t attribute;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"archive.txt", "plain.txt", "readonly.txt"}},
        {FILE_HIDDEN, {"archive.txt", "hidden.txt", "plain.txt", "readonly.txt"}},
        {FILE_SYSTEM, {"archive.txt", "plain.txt", "readonly.txt", "system.txt"}},
        {FILE_HIDDEN | FILE_SYSTEM,
         {"archive.txt", "both.txt", "hidden.txt", "plain.txt", "readonly.txt", "system.txt"}},
        {FILE_DIRECTORY, {"archive.txt", "dir", "plain.txt", "readonly.txt"}},
        {FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY,
         {"archive.txt", "both.txt", "dir", "hidden.txt", "hiddendir", "plain.txt", "readonly.txt", "system.txt"}},
        {FILE_DIRECTORY | FIND_DIRECTORIES_ONLY, {"dir"}},
        {FILE_HIDDEN | FILE_DIRECTORY | FIND_DIRECTORIES_ONLY, {"dir", "hiddendir"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(search_names("*.*", c.attribute)), c.names) << "attribute " << c.attribute;
}

TEST_F(AttributeTest, EntriesCarryTheBitsWindowsReports)
{
    // Bits in must_have have to be set and those in must_lack clear; a bit in neither is not
    // checked. FILE_ARCHIVE is left open for plain.txt because Windows sets it on new files.
    struct Case {
        const char* name;
        uint16_t must_have;
        uint16_t must_lack;
    } cases[] = {
        {"plain.txt", 0, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY},
        {"readonly.txt", FILE_READONLY, FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY},
        {"hidden.txt", FILE_HIDDEN, FILE_READONLY | FILE_SYSTEM | FILE_DIRECTORY},
        {"system.txt", FILE_SYSTEM, FILE_READONLY | FILE_HIDDEN | FILE_DIRECTORY},
        {"both.txt", FILE_HIDDEN | FILE_SYSTEM, FILE_READONLY | FILE_DIRECTORY},
        {"archive.txt", FILE_ARCHIVE, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY},
        {"hiddendir", FILE_DIRECTORY | FILE_HIDDEN, FILE_READONLY | FILE_SYSTEM},
    };
    for (const Case& c : cases) {
        FILEFINDBUF entry;
        // Hidden, system and directory bits are all asked for, so that no entry is filtered out
        // before its bits are checked.
        ASSERT_TRUE(find_entry(c.name, FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY, &entry)) << c.name;
        EXPECT_EQ(entry.attrFile & c.must_have, c.must_have) << c.name;
        EXPECT_EQ(entry.attrFile & c.must_lack, 0) << c.name;
        EXPECT_EQ(entry.position, NO_POSITION);
    }
    FILEFINDBUF entry;
    ASSERT_TRUE(find_entry("dir", FILE_DIRECTORY, &entry));
    EXPECT_EQ(entry.attrFile, FILE_DIRECTORY);  // a plain directory is exactly 0x10
}

// Names are matched by the DOS wildcard rules on the long name only.
TEST_F(SearchTest, PatternsSelectByTheWildcardRules)
{
    for (const char* name : {"report.txt", "REPORT.TXTX", "a.txt", "ab.txt", "noext", "two.dots.txt"})
        make_file(path_of(name));
    // The pattern *.TXT must not take REPORT.TXTX, whose 8.3 short name can end in .TXT. In A?.TXT
    // the question mark may stand for nothing, so a.txt matches too; *. takes names without an
    // extension, and *.* takes noext although it has no dot.
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.TXT", {"a.txt", "ab.txt", "report.txt", "two.dots.txt"}},
        {"A?.TXT", {"a.txt", "ab.txt"}},
        {"*.", {"noext"}},
        {"*.*", {"REPORT.TXTX", "a.txt", "ab.txt", "noext", "report.txt", "two.dots.txt"}},
        {"Report.Txt", {"report.txt"}},
        {"NOTHING*", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(search_names(c.pattern, 0)), c.names) << c.pattern;
}

TEST_F(SearchTest, NothingFoundGivesNoEntryAndCloseIsSafe)
{
    FILEFINDBUF entry;
    HDIR handle = HDIR_CREATE;
    uint16_t count = 1;
    // The scratch directory is still empty here. Besides the failing status, count has to drop
    // from 1 to 0.
    EXPECT_NE(DosFindFirst("*.*", &handle, 0, &entry, sizeof entry, &count, 0), 0);
    EXPECT_EQ(count, 0);
    DosFindClose(handle);
    // The host is still able to open searches afterwards.
    make_file(path_of("one"));
    EXPECT_EQ(search_names("*.*", 0), std::vector<std::string>{"one"});
}

TEST_F(SearchTest, SearchesOpenAtTheSameTimeAreIndependent)
{
    for (const char* name : {"a", "b", "c"})
        make_file(path_of(name));
    FILEFINDBUF outer_entry;
    HDIR outer = HDIR_CREATE;
    uint16_t count = 1;
    ASSERT_EQ(DosFindFirst("*", &outer, 0, &outer_entry, sizeof outer_entry, &count, 0), 0);
    std::vector<std::string> outer_names = {outer_entry.achName};
    // Runs a complete search, with its own open and close, while outer is only one entry in; outer
    // must still go on to its remaining entries.
    EXPECT_EQ(search_names("*", 0).size(), 3u);  // a whole search in between
    count = 1;
    while (DosFindNext(outer, &outer_entry, sizeof outer_entry, &count) == 0)
        outer_names.push_back(outer_entry.achName);
    EXPECT_EQ(sorted(outer_names), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(DosFindClose(outer), 0);
    // The handle is dead after the first close: closing it again or reading on from it has to give
    // an error status.
    EXPECT_NE(DosFindClose(outer), 0);
    count = 1;
    EXPECT_NE(DosFindNext(outer, &outer_entry, sizeof outer_entry, &count), 0);
}

TEST_F(SearchTest, DeletingEachEntryAsItComesDoesNotDisturbTheSearch)
{
    constexpr int FILES = 40;
    for (int i = 0; i < FILES; ++i)
        make_file(path_of("f" + std::to_string(i)));
    FILEFINDBUF entry;
    HDIR handle = HDIR_CREATE;
    uint16_t count = 1;
    int seen = 0;
    int status = DosFindFirst("*.*", &handle, 0, &entry, sizeof entry, &count, 0);
    while (status == 0) {
        ++seen;
        // The file goes while the search is still open. delete_file also returns 0 for a missing
        // file, so an entry returned twice would show only in seen, which has to end at exactly
        // 40.
        EXPECT_EQ(delete_file(path_of(entry.achName).c_str()), 0) << entry.achName;
        count = 1;
        status = DosFindNext(handle, &entry, sizeof entry, &count);
    }
    DosFindClose(handle);
    EXPECT_EQ(seen, FILES);
    EXPECT_TRUE(search_names("*.*", FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY).empty());
}

// A name beyond ASCII comes back as the exact UTF-8 of its UTF-16 name and
// names the same file again, with no code page in between.
TEST_F(SearchTest, NamesBeyondAsciiRoundTripAsUtf8)
{
    // The literal is split after \xAD because the a that follows would otherwise be read as
    // another hex digit.
    const std::string name = "d\xC3\xAD" "a \xE2\x98\x83 \xF0\x9D\x84\x9E.txt";  // "día ☃ 𝄞.txt"
    make_file(path_of(name));
    FILEFINDBUF entry;
    ASSERT_TRUE(find_entry("*.TXT", 0, &entry));
    EXPECT_EQ(std::string(entry.achName), name);
    // cchName counts UTF-8 bytes, 17 here, not the 12 UTF-16 units of the name on disk.
    EXPECT_EQ(entry.cchName, name.size());
    PathBuffer path;
    ASSERT_EQ(full_path(path, entry.achName, PATH_CAPACITY), 0);
    EXPECT_EQ(std::string(path), path_of(name));
    EXPECT_EQ(delete_file(path), 0);
    EXPECT_FALSE(exists(path_of(name)));
}

TEST_F(SearchTest, LastWriteTimeIsPackedInLocalTime)
{
    SYSTEMTIME eastern_change{};
    TIME_ZONE_INFORMATION eastern{};
    // Biases are minutes added to local time to get UTC: 300 in winter, 300 - 60 = 240 in summer.
    // With wYear zero, wDay is the occurrence of the weekday in the month, 5 meaning the last, so
    // daylight time runs from the first Sunday of April to the last Sunday of October.
    eastern.Bias = 300;
    eastern.DaylightBias = -60;
    eastern.StandardDate = eastern_change;
    eastern.StandardDate.wMonth = 10;
    eastern.StandardDate.wDay = 5;
    eastern.StandardDate.wHour = 2;
    eastern.DaylightDate = eastern_change;
    eastern.DaylightDate.wMonth = 4;
    eastern.DaylightDate.wDay = 1;
    eastern.DaylightDate.wHour = 2;
    calendar::use_fixed_zone(&eastern);

    // fdate holds the years since 1980 from bit 9, the month from bit 5 and the day; ftime holds
    // hours from bit 11, minutes from bit 5 and half the seconds. The summer case gives 6144 + 224
    // + 10 = 6378 and 30720 + 960 = 31680, its odd second dropped. The latest time is 23:59:58,
    // stored as 29.
    struct Case {
        const char* name;
        TimeValue written;
        uint16_t fdate, ftime;
    } cases[] = {
        // 1992-07-10 19:30:01 UTC is 15:30:01 daylight time; seconds in steps of two
        {"summer", 710796601, (12 << 9) | (7 << 5) | 10, (15 << 11) | (30 << 5) | 0},
        // 1992-02-10 20:30:00 UTC is 15:30 standard time
        {"winter", 697753800, (12 << 9) | (2 << 5) | 10, (15 << 11) | (30 << 5) | 0},
        // before 1980: the earliest packed date
        {"old", 86400, (0 << 9) | (1 << 5) | 1, 0},
        // after 2107: the latest
        {"future", 7258118400LL, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
    };
    for (const Case& c : cases) {
        make_file(path_of(c.name), 0, "12345");
        // The time is set after the content, since writing the file would move it to the present.
        host_test::set_write_time(path_of(c.name), c.written);
    }
    for (const Case& c : cases) {
        FILEFINDBUF entry;
        ASSERT_TRUE(find_entry(c.name, 0, &entry)) << c.name;
        EXPECT_EQ(entry.fdateLastWrite, c.fdate) << c.name;
        EXPECT_EQ(entry.ftimeLastWrite, c.ftime) << c.name;
        EXPECT_EQ(entry.cbFile, 5u) << c.name;
    }
    calendar::use_fixed_zone(nullptr);
}

TEST_F(SearchTest, DeleteFileRefusesReadOnlyFilesAndDirectories)
{
    make_file(path_of("plain"));
    make_file(path_of("readonly"), FILE_ATTRIBUTE_READONLY);
    make_directory(path_of("dir"));
    // stays tells whether the name exists after the call, so a refusal also has to leave the entry
    // in place.
    struct Case {
        const char* name;
        int result;
        bool stays;
    } cases[] = {
        {"plain", 0, false},
        {"readonly", -1, true},
        {"dir", -1, true},
        {"missing", 0, false},          // already gone counts as removed
        {"no-dir\\missing", 0, false},  // so does a file whose directory is gone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(delete_file(path_of(c.name).c_str()), c.result) << c.name;
        EXPECT_EQ(exists(path_of(c.name)), c.stays) << c.name;
    }
}

TEST_F(SearchTest, RemoveDirectoryRefusesNonEmptyDirectoriesAndFiles)
{
    make_directory(path_of("empty"));
    // make_file creates the directory full on the way, which makes it non-empty.
    make_file(path_of("full\\file"));
    make_file(path_of("file"));
    struct Case {
        const char* name;
        int result;
        bool stays;
    } cases[] = {
        {"empty", 0, false},
        {"full", -1, true},
        {"file", -1, true},
        {"missing", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remove_directory(path_of(c.name).c_str()), c.result) << c.name;
        EXPECT_EQ(exists(path_of(c.name)), c.stays) << c.name;
    }
}

TEST_F(SearchTest, SetFileModeZeroClearsTheAttributesSoTheFileCanGo)
{
    std::string path = path_of("locked");
    make_file(path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    // This refusal comes first to show that the later deletion succeeds because DosSetFileMode
    // cleared the attributes.
    ASSERT_EQ(delete_file(path.c_str()), -1);
    EXPECT_EQ(DosSetFileMode(path.c_str(), 0, 0), 0);
    EXPECT_EQ(attributes_of(path) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    EXPECT_EQ(delete_file(path.c_str()), 0);
    EXPECT_FALSE(exists(path));
    // Unlike delete_file and remove_directory, DosSetFileMode has to fail on a missing name.
    EXPECT_NE(DosSetFileMode(path_of("missing").c_str(), 0, 0), 0);
}

// The attributes of a file with a second name are that name's too, and it
// may lie outside the directory being cleaned: they are left alone.
TEST_F(SearchTest, SetFileModeLeavesAFileWithSeveralNames)
{
    std::string path = path_of("shared");
    make_file(path);
    // CreateHardLinkW takes the new name first and the existing file second. Both names then lead
    // to one file, so the read-only attribute set through shared shows through other-name.
    ASSERT_TRUE(CreateHardLinkW(host_test::wide(path_of("other-name")).c_str(), host_test::wide(path).c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesW(host_test::wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(DosSetFileMode(path.c_str(), 0, 0), 0);
    EXPECT_TRUE(attributes_of(path_of("other-name")) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(delete_file(path.c_str()), -1);
}

// A directory that is a reparse point is never exactly a directory: the
// walk's search (0x10) and the file pass's (0, 2, 4, 6) never see it, and
// it is not removed.
TEST_F(SearchTest, DirectoryReparsePointIsNeverAPlainDirectory)
{
    make_file(path_of("target\\keep"));
    std::string link = host_test::directory_link(path_of("link"), path_of("target"));
    if (link.empty())
        GTEST_SKIP() << "no directory link can be made here; set CULLDIRS_TEST_DIRECTORY_LINK";
    // The link may come from CULLDIRS_TEST_DIRECTORY_LINK and lie outside the scratch directory.
    // The search below goes by bare name, so the test has to stand in the directory that holds the
    // link.
    std::wstring wide_link = host_test::wide(link);
    std::wstring parent = wide_link.substr(0, wide_link.find_last_of(L'\\'));
    ASSERT_TRUE(SetCurrentDirectoryW(parent.c_str()));
    std::string name = link.substr(link.find_last_of('\\') + 1);

    FILEFINDBUF entry;
    // Asking for all three bits finds the link, and its attributes must hold FILE_DIRECTORY plus
    // at least one other bit, so an exact comparison with FILE_DIRECTORY fails. The searches in
    // the loop ask for fewer bits and must not return it.
    ASSERT_TRUE(find_entry(name.c_str(), FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY, &entry));
    EXPECT_NE(entry.attrFile, FILE_DIRECTORY);
    EXPECT_TRUE(entry.attrFile & FILE_DIRECTORY);
    for (uint16_t attribute : {0, 2, 4, 6, 0x10, 0x110})
        EXPECT_FALSE(find_entry(name.c_str(), attribute, &entry)) << "attribute " << attribute;

    // exists is asked after each refusal because a failing status alone would not show that the
    // link is still there.
    EXPECT_EQ(remove_directory(link.c_str()), -1);
    EXPECT_TRUE(exists(link));
    EXPECT_EQ(delete_file(link.c_str()), -1);
    EXPECT_TRUE(exists(link));
}

}  // namespace
