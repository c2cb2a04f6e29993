// The DOS wildcard match of the directory search, as a table.

#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    int expected;
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.pattern << " vs " << c.name;
}

class WildcardMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatch, FollowsDosRules)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WildcardMatch,
    ::testing::Values(
        // "*" is any run of characters, dots included.
        MatchCase{"*", "README", 1}, MatchCase{"*", "A.B.C", 1}, MatchCase{"*.BAK", "a.bak", 1},
        MatchCase{"*.BAK", "X.Y.BAK", 1}, MatchCase{"*.BAK", ".BAK", 1}, MatchCase{"*.BAK", "A.BAKX", 0},
        MatchCase{"*.BAK", "BAK", 0}, MatchCase{"A*B", "AXXB", 1}, MatchCase{"A*B", "AB", 1},
        MatchCase{"A*B", "AXXBC", 0}, MatchCase{"*A", "BA", 1}, MatchCase{"*A", "AB", 0},
        MatchCase{"**.TXT", "A.TXT", 1},
        // "*.*" is every name, also one without a dot.
        MatchCase{"*.*", "README", 1}, MatchCase{"*.*", "A.B.C", 1}, MatchCase{"*.*", "a", 1},
        // An extension of ".*" may be missing, as on DOS.
        MatchCase{"REPORT.*", "report", 1}, MatchCase{"REPORT.*", "REPORT.TXT", 1},
        MatchCase{"REPORT.*", "REPORTS", 0}, MatchCase{"R?.*", "R", 1}, MatchCase{"A.*", "A.B.C", 1},
        // "?" is one character, or none at the end of the name or before its
        // last dot; it never stands for that dot.
        MatchCase{"A?.TXT", "A.TXT", 1}, MatchCase{"A?.TXT", "AB.TXT", 1}, MatchCase{"A?.TXT", "ABC.TXT", 0},
        MatchCase{"??", "A", 1}, MatchCase{"??", "AB", 1}, MatchCase{"??", "ABC", 0},
        MatchCase{"???.TXT", "AB.TXT", 1}, MatchCase{"A?", "A", 1}, MatchCase{"A?", "AB.C", 0},
        MatchCase{"A?B", "AB", 0}, MatchCase{"A?B", "AXB", 1}, MatchCase{"A?B", "A.B", 0},
        MatchCase{"*.BK?", "A.BK", 1}, MatchCase{"*.B?K", "A.BK", 0}, MatchCase{"?.?", "A.B", 1},
        // A pattern that ends in "." takes only names without a dot.
        MatchCase{"*.", "README", 1}, MatchCase{"*.", "README.TXT", 0}, MatchCase{"README.", "readme", 1},
        MatchCase{"R*.", "README", 1}, MatchCase{"R*.", "AREADME", 0},
        // Literal names, letter case ignored.
        MatchCase{"README.TXT", "readme.txt", 1}, MatchCase{"README.TXT", "README.TX", 0},
        MatchCase{"README.TXT", "README.TXTX", 0}, MatchCase{"-X.BAK", "-x.bak", 1},
        MatchCase{"a*.bak", "ABC.BAK", 1}, MatchCase{"LOGS", "logs", 1}, MatchCase{"LOGS", "LOG", 0},
        MatchCase{"caf\xe9", "CAF\xe9", 1}, MatchCase{"caf\xe9", "caf\xc9", 0}));

}  // namespace
