// make_callers: writes a synthetic, deterministic CALLERS log of fixed 64-byte records, the way a
// busy board's log looks after months of calls: a logon line per call (name, city, date, time,
// speed), the caller's activity (downloads, uploads, messages, bulletins, doors) and a logoff line.
//
//   make_callers [--records N] [--out FILE] [--seed S] [--tail BYTES] [--shape SHAPE]
//                [--pace K] [--needle TEXT (--needle-at K [--needle-at K ...] | --needle-every K)]
//
// The same options always give the same bytes. A needle is written into each record K named
// (counted from 1), or into every K-th record, and nowhere else. --tail adds a partial last record
// of BYTES bytes (1 to 63). --shape makes the generated records (not the needle's) into another
// kind of log a host or a disk may leave: `crlf`, the text ending in CR LF; `nul`, NUL bytes only
// (a zero-filled file); `formfeed`, the text with a form feed and a bell at bytes 62 and 63;
// `random`, bytes of every value. --pace K makes the board K times as busy: its clock moves K
// times slower, so that the dates of a log of 100 million records stay within the hundred years
// that a two-digit year tells and grow with the record number.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kRecordSize = 64;
constexpr std::size_t kRecordsPerBlock = 65536;  // 4 MiB per write

enum class Shape { text, crlf, nul, formfeed, random };

struct Options {
  std::uint64_t records = 1000;
  Shape shape = Shape::text;
  std::string out;  // empty: standard output
  std::uint64_t seed = 1;
  std::size_t tail = 0;
  std::string needle;
  std::vector<std::uint64_t> needleAt;
  std::uint64_t needleEvery = 0;  // 0: none
  std::uint64_t pace = 1;         // the clock moves this many times slower
};

// splitmix64: small, fast and the same on every platform.
class Random {
public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // Steps the state by an odd constant and returns a mixed copy of it. The state itself is not
  // mixed, so the sequence depends on the seed and the number of calls alone. Overflow is
  // intended: unsigned arithmetic wraps.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // 0 to n - 1.
  std::uint32_t below(std::uint32_t n) {
    // Scales the upper 32 bits of a draw instead of taking a remainder. With n = 100, a draw in
    // the middle of the range, 0x80000000, gives 50. The product of two 32-bit values fits in 64
    // bits.
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
  }
  // low to high; low <= high.
  int between(int low, int high) {
    // Both ends can come up: between(1, 3) adds 0, 1 or 2 to 1.
    return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1)));
  }
  // For percentages from 0 to 100: chance(12) holds for draws 0 to 11 out of 100.
  bool chance(int percent) { return below(100) < static_cast<std::uint32_t>(percent); }

  // 0 to n - 1, small values far more often: a few regulars make most of the calls.
  std::uint32_t skewed(std::uint32_t n) {
    const std::uint64_t u = next() >> 40;  // 24 bits
    // Squaring a fraction of 24 bits pulls it towards 0. A draw of one half becomes one quarter,
    // so with n = 600 half of all draws fall below 150. The square needs 48 bits, and shifting it
    // back to 24 before multiplying by n keeps the product within 64.
    return static_cast<std::uint32_t>((u * u >> 24) * n >> 24);
  }

  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    // Entries are equally likely, so a table gives a value more weight by repeating it.
    return items[below(N)];
  }

private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 64> kFirstNames = {
    "JOHN",   "MARY",  "ROBERT", "LINDA",  "JAMES", "SUSAN",  "DAVID", "KAREN",  "MIKE",  "NANCY",
    "STEVE",  "DONNA", "GARY",   "CAROL",  "PAUL",  "SHARON", "MARK",  "BRENDA", "KEVIN", "DEBBIE",
    "BRIAN",  "LAURA", "RON",    "CINDY",  "TOM",   "JANET",  "FRANK", "ANN",    "SCOTT", "JULIE",
    "DENNIS", "PAM",   "JERRY",  "RUTH",   "LARRY", "GLORIA", "ERIC",  "TERESA", "CHUCK", "DIANE",
    "WALT",   "JOYCE", "KEITH",  "ALICE",  "ROGER", "BETTY",  "GLENN", "IRENE",  "DOUG",  "PEGGY",
    "HAROLD", "JUDY",  "CARL",   "MARCIA", "PHIL",  "RITA",   "VINCE", "WANDA",  "TONY",  "HELEN",
    "JEFF",   "LOIS",  "ED",     "KATHY",
};

constexpr std::array<std::string_view, 80> kLastNames = {
    "ANDERSON", "BAKER",     "CARTER",   "DAVIS",    "EVANS",   "FISHER",  "GARCIA",  "HARRIS",
    "JACKSON",  "KELLER",    "LEWIS",    "MARTIN",   "NELSON",  "OWENS",   "PARKER",  "QUINN",
    "ROBERTS",  "SANDERS",   "THOMPSON", "TURNER",   "WALKER",  "WHITE",   "YOUNG",   "ZIMMER",
    "ADAMS",    "BROOKS",    "CAMPBELL", "DUNCAN",   "ELLIOTT", "FOSTER",  "GRANT",   "HAYES",
    "HOFFMAN",  "JENKINS",   "KRAMER",   "LAMBERT",  "MEYER",   "MORGAN",  "NORRIS",  "OLSEN",
    "PETERSON", "REYNOLDS",  "SCHMIDT",  "SULLIVAN", "TUCKER",  "WAGNER",  "WEBER",   "WOODS",
    "BARNES",   "BENNETT",   "COLLINS",  "DIXON",    "FLEMING", "GORDON",  "HUNTER",  "KNIGHT",
    "LAWSON",   "MILLER",    "MURPHY",   "PORTER",   "RAMSEY",  "SHAW",    "STEWART", "VAUGHN",
    "WARREN",   "WELLS",     "BURKE",    "CHAPMAN",  "DALTON",  "FARRELL", "GREGORY", "HOLLAND",
    "KOWALSKI", "LINDQUIST", "MORRISON", "NOVAK",    "PRESTON", "RUSSO",   "STONE",   "WEAVER",
};

// The longest city has 15 characters, which fits the 18 columns a logon line has for it. A longer
// one than 18 would be partly overwritten by the date.
constexpr std::array<std::string_view, 40> kCities = {
    "DALLAS, TX",      "PLANO, TX",       "DENTON, TX",      "FT WORTH, TX", "ARLINGTON, TX",
    "GARLAND, TX",     "IRVING, TX",      "MESQUITE, TX",    "TULSA, OK",    "NORMAN, OK",
    "SHREVEPORT, LA",  "LITTLE ROCK, AR", "AUSTIN, TX",      "WACO, TX",     "TYLER, TX",
    "ABILENE, TX",     "HOUSTON, TX",     "SAN ANTONIO, TX", "EL PASO, TX",  "AMARILLO, TX",
    "LUBBOCK, TX",     "MIDLAND, TX",     "WICHITA, KS",     "DENVER, CO",   "PHOENIX, AZ",
    "ALBUQUERQUE, NM", "MEMPHIS, TN",     "JACKSON, MS",     "ST LOUIS, MO", "KANSAS CITY, MO",
    "OMAHA, NE",       "CHICAGO, IL",     "ATLANTA, GA",     "ORLANDO, FL",  "RALEIGH, NC",
    "RICHMOND, VA",    "COLUMBUS, OH",    "DETROIT, MI",     "SEATTLE, WA",  "SAN DIEGO, CA",
};

// Stems of file names; each is at most six characters so that a version fits in eight.
constexpr std::array<std::string_view, 72> kFileStems = {
    "PKZ",    "QMODEM", "COMMO",  "DSKCAT", "SPCWAR", "ANSDRW", "BBSLST", "CHKBK",  "MENUPL",
    "DOSUTL", "MOUSFX", "GIFSHW", "FNTED",  "STRMAP", "SOLTR",  "TYPTUT", "LOANCL", "ZIPVW",
    "VSCAN",  "CALNDR", "LABLER", "CPUTST", "HDTEST", "TSRKIT", "BATUTL", "EDITR",  "SPELL",
    "RECIPE", "ASTRO",  "CHESS",  "CHECKR", "POKER",  "TRIVIA", "MAZE",   "GOBBLE", "SNAKE",
    "TETRA",  "MODEMS", "TERMNL", "ARCHVR", "UNPACK", "SHRINK", "SQZ",    "LZARC",  "PAKUTL",
    "DIRPLS", "TREEVW", "FILEMG", "PRNTER", "LASERF", "BANNER", "CLOCK",  "ALARM",  "SCRNSV",
    "BLANKR", "KEYMAC", "HOTKEY", "NOTEPD", "CARDFL", "PHONBK", "INVNTY", "PAYROL", "LEDGER",
    "TAXCLC", "GENEAL", "BIBLE",  "QUOTES", "JOKES",  "MIDIPL", "SNDBLS", "VGAPIC", "EGATST",
};

// The repeated entry makes .ZIP the extension of three files in eight.
constexpr std::array<std::string_view, 8> kExtensions = {
    ".ZIP", ".ZIP", ".ZIP", ".EXE", ".ARC", ".LZH", ".COM", ".TXT",
};

constexpr std::array<std::string_view, 5> kProtocols = {
    "Xmodem", "Ymodem", "Zmodem", "Zmodem", "Kermit",
};

constexpr std::array<std::string_view, 10> kDoors = {
    "SPACEWAR",  "DRAGONLAIR", "TRIVIA",  "CHESSMATE", "GOLDRUSH",
    "STARTRADE", "OTHELLO",    "HANGMAN", "BLACKJACK", "RAIDERS",
};

// Repeats are weights here too: four of the nine entries are 2400.
constexpr std::array<int, 9> kSpeeds = {300, 1200, 1200, 2400, 2400, 2400, 2400, 9600, 14400};

// The 64 blank-padded bytes of one record; writes past the end are dropped.
class RecordBuilder {
public:
  // Blanks the whole record first, so columns that nothing is written to need no care. The memory
  // belongs to the caller and must hold 64 bytes.
  explicit RecordBuilder(char* out) : out_(out) { std::memset(out_, ' ', kRecordSize); }

  RecordBuilder& column(std::size_t column) {
    // Columns count from 1, as in the layouts given above the writers. Moving back over text
    // already written is possible and overwrites it.
    at_ = column - 1;
    return *this;
  }
  RecordBuilder& text(std::string_view text) {
    // Copies only what still fits: ten characters at offset 60 leave four in the record. Once at_
    // is past the end the count is 0.
    const std::size_t count = std::min(text.size(), kRecordSize - std::min(at_, kRecordSize));
    std::memcpy(out_ + at_, text.data(), count);
    // Advances by the full length even when the text was cut, so whatever follows is dropped as
    // well and does not land in the wrong column.
    at_ += text.size();
    return *this;
  }
  RecordBuilder& blank() { return text(" "); }

  // Right-aligned in `width` columns.
  RecordBuilder& number(std::uint64_t value, std::size_t width) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
    char digits[20];
    auto* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    // A number wider than its field is written in full and moves what follows to the right. 300 in
    // five columns gets two blanks in front.
    if (length < width) text(std::string_view("                    ", width - length));
    return text(std::string_view(digits, length));
  }
  // Every number a record shows (a speed, minutes, a count) is 0 or more.
  RecordBuilder& number(int value, std::size_t width) {
    return number(static_cast<std::uint64_t>(value), width);
  }
  RecordBuilder& twoDigits(int value) {
    // Keeps the last two digits and a leading zero: 7 gives "07". The value must not be negative.
    const char digits[2] = {static_cast<char>('0' + value / 10 % 10),
                            static_cast<char>('0' + value % 10)};
    return text(std::string_view(digits, 2));
  }

private:
  char* out_;
  std::size_t at_ = 0;
};

// Date and time of the log, moving forward only; the two-digit year wraps after 99. At a pace of
// K the clock moves K times slower than the minutes it is told, whole minutes at a time.
class Clock {
public:
  explicit Clock(std::uint64_t pace) : pace_(pace) {}

  void advance(int minutes) {
    told_ += static_cast<std::uint64_t>(minutes);
    minute_ += static_cast<int>(told_ / pace_);
    told_ %= pace_;
    while (minute_ >= 24 * 60) {
      minute_ -= 24 * 60;
      nextDay();
    }
  }

  void writeDate(RecordBuilder& record) const {
    record.twoDigits(month_).text("-").twoDigits(day_).text("-").twoDigits(year_ % 100);
  }
  void writeTime(RecordBuilder& record) const {
    record.twoDigits(minute_ / 60).text(":").twoDigits(minute_ % 60);
  }

private:
  void nextDay() {
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The full Gregorian rule: years divisible by 100 have no leap day unless 400 divides them as
    // well.
    const bool leap = year_ % 4 == 0 && (year_ % 100 != 0 || year_ % 400 == 0);
    const int days = kDaysInMonth[month_ - 1] + (month_ == 2 && leap ? 1 : 0);
    // Each return ends the carry early: the month moves only after the last day, and the year only
    // after December.
    if (++day_ <= days) return;
    day_ = 1;
    if (++month_ <= 12) return;
    month_ = 1;
    ++year_;
  }

  std::uint64_t pace_;
  std::uint64_t told_ = 0;  // minutes told and not yet moved
  int year_ = 1987;
  int month_ = 3;
  int day_ = 2;
  // Minutes since midnight; advance() keeps it below 24 * 60, and writeTime() relies on that for
  // the hour.
  int minute_ = 7 * 60 + 12;
};

// The name is put together at run time and so is owned; the city only points into the constant
// table.
struct Caller {
  std::string name;
  std::string_view city;
  int speed;
};

// The board's file library: file n's name follows from n alone; uploads add new files and now
// and then bring one that is already there.
class FileLibrary {
public:
  static constexpr std::uint32_t kStartingFiles = 400;

  explicit FileLibrary(std::uint64_t seed) : seed_(seed) {}

  std::uint32_t size() const { return size_; }

  // Returns the number of the uploaded file. In 12 of 100 cases it is one the library has already;
  // otherwise it is the next free number, the first being 400, and the library grows by one.
  std::uint32_t upload(Random& random) {
    if (random.chance(12)) return random.below(size_);
    return size_++;
  }

  // Newer files are fetched more often than old ones.
  std::uint32_t download(Random& random) const { return size_ - 1 - random.skewed(size_); }

  void writeName(std::uint32_t file, RecordBuilder& record) const {
    // A generator of its own, seeded from the library's seed and the file number, gives the same
    // name each time without storing it and without using up draws of the log's generator. Adding
    // 1 keeps file 0 from starting at the bare seed. The order of the draws below is part of the
    // name: a new one in between would rename files.
    Random hash(seed_ ^ (0xD1B54A32D192ED03ull * (file + 1)));
    const std::string_view stem = hash.pick(kFileStems);
    char name[16];
    std::size_t length = stem.size();
    std::memcpy(name, stem.data(), length);
    // Name and version together stay within eight characters. A stem of six letters leaves room
    // for two digits even when three are drawn. The subtraction is unsigned, so a stem longer than
    // eight would wrap around to a huge count.
    const std::size_t versionDigits =
        std::min(8 - length, static_cast<std::size_t>(hash.between(1, 3)));
    for (std::size_t i = 0; i < versionDigits; ++i)
      name[length++] = static_cast<char>('0' + hash.below(10));
    // A quarter of the names that still have room get a closing letter from A to H.
    if (length < 8 && hash.chance(25)) name[length++] = static_cast<char>('A' + hash.below(8));
    const std::string_view extension = hash.pick(kExtensions);
    // Eight characters and an extension of four make at most 12, within the 16 of the buffer.
    std::memcpy(name + length, extension.data(), extension.size());
    record.text(std::string_view(name, length + extension.size()));
  }

  std::uint64_t sizeInBytes(std::uint32_t file) const {
    // Another multiplier than in writeName() keeps a file's size from following the draws of its
    // name. Sizes lie between 2000 and 902998, so they fit the eight columns of a transfer line.
    Random hash(seed_ ^ (0x8CB92BA72F3D8DD7ull * (file + 1)));
    return 2000 + hash.skewed(900000) + hash.below(1000);
  }

private:
  std::uint64_t seed_;
  std::uint32_t size_ = kStartingFiles;
};

// Produces the log one record at a time, call after call.
class LogGenerator {
public:
  LogGenerator(std::uint64_t seed, std::uint64_t pace)
      : random_(seed), library_(seed * 0x2545F4914F6CDD1Dull + 7), clock_(pace) {
    for (int i = 0; i < 600; ++i)
      callers_.push_back(makeCaller());
  }

  // Fills one record of 64 bytes. The writer called here also sets step_, so the next call goes on
  // in the same visit or starts a new one.
  void next(char* out) {
    RecordBuilder record(out);
    switch (step_) {
      case Step::logon:
        writeLogon(record);
        break;
      case Step::activity:
        writeActivity(record);
        break;
      case Step::logoff:
        writeLogoff(record);
        break;
    }
  }

private:
  enum class Step { logon, activity, logoff };

  Caller makeCaller() {
    std::string name(random_.pick(kFirstNames));
    if (random_.chance(15)) name += std::string(" ") + static_cast<char>('A' + random_.below(26));
    name += ' ';
    name += random_.pick(kLastNames);
    // The longest names in the tables give 6 + 2 + 1 + 9 = 18 characters, initial included, which
    // stays within the 22 columns of a logon line. The initialisers are evaluated in order, so the
    // city is drawn before the speed.
    return {std::move(name), random_.pick(kCities), random_.pick(kSpeeds)};
  }

  //  name (1-22)  city (23-40)  date (41-48)  time (50-54)  speed (56-60)
  void writeLogon(RecordBuilder& record) {
    // Between 1 and 90 minutes pass before the next logon, short gaps being more common.
    clock_.advance(static_cast<int>(random_.skewed(90)) + 1);
    const bool sysop = random_.chance(2);
    // Now and then a newcomer takes the place of someone in the pool. The pool keeps its size, and
    // a replaced regular's place at the front goes to the newcomer, who then calls as often.
    if (!sysop && random_.chance(3)) callers_[random_.below(callerCount())] = makeCaller();
    // Taken after the replacement above, so the reference is to the caller as he is now. It is
    // drawn for the sysop as well and then left unused.
    const Caller& caller = callers_[random_.skewed(callerCount())];
    record.text(sysop ? "SYSOP" : caller.name).column(23).text(sysop ? "LOCAL" : caller.city);
    record.column(41);
    clock_.writeDate(record);
    record.blank();
    clock_.writeTime(record);
    record.blank();
    if (sysop) {
      record.text("LOCAL");
    } else {
      record.number(caller.speed, 5);
    }
    activitiesLeft_ = static_cast<int>(random_.skewed(8));
    badPassword_ = !sysop && random_.chance(2);
    // A wrong password is reported by writeActivity(), so that step is needed even when no
    // activities were drawn. A caller with neither goes straight to the logoff line.
    step_ = activitiesLeft_ > 0 || badPassword_ ? Step::activity : Step::logoff;
    minutesOn_ = 1;
  }

  void writeActivity(RecordBuilder& record) {
    record.column(6);
    if (badPassword_) {
      record.text("Wrong password ").number(random_.between(2, 3), 1).text(" times, hung up");
      badPassword_ = false;
      activitiesLeft_ = 0;
      // The caller was hung up on, so the call ends here without a logoff line.
      step_ = Step::logon;
      return;
    }
    const int minutes = random_.between(1, 12);
    clock_.advance(minutes);
    minutesOn_ += minutes;
    // The limits below add up: 52 in 100 are downloads, 16 uploads, 12 messages read, 8 messages
    // left, 5 bulletins, 5 doors, and the last 2 pages for the sysop.
    const std::uint32_t kind = random_.below(100);
    if (kind < 52) {
      writeTransfer(record, "Downloaded", library_.download(random_));
    } else if (kind < 68) {
      writeTransfer(record, "Uploaded", library_.upload(random_));
    } else if (kind < 80) {
      // With the counter at its start of 600 the first message read lies between 1001 and 1200.
      // The subtraction of at most 199 cannot go below zero, since 1000 is added first.
      const std::uint64_t first = 1000 + messageNumber_ / 3 - random_.below(200);
      record.text("Read messages ")
          .number(first, 1)
          .text("-")
          .number(first + static_cast<std::uint64_t>(random_.between(1, 40)), 1);
    } else if (kind < 88) {
      // The number shown moves up with every third message left: a counter of 601 or 602 shows
      // 1200, and 603 shows 1201.
      record.text("Left message ").number(++messageNumber_ / 3 + 1000, 1).text(" to ");
      // The second chance is drawn only when the first fails, so 40 in 100 go to SYSOP, 30 to ALL
      // and 30 to a first name.
      record.text(random_.chance(40)   ? "SYSOP"
                  : random_.chance(50) ? "ALL"
                                       : random_.pick(kFirstNames));
    } else if (kind < 93) {
      record.text("Read bulletin ").number(random_.between(1, 9), 1);
    } else if (kind < 98) {
      record.text("Opened door ").text(random_.pick(kDoors));
    } else {
      record.text("Paged the sysop, no answer");
    }
    if (--activitiesLeft_ <= 0) step_ = Step::logoff;
  }

  //  what (6-15)  file name (17-28)  bytes (30-37) "bytes"  protocol (45-50)  time (52-56)
  void writeTransfer(RecordBuilder& record, std::string_view what, std::uint32_t file) {
    // Setting the column before each field keeps the layout fixed whatever the length of the text
    // before it. "Downloaded" ends in column 15.
    record.text(what).column(17);
    library_.writeName(file, record);
    record.column(30)
        .number(library_.sizeInBytes(file), 8)
        .text(" bytes ")
        .text(random_.pick(kProtocols));
    record.column(52);
    clock_.writeTime(record);
  }

  void writeLogoff(RecordBuilder& record) {
    record.column(6);
    const std::uint32_t kind = random_.below(100);
    if (kind < 88) {
      record.text("Logged off ");
      clock_.writeTime(record);
      // The time on counts 1 for the logon and adds the minutes of each activity, the same minutes
      // the clock was advanced by, so the line agrees with the times above it.
      record.text(", on ").number(minutesOn_, 1).text(" min");
    } else if (kind < 96) {
      record.text("Carrier lost ");
      clock_.writeTime(record);
    } else {
      record.text("Time limit reached ");
      clock_.writeTime(record);
    }
    step_ = Step::logon;
  }

  // The regular callers: a pool of 600, far fewer than a 32-bit draw can pick from.
  std::uint32_t callerCount() const { return static_cast<std::uint32_t>(callers_.size()); }

  Random random_;
  FileLibrary library_;
  Clock clock_;
  std::vector<Caller> callers_;
  Step step_ = Step::logon;
  int activitiesLeft_ = 0;
  bool badPassword_ = false;
  int minutesOn_ = 0;
  std::uint64_t messageNumber_ = 600;
};

// A record that holds the needle: an upload of it, or the needle alone when it is too long.
void writeNeedleRecord(std::string_view needle, char* out) {
  RecordBuilder record(out);
  // Starting in column 17, the needle has 48 columns. A longer one starts in column 1 and may take
  // all 64.
  if (needle.size() <= kRecordSize - 16) {
    record.column(6).text("Uploaded").column(17).text(needle);
    // Up to 12 characters the needle ends in column 28 at the latest, and the line can look like a
    // real upload. The size in column 30 would overwrite part of a longer one.
    if (needle.size() <= 12) record.column(30).number(48213, 8).text(" bytes Zmodem");
  } else {
    record.text(needle);
  }
}

bool holds(const char* record, std::string_view needle) {
  // A record has no terminator, so its length is given; the search covers this record alone.
  return std::string_view(record, kRecordSize).find(needle) != std::string_view::npos;
}

// Collects records in one block and writes it when full. A failed write is remembered rather than
// reported at once, so the writers need no check for each record. The file stays the caller's to
// close.
class Output {
public:
  explicit Output(std::FILE* file) : file_(file) {
    buffer_.reserve(kRecordsPerBlock * kRecordSize);
  }

  // Returns room for one more record, valid until the next call. Flushing before growing keeps the
  // buffer within the space reserved, so it is not reallocated.
  char* nextRecord() {
    if (buffer_.size() + kRecordSize > buffer_.capacity()) flush();
    buffer_.resize(buffer_.size() + kRecordSize);
    return buffer_.data() + buffer_.size() - kRecordSize;
  }
  // Takes bytes off the end of the newest record, which is still in the buffer because
  // nextRecord() flushes before adding it.
  void drop(std::size_t bytes) { buffer_.resize(buffer_.size() - bytes); }

  bool flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      ok_ = false;
    buffer_.clear();
    // Once false it stays false, so the last flush also tells of a block that failed earlier.
    return ok_;
  }

private:
  std::FILE* file_;
  std::vector<char> buffer_;
  bool ok_ = true;
};

void reshape(Shape shape, Random& random, char* record) {
  switch (shape) {
    case Shape::text:
      break;
    case Shape::crlf:
      record[kRecordSize - 2] = '\r';
      record[kRecordSize - 1] = '\n';
      break;
    case Shape::nul:
      std::memset(record, 0, kRecordSize);
      break;
    case Shape::formfeed:
      // Bytes 62 and 63 counted from 1 are the offsets 61 and 62.
      record[61] = '\f';
      record[62] = '\a';
      break;
    case Shape::random:
      // The record size is a multiple of 8, so whole draws fill it exactly.
      for (std::size_t i = 0; i < kRecordSize; i += 8) {
        const std::uint64_t bytes = random.next();
        std::memcpy(record + i, &bytes, sizeof bytes);
      }
      break;
  }
}

// Writes the log; false when the needle keeps turning up in generated records.
bool writeLog(const Options& options, Output& output) {
  LogGenerator generator(options.seed, options.pace);
  Random shapeRandom(options.seed ^ 0x5DEECE66Dull);
  std::vector<std::uint64_t> needleAt = options.needleAt;
  std::sort(needleAt.begin(), needleAt.end());
  auto nextNeedle = needleAt.begin();

  auto writeGenerated = [&](char* out) {
    generator.next(out);
    for (int tries = 0; !options.needle.empty() && holds(out, options.needle); ++tries) {
      if (tries == 1000) return false;
      generator.next(out);
    }
    reshape(options.shape, shapeRandom, out);
    return true;
  };

  for (std::uint64_t n = 1; n <= options.records; ++n) {
    char* out = output.nextRecord();
    const bool named = nextNeedle != needleAt.end() && *nextNeedle == n;
    if (named || (options.needleEvery != 0 && n % options.needleEvery == 0)) {
      writeNeedleRecord(options.needle, out);
      while (nextNeedle != needleAt.end() && *nextNeedle == n)
        ++nextNeedle;
    } else if (!writeGenerated(out)) {
      return false;
    }
  }
  if (options.tail > 0) {
    if (!writeGenerated(output.nextRecord())) return false;
    output.drop(kRecordSize - options.tail);
  }
  return true;
}

bool parseNumber(std::string_view text, std::uint64_t& value) {
  // from_chars reports an overflow as an error and takes no sign for an unsigned value. Comparing
  // the end rejects text that only starts with a number, such as "12x".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

void printUsage(std::FILE* to) {
  std::fputs(
      "usage: make_callers [--records N] [--out FILE] [--seed S] [--tail BYTES] [--shape SHAPE]\n"
      "                    [--pace K]\n"
      "                    [--needle TEXT (--needle-at K [--needle-at K ...] | --needle-every K)]\n"
      "Writes a synthetic CALLERS log of N 64-byte records (default 1000) to FILE\n"
      "(default: standard output). The same options always give the same bytes.\n"
      "  --needle TEXT   text put into each record K given by --needle-at (from 1), and\n"
      "                  into no other record\n"
      "  --needle-every K  the needle in records K, 2K, 3K and so on instead\n"
      "  --tail BYTES    a partial last record of 1 to 63 bytes after the N records\n"
      "  --shape SHAPE   text (the default); crlf: each record ends in CR LF; nul: NUL bytes\n"
      "                  only; formfeed: a form feed and a bell at bytes 62 and 63; random:\n"
      "                  bytes of every value\n"
      "  --pace K        K times as many calls a day (the clock K times slower), so that\n"
      "                  the dates of 100 million records stay within 100 years\n",
      to);
}

// What is wrong with options read from the command line; empty when nothing is.
std::string faultOf(const Options& options) {
  if (options.tail >= kRecordSize) return "--tail must be 0 to 63 bytes";
  if (options.pace < 1) return "--pace must be 1 or more";
  if (options.needle.size() > kRecordSize) return "--needle is longer than a record (64 bytes)";
  if (options.needle.empty() != (options.needleAt.empty() && options.needleEvery == 0)) {
    return "--needle goes with --needle-at or --needle-every";
  }
  if (std::any_of(options.needleAt.begin(), options.needleAt.end(),
                  [&](std::uint64_t k) { return k < 1 || k > options.records; })) {
    return "--needle-at must be a record from 1 to the record count";
  }
  return {};
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    std::string_view value;
    if (const auto equals = name.find('=');
        name.starts_with("--") && equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    } else if (name != "--help" && i + 1 < argc) {
      value = argv[++i];
    } else if (name != "--help") {
      error = "option " + std::string(name) + " needs a value";
      return std::nullopt;
    }
    std::uint64_t number = 0;
    const bool numeric = parseNumber(value, number);
    if (name == "--help") {
      printUsage(stdout);
      std::exit(0);
    } else if (name == "--out") {
      options.out = value;
    } else if (name == "--needle") {
      options.needle = value;
    } else if (name == "--shape") {
      static constexpr std::pair<std::string_view, Shape> kShapes[] = {
          {"text", Shape::text},         {"crlf", Shape::crlf},     {"nul", Shape::nul},
          {"formfeed", Shape::formfeed}, {"random", Shape::random},
      };
      const auto* found = std::find_if(std::begin(kShapes), std::end(kShapes),
                                       [&](const auto& shape) { return shape.first == value; });
      if (found == std::end(kShapes)) {
        error = "unknown --shape " + std::string(value);
        return std::nullopt;
      }
      options.shape = found->second;
    } else if (name != "--records" && name != "--seed" && name != "--tail" &&
               name != "--needle-at" && name != "--needle-every" && name != "--pace") {
      error = "unknown option " + std::string(name);
      return std::nullopt;
    } else if (!numeric) {
      error =
          "option " + std::string(name) + " needs a whole number, not '" + std::string(value) + "'";
      return std::nullopt;
    } else if (name == "--records") {
      options.records = number;
    } else if (name == "--seed") {
      options.seed = number;
    } else if (name == "--tail") {
      options.tail = number;
    } else if (name == "--needle-every") {
      options.needleEvery = number;
    } else if (name == "--pace") {
      options.pace = number;
    } else {
      options.needleAt.push_back(number);
    }
  }

  error = faultOf(options);
  if (error.empty()) return options;
  return std::nullopt;
}

}  // namespace

// Exits with 2 for bad options, 1 when the log could not be made or written, and 0 on success.
int main(int argc, char** argv) {
  std::string error;
  const std::optional<Options> options = parseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "make_callers: %s (see make_callers --help)\n", error.c_str());
    return 2;
  }

  // Binary mode keeps the C library from translating line ends, which would break the fixed record
  // length.
  std::FILE* file = options->out.empty() ? stdout : std::fopen(options->out.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "make_callers: cannot write %s: %s\n", options->out.c_str(),
                 std::strerror(errno));
    return 1;
  }
  Output output(file);
  // Blocks flushed before the needle was given up remain in the output.
  if (!writeLog(*options, output)) {
    std::fprintf(
        stderr,
        "make_callers: the needle '%s' keeps turning up in generated records; choose another\n",
        options->needle.c_str());
    return 1;
  }
  // The last block goes to stdio first, then stdio's own buffer to the system; either step can be
  // the one that fails on a full disk.
  const bool written = output.flush() && std::fflush(file) == 0;
  // Closing can report a write error too, so its result counts. Standard output is left open.
  if (!written || (file != stdout && std::fclose(file) != 0)) {
    std::fprintf(stderr, "make_callers: writing %s failed: %s\n",
                 options->out.empty() ? "standard output" : options->out.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
