// The directory search, attributes, deletion and removal on Windows.
//
// The search lists the current directory with FindFirstFileExW for every
// name and matches each name itself with the shared DOS wildcard rules, so
// a pattern selects the same names as on every other host.  (Windows would
// also match a pattern against the 8.3 short names, so that "*.TXT" found
// "REPORT.TXTX" through its short name REPORT~1.TXT.)  "." and ".." are
// never returned.
//
// Attributes are the read-only, hidden, system, directory and archive bits
// as Windows reports them.  A directory that is a reparse point (a symbolic
// link, a junction, a mount point) is given the system bit as well, so it is
// never exactly a directory: the walk never enters it and, since it keeps
// the directory bit, the file pass never takes it for a file.  A file that
// is a symbolic link is a file, and deleting it deletes the link.
//
// Open searches live in a small static table, one FindFirstFileExW handle
// and one find record each; nothing is allocated.  Windows keeps no search
// positions, so every entry reports NO_POSITION.

#include "platform/windows/windows_host.h"

#include <cstring>

namespace {


constexpr int SEARCH_SLOTS = 8;
constexpr uint16_t REPORTED_BITS = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVE;
constexpr uint16_t FILTERED_BITS = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

struct SearchSlot {
    HANDLE find;  // INVALID_HANDLE_VALUE when the slot is free
    uint16_t attribute;
    char pattern[PATH_CAPACITY];
    WIN32_FIND_DATAW data;
};

SearchSlot slots[SEARCH_SLOTS];
int slots_ready = 0;

void prepare_slots()
{
    if (slots_ready)
        return;
    for (SearchSlot& slot : slots)
        slot.find = INVALID_HANDLE_VALUE;
    slots_ready = 1;
}

SearchSlot* slot_of(HDIR handle)
{
    prepare_slots();
    if (handle < 1 || handle > SEARCH_SLOTS)
        return nullptr;
    SearchSlot* slot = &slots[handle - 1];
    return slot->find == INVALID_HANDLE_VALUE ? nullptr : slot;
}

int is_dot_name(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

uint16_t attribute_bits(DWORD attributes)
{
    uint16_t bits = static_cast<uint16_t>(attributes & REPORTED_BITS);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        bits |= FILE_SYSTEM;
    return bits;
}

void pack_stamp(const FILETIME& stamp, uint16_t* fdate, uint16_t* ftime)
{
    CalendarRecord local;
    if (calendar::localtime(time_value_of(stamp), &local) != 0) {
        std::memset(&local, 0, sizeof local);  // reads as the earliest date
    }
    pack_file_time(&local, fdate, ftime);
}

// Fills `buffer` from the slot's find record when the entry is one that
// the search asked for; 1 when it is.
int take_entry(const SearchSlot& slot, FILEFINDBUF* buffer)
{
    const WIN32_FIND_DATAW& data = slot.data;
    if (is_dot_name(data.cFileName))
        return 0;
    uint16_t bits = attribute_bits(data.dwFileAttributes);
    if ((slot.attribute & FIND_DIRECTORIES_ONLY) && !(bits & FILE_DIRECTORY))
        return 0;
    if ((bits & FILTERED_BITS) & ~slot.attribute)
        return 0;
    // A name that UTF-8 cannot hold exactly is passed over: no path could
    // name it again.
    if (wide_to_utf8(data.cFileName, buffer->achName, NAME_CAPACITY) != 0)
        return 0;
    if (!wildcard_match(slot.pattern, buffer->achName))
        return 0;
    buffer->cchName = static_cast<uint16_t>(std::strlen(buffer->achName));
    buffer->attrFile = bits;
    buffer->cbFile = data.nFileSizeHigh != 0 ? 0xFFFFFFFFu : data.nFileSizeLow;
    buffer->cbFileAlloc = buffer->cbFile;
    pack_stamp(data.ftCreationTime, &buffer->fdateCreation, &buffer->ftimeCreation);
    pack_stamp(data.ftLastAccessTime, &buffer->fdateLastAccess, &buffer->ftimeLastAccess);
    pack_stamp(data.ftLastWriteTime, &buffer->fdateLastWrite, &buffer->ftimeLastWrite);
    buffer->position = NO_POSITION;
    return 1;
}

// Reads on from the slot's handle to the next entry wanted.  0, or
// NO_MORE_FILES at the end.
int read_on(SearchSlot* slot, FILEFINDBUF* buffer)
{
    while (FindNextFileW(slot->find, &slot->data))
        if (take_entry(*slot, buffer))
            return 0;
    return NO_MORE_FILES;
}

void free_slot(SearchSlot* slot)
{
    FindClose(slot->find);
    slot->find = INVALID_HANDLE_VALUE;
}

// What a path operation found when it failed: 1 when the entry is simply
// not there (so there is nothing left to delete or remove).
int entry_is_gone(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

int DosFindFirst(const char* pattern, HDIR* handle, uint16_t attribute, FILEFINDBUF* buffer, uint16_t length,
                 uint16_t* count, uint32_t reserved)
{
    (void)reserved;
    return DosFindFirstAt(pattern, handle, attribute, buffer, length, count, NO_POSITION);
}

int DosFindFirstAt(const char* pattern, HDIR* handle, uint16_t attribute, FILEFINDBUF* buffer, uint16_t length,
                   uint16_t* count, int64_t position)
{
    (void)position;  // Windows keeps no positions: every search starts at the beginning
    prepare_slots();
    if (!pattern || !handle || !buffer || !count)
        return INVALID_PARAMETER;
    if (*handle != HDIR_CREATE)
        return INVALID_HANDLE;
    *count = 0;
    if (length < sizeof(FILEFINDBUF))
        return BUFFER_OVERFLOW;
    size_t pattern_length = std::strlen(pattern);
    if (pattern_length >= static_cast<size_t>(PATH_CAPACITY))
        return INVALID_PARAMETER;

    SearchSlot* slot = nullptr;
    int index = 0;
    for (; index < SEARCH_SLOTS; ++index) {
        if (slots[index].find == INVALID_HANDLE_VALUE) {
            slot = &slots[index];
            break;
        }
    }
    if (!slot)
        return NO_MORE_SEARCH_HANDLES;
    std::memcpy(slot->pattern, pattern, pattern_length + 1);
    slot->attribute = attribute;

    HANDLE find = FindFirstFileExW(L"*", FindExInfoBasic, &slot->data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        find = FindFirstFileExW(L"*", FindExInfoBasic, &slot->data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return NO_MORE_FILES;
    slot->find = find;
    if (!take_entry(*slot, buffer) && read_on(slot, buffer) != 0) {
        free_slot(slot);
        return NO_MORE_FILES;
    }
    *handle = static_cast<HDIR>(index + 1);
    *count = 1;
    return 0;
}

int DosFindNext(HDIR handle, FILEFINDBUF* buffer, uint16_t length, uint16_t* count)
{
    SearchSlot* slot = slot_of(handle);
    if (!slot || !buffer || !count)
        return INVALID_HANDLE;
    *count = 0;
    if (length < sizeof(FILEFINDBUF))
        return BUFFER_OVERFLOW;
    int status = read_on(slot, buffer);
    if (status == 0)
        *count = 1;
    return status;
}

int DosFindClose(HDIR handle)
{
    SearchSlot* slot = slot_of(handle);
    if (!slot)
        return INVALID_HANDLE;
    free_slot(slot);
    return 0;
}

int DosSetFileMode(const char* path, uint16_t attribute, uint32_t reserved)
{
    (void)reserved;
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (utf8_to_wide(path, wide, WIDE_PATH_CAPACITY) != 0 || wide[0] == L'\0')
        return -1;
    // The entry itself, never the target of a link.
    HANDLE entry = CreateFileW(wide, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (entry == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION info;
    int result = -1;
    // The attributes of a file with several names belong to every name of
    // it, some perhaps outside the directory being cleaned: they stay.
    if (GetFileInformationByHandle(entry, &info) &&
        ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks <= 1)) {
        constexpr DWORD DOS_BITS = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE;
        constexpr DWORD KEPT_BITS = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        FILE_BASIC_INFO basic;
        std::memset(&basic, 0, sizeof basic);  // zero times: left as they are
        basic.FileAttributes = (info.dwFileAttributes & KEPT_BITS) | (attribute & DOS_BITS);
        if (basic.FileAttributes == 0)
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic))
            result = 0;
    }
    CloseHandle(entry);
    return result;
}

int delete_file(const char* path)
{
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (utf8_to_wide(path, wide, WIDE_PATH_CAPACITY) != 0 || wide[0] == L'\0')
        return -1;
    // DeleteFileW refuses read-only files and directories, and removes a
    // symbolic link itself, not what it points to.
    if (DeleteFileW(wide))
        return 0;
    return entry_is_gone(GetLastError()) ? 0 : -1;
}

int remove_directory(const char* path)
{
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (utf8_to_wide(path, wide, WIDE_PATH_CAPACITY) != 0 || wide[0] == L'\0')
        return -1;
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return entry_is_gone(GetLastError()) ? 0 : -1;
    // Only directories the walk has been in are removed; if a reparse point
    // stands there now, something replaced the directory, and it stays.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return -1;
    if (RemoveDirectoryW(wide))
        return 0;
    return entry_is_gone(GetLastError()) ? 0 : -1;
}
