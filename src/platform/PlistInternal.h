#pragma once
// What the property-list readers and writers share: the budget a file's values may take once
// read, the refusal of a file with its reason, and text as the writers store it. Internal to the
// property-list sources and the keyed-archive writer; the rest of the game includes PropertyList.h
// only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PropertyList.h"

namespace Plist::detail {

// Largest input handed to a parser.
constexpr size_t kMaxInputBytes = size_t(256) << 20;
// The most a file's values may take once read, in both formats. Every value is charged
// kNodeCost and a text or data value its bytes as well, before it is made; a binary file is
// charged for every reference to a shared object (each becomes its own copy), and for the
// bookkeeping of every object its trailer names before any of it is allocated.
constexpr uint64_t kMaxExpandedBytes = uint64_t(128) << 20;
constexpr uint64_t kNodeCost = 64;

// Logs `message` (unless the caller reads quietly) and puts it in *error when given. False.
bool fail(std::string* error, std::string message);

// Length of the valid UTF-8 sequence starting at s[i]; 0 when the byte there starts none.
size_t validUtf8At(std::string_view s, size_t i);
// True when the writers store `s` as it is: valid UTF-8 without a NUL byte.
bool isWrittenText(std::string_view s);
// Text as well-formed UTF-8: every byte that does not start a valid sequence becomes U+FFFD.
std::string cleanUtf8(std::string_view s);
// Appends code point `cp` (at most 0x10FFFF, no surrogate) as UTF-8.
void appendUtf8(std::string& out, uint32_t cp);

// A date as the binary writer stores it: its seconds as they are, 0 (2001-01-01) when not finite.
double binaryDate(double seconds);
// A date as the XML writer stores it: the whole seconds of its text, rounded down, within the
// years 1000 to 9999 that the text holds in four digits.
double xmlDate(double seconds);
// False (with the reason) for a UID over kMaxUid.
bool uidFits(const PlistValue& v, std::string& why);

// A dictionary's entries as the writers store them: each key as written (writtenText), once, in the
// place where it first stands, with the value of its last entry. Keys that differ only past a NUL
// byte or in bad UTF-8 are one key once written, and reading the file back gives just that entry;
// a value it replaced is not written at all.
struct WrittenEntry {
    std::string key;
    const PlistValue* value;
};
std::vector<WrittenEntry> writtenEntries(const PlistValue& dict);

// The formats. Readers take the whole input and give the values or false with the reason;
// writers give the file or false with the reason. `budget` is what the values may take once read
// (kMaxExpandedBytes; tests pass a small one to see each charge refuse a small file).
bool readBinary(const uint8_t* data, size_t size, PlistValue& out, std::string& why,
                uint64_t budget = kMaxExpandedBytes);
bool readXml(const char* text, size_t size, PlistValue& out, std::string& why, uint64_t budget = kMaxExpandedBytes);
// The binary reader's whole rule (bounds, references, nesting and budget) without building the
// values: what readBinary would refuse, this refuses with the same reason, in the memory of its
// bookkeeping alone.
bool checkBinary(const uint8_t* data, size_t size, std::string& why, uint64_t budget = kMaxExpandedBytes);
bool writeBinary(const PlistValue& value, std::vector<uint8_t>& out, std::string& why);
bool writeXml(const PlistValue& value, std::vector<uint8_t>& out, std::string& why);
// (UserDefaults saves through writeXml rather than Plist::toXml, which logs a refusal itself: the
// store says why it kept its file in one line of its own.)

// A binary plist built object by object, for a writer whose values are not one tree in memory (a
// keyed archive writes each of its objects as it makes it). Scalars are shared as writeBinary
// shares them. The first object placed or added is the file's top object.
class BinaryBuilder {
public:
    BinaryBuilder();
    ~BinaryBuilder();
    BinaryBuilder(const BinaryBuilder&) = delete;
    BinaryBuilder& operator=(const BinaryBuilder&) = delete;
    // A value written whole at nesting `depth` (the top is 1); false with the reason.
    bool add(const PlistValue& v, int depth, uint64_t& index, std::string& why);
    // A dictionary key.
    uint64_t key(const std::string& text);
    // A container whose references fill() gives later: a dictionary's keys' and then its values'.
    uint64_t placeContainer(bool dictionary);
    void fill(uint64_t index, const std::vector<uint64_t>& refs);
    std::vector<uint8_t> finish() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How many values (keys included) the last XML read on this thread began to make: what a test
// checks to see that a refused file was refused before it took much memory.
uint64_t xmlValuesOfLastRead();

}  // namespace Plist::detail
