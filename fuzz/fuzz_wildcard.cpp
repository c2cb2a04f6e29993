// Fuzz target: the DOS wildcard match of the directory search.
//
// The input is a pattern and a name separated by the first NUL byte (no NUL:
// the whole input is the pattern and the name is empty).  The fast match is
// compared with a plain recursive reading of the same rules, and with itself
// under a change of letter case:
//   "*"    any run of characters, also none
//   "?"    one character other than the name's last dot, or none at the end
//          of the name or just before its last dot
//   "*.*"  every name
//   a pattern that ends in ".*" also matches a name without a dot by the
//          pattern without its ".*"
//   a pattern that ends in "." only names without a dot, matched by the
//          pattern without that dot
//   anything else matches itself, ASCII letter case ignored.

#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

char fold(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Memoised on (pattern position, name position), so that runs of "*" take
// time in proportion to the two lengths rather than exponential time.
struct Reference {
    const std::string& pattern;
    const std::string& name;
    size_t last_dot;
    std::vector<signed char> memo;

    Reference(const std::string& p, const std::string& n)
        : pattern(p), name(n), last_dot(n.rfind('.') == std::string::npos ? n.size() : n.rfind('.')),
          memo((p.size() + 1) * (n.size() + 1), -1)
    {
    }

    bool at(size_t i, size_t j)
    {
        signed char& known = memo[i * (name.size() + 1) + j];
        if (known >= 0)
            return known;
        bool result;
        if (i == pattern.size()) {
            result = j == name.size();
        } else if (pattern[i] == '*') {
            result = at(i + 1, j) || (j < name.size() && at(i, j + 1));
        } else if (pattern[i] == '?') {
            bool one = j < name.size() && j != last_dot && at(i + 1, j + 1);
            bool none = (j == name.size() || j == last_dot) && at(i + 1, j);
            result = one || none;
        } else {
            result = j < name.size() && fold(pattern[i]) == fold(name[j]) && at(i + 1, j + 1);
        }
        known = result ? 1 : 0;
        return result;
    }
};

bool reference_match(const std::string& pattern, const std::string& name)
{
    if (pattern == "*.*")
        return true;
    if (!pattern.empty() && pattern.back() == '.') {
        if (name.find('.') != std::string::npos)
            return false;
        std::string stem = pattern.substr(0, pattern.size() - 1);
        return Reference(stem, name).at(0, 0);
    }
    if (Reference(pattern, name).at(0, 0))
        return true;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos) {
        std::string stem = pattern.substr(0, pattern.size() - 2);
        return Reference(stem, name).at(0, 0);
    }
    return false;
}

std::string swap_case(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void require(bool condition, const char* what, const std::string& pattern, const std::string& name)
{
    if (!condition) {
        std::fprintf(stderr, "culldirs fuzz: %s: pattern \"%s\", name \"%s\"\n", what, pattern.c_str(),
                     name.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Patterns come from a path buffer and names from a directory entry;
    // nothing longer reaches the match.
    if (size > static_cast<size_t>(PATH_CAPACITY + NAME_CAPACITY))
        return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string pattern = input.substr(0, split);
    std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
    name = name.c_str();  // a name ends at its first NUL
    if (name.size() >= static_cast<size_t>(NAME_CAPACITY))
        return 0;  // no directory entry has a longer name

    int matched = wildcard_match(pattern.c_str(), name.c_str());
    require(matched == 0 || matched == 1, "a result other than 0 or 1", pattern, name);
    require((matched == 1) == reference_match(pattern, name), "differs from the rules", pattern, name);
    require(wildcard_match(swap_case(pattern).c_str(), name.c_str()) == matched,
            "letter case of the pattern changed the result", pattern, name);
    require(wildcard_match(pattern.c_str(), swap_case(name).c_str()) == matched,
            "letter case of the name changed the result", pattern, name);
    return 0;
}
