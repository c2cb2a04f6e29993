// The in-memory host: the platform services of a small DOS-like machine,
// and the controls that the tests use on it (memory_host.h).  This is test
// code, so it uses std containers freely; the program itself never
// allocates.

#include "memory_host/memory_host.h"

#include "run/run_state.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>

namespace memory_host {

// The stamp that make_directories gives the directories it creates; packed_date turns this date
// into 11<<9 | 6<<5 | 1 = 5825.
const Moment DEFAULT_FILE_TIME = {1991, 6, 1, 12, 0, 0};

namespace {

// Listing keys 0 and 1 belong to "." and ".."; real entries count from 2.
constexpr int64_t FIRST_ENTRY_KEY = 2;
// Room for a resolved path inside the host. It is separate from the capacity a caller hands to
// full_path, which is tested there against the finished text.
constexpr int INTERNAL_CAPACITY = 4096;


// A file or a directory; only the FILE_DIRECTORY bit tells them apart. The default sets that bit,
// so a new drive's root needs no further setup.
struct Node {
    std::string name;
    uint16_t attributes = FILE_DIRECTORY;
    uint16_t fdate = 0;
    uint16_t ftime = 0;
    int64_t key = 0;                              // place in the parent's insertion order
    // Only ever grows, so the key of a removed child is not given out again and `children` stays
    // sorted by key, which the binary search in item_after relies on.
    int64_t next_key = FIRST_ENTRY_KEY;           // for the next child
    std::vector<std::shared_ptr<Node>> children;  // in insertion order
};

struct Drive {
    std::shared_ptr<Node> root;
    std::string current;  // full path text, as last entered
};

// An open search. Its cursor is a key and not an index, so entries removed or added between two
// steps neither shift it nor make it repeat an entry.
struct Search {
    std::shared_ptr<Node> directory;  // kept alive even if removed meanwhile
    std::string directory_path;
    std::string pattern;
    uint16_t attributes = 0;
    bool below_root = false;
    int64_t last_key = -1;  // key of the last entry stepped over
};

// One planned failure. `seen` counts the calls that matched since the rule was added, and `nth` is
// compared with that count.
struct Rule {
    Op op;
    std::string path;
    int nth;
    Repeat repeat;
    int seen;
};

// One listing entry as a search sees it: a real entry or "." / "..".
struct Item {
    int64_t key;
    int64_t index;  // place in the listing as it stands now, "." and ".." included
    // Points at a literal or into the node's own string, so it is good only while the node lives
    // and keeps its name; step copies it at once.
    const char* name;
    uint16_t attributes;
    uint16_t fdate;
    uint16_t ftime;
};

struct Machine {
    std::map<char, Drive> drives;
    char current_drive = 'C';
    TimeValue clock = 0;
    std::deque<int> keys;
    bool keyboard = true;
    std::string output;
    size_t flushed = 0;
    bool terminal = false;
    Positions positions = Positions::stable;
    bool ignore_case = true;  // names compared as DOS does, or exactly
    std::vector<Rule> rules;
    std::array<int, static_cast<size_t>(Op::count_)> calls{};
    // Entries handed to the caller, while `read` below also counts those that step passed over
    // because of their attributes or name.
    long returned = 0;
    long read = 0;
    int most_open = 0;
    // Counts search calls made with wrong arguments or an unknown handle. Counting alone does not
    // make a call fail.
    int protocol = 0;
    std::map<HDIR, Search> searches;
    HDIR next_handle = 1;
    std::vector<std::string> events;
    std::function<void(const std::string&)> before_enter;
};

// The one machine that both the controls and the platform services work on. State carries over
// from one run to the next until reset replaces it.
Machine machine;

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Null for a drive that does not exist. The pointer leads into the map, so it survives add_drive
// but not reset.
Drive* drive_of(char letter)
{
    auto found = machine.drives.find(upper(letter));
    return found == machine.drives.end() ? nullptr : &found->second;
}

bool has_drive_prefix(const char* path)
{
    char c = upper(path[0]);
    // path[1] is read only after path[0] proved to be a letter, so an empty path is not read past
    // its terminator.
    return c >= 'A' && c <= 'Z' && path[1] == ':';
}

// The full path of `path` against the current directories; false when it
// cannot be resolved.
bool resolve(const char* path, std::string* out)
{
    // A path with a drive prefix is resolved against that drive's own current directory, any other
    // path against the current drive's.
    Drive* drive = drive_of(has_drive_prefix(path) ? path[0] : machine.current_drive);
    char buffer[INTERNAL_CAPACITY];
    if (resolve_path(buffer, path, drive ? drive->current.c_str() : nullptr, INTERNAL_CAPACITY) != 0)
        return false;
    *out = buffer;
    return true;
}

std::shared_ptr<Node> child_named(const Node& directory, const std::string& name)
{
    // The first match in insertion order wins. This matters when names differing only in case were
    // added under exact comparison and are then looked up ignoring case.
    for (const auto& child : directory.children)
        if (names_equal(child->name.c_str(), name.c_str(), machine.ignore_case))
            return child;
    return nullptr;
}

std::vector<std::string> components(const std::string& full)
{
    std::vector<std::string> parts;
    std::string part;
    // Starts after the "C:\" prefix and runs one past the end, so that the end closes the last
    // part like a backslash. "C:\A\B" gives A and B, and "C:\" gives nothing.
    for (size_t i = 3; i <= full.size(); ++i) {
        if (i == full.size() || full[i] == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += full[i];
        }
    }
    return parts;
}

// The node a resolved full path names, with its parent (null for a root).
std::shared_ptr<Node> lookup(const std::string& full, std::shared_ptr<Node>* parent = nullptr)
{
    Drive* drive = full.size() >= 3 ? drive_of(full[0]) : nullptr;
    if (!drive)
        return nullptr;
    std::shared_ptr<Node> node = drive->root;
    std::shared_ptr<Node> above;
    for (const std::string& part : components(full)) {
        // A file can only be the last part of a path; anything below it is not found.
        if (!(node->attributes & FILE_DIRECTORY))
            return nullptr;
        // Trails one step behind `node`. For a root the loop does not run and this stays null,
        // which is how delete_file and remove_directory recognise a root and refuse it.
        above = node;
        node = child_named(*node, part);
        if (!node)
            return nullptr;
    }
    if (parent)
        *parent = above;
    return node;
}

std::shared_ptr<Node> lookup_text(const char* path, std::shared_ptr<Node>* parent = nullptr)
{
    std::string full;
    return resolve(path, &full) ? lookup(full, parent) : nullptr;
}

void count_call(Op op)
{
    ++machine.calls[static_cast<size_t>(op)];
}

// Counts the call and tells whether a rule makes it fail.
bool failing(Op op, const std::string& target, const char* raw)
{
    count_call(op);
    bool fails = false;
    for (Rule& rule : machine.rules) {
        if (rule.op != op)
            continue;
        // A rule without a path matches each call of its operation. Otherwise it may name either
        // the resolved path or the text exactly as the caller passed it.
        if (!rule.path.empty() && !names_equal(rule.path.c_str(), target.c_str(), machine.ignore_case) &&
            !names_equal(rule.path.c_str(), raw, machine.ignore_case))
            continue;
        // There is no early exit once a rule fires, so each matching rule keeps its own count.
        // With nth 2 the second matching call fails, and the third fails only under from_then_on.
        ++rule.seen;
        if (rule.seen == rule.nth || (rule.repeat == Repeat::from_then_on && rule.seen > rule.nth))
            fails = true;
    }
    return fails;
}

void note(const std::string& kind, bool done, const std::string& what)
{
    // Gives "delete C:\A" or "delete refused C:\A". The kind comes first in both forms, so
    // events_of finds them together.
    machine.events.push_back(kind + (done ? " " : " refused ") + what);
}

bool name_usable(const std::string& name)
{
    // The length limit leaves room for the terminator, so step can copy a whole name into achName
    // without cutting it.
    return !name.empty() && name.size() < static_cast<size_t>(NAME_CAPACITY) && name != "." &&
           name != ".." && name.find_first_of("\\/") == std::string::npos;
}

// Finds or makes every directory of `parts` below `node`; null when a file
// is in the way or a name is unusable.
std::shared_ptr<Node> make_directories(std::shared_ptr<Node> node, const std::vector<std::string>& parts,
                                       size_t count)
{
    // `count` lets add_file_packed stop before the last part, the file's own name. Directories
    // made before a later part fails stay in place.
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<Node> child = child_named(*node, parts[i]);
        if (!child) {
            if (!name_usable(parts[i]))
                return nullptr;
            child = std::make_shared<Node>();
            child->name = parts[i];
            child->fdate = packed_date(DEFAULT_FILE_TIME);
            child->ftime = packed_time(DEFAULT_FILE_TIME);
            child->key = node->next_key++;
            node->children.push_back(child);
        } else if (!(child->attributes & FILE_DIRECTORY)) {
            return nullptr;
        }
        node = child;
    }
    return node;
}

bool is_current_somewhere(const Node* node)
{
    // Compares nodes and not texts, so a current directory entered under another spelling is still
    // recognised.
    for (auto& [letter, drive] : machine.drives)
        if (lookup(drive.current).get() == node)
            return true;
    return false;
}

// "." and ".." stand first in a listing below a root, with keys 0 and 1.
int64_t dot_entries(const Search& search)
{
    return search.below_root ? 2 : 0;
}

// The entry of the search's listing, as it stands now, with the smallest
// key above `after`; false when there is none.  Children are held in
// insertion order, so their keys ascend and the entry is found without
// walking the listing.
bool item_after(const Search& search, int64_t after, Item* item)
{
    const Node& directory = *search.directory;
    // A fresh search has `after` -1 and gets "." with key 0; after 0 gives ".." with key 1; from 1
    // on the real children follow.
    if (search.below_root && after < 1) {
        int64_t key = after < 0 ? 0 : after + 1;
        *item = {key, key, key == 0 ? "." : "..", FILE_DIRECTORY, directory.fdate, directory.ftime};
        return true;
    }
    auto found = std::upper_bound(directory.children.begin(), directory.children.end(), after,
                                  [](int64_t key, const std::shared_ptr<Node>& child) { return key < child->key; });
    if (found == directory.children.end())
        return false;
    const Node& child = **found;
    // Index and key part ways after a removal. If the children had keys 2, 3 and 4 below a root
    // and 3 is gone, key 4 now stands at index 2 + 1 = 3.
    int64_t index = dot_entries(search) + (found - directory.children.begin());
    *item = {child.key, index, child.name.c_str(), child.attributes, child.fdate, child.ftime};
    return true;
}

// The key of the entry at `index` of the listing as it stands now, or
// INT64_MAX past its end.
int64_t key_at_index(const Search& search, int64_t index)
{
    int64_t dots = dot_entries(search);
    // The dot entries have keys equal to their places. Callers pass no negative index.
    if (index < dots)
        return index;
    size_t child = static_cast<size_t>(index - dots);
    return child < search.directory->children.size() ? search.directory->children[child]->key : INT64_MAX;
}

// Steps to the next entry of the search that it returns; fills `buffer`.
int step(Search* search, FILEFINDBUF* buffer)
{
    Item item;
    while (item_after(*search, search->last_key, &item)) {
        // Advanced before the filters, so an entry that is skipped is not met again and the loop
        // comes to an end.
        search->last_key = item.key;
        ++machine.read;
        if ((search->attributes & FIND_DIRECTORIES_ONLY) && !(item.attributes & FILE_DIRECTORY))
            continue;
        // Hidden, system and directory entries are returned only when asked for, and each such bit
        // must be asked for. A hidden directory is skipped if only FILE_DIRECTORY was given.
        // Read-only and archive bits exclude nothing.
        uint16_t asked = search->attributes & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY);
        if (item.attributes & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY) & ~asked)
            continue;
        if (!wildcard_match(search->pattern.c_str(), item.name))
            continue;
        // Clearing the buffer first also supplies the terminator that strncpy does not write when
        // a name fills the space it is given.
        std::memset(buffer, 0, sizeof *buffer);
        buffer->fdateCreation = buffer->fdateLastAccess = buffer->fdateLastWrite = item.fdate;
        buffer->ftimeCreation = buffer->ftimeLastAccess = buffer->ftimeLastWrite = item.ftime;
        buffer->attrFile = item.attributes;
        // A stable position is the entry's lasting key; a shifting one is its place in the listing
        // now, which moves when an earlier entry is removed.
        switch (machine.positions) {
        case Positions::none: buffer->position = NO_POSITION; break;
        case Positions::stable: buffer->position = item.key; break;
        case Positions::shifting: buffer->position = item.index; break;
        }
        std::strncpy(buffer->achName, item.name, NAME_CAPACITY - 1);
        buffer->cchName = static_cast<uint16_t>(std::strlen(buffer->achName));
        ++machine.returned;
        return 0;
    }
    return NO_MORE_FILES;
}

int find_first(const char* pattern, HDIR* handle, uint16_t attribute, FILEFINDBUF* buffer, uint16_t length,
               uint16_t* count, int64_t position)
{
    // Misuse is only counted here. The checks further down decide whether the search gets
    // anywhere.
    if (*handle != HDIR_CREATE || *count != 1 || length < sizeof(FILEFINDBUF) ||
        std::strpbrk(pattern, "\\/"))
        ++machine.protocol;
    Drive* drive = drive_of(machine.current_drive);
    Search search;
    search.directory_path = drive ? drive->current : "";
    // The search holds on to this node, so later changes of drive or directory do not redirect it.
    search.directory = drive ? lookup(drive->current) : nullptr;
    search.pattern = pattern;
    search.attributes = attribute;
    search.below_root = search.directory_path.size() > 3;

    // Handles are numbered upwards, stepping over HDIR_CREATE, which callers pass to ask for a new
    // handle.
    HDIR id = machine.next_handle++;
    if (machine.next_handle == HDIR_CREATE)
        machine.next_handle = 1;
    *handle = id;
    *count = 0;
    bool resumed = position != NO_POSITION && machine.positions != Positions::none;
    machine.events.push_back("search " + search.directory_path + " " + pattern +
                             (resumed ? " from " + std::to_string(position) : ""));
    // Asked before the other conditions, so the call is counted and rules advance even when there
    // is no directory to search.
    bool fails = failing(Op::find_first, search.directory_path, search.directory_path.c_str());
    int status = PATH_NOT_FOUND;
    if (search.directory && !fails && length >= sizeof(FILEFINDBUF) && !std::strpbrk(pattern, "\\/:")) {
        if (resumed && machine.positions == Positions::stable) {
            // Resuming includes the entry at the position: 5 sets the cursor to 4, and the next
            // key above 4 is 5, or a later one if 5 has been removed.
            search.last_key = position - 1;
        } else if (resumed && position >= 0) {
            // The place is turned into a key as the listing stands now. With child keys 2, 4 and 5
            // below a root, position 3 means key 4, so the cursor becomes 3. Past the end the
            // cursor is INT64_MAX and step finds nothing.
            int64_t key = key_at_index(search, position);
            search.last_key = key == INT64_MAX ? INT64_MAX : key - 1;
        }
        status = step(&search, buffer);
        if (status == 0)
            *count = 1;
    }
    // Stored after the first step, so the copy carries the advanced cursor. It is stored on
    // failure too, so a handle from a failed call stays open until DosFindClose.
    machine.searches[id] = search;
    machine.most_open = std::max(machine.most_open, static_cast<int>(machine.searches.size()));
    return status;
}

}  // namespace

// ---------------------------------------------------------------------------
// Controls

void reset()
{
    // Drops drives, rules, events, open searches and counters in one go. The drives come next, and
    // the zone is set before the clock because the clock is given as local time.
    machine = Machine{};
    for (char letter : {'C', 'D'})
        add_drive(letter);
    set_time_zone("UTC0");
    set_clock_local({1992, 2, 10, 15, 30, 0});
}

void on_change_directory(std::function<void(const std::string& full)> action)
{
    // An empty function switches the action off, since change_directory tests it before calling.
    machine.before_enter = std::move(action);
}

// Returns -1 for a character that is not a letter and for a drive that exists, whose contents are
// left alone.
int add_drive(char letter)
{
    letter = upper(letter);
    if (letter < 'A' || letter > 'Z' || drive_of(letter))
        return -1;
    Drive drive;
    drive.root = std::make_shared<Node>();
    drive.current = std::string(1, letter) + ":\\";
    machine.drives[letter] = drive;
    return 0;
}

void set_time_zone(const char* zone)
{
    // Changes the environment of the whole process, so the zone lasts until it is set again; tzset
    // makes the C library read it.
    setenv("TZ", zone, 1);
    tzset();
}

uint16_t packed_date(const Moment& m)
{
    // Seven bits of year since 1980, four of month and five of day, so the years 1980 to 2107 fit.
    // 10 February 1992 is 12<<9 | 2<<5 | 10 = 6218.
    return static_cast<uint16_t>(((m.year - 1980) << 9) | (m.month << 5) | m.day);
}

uint16_t packed_time(const Moment& m)
{
    // Seconds are kept in steps of two: 59 is stored as 29 and reads back as 58. 15:30:00 is
    // 15<<11 | 30<<5 = 31680.
    return static_cast<uint16_t>((m.hour << 11) | (m.minute << 5) | (m.second / 2));
}

// Makes missing parents as well. On a directory that exists it replaces the attributes, except for
// a root, which keeps its own.
int add_directory(const char* path, uint16_t attributes)
{
    std::string full;
    if (!resolve(path, &full) || !drive_of(full[0]))
        return -1;
    std::vector<std::string> parts = components(full);
    std::shared_ptr<Node> node = make_directories(drive_of(full[0])->root, parts, parts.size());
    if (!node)
        return -1;
    if (!parts.empty())
        node->attributes = static_cast<uint16_t>(attributes | FILE_DIRECTORY);
    return 0;
}

// Takes the stamp as raw bits, so a test can store values that no Moment would give. Missing
// parents are made; a name already taken by a file or directory gives -1.
int add_file_packed(const char* path, uint16_t attributes, uint16_t fdate, uint16_t ftime)
{
    std::string full;
    if (!resolve(path, &full) || !drive_of(full[0]))
        return -1;
    std::vector<std::string> parts = components(full);
    if (parts.empty())
        return -1;
    std::shared_ptr<Node> parent = make_directories(drive_of(full[0])->root, parts, parts.size() - 1);
    if (!parent || child_named(*parent, parts.back()) || !name_usable(parts.back()))
        return -1;
    auto file = std::make_shared<Node>();
    file->name = parts.back();
    // The directory bit must stay off, as it alone would turn the node into a directory.
    file->attributes = static_cast<uint16_t>(attributes & ~FILE_DIRECTORY);
    file->fdate = fdate;
    file->ftime = ftime;
    file->key = parent->next_key++;
    parent->children.push_back(file);
    return 0;
}

int add_file(const char* path, uint16_t attributes, const Moment& written)
{
    return add_file_packed(path, attributes, packed_date(written), packed_time(written));
}

// Works on the tree directly: no rule can fail it, and no call or event is recorded. The kind of
// the node is kept whatever the caller passes.
int set_attributes(const char* path, uint16_t attributes)
{
    std::shared_ptr<Node> node = lookup_text(path);
    if (!node)
        return -1;
    node->attributes = static_cast<uint16_t>((attributes & ~FILE_DIRECTORY) | (node->attributes & FILE_DIRECTORY));
    return 0;
}

bool exists(const char* path)
{
    return lookup_text(path) != nullptr;
}

// Compare the result with -1 and not with zero, since a file without attributes gives 0.
int attributes_of(const char* path)
{
    std::shared_ptr<Node> node = lookup_text(path);
    return node ? node->attributes : -1;
}

// Insertion order, without "." and "..". A missing path, a file and an empty directory all give an
// empty list.
std::vector<std::string> listing(const char* path)
{
    std::vector<std::string> names;
    std::shared_ptr<Node> node = lookup_text(path);
    if (node && (node->attributes & FILE_DIRECTORY))
        for (const auto& child : node->children)
            names.push_back(child->name);
    return names;
}

// Moves to the drive as well as the directory, whereas the service change_directory leaves the
// current drive as it is.
int set_current(const char* path)
{
    std::string full;
    std::shared_ptr<Node> node = resolve(path, &full) ? lookup(full) : nullptr;
    if (!node || !(node->attributes & FILE_DIRECTORY))
        return -1;
    machine.current_drive = full[0];
    drive_of(full[0])->current = full;
    return 0;
}

char current_drive()
{
    return machine.current_drive;
}

std::string current_directory(char letter)
{
    // A zero letter stands for the current drive.
    Drive* drive = drive_of(letter ? letter : machine.current_drive);
    return drive ? drive->current : "";
}

void set_clock(TimeValue value)
{
    machine.clock = value;
}

TimeValue set_clock_local(const Moment& m)
{
    CalendarRecord record{};
    // The record counts years from 1900 and months from 0, so February 1992 is stored as 92 and 1.
    record.tm_year = static_cast<int16_t>(m.year - 1900);
    record.tm_mon = static_cast<int16_t>(m.month - 1);
    record.tm_mday = static_cast<int16_t>(m.day);
    record.tm_hour = static_cast<int16_t>(m.hour);
    record.tm_min = static_cast<int16_t>(m.minute);
    record.tm_sec = static_cast<int16_t>(m.second);
    // A negative value leaves it to mktime to work out whether daylight saving time applies.
    record.tm_isdst = -1;
    machine.clock = calendar::mktime(&record);
    return machine.clock;
}

TimeValue clock_value()
{
    return machine.clock;
}

void queue_keys(const char* keys)
{
    for (; *keys; ++keys)
        machine.keys.push_back(static_cast<unsigned char>(*keys));
}

// For codes that are no character: read_key_echo returns 0, negative values and those from 256 up
// without echoing them.
void queue_key(int code)
{
    machine.keys.push_back(code);
}

void set_keyboard(bool present)
{
    machine.keyboard = present;
}

size_t keys_left()
{
    return machine.keys.size();
}

// A reference to the live text, which grows with later output; copy it to keep a snapshot.
const std::string& output()
{
    return machine.output;
}

void clear_output()
{
    machine.output.clear();
    // Reset along with the text, so that the flushed length does not exceed the output.
    machine.flushed = 0;
}

void set_terminal(bool terminal)
{
    machine.terminal = terminal;
}

size_t flushed_length()
{
    return machine.flushed;
}

void set_positions(Positions positions)
{
    // Read at each step, so the change also applies to searches already open.
    machine.positions = positions;
}

void set_names_ignore_case(bool ignore)
{
    // Governs path lookup and the matching of failure rules alike, and is what names_ignore_case
    // reports to the program.
    machine.ignore_case = ignore;
}

void fail(Op op, const char* path, int nth, Repeat repeat)
{
    // A null path matches all calls of the operation. Counting starts at zero here, so earlier
    // calls do not count towards `nth`.
    machine.rules.push_back({op, path ? path : "", nth, repeat, 0});
}

void clear_failures()
{
    machine.rules.clear();
}

int calls(Op op)
{
    // Includes calls that failed, whether by a rule or by themselves.
    return machine.calls[static_cast<size_t>(op)];
}

long entries_returned()
{
    return machine.returned;
}

long entries_read()
{
    return machine.read;
}

int searches_open()
{
    // Anything above zero after a run means that a search was not closed.
    return static_cast<int>(machine.searches.size());
}

int most_searches_open()
{
    return machine.most_open;
}

int protocol_errors()
{
    return machine.protocol;
}

const std::vector<std::string>& events()
{
    return machine.events;
}

std::vector<std::string> events_of(const char* kind)
{
    // The space keeps one kind from matching a longer word that begins with it. Refused attempts
    // are included, as "enter refused X" also starts with "enter ".
    std::string prefix = std::string(kind) + " ";
    std::vector<std::string> chosen;
    for (const std::string& event : machine.events)
        if (event.compare(0, prefix.size(), prefix) == 0)
            chosen.push_back(event);
    return chosen;
}

void clear_events()
{
    machine.events.clear();
}

TimeValue utc(int year, int month, int day, int hour, int minute, int second)
{
    // Years are counted from March, so that a leap day falls at the end of its year; January and
    // February belong to the year before.
    int y = month <= 2 ? year - 1 : year;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    // The fraction gives the days before each month counted from March: 0, 31, 61, 92 and so on.
    // January 1 is day 306.
    int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 shifts day 0 to 1 January 1970. That date has
    // era 4 and doe 135080: 584388 + 135080 - 719468 = 0.
    return (static_cast<TimeValue>(era) * 146097 + doe - 719468) * 86400 + hour * 3600 + minute * 60 + second;
}

ArgumentVector argument_vector(const std::vector<std::string>& arguments)
{
    ArgumentVector result;
    // The end of the literal lies past its terminator, so the zero byte is copied too, as it is
    // for each argument below.
    result.storage.emplace_back(std::begin("CULLDIRS"), std::end("CULLDIRS"));
    for (const std::string& argument : arguments)
        result.storage.emplace_back(argument.c_str(), argument.c_str() + argument.size() + 1);
    // Pointers are taken once all texts are stored, because they lead into `storage` and must stay
    // valid with it.
    for (auto& text : result.storage)
        result.pointers.push_back(text.data());
    result.pointers.push_back(nullptr);
    return result;
}

int run(const std::vector<std::string>& arguments)
{
    // Held in a local so that the texts outlive the call. The machine is not reset first, so a
    // test prepares it and then runs.
    ArgumentVector argv = argument_vector(arguments);
    return run_program(argv.count(), argv.vector());
}

int run(std::initializer_list<const char*> arguments)
{
    return run(std::vector<std::string>(arguments.begin(), arguments.end()));
}

std::string after_banner(const std::string& text)
{
    static const std::string first = "\nCULLDIRS (Directory culler) for OS/2 and DOS\n";
    static const std::string last = "Version 1.02\n\n";
    // The line between the two fixed ones may hold any text but must not be empty. A mismatch
    // returns the whole text behind a marker, so a comparison fails with the real output in view.
    size_t credit_end = text.find('\n', first.size());
    if (text.compare(0, first.size(), first) != 0 || credit_end == std::string::npos ||
        credit_end == first.size() || text.compare(credit_end + 1, last.size(), last) != 0)
        return "<no banner>" + text;
    return text.substr(credit_end + 1 + last.size());
}

}  // namespace memory_host

// ---------------------------------------------------------------------------
// The platform services

using namespace memory_host;

namespace calendar {

TimeValue time()
{
    // Counted, but not subject to failure rules. The clock stands still until a control sets it.
    count_call(Op::time);
    return machine.clock;
}

}  // namespace calendar

void host_start(int*, char***) {}

void host_finish()
{
    // Goes through the same service as the program's own flushes, so it adds one to their count.
    output_flush();
}

int names_ignore_case()
{
    return machine.ignore_case ? 1 : 0;
}

int slash_introduces_options()
{
    return 1;
}

int change_drive(int drive)
{
    // Numbers run from 1 for A to 26 for Z. Others become text such as "#27", which keeps them
    // visible in the events and lets a rule name them as "#27:".
    std::string name = (drive >= 1 && drive <= 26) ? std::string(1, static_cast<char>('A' + drive - 1))
                                                   : "#" + std::to_string(drive);
    bool fails = failing(Op::change_drive, name + ":", (name + ":").c_str());
    if (fails || name[0] == '#' || !drive_of(name[0])) {
        note("drive", false, name);
        return -1;
    }
    machine.current_drive = name[0];
    note("drive", true, name);
    return 0;
}

int change_directory(const char* path)
{
    std::string full;
    bool resolved = resolve(path, &full);
    if (resolved && machine.before_enter) {
        // The action runs before the lookup, so a test can remove or alter the directory just as
        // it is about to be entered.
        auto action = machine.before_enter;  // the action may replace itself
        action(full);
    }
    bool fails = failing(Op::change_directory, resolved ? full : path, path);
    std::shared_ptr<Node> node = resolved ? lookup(full) : nullptr;
    if (fails || !node || !(node->attributes & FILE_DIRECTORY)) {
        note("enter", false, resolved ? full : path);
        return -1;
    }
    // Only the directory of the path's own drive changes; entering "D:\X" from C: leaves C: the
    // current drive.
    drive_of(full[0])->current = full;
    note("enter", true, full);
    return 0;
}

// Resolves text only, so the path need not exist. `capacity` includes the terminator: a path of 79
// characters needs 80.
int full_path(char* out, const char* path, int capacity)
{
    std::string full;
    bool resolved = resolve(path, &full);
    bool fails = failing(Op::full_path, resolved ? full : "", path);
    if (fails || !resolved || full.size() >= static_cast<size_t>(capacity)) {
        // With a capacity of zero there is no room even for the terminator, so `out` is left
        // untouched.
        if (capacity > 0)
            out[0] = '\0';
        return -1;
    }
    std::memcpy(out, full.c_str(), full.size() + 1);
    return 0;
}

int DosFindFirst(const char* pattern, HDIR* handle, uint16_t attribute, FILEFINDBUF* buffer, uint16_t length,
                 uint16_t* count, uint32_t)
{
    return find_first(pattern, handle, attribute, buffer, length, count, NO_POSITION);
}

int DosFindFirstAt(const char* pattern, HDIR* handle, uint16_t attribute, FILEFINDBUF* buffer, uint16_t length,
                   uint16_t* count, int64_t position)
{
    // `position` is the value an earlier search left in its buffer, and NO_POSITION starts from
    // the beginning as DosFindFirst does.
    return find_first(pattern, handle, attribute, buffer, length, count, position);
}

int DosFindNext(HDIR handle, FILEFINDBUF* buffer, uint16_t length, uint16_t* count)
{
    auto found = machine.searches.find(handle);
    if (found == machine.searches.end()) {
        // Counted directly and not through failing, since without a search there is no directory
        // to match a rule against.
        count_call(Op::find_next);
        ++machine.protocol;
        return INVALID_HANDLE;
    }
    Search& search = found->second;
    if (*count != 1 || length < sizeof(FILEFINDBUF))
        ++machine.protocol;
    *count = 0;
    // A planned failure looks to the caller like the normal end of the listing. The same answer
    // covers a search that was opened without a directory.
    if (failing(Op::find_next, search.directory_path, search.directory_path.c_str()) || !search.directory)
        return NO_MORE_FILES;
    if (length < sizeof(FILEFINDBUF))
        return INVALID_PARAMETER;
    int status = step(&search, buffer);
    if (status == 0)
        *count = 1;
    return status;
}

int DosFindClose(HDIR handle)
{
    count_call(Op::find_close);
    // Erasing also lets go of the directory node, so closing a handle twice is a protocol error.
    if (machine.searches.erase(handle) == 0) {
        ++machine.protocol;
        return INVALID_HANDLE;
    }
    return 0;
}

int DosSetFileMode(const char* path, uint16_t attribute, uint32_t)
{
    std::string full;
    bool resolved = resolve(path, &full);
    bool fails = failing(Op::set_file_mode, resolved ? full : path, path);
    std::shared_ptr<Node> node = resolved ? lookup(full) : nullptr;
    if (fails || !node) {
        note("mode", false, resolved ? full : path);
        return -1;
    }
    // Only these four bits can change, so the directory bit survives: mode 0 on a hidden directory
    // leaves a plain directory.
    const uint16_t settable = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVE;
    node->attributes = static_cast<uint16_t>((node->attributes & ~settable) | (attribute & settable));
    note("mode", true, full);
    return 0;
}

// Takes `node` out of `parent`, keeping the order of the others.
static void unlink_node(Node* parent, const Node* node)
{
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
        if (it->get() == node) {
            parent->children.erase(it);
            // Erasing invalidates the iterator, so the loop must end here. The node itself lives
            // on while a caller or an open search holds it.
            return;
        }
}

int delete_file(const char* path)
{
    std::string full;
    bool resolved = resolve(path, &full);
    bool fails = failing(Op::delete_file, resolved ? full : path, path);
    std::shared_ptr<Node> parent;
    std::shared_ptr<Node> node = resolved ? lookup(full, &parent) : nullptr;
    // A path that names nothing on an existing drive is not refused: it returns 0 and is noted as
    // deleted. Roots, directories and read-only files are refused.
    bool refused = fails || !resolved || !drive_of(full[0]) ||
                   (node && (!parent || (node->attributes & (FILE_DIRECTORY | FILE_READONLY))));
    if (refused) {
        note("delete", false, resolved ? full : path);
        return -1;
    }
    if (node)
        unlink_node(parent.get(), node.get());
    note("delete", true, full);
    return 0;
}

int remove_directory(const char* path)
{
    std::string full;
    bool resolved = resolve(path, &full);
    bool fails = failing(Op::remove_directory, resolved ? full : path, path);
    std::shared_ptr<Node> parent;
    std::shared_ptr<Node> node = resolved ? lookup(full, &parent) : nullptr;
    // Refuses a root, a file, a read-only or non-empty directory, and one that is current on any
    // drive, not just the current one. As in delete_file, a missing path counts as done.
    bool refused = fails || !resolved || !drive_of(full[0]) ||
                   (node && (!parent || !(node->attributes & FILE_DIRECTORY) ||
                             (node->attributes & FILE_READONLY) || !node->children.empty() ||
                             is_current_somewhere(node.get())));
    if (refused) {
        note("remove", false, resolved ? full : path);
        return -1;
    }
    if (node)
        unlink_node(parent.get(), node.get());
    note("remove", true, full);
    return 0;
}

int read_key_echo()
{
    // Comes before the key is read, so a question is already out when the program waits. The echo
    // is added afterwards and stays unflushed until the next flush.
    output_flush();
    // The rule check stands first, so each call is counted even without a keyboard or queued keys.
    if (failing(Op::read_key, "", "") || !machine.keyboard || machine.keys.empty()) {
        machine.events.push_back("key none");
        return -1;
    }
    int code = machine.keys.front();
    machine.keys.pop_front();
    if (code > 0 && code < 256) {
        machine.output += static_cast<char>(code);
        machine.events.push_back(std::string("key ") + static_cast<char>(code));
    } else {
        machine.events.push_back("key #" + std::to_string(code));
    }
    return code;
}

void output_write(const char* bytes, size_t count)
{
    // Appends by count, so zero bytes are kept and no terminator is needed.
    machine.output.append(bytes, count);
}

void output_flush()
{
    count_call(Op::output_flush);
    // The text is not moved anywhere; only the length reached so far is remembered, for
    // flushed_length.
    machine.flushed = machine.output.size();
}

int output_is_terminal()
{
    return machine.terminal ? 1 : 0;
}
