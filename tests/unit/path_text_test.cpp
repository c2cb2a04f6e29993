// The path text rules: resolving, parents, joining, name parts, letter case
// and printable text.  They work on text alone, so no host is involved.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct ResolveCase {
    const char* path;
    const char* current;   // null: none given
    const char* expected;  // null: resolving fails
};

class ResolvePath : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolvePath, GivesTheFullPathOrFails)
{
    const ResolveCase& c = GetParam();
    PathBuffer out;
    std::memset(out, 'x', sizeof out);
    int status = resolve_path(out, c.path, c.current, PATH_CAPACITY);
    if (c.expected) {
        EXPECT_EQ(status, 0);
        EXPECT_STREQ(out, c.expected);
    } else {
        EXPECT_EQ(status, -1);
        EXPECT_STREQ(out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePath,
    ::testing::Values(
        // A drive and a backslash need no current directory, even for a
        // drive that does not exist.
        ResolveCase{"C:\\WORK", nullptr, "C:\\WORK"}, ResolveCase{"Q:\\X", nullptr, "Q:\\X"},
        ResolveCase{"c:\\Work\\Old", nullptr, "C:\\Work\\Old"},  // only the drive letter changes case
        ResolveCase{"C:\\", nullptr, "C:\\"}, ResolveCase{"C:/", nullptr, "C:\\"},
        // Relative paths start at the current directory.
        ResolveCase{"OLD", "C:\\WORK", "C:\\WORK\\OLD"}, ResolveCase{".", "C:\\WORK", "C:\\WORK"},
        ResolveCase{"..", "C:\\WORK", "C:\\"}, ResolveCase{"..\\X", "C:\\WORK\\A", "C:\\WORK\\X"},
        ResolveCase{"OLD\\", "C:\\WORK", "C:\\WORK\\OLD"},  // a trailing backslash goes
        ResolveCase{"OLD/NEW", "C:\\WORK", "C:\\WORK\\OLD\\NEW"},
        ResolveCase{"\\", "C:\\WORK", "C:\\"}, ResolveCase{"/TMP/X", "C:\\WORK", "C:\\TMP\\X"},
        ResolveCase{".", "C:\\", "C:\\"},
        // A drive and a colon alone, or with a relative path: that drive's
        // current directory, which the caller passes.
        ResolveCase{"D:", "D:\\DATA", "D:\\DATA"}, ResolveCase{"d:LOGS", "D:\\DATA", "D:\\DATA\\LOGS"},
        ResolveCase{"D:X", "C:\\WORK", nullptr},  // the current directory of another drive
        // "." and ".." inside, doubled separators.
        ResolveCase{"C:\\A\\.\\B\\..\\C", nullptr, "C:\\A\\C"},
        ResolveCase{"C:\\A\\\\B\\", nullptr, "C:\\A\\B"}, ResolveCase{"C:\\A\\..", nullptr, "C:\\"},
        // Climbing above the root, or a relative path without a current
        // directory, fails.
        ResolveCase{"C:\\..", nullptr, nullptr}, ResolveCase{"..\\..", "C:\\WORK", nullptr},
        ResolveCase{"OLD", nullptr, nullptr}, ResolveCase{"OLD", "", nullptr},
        ResolveCase{"", nullptr, nullptr}));

TEST(ResolvePathCapacity, FitsExactlyOrFails)
{
    PathBuffer out;
    // "C:\" and 256 letters: 259 characters, the most that fits with the NUL.
    std::string fits = "C:\\" + std::string(256, 'A');
    EXPECT_EQ(resolve_path(out, fits.c_str(), nullptr, PATH_CAPACITY), 0);
    EXPECT_EQ(std::string(out), fits);

    std::string over = fits + "B";
    EXPECT_EQ(resolve_path(out, over.c_str(), nullptr, PATH_CAPACITY), -1);
    EXPECT_STREQ(out, "");

    // A relative path that grows past the capacity from the current one.
    std::string current = "C:\\" + std::string(250, 'C');
    EXPECT_EQ(resolve_path(out, "ABCDEFGHIJ", current.c_str(), PATH_CAPACITY), -1);
    EXPECT_STREQ(out, "");
    // ".." may bring a long text back within it.
    std::string back = "C:\\X\\" + std::string(300, 'L') + "\\..";
    EXPECT_EQ(resolve_path(out, back.c_str(), nullptr, PATH_CAPACITY), -1);

    char small[3];
    EXPECT_EQ(resolve_path(small, "C:\\", nullptr, sizeof small), -1);
    EXPECT_STREQ(small, "");
}

TEST(ResolvePathCapacity, TrailingDotDotCutsBack)
{
    PathBuffer out;
    std::string path = "C:\\" + std::string(200, 'A') + "\\B\\..";
    EXPECT_EQ(resolve_path(out, path.c_str(), nullptr, PATH_CAPACITY), 0);
    EXPECT_EQ(std::string(out), "C:\\" + std::string(200, 'A'));
}

TEST(ParentPath, CutsTheLastComponent)
{
    struct Case {
        const char* path;
        const char* expected;  // null: no parent
    };
    const Case cases[] = {
        {"C:\\S\\A", "C:\\S"}, {"C:\\A", "C:\\"}, {"C:\\S\\A\\B", "C:\\S\\A"},
        {"C:\\", nullptr}, {"NOSLASH", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases) {
        PathBuffer out;
        std::strcpy(out, "stale");
        int status = parent_path(out, c.path, PATH_CAPACITY);
        if (c.expected) {
            EXPECT_EQ(status, 0) << c.path;
            EXPECT_STREQ(out, c.expected) << c.path;
        } else {
            EXPECT_EQ(status, -1) << c.path;
            EXPECT_STREQ(out, "") << c.path;
        }
    }
}

TEST(ParentPath, RefusesAParentThatDoesNotFit)
{
    char out[5];
    EXPECT_EQ(parent_path(out, "C:\\SS\\A", sizeof out), -1);  // "C:\SS" needs 6 bytes
    EXPECT_STREQ(out, "");
    EXPECT_EQ(parent_path(out, "C:\\S\\A", sizeof out), 0);
    EXPECT_STREQ(out, "C:\\S");
}

TEST(JoinPath, AddsOneBackslash)
{
    PathBuffer out;
    EXPECT_EQ(join_path(out, "C:\\S", "A.BAK", PATH_CAPACITY), 0);
    EXPECT_STREQ(out, "C:\\S\\A.BAK");
    EXPECT_EQ(join_path(out, "C:\\", "A.BAK", PATH_CAPACITY), 0);
    EXPECT_STREQ(out, "C:\\A.BAK");

    // The directory buffer may be the output.
    PathBuffer in_place = "C:\\S";
    EXPECT_EQ(join_path(in_place, in_place, "B", PATH_CAPACITY), 0);
    EXPECT_STREQ(in_place, "C:\\S\\B");
}

TEST(JoinPath, CapacityEdge)
{
    PathBuffer out;
    std::string directory = "C:\\" + std::string(200, 'D');  // 203 characters
    // 203 + 1 + 55 = 259 characters: fits with the NUL.
    std::string name(55, 'N');
    EXPECT_EQ(join_path(out, directory.c_str(), name.c_str(), PATH_CAPACITY), 0);
    EXPECT_EQ(std::strlen(out), 259u);
    // One more is refused, and the output is not left half-built.
    name += "N";
    EXPECT_EQ(join_path(out, directory.c_str(), name.c_str(), PATH_CAPACITY), -1);
    EXPECT_STREQ(out, "");
}

TEST(NamePartOffset, SplitsDirectoryAndName)
{
    struct Case {
        const char* spec;
        size_t offset;
    };
    const Case cases[] = {
        {"", 0},          {"*.BAK", 0},          {"OLD\\*.BAK", 4}, {"..\\*.*", 3},
        {"\\*.*", 1},     {"D:*.TMP", 2},        {"D:", 2},         {"D:\\LOGS\\*.LOG", 8},
        {"D:\\LOGS\\", 8}, {"D:\\LOGS", 3},      {"OLD/X.BAK", 4},  {"A\\B/C", 4},
        {"C:\\X:Y", 3},  // a separator wins over a later colon
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_part_offset(c.spec), c.offset) << c.spec;
}

TEST(LastComponentOffset, CountsBackslashesOnly)
{
    EXPECT_EQ(last_component_offset("C:\\S\\A"), 5u);
    EXPECT_EQ(last_component_offset("C:\\"), 3u);
    EXPECT_EQ(last_component_offset("A/B"), 0u);
    EXPECT_EQ(last_component_offset("ABC"), 0u);
}

TEST(PathWithin, ComparesWholeComponents)
{
    struct Case {
        const char* path;
        const char* root;
        int ignore_case;
        int expected;
    };
    const Case cases[] = {
        {"C:\\S", "C:\\S", 1, 1},      {"C:\\S\\A", "C:\\S", 1, 1}, {"C:\\SA", "C:\\S", 1, 0},
        {"C:\\s\\a", "C:\\S", 1, 1},    {"C:\\s\\a", "C:\\S", 0, 0}, {"C:\\A", "C:\\", 1, 1},
        {"C:\\", "C:\\", 1, 1},         {"C:\\", "C:\\S", 1, 0},     {"D:\\S", "C:\\S", 1, 0},
        {"C:\\S", "", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_within(c.path, c.root, c.ignore_case), c.expected) << c.path << " in " << c.root;
}

TEST(PrintableText, ShowsControlCharactersAsQuestionMarks)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"A\x1b[2JB", "A?[2JB"}, {"\x7f", "?"}, {"\t\r\n", "???"},
        {"caf\xe9 \x80", "caf\xe9 \x80"},  // bytes above 127 and blanks stay
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[32];
        EXPECT_EQ(printable_text(out, c.text, sizeof out), std::strlen(c.expected));
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(PrintableText, CutsAtTheCapacity)
{
    char out[4];
    EXPECT_EQ(printable_text(out, "AB\x01" "DEF", sizeof out), 3u);
    EXPECT_STREQ(out, "AB?");
    EXPECT_EQ(printable_text(out, "ABC", 0), 0u);
}

TEST(UpperCase, ChangesAToZOnly)
{
    char text[] = "`az{ 09 caf\xe9\xe0 Z@";
    upper_case(text);
    EXPECT_STREQ(text, "`AZ{ 09 CAF\xe9\xe0 Z@");
}

TEST(NamesEqual, IgnoresAsciiCaseOnlyWhenAsked)
{
    EXPECT_EQ(names_equal("Work", "WORK", 1), 1);
    EXPECT_EQ(names_equal("Work", "WORK", 0), 0);
    EXPECT_EQ(names_equal("WORK", "WORK", 0), 1);
    EXPECT_EQ(names_equal("AB", "A", 1), 0);
    EXPECT_EQ(names_equal("A", "AB", 1), 0);
    EXPECT_EQ(names_equal("\xe9", "\xc9", 1), 0);  // no folding beyond ASCII
    EXPECT_EQ(names_equal("[", "{", 1), 0);
}

TEST(IsSeparator, BackslashAndSlash)
{
    EXPECT_EQ(is_separator('\\'), 1);
    EXPECT_EQ(is_separator('/'), 1);
    EXPECT_EQ(is_separator(':'), 0);
    EXPECT_EQ(is_separator('A'), 0);
}

}  // namespace
