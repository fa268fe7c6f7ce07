#pragma once
// Property lists: a value tree (dictionary, array, string, integer, real, boolean, data, date,
// archive UID) read from and written to XML and binary plist files.
//
// PlistValue has value semantics: copies are deep. Dictionaries keep their keys in file order
// and index them by hash once they grow, so lookups stay fast in level files with thousands of
// keys. The readers (asInt, asDouble, asBool, asString) never fail: they convert what can be
// converted the way the game's data has always been read, and return the given default
// otherwise.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PlistValue {
public:
    enum class Type { Null, Dict, Array, String, Integer, Real, Bool, Data, Date, Uid };
    using Bytes = std::vector<uint8_t>;
    using Entry = std::pair<std::string, PlistValue>;

    PlistValue();
    PlistValue(const char* s);
    PlistValue(std::string s);
    PlistValue(std::string_view s);
    PlistValue(int v);
    PlistValue(unsigned v);
    PlistValue(long v);
    PlistValue(long long v);
    // Values above INT64_MAX are kept as such (isLargeUnsigned), as plists store them.
    PlistValue(unsigned long v);
    PlistValue(unsigned long long v);
    PlistValue(double v);
    PlistValue(float v);
    PlistValue(bool v);

    static PlistValue dict();
    static PlistValue array();
    static PlistValue data(Bytes bytes);
    static PlistValue data(const void* bytes, size_t size);
    // Seconds since 2001-01-01 00:00:00 UTC.
    static PlistValue date(double secondsSince2001);
    static PlistValue uid(uint64_t n);

    PlistValue(const PlistValue& other);
    PlistValue(PlistValue&& other) noexcept;
    PlistValue& operator=(const PlistValue& other);
    PlistValue& operator=(PlistValue&& other) noexcept;
    ~PlistValue();

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isDict() const { return type_ == Type::Dict; }
    bool isArray() const { return type_ == Type::Array; }
    bool isString() const { return type_ == Type::String; }
    bool isInteger() const { return type_ == Type::Integer; }
    // An Integer from 2^63 to 2^64 - 1 (integerValue gives its bits, asInt64 saturates).
    bool isLargeUnsigned() const { return type_ == Type::Integer && largeUnsigned_; }
    bool isReal() const { return type_ == Type::Real; }
    bool isBool() const { return type_ == Type::Bool; }
    // Integers, reals and booleans are all numbers, as they are to the game's data.
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real || type_ == Type::Bool; }
    bool isData() const { return type_ == Type::Data; }
    bool isDate() const { return type_ == Type::Date; }
    bool isUid() const { return type_ == Type::Uid; }
    static const char* typeName(Type t);
    const char* typeName() const { return typeName(type_); }
    // The type name as a message puts it after "is" or "holds": "an array", "a dictionary", "data".
    static const char* typeNameWithArticle(Type t);
    const char* typeNameWithArticle() const { return typeNameWithArticle(type_); }

    // Tolerant readers.
    // asString: the text of a String; `def` for every other type.
    std::string asString(std::string_view def = {}) const;
    // asInt / asInt64: Integer; Real truncated toward zero; Bool 1/0; a String read like the
    // platform's intValue (leading blanks, optional sign, digits up to the first other char,
    // 0 when there are none; saturating). Non-finite or out-of-range reals give `def`; asInt
    // saturates Integers to the int range, asInt64 large unsigned ones to INT64_MAX.
    int asInt(int def = 0) const;
    int64_t asInt64(int64_t def = 0) const;
    // asDouble / asFloat: Integer, Real, Bool, or a String read like strtod (0 when no number).
    // Non-finite values (NaN, infinity) give `def`: outside data never feeds them to the game.
    double asDouble(double def = 0.0) const;
    float asFloat(float def = 0.0f) const;
    // asBool: Bool; numbers != 0; Strings read like the platform's boolValue: true when, after
    // blanks, an optional sign and leading zeros, the text starts with Y, y, T, t or 1-9
    // ("YES", "true", "1").
    bool asBool(bool def = false) const;

    // Exact accessors for the scalar types (return `def` when the type differs).
    const std::string& stringValue() const;  // empty string unless String
    Bytes dataValue() const;                 // empty unless Data
    const std::string& dataBytes() const;    // raw bytes of Data as a string (no copy)
    double dateValue(double def = 0.0) const;
    uint64_t uidValue(uint64_t def = 0) const;
    double realValue(double def = 0.0) const;  // Real only, NaN/inf kept
    int64_t integerValue(int64_t def = 0) const;  // Integer only (the bits of a large unsigned one)

    // Arrays. size() is also the number of entries of a dictionary; 0 for scalars.
    size_t size() const;
    bool empty() const { return size() == 0; }
    // Item i of an array; a shared Null value when out of range or not an array.
    const PlistValue& at(size_t i) const;
    PlistValue* mutableAt(size_t i);
    // Appends to an array (a Null value becomes an empty array first). Returns the new item.
    PlistValue& push(PlistValue value);
    // Makes room for `n` items of an array (a Null value becomes an empty array first), so that an
    // array whose length is known takes no more than it holds.
    void reserve(size_t n);
    // Items of an array in order (empty for other types).
    const std::vector<PlistValue>& items() const;

    // Dictionaries.
    // The value of `key`, or nullptr when absent or this is not a dictionary.
    const PlistValue* find(std::string_view key) const;
    PlistValue* findMutable(std::string_view key);
    // The value of `key`, or a shared Null value.
    const PlistValue& get(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Sets `key` (a Null value becomes an empty dictionary first). An existing key keeps its
    // place; a new key goes last. Returns the stored value.
    PlistValue& set(std::string_view key, PlistValue value);
    // Removes `key`; false when it was not there.
    bool erase(std::string_view key);
    // Entries in order (empty for other types).
    const std::vector<Entry>& entries() const;
    std::vector<std::string> keys() const;

    // Deep equality (reals compare with ==).
    bool operator==(const PlistValue& other) const;
    bool operator!=(const PlistValue& other) const { return !(*this == other); }

    // A Null value to hand out by reference.
    static const PlistValue& null();

private:
    struct Container;
    void makeContainer(Type t);
    void ensureIndex();

    Type type_ = Type::Null;
    union {
        int64_t int_;
        double real_;
        bool bool_;
        uint64_t uid_;
    } scalar_{0};
    bool largeUnsigned_ = false;  // Integer: int_ holds the bits of a value above INT64_MAX
    std::string str_;  // String text, or Data bytes
    std::unique_ptr<Container> box_;  // Array and Dict
};

namespace Plist {

enum class Format { Xml, Binary };

// Deepest nesting of dictionaries and arrays accepted by the readers and writers.
constexpr int kMaxDepth = 512;
// Largest XML property list read. The game's own files take a few megabytes; XML grows many times
// over in memory once read, so larger ones are refused before parsing. (Binary ones may take up to
// the 256 MB of any input.) Both formats also share one budget for the values they hold, charged
// as they are read: a file of nothing but tiny values is refused part way.
constexpr size_t kMaxXmlBytes = size_t(32) << 20;
// Largest archive UID written or read: a UID names an object of a keyed archive by a 32-bit index.
constexpr uint64_t kMaxUid = 0xFFFFFFFFu;

// Parses an XML or binary property list (chosen by the "bplist00" magic). Returns nothing on
// failure; the reason goes to *error when given, and to the log. Scalars are read exactly or the
// file is refused: integers from -2^63 to 2^64 - 1 (a wider one is not cut down), binary dates as
// their float64 seconds, XML dates as "YYYY-MM-DDTHH:MM:SSZ" of a real day and time.
std::optional<PlistValue> parse(const uint8_t* data, size_t size, std::string* error = nullptr);
std::optional<PlistValue> parse(std::string_view text, std::string* error = nullptr);
// As parse, but the reason goes to *error only, not to the log: for readers that refuse a file with
// one logged line of their own.
std::optional<PlistValue> parseQuietly(const uint8_t* data, size_t size, std::string* error);
// True when parse() would take `size` bytes: the readers' whole rule (size, nesting, budget),
// applied to a file before it is written so that no save is made that the next start refuses. A
// binary plist is checked without building its values; the reason goes to *why only.
bool readsBack(const uint8_t* data, size_t size, std::string* why);
// Largest property-list file readFile takes unless told otherwise: the bundle's largest holds
// under half a megabyte, the game's saves and replays some 11 MB at their bounds. Readers of files
// that may be larger pass their own limit.
constexpr uintmax_t kMaxFileBytes = uintmax_t(16) << 20;
// Reads and parses a file. A file over `maxBytes` (at most the 256 MB of any input), or an XML one
// over kMaxXmlBytes, is refused by its size before it is read.
std::optional<PlistValue> readFile(const std::filesystem::path& path, std::string* error = nullptr,
                                   uintmax_t maxBytes = kMaxFileBytes);

// Serialises a value tree. Empty on failure (a Null value inside, a UID over kMaxUid, nesting over
// kMaxDepth, or for XML a text holding a character XML 1.0 cannot carry: U+0001 to U+001F but tab,
// LF and CR, U+FFFE or U+FFFF), which is logged. Text (strings and keys) is written as UTF-8: bytes that are not
// valid UTF-8 become U+FFFD, and text ends at its first NUL byte. Binary keeps dates exactly; XML
// dates keep whole seconds (rounded down) of the years 1000 to 9999, the four-digit years their
// text holds. Dates that are not finite are written as 2001-01-01.
std::vector<uint8_t> toXml(const PlistValue& value);
std::vector<uint8_t> toBinary(const PlistValue& value);
// As toXml, with the reason of a refusal in *why instead of the log: for a writer that says in one
// line of its own what the refusal means for its file.
std::vector<uint8_t> toXml(const PlistValue& value, std::string* why);
// A text as the writers store it (as above), so a reader can take text as it will be written.
std::string writtenText(std::string_view text);
// Writes the value atomically (Files::writeAtomically) when readFile with the same `maxBytes` would
// take the file back: no larger than that, and within the readers' other bounds (readsBack). False
// on failure, with the reason in *error when given and in the log otherwise; the file written
// before then stays as it was.
bool writeFile(const std::filesystem::path& path, const PlistValue& value, Format format = Format::Xml,
               uintmax_t maxBytes = kMaxFileBytes, std::string* error = nullptr);

}  // namespace Plist
