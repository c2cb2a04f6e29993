// Conversions between the UTF-8 of the logic and the UTF-16 of Windows.
//
// Both directions refuse what they cannot convert exactly (invalid UTF-8,
// an unpaired surrogate) instead of putting a replacement character in its
// place: a name with a replacement character in it names another file, or
// none.

#include "platform/windows/windows_host.h"

int utf8_to_wide(const char* text, wchar_t* out, int capacity)
{
    if (capacity <= 0)
        return -1;
    out[0] = L'\0';
    if (text[0] == '\0')
        return 0;
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, capacity);
    if (units <= 0) {
        out[0] = L'\0';
        return -1;
    }
    return 0;
}

int wide_to_utf8(const wchar_t* text, char* out, int capacity)
{
    if (capacity <= 0)
        return -1;
    out[0] = '\0';
    if (text[0] == L'\0')
        return 0;
    int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out, capacity, nullptr, nullptr);
    if (bytes <= 0) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}

TimeValue time_value_of(const FILETIME& stamp)
{
    // 1601-01-01 to 1970-01-01 in 100 ns steps.
    constexpr int64_t UNIX_EPOCH = 116444736000000000LL;
    constexpr int64_t STEPS_PER_SECOND = 10000000LL;
    uint64_t steps = (static_cast<uint64_t>(stamp.dwHighDateTime) << 32) | stamp.dwLowDateTime;
    int64_t since_epoch = static_cast<int64_t>(steps) - UNIX_EPOCH;
    int64_t seconds = since_epoch / STEPS_PER_SECOND;
    if (since_epoch % STEPS_PER_SECOND < 0)
        --seconds;
    return seconds;
}
