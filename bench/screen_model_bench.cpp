// Record lines printed per second through the screen model, the way the search prints them: the
// record number, a tab to column 7 (behind a number of five digits or more, none), the 64 bytes of
// the record and a new line, each step under the full printing rules (control bytes act, the
// window scrolls); and records listed per second by the listing the search uses (RecordListing),
// which prints only what can stay on the screen.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/Attribute.h"
#include "console/Console.h"
#include "console/RecordLine.h"
#include "console/RecordListing.h"
#include "console/Screen.h"
#include "console/Terminal.h"

namespace {

constexpr std::size_t kRecordLength = 64;
constexpr std::size_t kRecordsInPool = 4096;

using Record = std::array<char, kRecordLength>;

// Deterministic bytes, so that every run prints the same records.
class Bytes {
public:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }

private:
  std::uint64_t state_ = 42;
};

// Log lines as the host writes them: letters, digits, blanks and punctuation.
std::vector<Record> plainRecords() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 .,:-/()";
  Bytes bytes;
  std::vector<Record> records(kRecordsInPool);
  for (Record& record : records) {
    for (char& c : record)
      c = kAlphabet[bytes.next() % kAlphabet.size()];
  }
  return records;
}

// A damaged log: every fourth byte is a control byte (bell, tab, line feed, carriage return,
// cursor moves, NUL and the other glyph-only ones), the rest as above. Form feed and the home
// byte are left out: they would reset the screen and hide the cost of scrolling.
std::vector<Record> recordsFullOfControlBytes() {
  static constexpr std::array<char, 14> kControls = {7,  9, 10, 13, 28, 29, 30,
                                                     31, 0, 1,  8,  27, 3,  26};
  std::vector<Record> records = plainRecords();
  Bytes bytes;
  for (Record& record : records) {
    for (std::size_t i = bytes.next() % 4; i < kRecordLength; i += 4) {
      record[i] = kControls[bytes.next() % kControls.size()];
    }
  }
  return records;
}

qm::RecordLine lineOf(std::int64_t number, const Record& record) {
  return {number, std::string_view(record.data(), record.size())};
}

// state.range(0) is the highest record number: four digits put the text in columns 7 to 70,
// eight right behind the number.
void listRecords(benchmark::State& state, const std::vector<Record>& records) {
  qm::Screen screen;
  screen.setAttribute(qm::attribute::make(qm::color::kBrightWhite, qm::color::kBlue));
  screen.clear();
  const auto highest = static_cast<std::int64_t>(state.range(0));
  std::int64_t number = highest;
  std::size_t next = 0;
  for ([[maybe_unused]] auto _ : state) {
    qm::printRecordLine(screen, lineOf(number, records[next]));
    next = (next + 1) % records.size();
    number = number > 1 ? number - 1 : highest;
  }
  benchmark::DoNotOptimize(screen.grid().characters(1).data());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRecordLength));
}

void BM_PlainRecords(benchmark::State& state) {
  static const std::vector<Record> records = plainRecords();
  listRecords(state, records);
}

void BM_RecordsFullOfControlBytes(benchmark::State& state) {
  static const std::vector<Record> records = recordsFullOfControlBytes();
  listRecords(state, records);
}

// A terminal that shows nothing: what the console itself costs on top of the screen model.
class NullTerminal : public qm::Terminal {
public:
  void present(const qm::Screen& screen) override { benchmark::DoNotOptimize(&screen); }
  void presentCanvas(const qm::Canvas& canvas) override { benchmark::DoNotOptimize(&canvas); }
  Size size() override { return {}; }
  qm::KeyValue readKey() override { return {}; }
  void waitForInput() override {}
  void waitForInputOr(int, std::optional<std::chrono::milliseconds>) override {}
  void discardTypeahead() override {}
  void pause(std::chrono::milliseconds) override {}
  Clock::time_point now() override { return Clock::now(); }
};

// The same lines through the console the application draws with.
void BM_PlainRecordsThroughConsole(benchmark::State& state) {
  static const std::vector<Record> records = plainRecords();
  NullTerminal terminal;
  qm::Console console(terminal);
  console.setColor(qm::color::kBrightWhite, qm::color::kBlue);
  console.clearScreen();
  const auto highest = static_cast<std::int64_t>(state.range(0));
  std::int64_t number = highest;
  std::size_t next = 0;
  for ([[maybe_unused]] auto _ : state) {
    console.printRecordLine(lineOf(number, records[next]));
    next = (next + 1) % records.size();
    number = number > 1 ? number - 1 : highest;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRecordLength));
}

// Runs of 4096 records listed as the search lists them between two stops, on the SIMD path
// state.range(0) names (0 portable, 1 SSE2, 2 AVX2) where the processor has it.
void listRuns(benchmark::State& state, const std::vector<Record>& records) {
  const auto levels = qm::simd::availableLevels();
  const auto path = static_cast<std::size_t>(state.range(0));
  if (path >= levels.size()) {
    state.SkipWithError("not on this processor");
    return;
  }
  qm::Screen screen;
  screen.setAttribute(qm::attribute::make(qm::color::kBrightWhite, qm::color::kBlue));
  screen.clear();
  qm::RecordListing listing(levels[path]);
  const qm::RecordRun run{records.front().data(), records.size(), 1};
  for ([[maybe_unused]] auto _ : state) {
    listing.list(screen, run);
    listing.draw(screen);
  }
  benchmark::DoNotOptimize(screen.grid().characters(1).data());
  const auto listed = state.iterations() * static_cast<std::int64_t>(records.size());
  state.SetItemsProcessed(listed);
  state.SetBytesProcessed(listed * static_cast<std::int64_t>(kRecordLength));
}

void BM_ListedPlainRecords(benchmark::State& state) {
  static const std::vector<Record> records = plainRecords();
  listRuns(state, records);
}

void BM_ListedRecordsFullOfControlBytes(benchmark::State& state) {
  static const std::vector<Record> records = recordsFullOfControlBytes();
  listRuns(state, records);
}

}  // namespace

BENCHMARK(BM_PlainRecords)->Arg(9999)->Arg(10'000'000);
BENCHMARK(BM_RecordsFullOfControlBytes)->Arg(9999)->Arg(10'000'000);
BENCHMARK(BM_PlainRecordsThroughConsole)->Arg(9999)->Arg(10'000'000);
BENCHMARK(BM_ListedPlainRecords)->DenseRange(0, 2);
BENCHMARK(BM_ListedRecordsFullOfControlBytes)->DenseRange(0, 2);

BENCHMARK_MAIN();
