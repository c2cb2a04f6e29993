/*
 * Gives the Windows host tests a private directory, the means to fill and inspect it, and its
 * removal. SetUp records where the process stands, then creates a directory and enters it; tests
 * build paths with path_of and hand them to the file helpers; TearDown goes back and deletes the
 * tree. Most helpers take UTF-8 and convert with wide just before a Windows call. The fixture
 * changes the current directory of the whole process, so two such tests cannot run in one process
 * at once.
 */
#include "host_test_support.h"

#include <winioctl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace host_test {

// Converts in two passes: the first call has no buffer and returns the number of UTF-16 units, the
// second fills a string of that size. Empty text returns early because MultiByteToWideChar fails
// on a length of zero.
std::wstring wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), units);
    return out;
}

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr,
                        nullptr);
    return out;
}

std::wstring process_directory()
{
    wchar_t buffer[WIDE_PATH_CAPACITY];
    DWORD length = GetCurrentDirectoryW(WIDE_PATH_CAPACITY, buffer);
    return std::wstring(buffer, length);
}

void ScratchDirectory::SetUp()
{
    saved_directory = process_directory();
    // Windows keeps each drive's current directory in a variable named like "=C:"; its value is
    // saved here so that TearDown can restore it.
    wchar_t drive_variable[4] = {L'=', saved_directory[0], L':', L'\0'};
    wchar_t value[WIDE_PATH_CAPACITY];
    DWORD length = GetEnvironmentVariableW(drive_variable, value, WIDE_PATH_CAPACITY);
    // For a value that does not fit, the call returns the size needed, which must not serve as a
    // length into the buffer; it is stored as empty.
    saved_drive_variable.assign(value, length < WIDE_PATH_CAPACITY ? length : 0);

    wchar_t temp[WIDE_PATH_CAPACITY];
    GetTempPathW(WIDE_PATH_CAPACITY, temp);
    wchar_t full[WIDE_PATH_CAPACITY];
    GetLongPathNameW(temp, full, WIDE_PATH_CAPACITY);
    static unsigned sequence = 0;
    // The process id separates runs going on at once and the sequence separates the tests of one
    // run. Process ids come round again, so leftovers under the same name are removed first.
    std::wstring directory = std::wstring(full) + L"culldirs-host-" + std::to_wstring(GetCurrentProcessId()) +
                             L"-" + std::to_wstring(++sequence);
    remove_tree(directory);
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr)) << utf8(directory);
    ASSERT_TRUE(SetCurrentDirectoryW(directory.c_str()));
    root = utf8(directory);
    // The tests compare root with paths whose drive letter is upper case, and compute drive
    // numbers from root[0] - 'A'.
    if (root.size() > 1 && root[1] == ':')
        root[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
}

void ScratchDirectory::TearDown()
{
    // Leave first: Windows does not remove a directory that is a process's current directory.
    SetCurrentDirectoryW(saved_directory.c_str());
    wchar_t drive_variable[4] = {L'=', saved_directory[0], L':', L'\0'};
    SetEnvironmentVariableW(drive_variable, saved_drive_variable.empty() ? nullptr : saved_drive_variable.c_str());
    if (!root.empty())
        remove_tree(wide(root));
}

std::string ScratchDirectory::path_of(const std::string& name) const
{
    return root + "\\" + name;
}

static void make_parents(const std::wstring& path)
{
    // Starts past the root: for C:\a\b\f it creates C:\a, then C:\a\b, and leaves the last
    // component to the caller. Failures are ignored because a parent that already exists is one of
    // them.
    for (size_t at = 3; (at = path.find(L'\\', at)) != std::wstring::npos; ++at)
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
}

void make_file(const std::string& path, DWORD attributes, const std::string& content)
{
    std::wstring name = wide(path);
    make_parents(name);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << " error " << GetLastError();
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    if (attributes) {
        ASSERT_TRUE(SetFileAttributesW(name.c_str(), attributes)) << path;
    }
}

void make_directory(const std::string& path, DWORD attributes)
{
    std::wstring name = wide(path);
    make_parents(name);
    ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << path;
    if (attributes) {
        ASSERT_TRUE(SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_DIRECTORY)) << path;
    }
}

DWORD attributes_of(const std::string& path)
{
    return GetFileAttributesW(wide(path).c_str());
}

bool exists(const std::string& path)
{
    return attributes_of(path) != INVALID_FILE_ATTRIBUTES;
}

void set_write_time(const std::string& path, TimeValue value)
{
    HANDLE file = CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    // FILETIME counts steps of 100 nanoseconds from 1601, so seconds are scaled by ten million and
    // shifted by the distance to 1970: 86400 becomes 116445600000000000.
    uint64_t steps = static_cast<uint64_t>(value * 10000000LL + 116444736000000000LL);
    FILETIME stamp;
    stamp.dwLowDateTime = static_cast<DWORD>(steps);
    stamp.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
    CloseHandle(file);
}

void remove_tree(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Windows refuses to delete read-only entries, so the attributes are reset first.
    SetFileAttributesW(path.c_str(), attributes & FILE_ATTRIBUTE_DIRECTORY ? FILE_ATTRIBUTE_DIRECTORY
                                                                            : FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    // Descending into a link would delete the files of its target; RemoveDirectoryW below takes
    // away the link alone.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = data.cFileName;
                if (name != L"." && name != L"..")
                    remove_tree(path + L"\\" + name);
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
    }
    RemoveDirectoryW(path.c_str());
}

std::vector<std::string> search_names(const char* pattern, uint16_t attribute)
{
    std::vector<std::string> names;
    FILEFINDBUF entry;
    HDIR handle = HDIR_CREATE;
    // count goes in as the number of entries wanted and comes back as the number returned, so it
    // is set again before each call.
    uint16_t count = 1;
    int status = DosFindFirst(pattern, &handle, attribute, &entry, sizeof entry, &count, 0);
    while (status == 0) {
        EXPECT_EQ(count, 1);
        names.push_back(entry.achName);
        count = 1;
        status = DosFindNext(handle, &entry, sizeof entry, &count);
    }
    DosFindClose(handle);
    return names;
}

namespace {

// The mount-point form of the reparse data, as FSCTL_SET_REPARSE_POINT
// takes it.
struct MountPointData {
    DWORD ReparseTag;
    WORD ReparseDataLength;
    WORD Reserved;
    WORD SubstituteNameOffset;
    WORD SubstituteNameLength;
    WORD PrintNameOffset;
    WORD PrintNameLength;
    WCHAR PathBuffer[1024];
};

// Makes an empty directory and writes reparse data to it. On failure the directory is removed,
// which frees the name for the symbolic link that directory_link tries next.
bool make_junction(const std::wstring& link, const std::wstring& target)
{
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (handle != INVALID_HANDLE_VALUE) {
        std::wstring substitute = L"\\??\\" + target;
        MountPointData data;
        std::memset(&data, 0, sizeof data);
        WORD substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
        WORD print_bytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
        data.ReparseTag = IO_REPARSE_TAG_MOUNT_POINT;
        data.SubstituteNameLength = substitute_bytes;
        // Offsets and lengths are in bytes and leave out the terminator after each name. For the
        // target C:\t the substitute name takes 16 bytes, the print name starts at 18 and takes 8,
        // the data length is 8 + 16 + 2 + 8 + 2 = 36, and 44 bytes are sent with the header.
        data.PrintNameOffset = static_cast<WORD>(substitute_bytes + sizeof(wchar_t));
        data.PrintNameLength = print_bytes;
        std::memcpy(data.PathBuffer, substitute.c_str(), substitute_bytes);
        std::memcpy(reinterpret_cast<char*>(data.PathBuffer) + data.PrintNameOffset, target.c_str(), print_bytes);
        data.ReparseDataLength = static_cast<WORD>(8 + substitute_bytes + sizeof(wchar_t) + print_bytes + sizeof(wchar_t));
        DWORD returned = 0;
        made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &data, data.ReparseDataLength + 8u, nullptr, 0,
                               &returned, nullptr) != 0;
        CloseHandle(handle);
    }
    if (!made)
        RemoveDirectoryW(link.c_str());
    return made;
}

bool is_reparse_directory(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::string directory_link(const std::string& link, const std::string& target)
{
    const char* given = std::getenv("CULLDIRS_TEST_DIRECTORY_LINK");
    // A path given beforehand counts only if it is a directory reparse point; otherwise the result
    // is empty and nothing is made instead.
    if (given && given[0])
        return is_reparse_directory(wide(given)) ? std::string(given) : std::string();
    std::wstring wide_link = wide(link);
    std::wstring wide_target = wide(target);
    if (make_junction(wide_link, wide_target) && is_reparse_directory(wide_link))
        return link;
    constexpr DWORD UNPRIVILEGED = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | UNPRIVILEGED) &&
        is_reparse_directory(wide_link))
        return link;
    return std::string();
}

}  // namespace host_test
