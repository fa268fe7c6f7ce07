#pragma once
// Keyed archives: the object-graph format of the save and replay files. An archive is a binary
// plist dictionary {"$archiver": "NSKeyedArchiver", "$version": 100000, "$objects": [...],
// "$top": {key: UID}}. $objects[0] is "$null"; every other entry is a plain string or number, or
// a dictionary whose "$class" names a class record {"$classname", "$classes"}. Objects refer to
// each other by UID, so an object used in several places is stored once.
//
// In memory an archive is a graph of ArchiveObject nodes held by ArchiveRef (shared) pointers:
// plain values (string, number, data, date), arrays, sets, dictionaries, and objects of named
// classes with their encoded fields. Passing the same ArchiveRef twice shares the object; the
// decoder hands shared objects back as one node. Game classes write themselves with a
// KeyedEncoder (encodeWithCoder) and read themselves back with a KeyedDecoder (initWithCoder):
//
//   void LevelStat::encodeWithCoder(KeyedEncoder& coder) const {
//       coder.encodeInt("best", best);
//       coder.encodeObject("name", ArchiveObject::string(name));
//   }
//   bool LevelStat::initWithCoder(const KeyedDecoder& coder) {
//       best = coder.decodeIntForKey("best");
//       name = coder.decodeStringForKey("name");
//       return true;
//   }
//
// Reference cycles are refused in both directions (an object may not contain itself), so decoded
// graphs can be walked without guarding.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/PropertyList.h"

class ArchiveObject;
class KeyedEncoder;
using ArchiveRef = std::shared_ptr<ArchiveObject>;

// A game class that can be archived as a named class.
class Archivable {
public:
    virtual ~Archivable() = default;
    // The "$classname" written for this object.
    virtual std::string archiveClassName() const = 0;
    // The "$classes" chain, most derived first; by default {className, "NSObject"}.
    virtual std::vector<std::string> archiveClassChain() const;
    virtual void encodeWithCoder(KeyedEncoder& coder) const = 0;
};

// One encoded field of an object: an inline scalar (encodeInt, encodeBool, encodeDouble...) or a
// reference to another object (encodeObject; a null reference is "$null").
struct ArchiveField {
    std::string key;
    bool isObject = false;
    PlistValue value;   // inline scalar when !isObject
    ArchiveRef object;  // referenced object when isObject (may be null)
};

class ArchiveObject {
public:
    enum class Kind { Value, Array, Set, Dictionary, Object };

    // Plain values. Strings, numbers and data are stored in $objects as they are; a date is an
    // "NSDate" object with "NS.time".
    static ArchiveRef value(PlistValue v);
    static ArchiveRef string(std::string s) { return value(PlistValue(std::move(s))); }
    static ArchiveRef number(int64_t n) { return value(PlistValue(static_cast<long long>(n))); }
    static ArchiveRef number(double d) { return value(PlistValue(d)); }
    static ArchiveRef boolean(bool b) { return value(PlistValue(b)); }
    static ArchiveRef date(double secondsSince2001) { return value(PlistValue::date(secondsSince2001)); }
    static ArchiveRef data(PlistValue::Bytes bytes) { return value(PlistValue::data(std::move(bytes))); }

    // Containers; the class name is written as given (immutable and mutable forms both read).
    static ArchiveRef array(std::vector<ArchiveRef> items = {}, std::string className = "NSArray");
    static ArchiveRef set(std::vector<ArchiveRef> items = {}, std::string className = "NSSet");
    static ArchiveRef dictionary(std::string className = "NSDictionary");
    // A dictionary of `keys` and their `values`, taken as they are: for keys known to be distinct
    // (a map's), which setEntry would look up one by one.
    static ArchiveRef dictionary(std::vector<ArchiveRef> keys, std::vector<ArchiveRef> values,
                                 std::string className = "NSDictionary");
    // An object of a named class with no fields yet.
    static ArchiveRef object(std::string className, std::vector<std::string> classes = {});
    // Runs obj.encodeWithCoder into a new object node.
    static ArchiveRef encode(const Archivable& obj);

    Kind kind() const { return kind_; }
    bool isValue() const { return kind_ == Kind::Value; }
    bool isString() const { return kind_ == Kind::Value && value_.isString(); }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isSet() const { return kind_ == Kind::Set; }
    bool isDictionary() const { return kind_ == Kind::Dictionary; }
    bool isObject() const { return kind_ == Kind::Object; }

    // The class name as archived ("NSMutableDictionary", "SavedStats"; empty for plain values)
    // and the class chain.
    const std::string& className() const { return className_; }
    const std::vector<std::string>& classes() const { return classes_; }
    void setClassName(std::string name, std::vector<std::string> classes = {});

    // Plain values: the value (Null for other kinds) and its readers.
    const PlistValue& value() const { return value_; }
    std::string stringValue(std::string_view def = {}) const { return value_.asString(def); }

    // Arrays and sets: the items. Dictionaries: the values, in the same order as keys().
    const std::vector<ArchiveRef>& items() const { return items_; }
    const std::vector<ArchiveRef>& keys() const { return keys_; }
    size_t size() const { return items_.size(); }
    void add(ArchiveRef item);
    // Empties an array, set or dictionary.
    void clear();
    // Dictionaries: adds or replaces the entry for a string key; lookup by string key.
    void setEntry(std::string_view key, ArchiveRef value);
    void setEntry(ArchiveRef key, ArchiveRef value);
    ArchiveRef lookup(std::string_view key) const;

    // Objects (and the top level of an archive): the encoded fields in order.
    const std::vector<ArchiveField>& fields() const { return fields_; }
    const ArchiveField* field(std::string_view key) const;

private:
    friend class KeyedEncoder;
    friend class KeyedArchiveReader;
    explicit ArchiveObject(Kind k) : kind_(k) {}
    // Position of the first entry under a string key; keys_.size() when there is none.
    size_t entryIndex(std::string_view key) const;

    Kind kind_;
    std::string className_;
    std::vector<std::string> classes_;
    PlistValue value_;
    std::vector<ArchiveRef> items_;
    std::vector<ArchiveRef> keys_;
    std::vector<ArchiveField> fields_;
    // Dictionaries of 16 keys or more: a hash index from each string key to its first position in
    // keys_. The first lookup makes it; each later one first adds the keys appended since (the
    // index counts how many it holds), so filling or reading a large dictionary key by key stays
    // linear. It is made anew when keys_ has fewer keys than it holds, and clear() drops it.
    struct KeyIndex;
    mutable std::shared_ptr<KeyIndex> keyIndex_;
};

// Collects the fields of one object (or of the archive's top level).
class KeyedEncoder {
public:
    KeyedEncoder();
    explicit KeyedEncoder(ArchiveRef target);

    void encodeInt(std::string_view key, int64_t v);
    void encodeInt32(std::string_view key, int32_t v) { encodeInt(key, v); }
    void encodeInt64(std::string_view key, int64_t v) { encodeInt(key, v); }
    void encodeBool(std::string_view key, bool v);
    void encodeDouble(std::string_view key, double v);
    void encodeFloat(std::string_view key, float v) { encodeDouble(key, static_cast<double>(v)); }
    void encodeObject(std::string_view key, ArchiveRef object);
    void encodeObject(std::string_view key, const Archivable& object);
    void encodeString(std::string_view key, std::string s) { encodeObject(key, ArchiveObject::string(std::move(s))); }

    // The object being filled (an Object node).
    const ArchiveRef& target() const { return target_; }

private:
    ArchiveField& slot(std::string_view key);
    ArchiveRef target_;
};

// What a typed read found under its key.
enum class DecodeStatus {
    Ok,
    Missing,       // no value under the key (or "$null")
    TypeMismatch,  // a value of another type: read as if missing, never converted
};

// Reads the fields of one decoded object (or of the archive's top level).
//
// Typed reads take only values of their own type, inline or referenced: integer reads take plist
// integers (and reals that hold a whole number in range), float and double reads take integers and
// reals, bool reads take booleans, string reads take texts. Anything else (a number stored as a text,
// a text or a boolean where a number belongs, a number where a boolean belongs) is a type mismatch:
// the read answers the default, logs a warning and reports DecodeStatus::TypeMismatch through
// `status` so the caller can treat the key as missing or the file as damaged.
class KeyedDecoder {
public:
    explicit KeyedDecoder(ArchiveRef object);

    bool containsValueForKey(std::string_view key) const;
    // 0 / false / `def` when absent or mismatched.
    int decodeIntForKey(std::string_view key, DecodeStatus* status = nullptr) const;
    int32_t decodeInt32ForKey(std::string_view key, DecodeStatus* status = nullptr) const {
        return decodeIntForKey(key, status);
    }
    int64_t decodeInt64ForKey(std::string_view key, DecodeStatus* status = nullptr) const;
    bool decodeBoolForKey(std::string_view key, DecodeStatus* status = nullptr) const;
    double decodeDoubleForKey(std::string_view key, DecodeStatus* status = nullptr) const;
    float decodeFloatForKey(std::string_view key, DecodeStatus* status = nullptr) const;
    // The referenced object; null when absent or "$null". An inline scalar is handed out as a
    // plain value node.
    ArchiveRef decodeObjectForKey(std::string_view key) const;
    // The referenced string, or `def`.
    std::string decodeStringForKey(std::string_view key, std::string_view def = {},
                                   DecodeStatus* status = nullptr) const;

    const std::string& className() const;
    const ArchiveRef& object() const { return object_; }

private:
    const PlistValue* scalar(std::string_view key) const;
    // The scalar under `key` when `accepts` takes it; otherwise null, with the status set (and a
    // mismatch logged, naming `wanted`).
    template <class Accepts>
    const PlistValue* typed(std::string_view key, const char* wanted, Accepts accepts, DecodeStatus* status) const;
    ArchiveRef object_;
};

namespace KeyedArchive {

// Largest nesting of objects inside objects accepted by the encoder and the decoder.
constexpr int kMaxDepth = 512;

// Objects are decoded once however often they are referenced, but the game's readers walk the
// decoded graph as a tree, so a few shared objects referenced from many places (one list of points
// under every command of a replay) would make them build and check far more than the file holds.
// The decoder counts the objects such a walk reaches, a shared object once for every path to it
// (with the inline values of its fields and the names of its class chain), and refuses an archive
// that reaches more than this. Files without shared containers reach about as many objects as they
// store values and names; the largest recording the game keeps (ReplaySlotFiles::kMaxRecordedCommands
// commands and kMaxRecordedLocations hold locations) reaches well under this.
constexpr uint64_t kMaxReachedObjects = 16000000;

// No limit on the size of an encoded archive but the reader's.
constexpr uintmax_t kAnySize = UINTMAX_MAX;

// Encodes a top level (fields of `top`, usually made with a KeyedEncoder) into a binary plist.
// Empty on failure, with the reason in *error (or logged without `error`): a reference cycle,
// nesting over kMaxDepth, or an archive its reader would refuse: larger than `maxBytes` (the limit
// its file is read with: "it would take N bytes, more than the 16 MB the file may have"), or over
// the reader's other bounds (kMaxReachedObjects, and the property-list reader's budget for the
// values once read).
std::vector<uint8_t> archivedDataWithTop(const ArchiveRef& top, std::string* error = nullptr,
                                         uintmax_t maxBytes = kAnySize);
// Encodes `root` under the top-level key "root".
std::vector<uint8_t> archivedDataWithRootObject(const ArchiveRef& root, std::string* error = nullptr,
                                                uintmax_t maxBytes = kAnySize);
// Atomic writes to a file (Files::writeAtomically), of at most the size unarchive...WithFile reads.
bool archiveRootObject(const ArchiveRef& root, const std::filesystem::path& path, std::string* error = nullptr);
bool archiveTop(const ArchiveRef& top, const std::filesystem::path& path, std::string* error = nullptr);

// Decodes an archive (binary or XML plist; UIDs as UID values or {"CF$UID": n} dictionaries).
// The top level comes back as an Object node whose fields are the $top keys. Null with *error
// set (and logged) when the archive is malformed.
ArchiveRef unarchiveTopWithData(const uint8_t* data, size_t size, std::string* error = nullptr);
ArchiveRef unarchiveTopWithFile(const std::filesystem::path& path, std::string* error = nullptr);
ArchiveRef unarchiveTop(const PlistValue& archive, std::string* error = nullptr);
// The object under the top-level key "root"; null when malformed (with *error) or absent.
ArchiveRef unarchiveObjectWithData(const uint8_t* data, size_t size, std::string* error = nullptr);
ArchiveRef unarchiveObjectWithFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace KeyedArchive
