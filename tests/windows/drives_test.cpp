// Drives, the current directory of each drive, change_directory and
// full_path on the Windows host.

#include "host_test_support.h"

namespace {

using host_test::make_directory;
using host_test::make_file;
using host_test::process_directory;
using host_test::utf8;
using host_test::wide;

std::string full(const char* path, int capacity = PATH_CAPACITY)
{
    char out[PATH_CAPACITY];
    out[0] = 'X';
    int status = full_path(out, path, capacity);
    if (status != 0) {
        EXPECT_STREQ(out, "") << path;  // a failure leaves nothing behind
        return "(failed)";
    }
    return out;
}

std::string current()
{
    std::string here = utf8(process_directory());
    if (here.size() > 3 && here.back() == '\\')
        here.pop_back();
    return here;
}

// A drive other than the scratch directory's, with a subdirectory in its
// root: under Wine Z:, which is the Unix root.  Empty when there is none.
std::string other_drive_directory(char not_this)
{
    DWORD drives = GetLogicalDrives();
    for (int n = 0; n < 26; ++n) {
        char letter = static_cast<char>('A' + n);
        if (!((drives >> n) & 1) || letter == not_this)
            continue;
        wchar_t root[4] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        if (GetDriveTypeW(root) != DRIVE_FIXED)
            continue;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((std::wstring(root) + L"*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        std::wstring found;
        do {
            std::wstring name = data.cFileName;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && name != L"." && name != L"..") {
                std::wstring candidate = std::wstring(root) + name;
                if (SetCurrentDirectoryW(candidate.c_str())) {
                    found = candidate;
                    break;
                }
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
        if (!found.empty())
            return utf8(found);
    }
    return std::string();
}

class DriveTest : public host_test::ScratchDirectory {};

TEST_F(DriveTest, FullPathResolvesAgainstTheCurrentDirectory)
{
    std::string parent = root.substr(0, root.find_last_of('\\'));
    if (parent.size() == 2)
        parent += "\\";
    std::string drive = root.substr(0, 2);
    std::string lower_root = root;
    lower_root[0] = static_cast<char>(lower_root[0] - 'A' + 'a');
    struct Case {
        std::string path, expected;
    } cases[] = {
        {".", root},
        {"sub", root + "\\sub"},
        {"sub\\", root + "\\sub"},
        {"sub/x/../y", root + "\\sub\\y"},
        {"..", parent},
        {"\\", drive + "\\"},
        {drive, root},  // the current drive alone: its current directory
        {lower_root, root},
        {"c:\\Work\\Logs\\", "C:\\Work\\Logs"},  // letter case kept, but the drive letter's
        {"Q:\\X\\..\\Y", "Q:\\Y"},               // text alone, whether or not Q: exists
    };
    for (const Case& c : cases)
        EXPECT_EQ(full(c.path.c_str()), c.expected) << c.path;
}

TEST_F(DriveTest, FullPathFailsWhenItCannotGiveADrivePath)
{
    EXPECT_EQ(full("sub", static_cast<int>(root.size()) + 4), "(failed)");  // one byte short
    EXPECT_EQ(full("sub", static_cast<int>(root.size()) + 5), root + "\\sub");
    EXPECT_EQ(full("\\\\server\\share\\dir"), "(failed)");
    EXPECT_EQ(full(""), "(failed)");
}

TEST_F(DriveTest, ChangeDirectoryEntersAndRefuses)
{
    make_directory(path_of("sub\\deeper"));
    make_file(path_of("file"));
    struct Case {
        std::string path;
        int result;
        std::string after;
    } cases[] = {
        {path_of("sub"), 0, path_of("sub")},
        {"deeper", 0, path_of("sub\\deeper")},  // relative to the current directory
        {"..\\..", 0, root},
        {path_of("missing"), -1, root},
        {path_of("file"), -1, root},
        {"", -1, root},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(change_directory(c.path.c_str()), c.result) << c.path;
        EXPECT_EQ(current(), c.after) << c.path;
    }
}

TEST_F(DriveTest, ChangeDriveRefusesDrivesThatAreNotThere)
{
    DWORD drives = GetLogicalDrives();
    int missing = 0;
    for (int n = 26; n >= 1 && !missing; --n)
        if (!((drives >> (n - 1)) & 1))
            missing = n;
    for (int drive : {0, -1, 27, 64, missing}) {
        if (drive == 0 && missing == 0)
            continue;
        EXPECT_EQ(change_drive(drive), -1) << drive;
        EXPECT_EQ(current(), root) << drive;
    }
    EXPECT_EQ(change_drive(root[0] - 'A' + 1), 0);  // the current drive itself
    EXPECT_EQ(current(), root);
}

// Each drive keeps its own current directory: changing the directory of
// another drive leaves the current drive alone, and coming back to a drive
// finds its directory as it was left.
TEST_F(DriveTest, EachDriveKeepsItsOwnDirectory)
{
    make_directory(path_of("sub"));
    std::string elsewhere = other_drive_directory(root[0]);
    // Set as a parent process leaves it: the drive's own variable does not
    // name this directory yet.
    ASSERT_TRUE(SetCurrentDirectoryW(wide(path_of("sub")).c_str()));
    if (elsewhere.empty())
        GTEST_SKIP() << "no second fixed drive with a directory";
    int other = elsewhere[0] - 'A' + 1;
    int home = root[0] - 'A' + 1;

    EXPECT_EQ(change_directory(elsewhere.c_str()), 0);
    EXPECT_EQ(current(), path_of("sub"));           // still on the scratch directory's drive
    EXPECT_EQ(full(elsewhere.substr(0, 2).c_str()), elsewhere);  // "Z:" names that drive's directory

    EXPECT_EQ(change_drive(other), 0);
    EXPECT_EQ(current(), elsewhere);
    EXPECT_EQ(full("."), elsewhere);
    EXPECT_EQ(full(root.substr(0, 2).c_str()), path_of("sub"));

    EXPECT_EQ(change_drive(home), 0);
    EXPECT_EQ(current(), path_of("sub"));
    EXPECT_EQ(change_drive(other), 0);
    EXPECT_EQ(current(), elsewhere);
}

// Going down into a subdirectory that is a reparse point is refused, so the
// walk never follows a link; a directory named from elsewhere is entered as
// named.
TEST_F(DriveTest, ChangeDirectoryRefusesAChildThatIsAReparsePoint)
{
    make_file(path_of("target\\keep"));
    make_directory(path_of("plain"));
    std::string link = host_test::directory_link(path_of("link"), path_of("target"));
    if (link.empty())
        GTEST_SKIP() << "no directory link can be made here; set CULLDIRS_TEST_DIRECTORY_LINK";
    std::string parent = link.substr(0, link.find_last_of('\\'));
    if (parent.size() == 2)
        parent += "\\";

    ASSERT_TRUE(SetCurrentDirectoryW(wide(parent).c_str()));
    EXPECT_EQ(change_directory(link.c_str()), -1);
    EXPECT_EQ(current(), parent);
    std::string name = link.substr(link.find_last_of('\\') + 1);
    EXPECT_EQ(change_directory(name.c_str()), -1);
    EXPECT_EQ(current(), parent);

    // A plain subdirectory beside it is entered.
    ASSERT_TRUE(SetCurrentDirectoryW(wide(root).c_str()));
    EXPECT_EQ(change_directory(path_of("plain").c_str()), 0);
    EXPECT_EQ(current(), path_of("plain"));

    // Named from a directory above its parent, the link is entered.
    if (parent.size() > 3) {
        std::string above = parent.substr(0, parent.find_last_of('\\'));
        if (above.size() == 2)
            above += "\\";
        ASSERT_TRUE(SetCurrentDirectoryW(wide(above).c_str()));
        EXPECT_EQ(change_directory(link.c_str()), 0);
        EXPECT_EQ(current(), link);
    }
}

}  // namespace
