// The start and end of the process, standard output and the keyboard on
// Windows.
//
// The arguments are taken from the wide command line (GetCommandLineW,
// split by CommandLineToArgvW as every Windows program splits it) and
// converted to UTF-8, so that a name the user types reaches the file system
// as it was typed, whatever the console's code page.
//
// Output is buffered here.  When standard output is a console it is written
// with WriteConsoleW after conversion to UTF-16, since bytes written to a
// console are read in its code page and a name would come out as other
// characters; a UTF-8 sequence cut at the end of the buffer waits for the
// rest of it.  To a file or a pipe the UTF-8 bytes are written as they are.
//
// The question's key is read from the console itself (CONIN$), not from
// standard input, so redirected input never answers it.  Type-ahead is
// discarded first; the key is echoed on the console (CONOUT$).  Without a
// console the answer is -1.

#include "platform/windows/windows_host.h"

#include <shellapi.h>

#include <cstring>

namespace {

constexpr size_t OUTPUT_CAPACITY = 8192;

HANDLE standard_output = nullptr;
int output_ready = 0;
int to_console = 0;
char pending[OUTPUT_CAPACITY];
size_t pending_used = 0;
wchar_t wide_pending[OUTPUT_CAPACITY];

void prepare_output()
{
    if (output_ready)
        return;
    standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    to_console = standard_output && standard_output != INVALID_HANDLE_VALUE &&
                 GetConsoleMode(standard_output, &mode);
    output_ready = 1;
}

// The number of leading bytes of `bytes` that end on a whole UTF-8
// sequence: a lead byte among the last three whose sequence is not complete
// waits.
size_t whole_sequences(const char* bytes, size_t count)
{
    for (size_t back = 1; back <= 3 && back <= count; ++back) {
        unsigned char c = static_cast<unsigned char>(bytes[count - back]);
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back
        size_t needed = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return needed > back ? count - back : count;
    }
    return count;
}

void write_console(const char* bytes, size_t count)
{
    int units = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(count), wide_pending,
                                    static_cast<int>(OUTPUT_CAPACITY));
    const wchar_t* next = wide_pending;
    while (units > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(standard_output, next, static_cast<DWORD>(units), &written, nullptr) || written == 0)
            return;
        next += written;
        units -= static_cast<int>(written);
    }
}

void write_file(const char* bytes, size_t count)
{
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(standard_output, bytes, static_cast<DWORD>(count), &written, nullptr) || written == 0)
            return;
        bytes += written;
        count -= written;
    }
}

// Writes out what is buffered; a console keeps back a cut UTF-8 sequence
// unless `everything` is 1.
void drain(int everything)
{
    prepare_output();
    if (pending_used == 0)
        return;
    if (!standard_output || standard_output == INVALID_HANDLE_VALUE) {
        pending_used = 0;
        return;
    }
    if (!to_console) {
        write_file(pending, pending_used);
        pending_used = 0;
        return;
    }
    size_t whole = everything ? pending_used : whole_sequences(pending, pending_used);
    write_console(pending, whole);
    std::memmove(pending, pending + whole, pending_used - whole);
    pending_used -= whole;
}

// The console input while the question waits, and its mode before it, so
// that a Ctrl+C or a closed window leaves the mode as it was.
HANDLE question_input = INVALID_HANDLE_VALUE;
DWORD question_mode = 0;

BOOL WINAPI restore_on_break(DWORD)
{
    if (question_input != INVALID_HANDLE_VALUE)
        SetConsoleMode(question_input, question_mode);
    return FALSE;  // and let the default handler end the process
}

int is_modifier_key(WORD key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
        return 1;
    default:
        return 0;
    }
}

// One key press from the console: its character, 0 for a key that gives
// none, -1 when the console cannot be read.  Shift, Ctrl, Alt and the lock
// keys alone are not a key press: Shift+Y is "Y".
int read_one_key(HANDLE input, wchar_t* units, int* unit_count)
{
    *unit_count = 0;
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read))
            return -1;
        if (read == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
            continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        wchar_t c = key.uChar.UnicodeChar;
        if (c == 0 && is_modifier_key(key.wVirtualKeyCode))
            continue;
        if (c == 0)
            return 0;
        units[(*unit_count)++] = c;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // The other half of a character beyond the first 64K comes as
            // a key event of its own.
            for (;;) {
                if (!ReadConsoleInputW(input, &record, 1, &read))
                    return -1;
                if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
                    break;
            }
            wchar_t low = record.Event.KeyEvent.uChar.UnicodeChar;
            if (low < 0xDC00 || low > 0xDFFF)
                return 0;
            units[(*unit_count)++] = low;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        return c;
    }
}

void echo_key(const wchar_t* units, int unit_count, int key)
{
    if (unit_count == 0 || key < 0x20 || key == 0x7F)
        return;  // keys such as Enter and Esc are not shown
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteConsoleW(screen, units, static_cast<DWORD>(unit_count), &written, nullptr);
    CloseHandle(screen);
}

// Replaces the argument vector with one in UTF-8, kept for the whole run.
void take_wide_arguments(int* argc, char*** argv)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide || count < 1)
        return;
    size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        int needed = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        if (needed <= 0)
            return;  // keep the vector the runtime gave
        bytes += static_cast<size_t>(needed);
    }
    HANDLE heap = GetProcessHeap();
    char** vector = static_cast<char**>(HeapAlloc(heap, 0, sizeof(char*) * (static_cast<size_t>(count) + 1)));
    char* text = static_cast<char*>(HeapAlloc(heap, 0, bytes));
    if (!vector || !text)
        return;
    for (int i = 0; i < count; ++i) {
        // An unpaired surrogate, which no file name on disk can hold in
        // UTF-8 either, becomes U+FFFD.
        int written = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text, static_cast<int>(bytes), nullptr, nullptr);
        vector[i] = text;
        text += written;
        bytes -= static_cast<size_t>(written);
    }
    vector[count] = nullptr;
    LocalFree(wide);
    *argc = count;
    *argv = vector;
}

}  // namespace

void host_start(int* argc, char*** argv)
{
    // An empty card reader or DVD drive gives an error code, not a dialog
    // box that waits for someone to click it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    prepare_output();
    remember_current_directory();
    take_wide_arguments(argc, argv);
}

void host_finish()
{
    drain(1);
}

void output_write(const char* bytes, size_t count)
{
    while (count > 0) {
        if (pending_used == OUTPUT_CAPACITY)
            drain(0);
        size_t room = OUTPUT_CAPACITY - pending_used;
        size_t piece = count < room ? count : room;
        std::memcpy(pending + pending_used, bytes, piece);
        pending_used += piece;
        bytes += piece;
        count -= piece;
    }
}

void output_flush()
{
    drain(0);
}

int output_is_terminal()
{
    prepare_output();
    return to_console;
}

int read_key_echo()
{
    output_flush();
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE)
        return -1;
    DWORD mode;
    if (!GetConsoleMode(input, &mode)) {
        CloseHandle(input);
        return -1;
    }
    question_mode = mode;
    question_input = input;
    SetConsoleCtrlHandler(restore_on_break, TRUE);
    // Keys only (no mouse or window events), Ctrl+C still breaks.
    SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
    FlushConsoleInputBuffer(input);

    wchar_t units[2];
    int unit_count = 0;
    int key = read_one_key(input, units, &unit_count);
    echo_key(units, unit_count, key);

    SetConsoleMode(input, mode);
    SetConsoleCtrlHandler(restore_on_break, FALSE);
    question_input = INVALID_HANDLE_VALUE;
    CloseHandle(input);
    return key;
}
