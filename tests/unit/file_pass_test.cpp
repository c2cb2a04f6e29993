// The file pass in one directory: which entries it takes, how old they must
// be, what it deletes, asks, forces and prints.  Most cases call sweep_files
// in C:\S directly, with the settings a run would have made.

#include "memory_host/memory_host.h"
#include "run/run_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mh = memory_host;

namespace {

using memory_host::utc;

const char* const ZONE = "EST5EDT,M4.1.0,M10.5.0";

std::string deleted(const std::string& path)
{
    return "\r" + path + " DELETED\n";
}

std::string question(const std::string& path)
{
    return "Unable to remove " + path + ", Are you sure (Y/N)? ";
}

// Sets the run-wide state as parse_arguments would for option letters
// `letters` and file specification `spec`, with the cutoff at the clock.
void settle(const char* letters, const char* spec)
{
    std::memset(&run_settings, 0, sizeof run_settings);
    for (const char* p = letters; *p; ++p) {
        switch (*p) {
        case 'H': run_settings.include_hidden = 1; break;
        case 'L': run_settings.list_actions = 1; break;
        case 'O': run_settings.override_confirmation = 1; break;
        case 'S': run_settings.include_system = 1; break;
        case 'T': run_settings.test_only = 1; break;
        default: FAIL() << "no such letter " << *p;
        }
    }
    run_settings.cutoff_time = calendar::time();
    std::strcpy(file_spec, spec);
    run_failed = 0;
}

class FilePass : public ::testing::Test {
protected:
    void SetUp() override
    {
        mh::reset();
        mh::add_directory("C:\\S");
        mh::set_current("C:\\S");
    }

    // One pass over C:\S; the pass leaves the current directory as it was
    // and closes its search.
    void pass(const char* letters, const char* spec = "*.*")
    {
        settle(letters, spec);
        mh::clear_output();
        mh::clear_events();
        sweep_files();
        EXPECT_EQ(mh::current_directory(), "C:\\S");
        EXPECT_EQ(mh::searches_open(), 0);
        EXPECT_EQ(mh::protocol_errors(), 0);
    }
};

// ---------------------------------------------------------------------------
// The outcomes for one qualifying file, C:\S\A.BAK.

struct OutcomeCase {
    const char* name;
    uint16_t attributes;
    const char* letters;
    std::vector<int> keys;
    bool refuse_always;  // delete_file refuses even once the attributes are clear
    std::string output;
    bool gone;
    int attributes_afterwards;  // when it stays
    int failed;                 // the run counts as failed
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string A = "C:\\S\\A.BAK";

class Outcome : public FilePass, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcome, OutputAndFileAsTheTableSays)
{
    const OutcomeCase& c = GetParam();
    ASSERT_EQ(mh::add_file(A.c_str(), c.attributes), 0);
    for (int key : c.keys)
        mh::queue_key(key);
    if (c.refuse_always)
        mh::fail(mh::Op::delete_file, A.c_str());
    pass(c.letters);
    EXPECT_EQ(mh::output(), c.output);
    EXPECT_EQ(mh::exists(A.c_str()), !c.gone);
    if (!c.gone) {
        EXPECT_EQ(mh::attributes_of(A.c_str()), c.attributes_afterwards);
    }
    EXPECT_EQ(run_failed, c.failed);
    EXPECT_EQ(mh::keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Outcome,
    ::testing::Values(
        OutcomeCase{"TestOnly", 0, "T", {}, false, deleted(A), false, 0, 0},
        OutcomeCase{"TestOnlyReadOnlyNoQuestion", FILE_READONLY, "T", {}, false, deleted(A), false, FILE_READONLY, 0},
        OutcomeCase{"DeletedListed", 0, "L", {}, false, deleted(A), true, 0, 0},
        OutcomeCase{"DeletedSilently", 0, "", {}, false, "", true, 0, 0},
        OutcomeCase{"OverrideDeletedListed", FILE_READONLY, "OL", {}, false, question(A) + "Y\n" + deleted(A), true, 0, 0},
        OutcomeCase{"OverrideDeletedSilently", FILE_READONLY, "O", {}, false, question(A) + "Y\n", true, 0, 0},
        OutcomeCase{"OverrideRefusedAgain", FILE_READONLY, "OL", {}, true, question(A) + "Y\n", false, 0, 1},
        OutcomeCase{"KeyUpperY", FILE_READONLY, "L", {'Y'}, false, question(A) + "Y\n" + deleted(A), true, 0, 0},
        OutcomeCase{"KeyLowerY", FILE_READONLY, "L", {'y'}, false, question(A) + "y\n" + deleted(A), true, 0, 0},
        OutcomeCase{"KeyYRefusedAgain", FILE_READONLY, "L", {'y'}, true, question(A) + "y\n", false, 0, 1},
        OutcomeCase{"KeyN", FILE_READONLY, "L", {'n'}, false, question(A) + "n\n", false, FILE_READONLY, 0},
        OutcomeCase{"KeyEnter", FILE_READONLY, "L", {'\r'}, false, question(A) + "\r\n", false, FILE_READONLY, 0},
        OutcomeCase{"KeyWithoutCharacter", FILE_READONLY, "L", {0}, false, question(A) + "\n", false, FILE_READONLY, 0},
        OutcomeCase{"NoKeyboard", FILE_READONLY, "L", {}, false, question(A) + "\n", false, FILE_READONLY, 0},
        // A read-only archive file: every attribute is cleared on yes.
        OutcomeCase{"ReadOnlyArchiveKeyN", FILE_READONLY | FILE_ARCHIVE, "", {'N'}, false, question(A) + "N\n", false,
                    FILE_READONLY | FILE_ARCHIVE, 0},
        OutcomeCase{"ReadOnlyArchiveRefusedAgain", FILE_READONLY | FILE_ARCHIVE, "O", {}, true, question(A) + "Y\n",
                    false, 0, 1}),
    [](const ::testing::TestParamInfo<OutcomeCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Attributes and flags: what the search returns and what becomes of it.

enum Fate { UNTOUCHED, DELETED, LISTED_KEPT, ASKED_KEPT };

struct AttributeCase {
    uint16_t attributes;
    const char* letters;
    Fate fate;
};

void PrintTo(const AttributeCase& c, std::ostream* os)
{
    *os << "attributes " << c.attributes << " with \"" << c.letters << "\"";
}

class Attributes : public FilePass, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(Attributes, DecideWhatTheSearchReturns)
{
    const AttributeCase& c = GetParam();
    ASSERT_EQ(mh::add_file(A.c_str(), c.attributes), 0);
    mh::queue_keys("n");  // the answer, for a file that is asked about
    pass(c.letters);
    switch (c.fate) {
    case UNTOUCHED:
        EXPECT_EQ(mh::output(), "");
        EXPECT_TRUE(mh::exists(A.c_str()));
        break;
    case DELETED:
        EXPECT_EQ(mh::output(), deleted(A));
        EXPECT_FALSE(mh::exists(A.c_str()));
        break;
    case LISTED_KEPT:
        EXPECT_EQ(mh::output(), deleted(A));
        EXPECT_TRUE(mh::exists(A.c_str()));
        break;
    case ASKED_KEPT:
        EXPECT_EQ(mh::output(), question(A) + "n\n");
        EXPECT_TRUE(mh::exists(A.c_str()));
        break;
    }
    if (c.fate != DELETED) {
        EXPECT_EQ(mh::attributes_of(A.c_str()), c.attributes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Attributes,
    ::testing::Values(
        // Ordinary and archive: always returned.
        AttributeCase{FILE_NORMAL, "L", DELETED}, AttributeCase{FILE_NORMAL, "T", LISTED_KEPT},
        AttributeCase{FILE_ARCHIVE, "L", DELETED}, AttributeCase{FILE_ARCHIVE, "T", LISTED_KEPT},
        // Read-only: always returned, refused, so asked.
        AttributeCase{FILE_READONLY, "L", ASKED_KEPT}, AttributeCase{FILE_READONLY, "T", LISTED_KEPT},
        // Hidden: only with H, then tried as any file.
        AttributeCase{FILE_HIDDEN, "L", UNTOUCHED}, AttributeCase{FILE_HIDDEN, "SL", UNTOUCHED},
        AttributeCase{FILE_HIDDEN, "HL", DELETED}, AttributeCase{FILE_HIDDEN, "HT", LISTED_KEPT},
        AttributeCase{FILE_HIDDEN, "T", UNTOUCHED}, AttributeCase{FILE_HIDDEN | FILE_READONLY, "HL", ASKED_KEPT},
        // System: only with S.
        AttributeCase{FILE_SYSTEM, "L", UNTOUCHED}, AttributeCase{FILE_SYSTEM, "HL", UNTOUCHED},
        AttributeCase{FILE_SYSTEM, "SL", DELETED}, AttributeCase{FILE_SYSTEM, "ST", LISTED_KEPT},
        // Hidden and system: only with both.
        AttributeCase{FILE_HIDDEN | FILE_SYSTEM, "HL", UNTOUCHED},
        AttributeCase{FILE_HIDDEN | FILE_SYSTEM, "SL", UNTOUCHED},
        AttributeCase{FILE_HIDDEN | FILE_SYSTEM, "HSL", DELETED},
        AttributeCase{FILE_HIDDEN | FILE_SYSTEM, "HST", LISTED_KEPT},
        AttributeCase{FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVE, "HSL", DELETED}));

// ---------------------------------------------------------------------------
// The search pattern for each form of the file specification.

TEST_F(FilePass, SearchPatternForEachFormOfTheSpecification)
{
    struct Case {
        const char* spec;
        const char* pattern;
    };
    const Case cases[] = {
        {"", "*.*"},
        {"*.BAK", "*.BAK"},
        {"C:\\S\\*.BAK", "*.BAK"},
        {"C:\\S\\", "*.*"},   // ends in a backslash
        {"C:", "*.*"},        // a drive and a colon alone
        {"C:A.BAK", "A.BAK"}, // a drive, a colon and a name
        {"OLD\\A?.TXT", "A?.TXT"},
        {"..\\*.", "*."},
        {"\\", "*.*"},
        {"OLD/X.BAK", "X.BAK"},  // a forward slash separates too
        {"C:\\S\\LOGS", "LOGS"},
    };
    for (const Case& c : cases) {
        pass("", c.spec);
        EXPECT_EQ(mh::events_of("search"), std::vector<std::string>{std::string("search C:\\S ") + c.pattern})
            << c.spec;
    }
}

TEST_F(FilePass, EmptySpecificationTakesEveryFile)
{
    mh::add_file("C:\\S\\README");
    mh::add_file("C:\\S\\A.B.C");
    pass("L", "");
    EXPECT_EQ(mh::output(), deleted("C:\\S\\README") + deleted("C:\\S\\A.B.C"));
    EXPECT_TRUE(mh::listing("C:\\S").empty());
}

// ---------------------------------------------------------------------------
// Edge cases of one pass.

TEST_F(FilePass, NoMatchingFilePrintsNothingAndClosesTheSearch)
{
    mh::add_file("C:\\S\\A.TXT");
    pass("LT", "*.BAK");
    EXPECT_EQ(mh::output(), "");
    EXPECT_EQ(mh::calls(mh::Op::find_close), 1);
    EXPECT_TRUE(mh::exists("C:\\S\\A.TXT"));
}

TEST_F(FilePass, FailedSearchIsClosedToo)
{
    mh::add_file("C:\\S\\A.TXT");
    mh::fail(mh::Op::find_first, "C:\\S");
    pass("L");
    EXPECT_EQ(mh::output(), "");
    EXPECT_EQ(mh::calls(mh::Op::find_close), 1);
    EXPECT_TRUE(mh::exists("C:\\S\\A.TXT"));
}

TEST_F(FilePass, SearchFailingMidListingEndsThePassSilently)
{
    for (const char* name : {"C:\\S\\A", "C:\\S\\B", "C:\\S\\C"})
        mh::add_file(name);
    mh::fail(mh::Op::find_next, "C:\\S", 2, mh::Repeat::once);
    pass("L");
    EXPECT_EQ(mh::output(), deleted("C:\\S\\A") + deleted("C:\\S\\B"));
    EXPECT_EQ(mh::listing("C:\\S"), std::vector<std::string>{"C"});
}

TEST_F(FilePass, DeletesEachEntryInListingOrderWhileTheSearchStaysOpen)
{
    for (const char* name : {"C:\\S\\E.BAK", "C:\\S\\B.BAK", "C:\\S\\KEEP.TXT", "C:\\S\\A.BAK", "C:\\S\\D.BAK"})
        mh::add_file(name);
    pass("", "*.BAK");
    EXPECT_EQ(mh::events_of("delete"), (std::vector<std::string>{"delete C:\\S\\E.BAK", "delete C:\\S\\B.BAK",
                                                                  "delete C:\\S\\A.BAK", "delete C:\\S\\D.BAK"}));
    EXPECT_EQ(mh::listing("C:\\S"), std::vector<std::string>{"KEEP.TXT"});
    EXPECT_EQ(mh::most_searches_open(), 1);
}

TEST_F(FilePass, RootEntryPathHasOneBackslash)
{
    mh::add_file("C:\\A.BAK");
    mh::set_current("C:\\");
    settle("L", "C:\\*.BAK");
    sweep_files();
    EXPECT_EQ(mh::output(), deleted("C:\\A.BAK"));
}

TEST_F(FilePass, MatchingSubdirectoryIsNeverTouched)
{
    mh::add_directory("C:\\S\\X.BAK");
    mh::add_directory("C:\\S\\EMPTY.BAK");
    mh::add_file("C:\\S\\Y.BAK");
    pass("HSLT", "*.BAK");
    EXPECT_EQ(mh::output(), deleted("C:\\S\\Y.BAK"));
    pass("HSLO", "*.BAK");
    EXPECT_EQ(mh::output(), deleted("C:\\S\\Y.BAK"));
    EXPECT_TRUE(mh::exists("C:\\S\\X.BAK"));
    EXPECT_TRUE(mh::exists("C:\\S\\EMPTY.BAK"));
    EXPECT_EQ(mh::calls(mh::Op::remove_directory), 0);
}

TEST_F(FilePass, ControlCharactersShowAsQuestionMarksOnATerminalOnly)
{
    const std::string name = "C:\\S\\A\x1b[2J\x07.BAK";
    mh::add_file(name.c_str());
    pass("T");
    EXPECT_EQ(mh::output(), deleted(name));

    mh::set_terminal(true);
    pass("T");
    EXPECT_EQ(mh::output(), deleted("C:\\S\\A?[2J?.BAK"));
    // On a terminal every message is out as soon as it is printed.
    EXPECT_EQ(mh::flushed_length(), mh::output().size());
}

// ---------------------------------------------------------------------------
// Age: the cutoff, the reading of the packed stamp, the date message.

TEST_F(FilePass, FileAtTheCutoffQualifiesOneLaterDoesNot)
{
    // The clock stands at 1992-02-10 15:30 UTC; -N5 would give 5 February,
    // midnight.
    mh::add_file("C:\\S\\BEFORE", FILE_NORMAL, {1992, 2, 4, 23, 59, 58});
    mh::add_file("C:\\S\\AT", FILE_NORMAL, {1992, 2, 5, 0, 0, 0});
    mh::add_file("C:\\S\\AFTER", FILE_NORMAL, {1992, 2, 5, 0, 0, 2});
    settle("L", "*.*");
    run_settings.cutoff_time = utc(1992, 2, 5);
    sweep_files();
    EXPECT_EQ(mh::output(), deleted("C:\\S\\BEFORE") + deleted("C:\\S\\AT"));
    EXPECT_EQ(mh::listing("C:\\S"), std::vector<std::string>{"AFTER"});

    // One second before the stamp: it no longer qualifies.
    mh::clear_output();
    mh::add_file("C:\\S\\AT", FILE_NORMAL, {1992, 2, 5, 0, 0, 0});
    run_settings.cutoff_time = utc(1992, 2, 5) - 1;
    sweep_files();
    EXPECT_EQ(mh::output(), "");
}

FILEFINDBUF stamped(uint16_t fdate, uint16_t ftime)
{
    FILEFINDBUF entry{};
    entry.fdateLastWrite = fdate;
    entry.ftimeLastWrite = ftime;
    return entry;
}

TEST_F(FilePass, TwoSecondCounts)
{
    uint16_t date = mh::packed_date({1992, 1, 15, 0, 0, 0});
    // 12:00 and a count of 15: 30 seconds; of 29: 58 seconds.
    FILEFINDBUF fifteen = stamped(date, static_cast<uint16_t>((12 << 11) | 15));
    FILEFINDBUF twenty_nine = stamped(date, static_cast<uint16_t>((12 << 11) | (59 << 5) | 29));
    EXPECT_EQ(file_time_of(&fifteen), utc(1992, 1, 15, 12, 0, 30));
    EXPECT_EQ(file_time_of(&twenty_nine), utc(1992, 1, 15, 12, 59, 58));
}

TEST_F(FilePass, ClockTimeOfEveryFileIsReadAsDaylightTimeWhileDaylightSavingIsInForce)
{
    mh::set_time_zone(ZONE);
    struct Case {
        mh::Moment now;
        mh::Moment written;
        TimeValue expected;
    };
    const Case cases[] = {
        // Now in standard time: every stamp is read as EST (UTC-5).
        {{1992, 2, 10, 15, 30, 0}, {1992, 1, 15, 12, 0, 0}, utc(1992, 1, 15, 17)},
        {{1992, 2, 10, 15, 30, 0}, {1991, 7, 1, 12, 0, 0}, utc(1991, 7, 1, 17)},
        // Now in daylight time: every stamp is read as EDT (UTC-4), winter ones too.
        {{1992, 7, 10, 15, 30, 0}, {1992, 1, 15, 12, 0, 0}, utc(1992, 1, 15, 16)},
        {{1992, 7, 10, 15, 30, 0}, {1992, 7, 1, 12, 0, 0}, utc(1992, 7, 1, 16)},
    };
    for (const Case& c : cases) {
        mh::set_clock_local(c.now);
        FILEFINDBUF entry = stamped(mh::packed_date(c.written), mh::packed_time(c.written));
        EXPECT_EQ(file_time_of(&entry), c.expected) << c.now.month << " " << c.written.month;
    }
    mh::set_time_zone("UTC0");
}

// Stamps that give no time value: each gets the date message with the bare
// name, and the file is then handled as an old one.
TEST_F(FilePass, DateMessageAndAFileTimeOfMinusOne)
{
    struct Case {
        const char* why;
        uint16_t fdate;
        uint16_t ftime;
        bool summer;
    };
    const Case cases[] = {
        {"a zeroed stamp: month 0 and day 0 of 1980 reach back into 1979", 0, 0, false},
        {"day 0 of January 1980 is 31 December 1979", static_cast<uint16_t>(1 << 5), 0, false},
        {"day 0 of January 1980 while daylight saving is in force", static_cast<uint16_t>(1 << 5), 0, true},
    };
    mh::set_time_zone(ZONE);
    for (const Case& c : cases) {
        SetUp();
        mh::set_time_zone(ZONE);
        mh::set_clock_local(c.summer ? mh::Moment{1992, 7, 10, 15, 30, 0} : mh::Moment{1992, 2, 10, 15, 30, 0});
        ASSERT_EQ(mh::add_file_packed("C:\\S\\A.BAK", FILE_NORMAL, c.fdate, c.ftime), 0);
        FILEFINDBUF entry = stamped(c.fdate, c.ftime);
        EXPECT_EQ(file_time_of(&entry), -1) << c.why;
        pass("L");
        EXPECT_EQ(mh::output(), "Unable to determine A.BAKs' date\n" + deleted(A)) << c.why;
        EXPECT_FALSE(mh::exists(A.c_str())) << c.why;
        EXPECT_EQ(run_failed, 1) << c.why;
    }
    mh::set_time_zone("UTC0");
}

// Read as daylight time, the first hour of 1980 falls in 1979, before any
// time value; every file older than 1980 bears 1980-01-01 00:00:00, so in
// summer each would get the date message.  Such a stamp is read as
// standard time instead.
TEST_F(FilePass, TheFirstHourOf1980IsADateAlsoInSummer)
{
    const uint16_t first_day = static_cast<uint16_t>((1 << 5) | 1);
    const uint16_t times[] = {0, static_cast<uint16_t>(30 << 5)};
    mh::set_time_zone(ZONE);
    for (uint16_t ftime : times) {
        SetUp();
        mh::set_time_zone(ZONE);
        mh::set_clock_local(mh::Moment{1992, 7, 10, 15, 30, 0});
        ASSERT_EQ(mh::add_file_packed("C:\\S\\A.BAK", FILE_NORMAL, first_day, ftime), 0);
        FILEFINDBUF entry = stamped(first_day, ftime);
        EXPECT_EQ(file_time_of(&entry), mh::utc(1980, 1, 1, 5, (ftime >> 5) & 0x3F)) << ftime;
        pass("L");
        EXPECT_EQ(mh::output(), deleted(A)) << ftime;
        EXPECT_EQ(run_failed, 0) << ftime;
    }
    mh::set_time_zone("UTC0");
}

TEST_F(FilePass, FileTimeOfMinusOneQualifiesUnderAFailedCutoff)
{
    mh::add_file_packed("C:\\S\\NODATE", FILE_NORMAL, 0, 0);
    mh::add_file("C:\\S\\DATED");
    settle("L", "*.*");
    run_settings.cutoff_time = -1;
    sweep_files();
    EXPECT_EQ(mh::output(), "Unable to determine NODATEs' date\n" + deleted("C:\\S\\NODATE"));
    EXPECT_EQ(mh::listing("C:\\S"), std::vector<std::string>{"DATED"});
}

// ---------------------------------------------------------------------------
// Entries whose path cannot be formed.

// The lines of `text`, each with its line end.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

TEST_F(FilePass, FullPathFailureSkipsTheEntryWithOneMessage)
{
    mh::add_file("C:\\S\\A.BAK");
    mh::add_file("C:\\S\\B.BAK");
    mh::fail(mh::Op::full_path, "", 1, mh::Repeat::once);
    pass("L");
    std::vector<std::string> lines = lines_of(mh::output());
    ASSERT_EQ(lines.size(), 2u) << mh::output();
    EXPECT_EQ(lines[0].rfind("Unable", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("A.BAK"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], deleted("C:\\S\\B.BAK"));
    EXPECT_TRUE(mh::exists("C:\\S\\A.BAK"));
    EXPECT_EQ(mh::calls(mh::Op::delete_file), 1);
    EXPECT_EQ(run_failed, 1);
}

TEST_F(FilePass, EntryPathLongerThanABufferSkipsTheEntryWithOneMessage)
{
    // A directory of 244 characters: a name of 14 makes a path of 259, which
    // fits; one of 15 does not.
    std::string directory = "C:\\" + std::string(120, 'D') + "\\" + std::string(120, 'E');
    ASSERT_EQ(directory.size(), 244u);
    ASSERT_EQ(mh::add_directory(directory.c_str()), 0);
    ASSERT_EQ(mh::set_current(directory.c_str()), 0);
    std::string fits = directory + "\\" + std::string(10, 'F') + ".BAK";
    std::string over = directory + "\\" + std::string(11, 'G') + ".BAK";
    mh::add_file(over.c_str());
    mh::add_file(fits.c_str());
    settle("L", "*.BAK");
    sweep_files();
    std::vector<std::string> lines = lines_of(mh::output());
    ASSERT_EQ(lines.size(), 2u) << mh::output();
    EXPECT_EQ(lines[0].rfind("Unable", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(std::string(11, 'G') + ".BAK"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], deleted(fits));
    EXPECT_TRUE(mh::exists(over.c_str()));
    EXPECT_FALSE(mh::exists(fits.c_str()));
    EXPECT_EQ(mh::calls(mh::Op::delete_file), 1);
}

// ---------------------------------------------------------------------------
// The exit status of a whole run.

TEST_F(FilePass, RunFailsWhenAFileTheUserAgreedToForceStays)
{
    struct Case {
        const char* why;
        std::vector<std::string> arguments;
        const char* keys;
        bool refuse_always;
        int status;
        bool stays;
    };
    const Case cases[] = {
        {"forced with O, deleted", {"-O", "C:\\S\\*.*"}, "", false, EXIT_DONE, false},
        {"forced with O, refused again", {"-O", "C:\\S\\*.*"}, "", true, EXIT_FAILED, true},
        {"answered y, refused again", {"C:\\S\\*.*"}, "y", true, EXIT_FAILED, true},
        {"answered n: the user chose to keep it", {"C:\\S\\*.*"}, "n", false, EXIT_DONE, true},
    };
    for (const Case& c : cases) {
        SetUp();
        mh::add_file(A.c_str(), FILE_READONLY);
        mh::queue_keys(c.keys);
        if (c.refuse_always)
            mh::fail(mh::Op::delete_file, A.c_str());
        EXPECT_EQ(mh::run(c.arguments), c.status) << c.why;
        EXPECT_EQ(mh::exists(A.c_str()), c.stays) << c.why;
        EXPECT_EQ(mh::searches_open(), 0) << c.why;
    }
}

}  // namespace
