// Path text rules: what can be decided from the text of a path alone.
//
// Nothing here makes a system call, so every host shares these rules and
// they are tested once.  Full paths have the DOS form "C:\A\B": a drive
// letter, a colon, a backslash, components separated by single backslashes,
// and a trailing backslash only at a root.

#include "platform/platform.h"

#include <cstring>

int is_separator(char c)
{
    return c == '\\' || c == '/';
}

static char upper_char(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void upper_case(char* text)
{
    for (; *text; ++text)
        *text = upper_char(*text);
}

int names_equal(const char* a, const char* b, int ignore_case)
{
    if (!ignore_case)
        return std::strcmp(a, b) == 0;
    for (; *a && *b; ++a, ++b)
        if (upper_char(*a) != upper_char(*b))
            return 0;
    return *a == *b;
}

size_t name_part_offset(const char* spec)
{
    const char* separator = nullptr;
    const char* colon = nullptr;
    for (const char* p = spec; *p; ++p) {
        if (is_separator(*p))
            separator = p;
        else if (*p == ':')
            colon = p;
    }
    if (separator)
        return static_cast<size_t>(separator - spec) + 1;
    if (colon)
        return static_cast<size_t>(colon - spec) + 1;
    return 0;
}

size_t last_component_offset(const char* path)
{
    const char* last = std::strrchr(path, '\\');
    return last ? static_cast<size_t>(last - path) + 1 : 0;
}

static int is_drive_prefix(const char* path)
{
    char c = upper_char(path[0]);
    return c >= 'A' && c <= 'Z' && path[1] == ':';
}

int parent_path(char* out, const char* path, int capacity)
{
    const char* last = std::strrchr(path, '\\');
    size_t length = std::strlen(path);
    // A root ("C:\") has no parent, and neither has a text without a
    // backslash.
    if (!last || capacity < 4 || (length == 3 && is_drive_prefix(path))) {
        if (capacity > 0)
            out[0] = '\0';
        return -1;
    }
    size_t keep = static_cast<size_t>(last - path);
    if (keep == 2 && path[1] == ':')
        keep = 3;  // the parent is the drive's root and keeps its backslash
    if (keep >= static_cast<size_t>(capacity)) {
        out[0] = '\0';
        return -1;
    }
    std::memmove(out, path, keep);
    out[keep] = '\0';
    return 0;
}

int join_path(char* out, const char* directory, const char* name, int capacity)
{
    size_t directory_length = std::strlen(directory);
    size_t name_length = std::strlen(name);
    int needs_separator = directory_length == 0 || directory[directory_length - 1] != '\\';
    size_t total = directory_length + (needs_separator ? 1 : 0) + name_length;
    if (capacity <= 0 || total >= static_cast<size_t>(capacity)) {
        if (capacity > 0 && out != directory && out != name)
            out[0] = '\0';
        return -1;
    }
    // `out` may be `directory` itself; `name` never overlaps it.
    if (out != directory)
        std::memmove(out, directory, directory_length);
    if (needs_separator)
        out[directory_length] = '\\';
    std::memmove(out + directory_length + (needs_separator ? 1 : 0), name, name_length);
    out[total] = '\0';
    return 0;
}

// Appends one component of `text` (length `length`) to the full path being
// built in `out` (which holds at least "X:\"), resolving "." and "..".
static int push_component(char* out, size_t* used, const char* text, size_t length, size_t capacity)
{
    if (length == 0 || (length == 1 && text[0] == '.'))
        return 0;
    if (length == 2 && text[0] == '.' && text[1] == '.') {
        if (*used <= 3)
            return -1;  // ".." above the root
        size_t cut = *used;
        while (cut > 3 && out[cut - 1] != '\\')
            --cut;
        *used = cut > 3 ? cut - 1 : 3;
        out[*used] = '\0';
        return 0;
    }
    size_t needed = *used + (*used > 3 ? 1 : 0) + length;
    if (needed >= capacity)
        return -1;
    if (*used > 3)
        out[(*used)++] = '\\';
    std::memcpy(out + *used, text, length);
    *used += length;
    out[*used] = '\0';
    return 0;
}

// Appends every component of `text` to `out`.
static int push_components(char* out, size_t* used, const char* text, size_t capacity)
{
    while (*text) {
        while (is_separator(*text))
            ++text;
        const char* start = text;
        while (*text && !is_separator(*text))
            ++text;
        if (push_component(out, used, start, static_cast<size_t>(text - start), capacity) != 0)
            return -1;
    }
    return 0;
}

int resolve_path(char* out, const char* path, const char* current, int capacity)
{
    if (capacity < 4) {
        if (capacity > 0)
            out[0] = '\0';
        return -1;
    }
    size_t cap = static_cast<size_t>(capacity);
    int has_current = current && is_drive_prefix(current) && is_separator(current[2]);
    char drive;
    const char* rest;
    if (is_drive_prefix(path)) {
        drive = upper_char(path[0]);
        rest = path + 2;
    } else {
        if (!has_current) {
            out[0] = '\0';
            return -1;
        }
        drive = upper_char(current[0]);
        rest = path;
    }

    out[0] = drive;
    out[1] = ':';
    out[2] = '\\';
    out[3] = '\0';
    size_t used = 3;
    if (!is_separator(rest[0])) {
        // Relative: start from the current directory of that drive.
        if (!has_current || upper_char(current[0]) != drive ||
            push_components(out, &used, current + 3, cap) != 0) {
            out[0] = '\0';
            return -1;
        }
    }
    if (push_components(out, &used, rest, cap) != 0) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}

int path_within(const char* path, const char* root, int ignore_case)
{
    size_t root_length = std::strlen(root);
    if (root_length == 0 || std::strlen(path) < root_length)
        return 0;
    for (size_t i = 0; i < root_length; ++i) {
        char a = path[i];
        char b = root[i];
        if (ignore_case ? upper_char(a) != upper_char(b) : a != b)
            return 0;
    }
    char after = path[root_length];
    return after == '\0' || after == '\\' || root[root_length - 1] == '\\';
}

size_t printable_text(char* out, const char* text, size_t capacity)
{
    if (capacity == 0)
        return 0;
    size_t used = 0;
    for (; *text && used + 1 < capacity; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        out[used++] = (c < 0x20 || c == 0x7F) ? '?' : *text;
    }
    out[used] = '\0';
    return used;
}
