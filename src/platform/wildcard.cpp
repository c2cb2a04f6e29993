// The DOS wildcard match of the directory search.
//
// Letter case is ignored (ASCII only).  "*" matches any run of characters,
// "?" one character, or none at the end of the name or just before its last
// dot (so "A?.TXT" finds A.TXT as DOS did), "*.*" every name, a name without
// a dot included, and a pattern that ends in "." only names without a dot.
// As on DOS, an extension of ".*" may also be missing: "REPORT.*" finds
// REPORT as well as REPORT.TXT.
//
// The match runs over the set of name positions that the pattern read so
// far can reach, so it takes pattern length times name length steps at most
// whatever the pattern, and no allocation.

#include "platform/platform.h"

#include <cstring>

static char fold(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

static int match_positions(const char* pattern, size_t pattern_length, const char* name)
{
    size_t name_length = std::strlen(name);
    if (name_length >= static_cast<size_t>(NAME_CAPACITY))
        return 0;
    const char* last_dot = std::strrchr(name, '.');
    size_t dot_at = last_dot ? static_cast<size_t>(last_dot - name) : name_length;

    // reach[i]: the pattern read so far can end at name position i.
    bool reach[NAME_CAPACITY + 1];
    bool next[NAME_CAPACITY + 1];
    std::memset(reach, 0, sizeof reach);
    reach[0] = true;

    for (size_t p = 0; p < pattern_length; ++p) {
        char c = pattern[p];
        std::memset(next, 0, (name_length + 1) * sizeof next[0]);
        bool any = false;
        if (c == '*') {
            bool on = false;
            for (size_t i = 0; i <= name_length; ++i) {
                on = on || reach[i];
                next[i] = on;
                any = any || on;
            }
        } else {
            for (size_t i = 0; i <= name_length; ++i) {
                if (!reach[i])
                    continue;
                if (c == '?') {
                    if (i < name_length && i != dot_at)
                        next[i + 1] = true;
                    if (i == name_length || i == dot_at)
                        next[i] = true;
                } else if (i < name_length && fold(name[i]) == fold(c)) {
                    next[i + 1] = true;
                }
            }
            for (size_t i = 0; i <= name_length && !any; ++i)
                any = next[i];
        }
        if (!any)
            return 0;
        std::memcpy(reach, next, (name_length + 1) * sizeof reach[0]);
    }
    return reach[name_length] ? 1 : 0;
}

int wildcard_match(const char* pattern, const char* name)
{
    size_t length = std::strlen(pattern);
    if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0)
        return 1;
    if (length > 0 && pattern[length - 1] == '.') {
        // A trailing dot asks for names without an extension.
        if (std::strchr(name, '.'))
            return 0;
        return match_positions(pattern, length - 1, name);
    }
    if (match_positions(pattern, length, name))
        return 1;
    if (length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*' && !std::strchr(name, '.'))
        return match_positions(pattern, length - 2, name);
    return 0;
}
