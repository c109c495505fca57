// Any bytes from the terminal, in chunks that arrive at fuzzed times, through the key decoder;
// between them whole escape units (CSI and SS3, OSC/APC/PM, DCS and SOS strings, each also in
// its 8-bit forms, raw and in UTF-8; mouse reports, Linux function keys, Alt with a letter or
// any other key, Esc [, Esc ], Esc _ or Esc ^ alone, Alt before a CSI or SS3 sequence, a lone
// Esc) fed from a settled decoder. Every key value must be one byte other than NUL or NUL and a
// scan code, never more keys than bytes nor more waiting than the queue holds, nothing left
// waiting past its deadline, and a whole unit gives at most one key and never a stray Esc: Alt
// with a key (a bare introducer included) gives exactly one extended key, Alt before a sequence
// at most one.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "codec/KeyDecoder.h"
#include "console/KeyValue.h"

namespace qm::fuzz {
namespace {

using std::chrono::milliseconds;
using TimePoint = KeyDecoder::TimePoint;

constexpr char kEsc = '\x1b';

// Key strings as terminfo entries of xterm, rxvt and the Linux console give them.
struct KeyString {
  std::string_view sequence;
  unsigned char scanCode;
};
constexpr KeyString kTerminfoKeys[] = {
    {"\x1bOA", scan::kUp},      {"\x1bOB", scan::kDown},     {"\x1bOC", scan::kRight},
    {"\x1bOD", scan::kLeft},    {"\x1bOH", scan::kHome},     {"\x1bOF", scan::kEnd},
    {"\x1b[1~", scan::kHome},   {"\x1b[4~", scan::kEnd},     {"\x1b[2~", scan::kInsert},
    {"\x1b[3~", scan::kDelete}, {"\x1b[5~", scan::kPageUp},  {"\x1b[6~", scan::kPageDown},
    {"\x1bOP", scan::kF1},      {"\x1b[11~", scan::kF1},     {"\x1b[[A", scan::kF1},
    {"\x1b[[E", scan::kF1 + 4}, {"\x1b[15~", scan::kF1 + 4}, {"\x1b[21~", scan::kF10},
    {"\x1b[24~", scan::kF12},   {"\x1b[7~", scan::kHome},    {"\x1b[8~", scan::kEnd},
};

void checkKeyValue(const KeyValue& key) {
  const bool ordinary = key.size() == 1 && key[0] != '\0';
  const bool extended = key.size() == 2 && key[0] == '\0' && key[1] != '\0';
  require(ordinary || extended, "a key is one byte other than NUL, or NUL and a scan code");
}

// A decoder and the clock it is fed by.
class DecoderRun {
public:
  explicit DecoderRun(KeyDecoder& decoder) : decoder_(decoder) {}

  void feed(std::string_view bytes, milliseconds step) {
    now_ += step;
    decoder_.feed(bytes, now_);
    bytesIn_ += bytes.size();
  }

  void wait(milliseconds step) { now_ += step; }

  // Takes every key complete by now, adding them to `keys` when given.
  void drain(std::vector<KeyValue>* keys = nullptr) {
    std::size_t count = 0;
    for (KeyValue key = decoder_.next(now_); !key.empty(); key = decoder_.next(now_)) {
      checkKeyValue(key);
      if (keys) keys->push_back(key);
      ++count;
    }
    require(!decoder_.hasKey(), "no key left once next() returns none");
    require(count <= KeyDecoder::kMaxQueuedKeys, "no more keys wait than the queue holds");
    const auto due = decoder_.deadline();
    require(!due || *due > now_, "nothing waits past its deadline");
    keysOut_ += count;
    require(keysOut_ <= bytesIn_, "never more keys than bytes");
  }

  // Lets any unfinished unit time out and takes what it gives.
  void settle(std::vector<KeyValue>* keys = nullptr) {
    if (const auto due = decoder_.deadline()) now_ = std::max(now_, *due);
    drain(keys);
    require(!decoder_.deadline(), "a settled decoder waits for nothing");
  }

  void clear() {
    decoder_.clear();
    require(!decoder_.hasKey() && !decoder_.deadline(), "clear leaves nothing");
    bytesIn_ = keysOut_ = 0;
  }

private:
  KeyDecoder& decoder_;
  TimePoint now_ = TimePoint{} + std::chrono::hours(1);
  std::size_t bytesIn_ = 0;
  std::size_t keysOut_ = 0;
};

// `count` bytes from the input, each moved into [low, low + span).
std::string bytesIn(FuzzInput& input, std::size_t count, int low, int span) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i)
    bytes += static_cast<char>(low + input.byte() % span);
  return bytes;
}

std::string controlStringEnd(FuzzInput& input) {
  switch (input.byte() % 4) {
    case 0:
      return "\x07";
    case 1:
      return "\x18";  // CAN
    case 2:
      return "\x1a";  // SUB
    default:
      return "\x1b\\";
  }
}

std::string controlStringEnd(FuzzInput& input, bool eightBit) {
  if (!eightBit || input.byte() % 2 == 0) return controlStringEnd(input);
  return input.byte() % 2 ? "\x9c" : "\xc2\x9c";  // ST in 8 bits, raw or in UTF-8
}

// A control string's body: any bytes but the ones that end it (the 8-bit ST included).
std::string controlStringBody(FuzzInput& input) {
  std::string body(input.bytes(input.byte() % 48));
  for (char& byte : body) {
    if (byte == kEsc || byte == '\x07' || byte == '\x18' || byte == '\x1a' || byte == '\x9c') {
      byte = 'x';
    }
  }
  return body;
}

// `unit` with its leading Esc and introducer as one 8-bit introducer, the raw byte or, where
// `utf8` allows, its UTF-8 character (C2 and the byte). (In Latin-1 C2 is a character of its
// own, which no key gives, but which is Alt with a key after an Esc.)
std::string eightBitIntroducer(std::string unit, FuzzInput& input, bool utf8 = true) {
  const char introducer = static_cast<char>(unit[1] + 0x40);
  const std::string replacement =
      input.byte() % 2 || !utf8 ? std::string{introducer} : std::string{'\xc2', introducer};
  unit.replace(0, 2, replacement);
  return unit;
}

// What a whole unit may give: no key (strings, mouse reports), at most one extended key (CSI
// and Linux function keys, Alt before either), at most one extended or keypad key (SS3),
// exactly one extended key (Alt: Esc and a letter or any key that begins no sequence), or the
// Esc key (a lone Esc).
enum class Expect { noKey, extendedKey, ss3Key, altKey, escapeKey };

struct Unit {
  std::string bytes;
  Expect expect;
};

Unit csi(FuzzInput& input) {
  std::string parameters = bytesIn(input, input.byte() % 9, 0x30, 16);
  std::string intermediates = bytesIn(input, input.byte() % 3, 0x20, 16);
  char final = static_cast<char>(0x40 + input.byte() % 63);
  // Esc [ [ and Esc [ M begin the Linux function keys and mouse reports instead.
  if (parameters.empty() && intermediates.empty() && (final == '[' || final == 'M')) final = '~';
  // Esc [ digits $ is a whole unit of its own: rxvt's Shift with a cursor-block key.
  const bool digitsOnly = parameters.find_first_not_of("0123456789") == std::string::npos;
  if (!parameters.empty() && digitsOnly && intermediates.starts_with('$')) {
    return {"\x1b[" + parameters + "$", Expect::extendedKey};
  }
  return {"\x1b[" + parameters + intermediates + final, Expect::extendedKey};
}

// A mouse report coordinate: one byte (X10), or a character of two bytes in UTF-8 (mode 1005).
std::string mouseField(FuzzInput& input) {
  const int value = input.byte() % 2 ? 0x80 + input.byte() * 7 : 0x20 + input.byte() % 96;
  if (value < 0x80) return std::string(1, static_cast<char>(value));
  return {static_cast<char>(0xC0 | value >> 6), static_cast<char>(0x80 | (value & 0x3F))};
}

Unit ss3(FuzzInput& input) {
  const std::string parameters = bytesIn(input, input.byte() % 3, 0x30, 10);
  return {"\x1bO" + parameters + bytesIn(input, 1, 0x40, 63), Expect::ss3Key};
}

// Esc and a byte or character that begins no sequence: a control byte, a symbol, a letter, DEL,
// or a character from U+00A0 up (in the decoder's charset).
std::string altWithKey(FuzzInput& input, KeyDecoder::Charset charset) {
  const int kind = input.byte() % 3;
  if (kind == 0) {
    if (charset == KeyDecoder::Charset::latin1) {
      return std::string{kEsc, static_cast<char>(0xA0 + input.byte() % 0x60)};
    }
    const int code = 0xA0 + (input.byte() * 256 + input.byte()) % (0x800 - 0xA0);  // two bytes
    return std::string{kEsc, static_cast<char>(0xC0 | code >> 6),
                       static_cast<char>(0x80 | (code & 0x3F))};
  }
  // [ ] _ ^ begin a sequence or a string, which alone (the unit is settled) are Alt keys too.
  char byte = static_cast<char>(input.byte() % 0x80);
  if (byte == kEsc || byte == '\\') byte = '\r';
  return std::string{kEsc, byte};
}

Unit unitFrom(FuzzInput& input, KeyDecoder::Charset charset) {
  switch (input.byte() % 16) {
    case 0:
      return csi(input);
    case 8: {  // the same with an 8-bit CSI
      Unit unit = csi(input);
      unit.bytes = eightBitIntroducer(unit.bytes, input);
      return unit;
    }
    case 12:  // an 8-bit SS3
      return {eightBitIntroducer(ss3(input).bytes, input), Expect::ss3Key};
    case 13: {  // an 8-bit OSC, DCS, SOS, PM or APC
      const char introducer = "]PX^_"[input.byte() % 5];
      const std::string body = controlStringBody(input);
      const std::string unit = std::string{kEsc, introducer} + body;
      return {eightBitIntroducer(unit, input) + controlStringEnd(input, true), Expect::noKey};
    }
    case 14:
      return {altWithKey(input, charset), Expect::altKey};
    case 15: {  // Esc before a CSI or SS3 sequence: Alt with its key, extended, or none
      Unit unit = input.byte() % 2 ? csi(input) : ss3(input);
      if (input.byte() % 2) {
        unit.bytes = eightBitIntroducer(unit.bytes, input, charset == KeyDecoder::Charset::utf8);
      }
      return {kEsc + unit.bytes, Expect::extendedKey};
    }
    case 9: {  // a DCS with no parameters, as a sixel image: Esc P q
      const std::string final = bytesIn(input, 1, 0x40, 63);
      const std::string body = controlStringBody(input);
      return {"\x1bP" + final + body + controlStringEnd(input), Expect::noKey};
    }
    case 10: {
      const std::string body = controlStringBody(input);
      return {"\x1bX" + body + controlStringEnd(input), Expect::noKey};
    }
    case 11:
      return {"\x1b[M" + mouseField(input) + mouseField(input) + mouseField(input), Expect::noKey};
    case 1:
      return ss3(input);
    case 2: {
      const char introducer = "]_^"[input.byte() % 3];
      const std::string body = controlStringBody(input);
      return {std::string{kEsc, introducer} + body + controlStringEnd(input), Expect::noKey};
    }
    case 3: {
      const std::string first = bytesIn(input, 1, 0x20, 32);
      const std::string body = controlStringBody(input);
      return {"\x1bP" + first + body + controlStringEnd(input), Expect::noKey};
    }
    case 4:
      return {"\x1b[M" + std::string(input.bytes(3)), Expect::noKey};
    case 5:
      return {"\x1b[[" + bytesIn(input, 1, 0x20, 95), Expect::extendedKey};
    case 6: {
      const int letter = input.byte() % 52;
      const char c = static_cast<char>(letter < 26 ? 'a' + letter : 'A' + letter - 26);
      return {std::string{kEsc, c}, Expect::altKey};
    }
    default:
      return {std::string(1, kEsc), Expect::escapeKey};
  }
}

bool isKeypadKey(const KeyValue& key) {
  return key.size() == 1 &&
         std::string_view("*+,-./0123456789=\r").find(key[0]) != std::string_view::npos;
}

bool acceptable(const std::vector<KeyValue>& keys, Expect expect) {
  if (expect == Expect::noKey) return keys.empty();
  if (expect == Expect::escapeKey) return keys.size() == 1 && keys[0] == KeyValue(1, kEsc);
  if (keys.size() > 1 || (expect == Expect::altKey && keys.empty())) return false;
  return keys.empty() || isExtended(keys[0]) || (expect == Expect::ss3Key && isKeypadKey(keys[0]));
}

void checkUnit(DecoderRun& run, FuzzInput& input, KeyDecoder::Charset charset) {
  run.settle();
  const Unit unit = unitFrom(input, charset);
  if (unit.bytes.front() != kEsc) {
    // An 8-bit CSI byte continues a UTF-8 character begun before it; an Esc ends any.
    run.feed(std::string(1, kEsc), milliseconds(0));
    run.settle();
  }
  run.feed(unit.bytes, milliseconds(input.byte() % 8));
  std::vector<KeyValue> keys;
  run.drain(&keys);
  run.settle(&keys);
  if (!acceptable(keys, unit.expect)) {
    std::fprintf(stderr, "unit:");
    for (const char byte : unit.bytes)
      std::fprintf(stderr, " %02x", static_cast<unsigned char>(byte));
    std::fprintf(stderr, "\nkeys:");
    for (const KeyValue& key : keys)
      std::fprintf(stderr, " %s%02x", key.size() == 2 ? "00+" : "", key.back() & 0xff);
    std::fprintf(stderr, "\n");
    require(false, "a whole escape unit gives at most its one key");
  }
}

void addKeyStrings(KeyDecoder& decoder, FuzzInput& input, std::uint8_t flags) {
  if (flags & 2) {
    for (const KeyString& key : kTerminfoKeys)
      decoder.addKeyString(key.sequence, extendedKey(key.scanCode));
  }
  if (flags & 4) {
    const std::string sequence = kEsc + std::string(input.chunk().substr(0, 16));
    decoder.addKeyString(sequence, extendedKey(static_cast<unsigned char>(1 + input.byte() % 255)));
  }
}

}  // namespace
}  // namespace qm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  using namespace qm::fuzz;

  FuzzInput input(data, size);
  const std::uint8_t flags = input.byte();
  const auto charset = flags & 1 ? KeyDecoder::Charset::latin1 : KeyDecoder::Charset::utf8;
  KeyDecoder decoder(charset);
  addKeyStrings(decoder, input, flags);

  DecoderRun run(decoder);
  while (!input.empty()) {
    switch (input.byte() % 7) {
      case 0:
      case 1: {
        const std::string_view bytes = input.chunk();
        run.feed(bytes, milliseconds(input.byte()));
        run.drain();
        break;
      }
      case 2: {
        const std::string_view bytes = input.chunk();
        run.feed(bytes, milliseconds(input.byte() % 16));
        break;
      }
      case 3:
      case 4:
        checkUnit(run, input, charset);
        break;
      case 5:
        run.wait(milliseconds(input.byte()));
        run.drain();
        break;
      default:
        run.clear();
        break;
    }
  }
  run.settle();
  return 0;
}
