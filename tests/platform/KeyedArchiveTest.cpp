/*
 * Tests a keyed object archive by building graphs of ArchiveObject nodes, either directly or
 * through KeyedEncoder, writing them with KeyedArchive to property-list bytes or files, and
 * reading them back with KeyedArchive and KeyedDecoder. Several tests also parse the written bytes
 * as plain plists to check the stored layout ($archiver, $version, $objects, $top and UID
 * references). Others edit that layout or build archives by hand, as XML text from statArchive or
 * through HandMadeArchive, to check that damaged or oversized input is refused with an error text.
 * Shared nodes, meaning one node reached by several references, must come back as a single node.
 * Tests that expect refusals hold a QuietLog while they run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "support/HandMadeArchive.h"
#include "support/QuietLog.h"

namespace fs = std::filesystem;

namespace {

using testsupport::QuietLog;

// A game-style class that archives itself.
struct LevelStat : Archivable {
    // One member per archived key; encodeWithCoder and initWithCoder must use the same four key
    // strings or the values silently read back as zero.
    std::string name;
    int best = 0;
    double time = 0;
    bool done = false;

    LevelStat() = default;
    LevelStat(std::string n, int b, double t, bool d) : name(std::move(n)), best(b), time(t), done(d) {}
    // This name is stored in the object's class record in the archive, and KeyedDecoder::className
    // returns it after reading.
    std::string archiveClassName() const override { return "LevelStat"; }
    // Writes one keyed field per member, in a fixed order; the key names here are the contract
    // with initWithCoder and with the foreign fixture files.
    void encodeWithCoder(KeyedEncoder& coder) const override {
        coder.encodeString("name", name);
        coder.encodeInt("best", best);
        coder.encodeDouble("time", time);
        coder.encodeBool("done", done);
    }
    // Builds a fresh default object and fills every member from the decoder; a key that is absent
    // in the archive reads as a zero or empty value, so the member ends up zero or empty rather
    // than failing.
    static LevelStat initWithCoder(const KeyedDecoder& coder) {
        LevelStat s;
        s.name = coder.decodeStringForKey("name");
        s.best = coder.decodeIntForKey("best");
        s.time = coder.decodeDoubleForKey("time");
        s.done = coder.decodeBoolForKey("done");
        return s;
    }
};

// Parses the bytes as a property list; if parsing fails it returns a default PlistValue instead of
// dereferencing an empty result, so later queries in the tests run on an empty value.
PlistValue parsed(const std::vector<uint8_t>& bytes) {
    auto v = Plist::parse(bytes.data(), bytes.size());
    return v ? *v : PlistValue();
}

}  // namespace

// Round-trips a graph of containers, custom objects and scalars, then checks the stored layout and
// that a node referenced twice is stored once and read back as one node.
TEST(KeyedArchive, RoundTripsANestedGraphAndKeepsSharing) {
    LevelStat first{"level_1", 1234, 61.5, true};
    // The encoded node is kept in a variable so that the array and the "favourite" entry hold the
    // same ArchiveRef; the sharing checks further down depend on this.
    ArchiveRef shared = ArchiveObject::encode(first);

    // The explicit class name is what the reader reports back; without it the default container
    // class would be stored.
    ArchiveRef levels = ArchiveObject::array({}, "NSMutableArray");
    levels->add(shared);
    LevelStat second{"level_2", -1, 0.0, false};
    levels->add(ArchiveObject::encode(second));

    ArchiveRef root = ArchiveObject::dictionary("NSMutableDictionary");
    root->setEntry("levels", levels);
    root->setEntry("favourite", shared);
    // The set holds two strings in insertion order, and the read-back check expects "b" at index
    // 1.
    root->setEntry("tags", ArchiveObject::set({ArchiveObject::string("a"), ArchiveObject::string("b")}));
    // The date has a fractional part (.25), so the round trip must keep the double exactly.
    root->setEntry("created", ArchiveObject::date(600000000.25));
    root->setEntry("blob", ArchiveObject::data({0, 1, 2, 255}));
    // 1 << 40 is 1099511627776, beyond 32 bits, so the value only survives if it is stored and
    // read as a 64-bit integer.
    root->setEntry("big", ArchiveObject::number(int64_t(1) << 40));
    root->setEntry("ratio", ArchiveObject::number(0.75));
    // This text equals the "$null" marker at $objects[0]; the round trip checks that it comes back
    // as a string and not as a null reference.
    root->setEntry("null text", ArchiveObject::string("$null"));
    // A plain plist dictionary, serialised to XML and parsed again, is wrapped as a value node;
    // after reading, it comes back as an archive dictionary whose "list" is an archive array.
    root->setEntry("plain", ArchiveObject::value(parsed(Plist::toXml([] {
        PlistValue d = PlistValue::dict();
        d.set("x", 1);
        d.set("list", PlistValue::array());
        return d;
    }()))));

    std::string error;
    // On failure the returned vector is empty and the error text explains why; the assertion
    // prints that text.
    auto bytes = KeyedArchive::archivedDataWithRootObject(root, &error);
    ASSERT_FALSE(bytes.empty()) << error;

    // The layout other readers expect.
    PlistValue archive = parsed(bytes);
    EXPECT_EQ(archive.get("$archiver").stringValue(), "NSKeyedArchiver");
    // 100000 is the format version value that the writer stores and that readers of this layout
    // check.
    EXPECT_EQ(archive.get("$version").asInt(), 100000);
    // Slot 0 of $objects always holds the "$null" placeholder, so UID 0 stands for a null
    // reference.
    EXPECT_EQ(archive.get("$objects").at(0).stringValue(), "$null");
    const PlistValue& rootRef = archive.get("$top").get("root");
    ASSERT_TRUE(rootRef.isUid());
    // Follows the chain from $top.root to the root's record, then from its $class UID to the class
    // record that holds $classname and $classes.
    const PlistValue& rootRec = archive.get("$objects").at(rootRef.uidValue());
    const PlistValue& rootClass = archive.get("$objects").at(rootRec.get("$class").uidValue());
    EXPECT_EQ(rootClass.get("$classname").stringValue(), "NSMutableDictionary");
    // $classes lists the class chain with the most specific class first, so index 1 is the parent
    // class.
    EXPECT_EQ(rootClass.get("$classes").at(1).stringValue(), "NSDictionary");
    // The shared record is stored once.
    int levelRecords = 0;
    // Records that hold a "best" key are LevelStat records: there are two, even though the first
    // LevelStat is referenced from both "levels" and "favourite".
    for (const auto& o : archive.get("$objects").items())
        if (o.isDict() && o.contains("best")) ++levelRecords;
    EXPECT_EQ(levelRecords, 2);

    ArchiveRef back = KeyedArchive::unarchiveObjectWithData(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(back) << error;
    ASSERT_TRUE(back->isDictionary());
    EXPECT_EQ(back->className(), "NSMutableDictionary");
    ArchiveRef backLevels = back->lookup("levels");
    ASSERT_TRUE(backLevels && backLevels->isArray());
    ASSERT_EQ(backLevels->size(), 2u);
    // This compares pointers: the shared record must decode to the very same node object, not to
    // an equal copy.
    EXPECT_EQ(backLevels->items()[0], back->lookup("favourite"));  // one node, as written
    // KeyedDecoder wraps one node and reads its keyed fields; initWithCoder rebuilds the struct
    // from it.
    LevelStat a = LevelStat::initWithCoder(KeyedDecoder(backLevels->items()[0]));
    LevelStat b = LevelStat::initWithCoder(KeyedDecoder(backLevels->items()[1]));
    EXPECT_EQ(KeyedDecoder(backLevels->items()[0]).className(), "LevelStat");
    EXPECT_EQ(a.name, "level_1");
    EXPECT_EQ(a.best, 1234);
    EXPECT_EQ(a.time, 61.5);
    EXPECT_TRUE(a.done);
    EXPECT_EQ(b.best, -1);
    EXPECT_FALSE(b.done);
    ArchiveRef tags = back->lookup("tags");
    ASSERT_TRUE(tags && tags->isSet());
    EXPECT_EQ(tags->items()[1]->stringValue(), "b");
    EXPECT_EQ(back->lookup("created")->value().dateValue(), 600000000.25);
    EXPECT_EQ(back->lookup("blob")->value().dataValue(), (PlistValue::Bytes{0, 1, 2, 255}));
    EXPECT_EQ(back->lookup("big")->value().asInt64(), int64_t(1) << 40);
    EXPECT_EQ(back->lookup("ratio")->value().asDouble(), 0.75);
    // Reading back "$null" as text shows that the reader tells a string object apart from the UID
    // 0 null reference.
    EXPECT_EQ(back->lookup("null text")->stringValue(), "$null");
    ArchiveRef plain = back->lookup("plain");
    ASSERT_TRUE(plain && plain->isDictionary());
    EXPECT_EQ(plain->lookup("x")->value().asInt(), 1);
    // The empty plist array set on the plain dictionary comes back as an archive array, not as a
    // raw value.
    EXPECT_TRUE(plain->lookup("list")->isArray());
}

// Covers the top-level key form, where fields sit directly under $top, as well as file I/O, stored
// nulls versus absent keys, and a field whose key looks like an archive key.
TEST(KeyedArchive, TopLevelKeysFilesAndDollarKeys) {
    // The directory name includes the process id so that parallel test runs do not share files;
    // the directory is removed at the end of the test.
    fs::path dir = fs::temp_directory_path() / ("zent-archive-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // An encoder made without a target creates its own node, which target() returns; archiveTop
    // writes that node's fields as the $top keys themselves rather than under "root".
    KeyedEncoder top;
    top.encodeObject("known_tile_states", ArchiveObject::array({ArchiveObject::number(int64_t(3))}));
    top.encodeInt("count", 7);
    // A stored null differs from an absent key: containsValueForKey is true for it, and
    // decodeObjectForKey returns nullptr.
    top.encodeObject("missing", nullptr);
    ArchiveRef odd = ArchiveObject::object("Odd");
    // The field "$class" is stored next to the record's own $class UID; the checks below show that
    // the class stays "Odd" and the field still reads 5.
    KeyedEncoder(odd).encodeInt("$class", 5);  // a field that looks like the archive's own key
    top.encodeObject("odd", odd);
    ASSERT_TRUE(KeyedArchive::archiveTop(top.target(), dir / "tiles.data"));

    std::string error;
    ArchiveRef back = KeyedArchive::unarchiveTopWithFile(dir / "tiles.data", &error);
    ASSERT_TRUE(back) << error;
    KeyedDecoder d(back);
    EXPECT_TRUE(d.containsValueForKey("count"));
    EXPECT_TRUE(d.containsValueForKey("missing"));
    EXPECT_FALSE(d.containsValueForKey("nothing"));
    EXPECT_EQ(d.decodeIntForKey("count"), 7);
    EXPECT_EQ(d.decodeObjectForKey("missing"), nullptr);
    EXPECT_EQ(d.decodeObjectForKey("known_tile_states")->items()[0]->value().asInt(), 3);
    ArchiveRef backOdd = d.decodeObjectForKey("odd");
    ASSERT_TRUE(backOdd);
    EXPECT_EQ(backOdd->className(), "Odd");
    EXPECT_EQ(KeyedDecoder(backOdd).decodeIntForKey("$class"), 5);
    // Absent keys read as zero values.
    EXPECT_EQ(d.decodeIntForKey("nothing"), 0);
    // The second argument is the default that is returned when the key is absent.
    EXPECT_EQ(d.decodeStringForKey("nothing", "dflt"), "dflt");

    // archiveRootObject stores the node under the "root" key of $top, and unarchiveObjectWithFile
    // returns that node.
    ASSERT_TRUE(KeyedArchive::archiveRootObject(ArchiveObject::string("hello"), dir / "root.data"));
    ArchiveRef root = KeyedArchive::unarchiveObjectWithFile(dir / "root.data", &error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->stringValue(), "hello");

    QuietLog quiet;
    // Reading a missing file fails, and the error text names the path so that a log shows which
    // file was missing.
    EXPECT_FALSE(KeyedArchive::unarchiveObjectWithFile(dir / "absent.data", &error));
    EXPECT_NE(error.find("absent.data"), std::string::npos);
    fs::remove_all(dir);
}

// Reads the same archive from fixture files in binary and XML plist form, made by another writer,
// located through the ZENT_SOURCE_DIR build definition.
TEST(KeyedArchive, DecodesArchivesFromAnotherWriter) {
    for (const char* name : {"foreign_archive.bplist", "foreign_archive.xml"}) {
        SCOPED_TRACE(name);
        fs::path p = fs::path(ZENT_SOURCE_DIR) / "tests/platform/fixtures" / name;
        std::string error;
        ArchiveRef root = KeyedArchive::unarchiveObjectWithFile(p, &error);
        ASSERT_TRUE(root) << error;
        ASSERT_TRUE(root->isDictionary());
        EXPECT_EQ(root->className(), "NSMutableDictionary");
        // classes() returns the whole stored chain, most specific class first.
        EXPECT_EQ(root->classes(), (std::vector<std::string>{"NSMutableDictionary", "NSDictionary", "NSObject"}));

        ArchiveRef levels = root->lookup("levels");
        ASSERT_TRUE(levels && levels->isArray());
        ASSERT_EQ(levels->size(), 2u);
        // The fixture references one LevelStat record from two places; the reader must give back
        // one node for both.
        EXPECT_EQ(levels->items()[0], root->lookup("favourite"));
        KeyedDecoder first(levels->items()[0]);
        EXPECT_EQ(first.className(), "LevelStat");
        EXPECT_EQ(first.decodeIntForKey("best"), 1234);
        EXPECT_EQ(first.decodeDoubleForKey("time"), 61.5);
        EXPECT_TRUE(first.decodeBoolForKey("done"));
        EXPECT_EQ(first.decodeStringForKey("name"), "level_1");
        // A field whose key starts with "$" in a foreign file is read like any other field.
        EXPECT_EQ(first.decodeIntForKey("$weird"), 3);
        KeyedDecoder second(levels->items()[1]);
        EXPECT_EQ(second.decodeIntForKey("best"), -1);
        EXPECT_FALSE(second.decodeBoolForKey("done"));

        ArchiveRef tags = root->lookup("tags");
        ASSERT_TRUE(tags && tags->isSet());
        ASSERT_EQ(tags->size(), 2u);
        EXPECT_EQ(tags->items()[0]->stringValue(), "level_1");
        // The foreign file stores the name text once and references it from both the set and the
        // LevelStat record, so both read back as the same node.
        EXPECT_EQ(tags->items()[0], first.decodeObjectForKey("name"));  // the same string object
        // XML dates hold whole seconds only; this one comes from an NS.time real, kept exactly.
        EXPECT_EQ(root->lookup("created")->value().dateValue(), 600000000.25);
        // In the XML fixture the ampersand is written as an entity; both formats must read back
        // the same text.
        EXPECT_EQ(root->lookup("title")->stringValue(), "Slime & co.");
        EXPECT_EQ(root->lookup("blob")->value().dataValue(), (PlistValue::Bytes{0, 1, 2, 255}));
        EXPECT_TRUE(root->lookup("enabled")->value().asBool());
    }
}

// The writer rejects graphs that the reader would reject, and leaves the output empty: cycles,
// nulls inside containers, and nesting deeper than KeyedArchive::kMaxDepth.
TEST(KeyedArchive, EncoderRefusesWhatCannotBeRead) {
    QuietLog quiet;
    std::string error;
    // An array that holds itself.
    ArchiveRef loop = ArchiveObject::array();
    // An array that holds itself would never end when walked as a tree; the writer must notice
    // this and report "cycle".
    loop->add(loop);
    EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(loop, &error).empty());
    EXPECT_NE(error.find("cycle"), std::string::npos);
    loop->clear();  // break the cycle so the test does not leak

    // Nulls inside containers.
    ArchiveRef holes = ArchiveObject::array({ArchiveObject::string("a"), nullptr});
    EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(holes, &error).empty());

    // Chains deeper than the decoder accepts.
    ArchiveRef deep = ArchiveObject::array();
    ArchiveRef cur = deep;
    // Nesting reaches kMaxDepth + 5 levels below the root, past the limit that the reader
    // enforces.
    for (int i = 0; i < KeyedArchive::kMaxDepth + 5; ++i) {
        ArchiveRef next = ArchiveObject::array();
        cur->add(next);
        cur = next;
    }
    EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(deep, &error).empty());
}

TEST(KeyedArchive, RejectsCorruptArchives) {
    QuietLog quiet;
    // A small valid archive as a plist tree, and mutations of it.
    const PlistValue good = [] {
        ArchiveRef root = ArchiveObject::dictionary("NSMutableDictionary");
        root->setEntry("list", ArchiveObject::array({ArchiveObject::string("x")}, "NSMutableArray"));
        root->setEntry("stat", ArchiveObject::object("LevelStat"));
        // No error pointer is passed here, so the error text is not captured for this known-good
        // build.
        auto bytes = KeyedArchive::archivedDataWithRootObject(root);
        return *Plist::parse(bytes.data(), bytes.size());
    }();
    // Index of the first object whose class is `name`.
    auto indexOf = [&](const PlistValue& a, const char* name) -> size_t {
        const auto& objs = a.get("$objects").items();
        for (size_t i = 0; i < objs.size(); ++i) {
            const PlistValue* c = objs[i].find("$class");
            // Assumes that every $class is a valid UID, which holds for the good archive that the
            // lookups are always run on.
            if (c && objs[c->uidValue()].get("$classname").stringValue() == name) return i;
        }
        return 0;
    };
    using Edit = std::function<void(PlistValue&)>;
    // Returns a mutable reference into a copy's $objects array; the edits run before anything else
    // changes the copy, so indices found in good still match.
    auto objectAt = [](PlistValue& a, size_t i) -> PlistValue& { return *a.findMutable("$objects")->mutableAt(i); };
    // Indices come from the untouched good archive, so the lookup works even when an earlier step
    // of the same edit has damaged the copy's class records.
    auto dictRec = [&](PlistValue& a) -> PlistValue& { return objectAt(a, indexOf(good, "NSMutableDictionary")); };
    struct Case {
        const char* name;
        Edit edit;
    } cases[] = {
        {"root is not a dictionary", [](PlistValue& a) { a = PlistValue::array(); }},
        {"missing $objects", [](PlistValue& a) { a.erase("$objects"); }},
        {"missing $top", [](PlistValue& a) { a.erase("$top"); }},
        {"$objects not an array", [](PlistValue& a) { a.set("$objects", "x"); }},
        {"$top not a dictionary", [](PlistValue& a) { a.set("$top", 1); }},
        {"other archiver", [](PlistValue& a) { a.set("$archiver", "SomethingElse"); }},
        {"top UID out of range", [](PlistValue& a) { a.findMutable("$top")->set("root", PlistValue::uid(9999)); }},
        {"NS.keys not an array", [&](PlistValue& a) { dictRec(a).set("NS.keys", "k"); }},
        {"NS.objects missing", [&](PlistValue& a) { dictRec(a).erase("NS.objects"); }},
        {"key and object counts differ",
         [&](PlistValue& a) { dictRec(a).findMutable("NS.objects")->push(PlistValue::uid(1)); }},
        {"reference that is not a UID", [&](PlistValue& a) { dictRec(a).findMutable("NS.keys")->push(5); }},
        {"null inside a container",
         [&](PlistValue& a) { *dictRec(a).findMutable("NS.objects")->mutableAt(0) = PlistValue::uid(0); }},
        {"dictionary contains itself",
         [&](PlistValue& a) {
             *dictRec(a).findMutable("NS.objects")->mutableAt(0) =
                 PlistValue::uid(indexOf(good, "NSMutableDictionary"));
         }},
        {"array contains its parent",
         [&](PlistValue& a) {
             PlistValue& arr = objectAt(a, indexOf(good, "NSMutableArray"));
             *arr.findMutable("NS.objects")->mutableAt(0) = PlistValue::uid(indexOf(good, "NSMutableDictionary"));
         }},
        {"missing $class", [&](PlistValue& a) { objectAt(a, indexOf(good, "LevelStat")).erase("$class"); }},
        {"$class out of range",
         [&](PlistValue& a) { objectAt(a, indexOf(good, "LevelStat")).set("$class", PlistValue::uid(500)); }},
        {"$class points at a string",
         [&](PlistValue& a) { objectAt(a, indexOf(good, "LevelStat")).set("$class", PlistValue::uid(0)); }},
        {"class name missing",
         [&](PlistValue& a) {
             size_t c = objectAt(a, indexOf(good, "LevelStat")).get("$class").uidValue();
             objectAt(a, c).erase("$classname");
         }},
        {"$classes not an array",
         [&](PlistValue& a) {
             size_t c = objectAt(a, indexOf(good, "LevelStat")).get("$class").uidValue();
             objectAt(a, c).set("$classes", 3);
         }},
        {"object that is an array",
         [&](PlistValue& a) { objectAt(a, indexOf(good, "LevelStat")) = PlistValue::array(); }},
        {"NSString without text",
         [&](PlistValue& a) {
             size_t c = objectAt(a, indexOf(good, "LevelStat")).get("$class").uidValue();
             objectAt(a, c).set("$classname", "NSString");
         }},
        {"NSDate without time",
         [&](PlistValue& a) {
             size_t c = objectAt(a, indexOf(good, "LevelStat")).get("$class").uidValue();
             objectAt(a, c).set("$classname", "NSDate");
         }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so one mutation cannot hide or cause the failure of
        // another.
        PlistValue a = good;
        c.edit(a);
        // Every mutation is tested in both binary and XML encodings; the non-empty check shows
        // that the plist layer accepted the tree, so the refusal must come from the archive
        // reader.
        for (auto bytes : {Plist::toBinary(a), Plist::toXml(a)}) {
            std::string error;
            ASSERT_FALSE(bytes.empty()) << c.name;
            // The reader must return null and must set an error text for each corrupt form, never
            // accept it silently.
            EXPECT_FALSE(KeyedArchive::unarchiveTopWithData(bytes.data(), bytes.size(), &error)) << c.name;
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
    // Damaged files.
    auto bytes = Plist::toBinary(good);
    // Truncations cover empty input, only the 8-byte header, half the file, and all but the last
    // byte.
    for (size_t cut : {size_t(0), size_t(8), bytes.size() / 2, bytes.size() - 1}) {
        std::string error;
        EXPECT_FALSE(KeyedArchive::unarchiveTopWithData(bytes.data(), cut, &error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    // A long chain of objects, each holding the next, is refused instead of recursing.
    PlistValue chain = good;
    PlistValue& objs = *chain.findMutable("$objects");
    size_t arrayClass = objectAt(chain, indexOf(good, "NSMutableArray")).get("$class").uidValue();
    // start is the index that the first appended record will take, so record i refers to index
    // start + i + 1.
    size_t start = objs.size();
    for (size_t i = 0; i < 5000; ++i) {
        PlistValue rec = PlistValue::dict();
        rec.set("$class", PlistValue::uid(arrayClass));
        PlistValue list = PlistValue::array();
        // The last record gets an empty NS.objects list, so the chain ends cleanly and its depth
        // is the only thing wrong.
        if (i + 1 < 5000) list.push(PlistValue::uid(start + i + 1));
        rec.set("NS.objects", list);
        objs.push(rec);
    }
    chain.findMutable("$top")->set("root", PlistValue::uid(start));
    auto chainBytes = Plist::toBinary(chain);
    std::string error;
    EXPECT_FALSE(KeyedArchive::unarchiveTopWithData(chainBytes.data(), chainBytes.size(), &error));
    EXPECT_NE(error.find("deep"), std::string::npos);

    // The unmodified archive is accepted.
    auto ok = Plist::toBinary(good);
    // A control case: the unedited archive must load, which shows the edits and not the base are
    // what cause the refusals.
    EXPECT_TRUE(KeyedArchive::unarchiveObjectWithData(ok.data(), ok.size()));
}

namespace {

// An XML archive whose top level holds one object of class "Stat" with the given fields.
std::string statArchive(const std::string& fields, const std::string& extraObjects = "") {
    // Builds objects 0 ($null), 1 (the Stat record with the given fields spliced in) and 2 (its
    // class record), and sets $top.root to UID 1; any extraObjects start at index 3.
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>
<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>
<key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
<key>$objects</key><array><string>$null</string>
<dict><key>$class</key><dict><key>CF$UID</key><integer>2</integer></dict>)" +
           fields + R"(</dict>
<dict><key>$classname</key><string>Stat</string><key>$classes</key><array><string>Stat</string><string>NSObject</string></array></dict>
)" + extraObjects + "</array></dict></plist>";
}

// The reader takes raw bytes and accepts XML text as well as binary, so the string is passed as
// bytes unchanged.
ArchiveRef unarchive(const std::string& xml, std::string* error) {
    return KeyedArchive::unarchiveObjectWithData(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), error);
}

}  // namespace

// Text in a file need not be well-formed: a byte that is not UTF-8 reads as U+FFFD and a NUL ends
// the text, as the writer stores it, so what is read compares and sorts as it will be written.
// Keys that read the same once cleaned keep the first.
TEST(KeyedArchive, TextReadsAsTheWriterStoresIt) {
    // Each "~X" marker in a name, key or text is later overwritten in the binary bytes, so that
    // one damaged byte lands in each kind of text the reader handles.
    ArchiveRef root = ArchiveObject::object("Cl~G");
    KeyedEncoder coder(root);
    coder.encodeInt("k~B", 5);
    coder.encodeString("name", "nm~A");
    coder.encodeString("cut", "cut~F");
    coder.encodeObject("set", ArchiveObject::set({ArchiveObject::string("s~C")}));
    ArchiveRef dict = ArchiveObject::dictionary();
    dict->setEntry("d~E", ArchiveObject::number(int64_t(1)));
    coder.encodeObject("dict", dict);
    PlistValue archive = parsed(KeyedArchive::archivedDataWithRootObject(root));
    // "note" is stored inline in $top as a string, not as a UID, so inline text goes through the
    // same cleaning.
    archive.findMutable("$top")->set("note", "t~H");  // an inline text
    PlistValue& record = *archive.findMutable("$objects")->mutableAt(archive.get("$top").get("root").uidValue());
    // Adds a key that already equals what "k~B" reads as once cleaned; after reading, only one key
    // with that text may remain.
    record.set("k\xEF\xBF\xBD" "B", 6);  // the cleaned form of "k~B", spelt out
    std::vector<uint8_t> bytes = Plist::toBinary(archive);
    // Binary plists store plain-ASCII text as it is: the marked bytes become a stray UTF-8 lead
    // byte, or a NUL for "~F".
    for (const char* mark : {"~A", "~B", "~C", "~E", "~F", "~G", "~H"}) {
        // std::search finds the first occurrence of each two-byte marker; every marker appears
        // only once in the file, so exactly the intended text is damaged.
        auto at = std::search(bytes.begin(), bytes.end(), mark, mark + 2);
        ASSERT_NE(at, bytes.end()) << mark;
        *at = mark[1] == 'F' ? 0x00 : 0xCC;
    }

    const std::string bad = "\xEF\xBF\xBD";
    std::string error;
    ArchiveRef top = KeyedArchive::unarchiveTopWithData(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(top) << error;
    ASSERT_TRUE(top->field("note"));
    EXPECT_EQ(top->field("note")->value.stringValue(), "t" + bad + "H");
    ArchiveRef back = top->field("root")->object;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->className(), "Cl" + bad + "G");
    KeyedDecoder d(back);
    EXPECT_EQ(d.decodeStringForKey("name"), "nm" + bad + "A");
    // The NUL byte put in place of "~F" ends the text, so "cut~F" reads as "cut".
    EXPECT_EQ(d.decodeStringForKey("cut"), "cut");
    EXPECT_EQ(d.decodeObjectForKey("set")->items().at(0)->stringValue(), "s" + bad + "C");
    EXPECT_EQ(d.decodeObjectForKey("dict")->keys().at(0)->stringValue(), "d" + bad + "E");
    int sameKey = 0;
    // Counts the fields whose key is the cleaned "k~B"; duplicates made by cleaning must have been
    // merged to one.
    for (const auto& f : back->fields()) sameKey += f.key == "k" + bad + "B";
    EXPECT_EQ(sameKey, 1);

    // Written and read again, every text is what was read the first time.
    std::vector<uint8_t> again = KeyedArchive::archivedDataWithTop(top, &error);
    ASSERT_FALSE(again.empty()) << error;
    ArchiveRef top2 = KeyedArchive::unarchiveTopWithData(again.data(), again.size(), &error);
    ASSERT_TRUE(top2) << error;
    EXPECT_EQ(KeyedArchive::archivedDataWithTop(top2), again);
    ArchiveRef back2 = top2->field("root")->object;
    EXPECT_EQ(back2->className(), back->className());
    ASSERT_EQ(back2->fields().size(), back->fields().size());
    // Field keys come back in the same order, so sorting and comparing cleaned text agrees between
    // the reader and the writer.
    for (size_t i = 0; i < back->fields().size(); ++i) EXPECT_EQ(back2->fields()[i].key, back->fields()[i].key);
    EXPECT_EQ(KeyedDecoder(back2).decodeStringForKey("name"), d.decodeStringForKey("name"));
    EXPECT_EQ(top2->field("note")->value.stringValue(), top->field("note")->value.stringValue());
}

// Typed reads report through DecodeStatus whether the stored value had the requested type; a
// mismatch returns zero like a missing key.
TEST(KeyedArchive, TypedReadsReportValuesOfAnotherType) {
    QuietLog quiet;
    enum Read { Int, Int64, Float, Double, Bool, String };
    struct Case {
        const char* name;
        const char* field;  // the value stored under "v"
        Read read;
        DecodeStatus expect;
    };
    // Whole reals such as 40.0 read as int but 2.5 does not; numeric text never converts to a
    // number, and integers never read as bool.
    const Case cases[] = {
        {"integer as int", "<integer>40</integer>", Int, DecodeStatus::Ok},
        {"whole real as int", "<real>40</real>", Int, DecodeStatus::Ok},
        {"integer as double", "<integer>40</integer>", Double, DecodeStatus::Ok},
        {"real as float", "<real>2.5</real>", Float, DecodeStatus::Ok},
        {"boolean as bool", "<true/>", Bool, DecodeStatus::Ok},
        {"text as string", "<string>40</string>", String, DecodeStatus::Ok},
        {"number stored as text, int read", "<string>40</string>", Int, DecodeStatus::TypeMismatch},
        {"number stored as text, int64 read", "<string>40</string>", Int64, DecodeStatus::TypeMismatch},
        {"number stored as text, float read", "<string>4.5</string>", Float, DecodeStatus::TypeMismatch},
        {"number stored as text, double read", "<string>4.5</string>", Double, DecodeStatus::TypeMismatch},
        {"fractional real as int", "<real>2.5</real>", Int, DecodeStatus::TypeMismatch},
        {"text stored as number", "<integer>7</integer>", String, DecodeStatus::TypeMismatch},
        {"bool stored as number", "<integer>1</integer>", Bool, DecodeStatus::TypeMismatch},
        {"number stored as bool", "<true/>", Int, DecodeStatus::TypeMismatch},
        {"bool stored as text", "<string>YES</string>", Bool, DecodeStatus::TypeMismatch},
        {"object where a number belongs", "<dict><key>CF$UID</key><integer>3</integer></dict>", Int,
         DecodeStatus::TypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Objects 3 and 4: an empty array and its class, for the case that refers to an object.
        const std::string emptyArray =
            R"(<dict><key>$class</key><dict><key>CF$UID</key><integer>4</integer></dict><key>NS.objects</key><array/></dict>)"
            R"(<dict><key>$classname</key><string>NSArray</string><key>$classes</key><array><string>NSArray</string><string>NSObject</string></array></dict>)";
        ArchiveRef root = unarchive(statArchive(std::string("<key>v</key>") + c.field, emptyArray), &error);
        ASSERT_TRUE(root) << error;
        KeyedDecoder d(root);
        // The status starts as Missing, so an Ok result proves that the decoder wrote it.
        DecodeStatus status = DecodeStatus::Missing;
        double got = 0;
        switch (c.read) {
        case Int: got = d.decodeIntForKey("v", &status); break;
        case Int64: got = static_cast<double>(d.decodeInt64ForKey("v", &status)); break;
        case Float: got = d.decodeFloatForKey("v", &status); break;
        case Double: got = d.decodeDoubleForKey("v", &status); break;
        case Bool: got = d.decodeBoolForKey("v", &status); break;
        // A string read maps to 1 when the result is non-empty and 0 when empty, so that the
        // shared zero check below also covers text.
        case String: got = d.decodeStringForKey("v", "", &status).empty() ? 0 : 1; break;
        }
        EXPECT_EQ(status, c.expect);
        if (c.expect == DecodeStatus::TypeMismatch) { EXPECT_EQ(got, 0) << "a mismatch reads as missing"; }
        // Preset to Ok, so seeing Missing afterwards proves that an absent key sets the status.
        DecodeStatus absent = DecodeStatus::Ok;
        EXPECT_EQ(d.decodeIntForKey("nothing", &absent), 0);
        EXPECT_EQ(absent, DecodeStatus::Missing);
    }
}

// An NSData record may hold its bytes directly or, as here, through an NS.data UID that points at
// a separate data object (index 5); either way it reads as a value node.
TEST(KeyedArchive, DataObjectsTakeTheirBytesInlineOrByReference) {
    const std::string dataClass =
        R"(<dict><key>$classname</key><string>NSData</string><key>$classes</key><array><string>NSData</string><string>NSObject</string></array></dict>)";
    // Objects 3 and 4: a data object whose NS.data refers to object 5, the bytes themselves.
    std::string byReference = statArchive(
        "<key>blob</key><dict><key>CF$UID</key><integer>3</integer></dict>",
        R"(<dict><key>$class</key><dict><key>CF$UID</key><integer>4</integer></dict><key>NS.data</key><dict><key>CF$UID</key><integer>5</integer></dict></dict>)" +
            dataClass + "<data>AAEC/w==</data>");
    std::string error;
    ArchiveRef root = unarchive(byReference, &error);
    ASSERT_TRUE(root) << error;
    ArchiveRef blob = KeyedDecoder(root).decodeObjectForKey("blob");
    ASSERT_TRUE(blob && blob->isValue());
    EXPECT_EQ(blob->value().dataValue(), (PlistValue::Bytes{0, 1, 2, 255}));

    // A reference to something other than bytes is a damaged archive.
    QuietLog quiet;
    // The same layout with object 5 holding text: the reader must refuse it and say "other than
    // bytes".
    std::string bad = statArchive(
        "<key>blob</key><dict><key>CF$UID</key><integer>3</integer></dict>",
        R"(<dict><key>$class</key><dict><key>CF$UID</key><integer>4</integer></dict><key>NS.data</key><dict><key>CF$UID</key><integer>5</integer></dict></dict>)" +
            dataClass + "<string>not bytes</string>");
    error.clear();
    EXPECT_FALSE(unarchive(bad, &error));
    EXPECT_NE(error.find("other than bytes"), std::string::npos) << error;
}

// Each object is decoded once however often it is referenced, and a graph whose references would
// make more objects than the reader's budget, walked as a tree, is refused whole; the writer refuses
// to make such a file with the same reason. A chain of n arrays that each hold the next one twice
// (each array with its two class names) makes 2^(n+2) - 3 objects from n + 1 stored ones.
TEST(KeyedArchive, SharedObjectsAreDecodedOnceAndTheirMultiplicationIsBounded) {
    QuietLog quiet;
    // Each step wraps the previous node twice in a new array, so n arrays and one leaf are stored
    // as n + 1 objects but walk as a tree of 2^(n+2) - 3 objects. For n = 1 that is 1 array + 2
    // class names + 2 leaves = 5.
    auto chain = [](int arrays) {
        ArchiveRef next = ArchiveObject::string("leaf");
        for (int i = 0; i < arrays; ++i) next = ArchiveObject::array({next, next});
        return next;
    };
    // 2^23 - 3 objects (and the top): within the budget. The nodes are shared, not copied.
    std::vector<uint8_t> within = KeyedArchive::archivedDataWithRootObject(chain(21));
    std::string error;
    ArchiveRef root = KeyedArchive::unarchiveObjectWithData(within.data(), within.size(), &error);
    ASSERT_TRUE(root) << error;
    ArchiveRef node = root;
    // Walks down the 21 levels, checking at each one that both items are the same node pointer, so
    // the reader did not copy the shared children.
    for (int depth = 0; depth < 21; ++depth) {
        ASSERT_TRUE(node && node->isArray() && node->size() == 2u) << depth;
        ASSERT_EQ(node->items()[0], node->items()[1]) << depth;
        node = node->items()[0];
    }
    EXPECT_EQ(node->stringValue(), "leaf");

    // 2^24 - 3 objects: over it. The writer does not make the file; the same file made by hand is
    // refused with one line.
    EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(chain(22), &error).empty());
    EXPECT_NE(error.find("referenced so often"), std::string::npos) << error;
    // HandMadeArchive builds records directly, with no writer checks: classRecord and add return
    // $objects indices, list makes an array record, and bytes(root) writes the file.
    testsupport::HandMadeArchive hand;
    const uint64_t arrayClass = hand.classRecord({"NSArray", "NSObject"});
    uint64_t next = hand.add(PlistValue("leaf"));
    for (int i = 0; i < 22; ++i) next = hand.add(testsupport::HandMadeArchive::list(arrayClass, {next, next}));
    std::vector<uint8_t> over = hand.bytes(next);
    // The hand-made file stays under 4000 bytes, so the refusal is caused by how far the
    // references expand and not by file size.
    EXPECT_LT(over.size(), 4000u);
    error.clear();
    EXPECT_FALSE(KeyedArchive::unarchiveObjectWithData(over.data(), over.size(), &error));
    EXPECT_NE(error.find("referenced so often"), std::string::npos) << error;
    // The refusal must be a single line, even though it concerns millions of would-be objects.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    // Dictionaries and object fields count the same way: 2000 references to one array of 8100
    // numbers.
    ArchiveRef shared = ArchiveObject::array({});
    for (int i = 0; i < 8100; ++i) shared->add(ArchiveObject::number(int64_t(i)));
    ArchiveRef dict = ArchiveObject::dictionary();
    ArchiveRef holder = ArchiveObject::object("Holder");
    KeyedEncoder coder(holder);
    for (int i = 0; i < 2000; ++i) {
        dict->setEntry("k" + std::to_string(i), shared);
        coder.encodeObject("f" + std::to_string(i), shared);
    }
    // Both containers are refused by the writer, and the error must name the same reason.
    for (const ArchiveRef& big : {dict, holder}) {
        error.clear();
        EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(big, &error).empty()) << big->className();
        EXPECT_NE(error.find("referenced so often"), std::string::npos) << error;
    }
    // The same by hand: one array of 8100 numbers under 2000 keys of a dictionary, and under 2000
    // fields of an object.
    using testsupport::HandMadeArchive;
    HandMadeArchive common;
    std::vector<uint64_t> numbers;
    // The shared numbers and array are built once in common, and each block below copies it, so
    // the array has the same index in both files.
    for (int i = 0; i < 8100; ++i) numbers.push_back(common.add(PlistValue(i)));
    const uint64_t array = common.add(HandMadeArchive::list(common.classRecord({"NSArray", "NSObject"}), numbers));
    {
        HandMadeArchive a = common;
        std::vector<uint64_t> keys;
        for (int i = 0; i < 2000; ++i) keys.push_back(a.add(PlistValue("k" + std::to_string(i))));
        // The dictionary starts as a list record whose NS.objects holds 2000 copies of the array
        // UID; setting NS.keys then makes it a dictionary of 2000 keys.
        PlistValue d = HandMadeArchive::list(a.classRecord({"NSDictionary", "NSObject"}), std::vector<uint64_t>(2000, array));
        d.set("NS.keys", HandMadeArchive::refs(keys));
        std::vector<uint8_t> bytes = a.bytes(a.add(std::move(d)));
        error.clear();
        EXPECT_FALSE(KeyedArchive::unarchiveObjectWithData(bytes.data(), bytes.size(), &error));
        EXPECT_NE(error.find("referenced so often"), std::string::npos) << error;
    }
    {
        HandMadeArchive a = common;
        PlistValue h = HandMadeArchive::object(a.classRecord({"Holder", "NSObject"}));
        // Each of the 2000 fields stores a UID of the same array, so the object's fields count
        // like dictionary entries.
        for (int i = 0; i < 2000; ++i) h.set("f" + std::to_string(i), PlistValue::uid(array));
        std::vector<uint8_t> bytes = a.bytes(a.add(std::move(h)));
        error.clear();
        EXPECT_FALSE(KeyedArchive::unarchiveObjectWithData(bytes.data(), bytes.size(), &error));
        EXPECT_NE(error.find("referenced so often"), std::string::npos) << error;
    }
}

// What a save must pass is the reader's whole rule, not its size alone: an archive of few bytes
// whose values would take more memory than the property-list reader allows once read (every
// reference to one shared object costs a value of its own) is not written, and says why.
TEST(KeyedArchive, TheWriterRefusesWhatTheReaderWouldRefuseForItsMemory) {
    QuietLog quiet;
    // 2.2 million references to one text: some 7 MB of file, over 128 MB of values once read, and
    // well under the reader's count of reached objects.
    ArchiveRef name = ArchiveObject::string("a name");
    // 2.2 million copies of one ArchiveRef: the writer stores the text once, but each reference
    // would become its own value when the plist is read.
    std::vector<ArchiveRef> items(2200000, name);
    std::string error;
    std::vector<uint8_t> bytes = KeyedArchive::archivedDataWithRootObject(ArchiveObject::array(std::move(items)), &error);
    EXPECT_TRUE(bytes.empty());
    // The error quotes the reader's plist limit, showing that the writer ran the reader's own
    // check on its output.
    EXPECT_NE(error.find("the reader would refuse it: binary plist expands to too much data"), std::string::npos)
        << error;
    // A tenth of it is written, and reads back whole with one node for the shared text.
    std::vector<ArchiveRef> fewer(220000, name);
    // 220000 references stay within that limit, and the reader gives back one shared node, so the
    // front and back elements are the same pointer.
    bytes = KeyedArchive::archivedDataWithRootObject(ArchiveObject::array(std::move(fewer)), &error);
    ASSERT_FALSE(bytes.empty()) << error;
    ArchiveRef back = KeyedArchive::unarchiveObjectWithData(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(back && back->size() == 220000u) << error;
    EXPECT_EQ(back->items().front(), back->items().back());
}

// Equal texts are one object in the file however many nodes hold them, and one node once read:
// a set of names and a dictionary keyed by the same names take each name once.
TEST(KeyedArchive, EqualTextsAreWrittenOnceAndReadAsOneNode) {
    // Each call makes 50 new string nodes, so the two sets hold equal texts in distinct nodes, and
    // the dictionary keys repeat the same texts.
    auto names = [](const char* prefix) {
        std::vector<ArchiveRef> out;
        for (int i = 0; i < 50; ++i) out.push_back(ArchiveObject::string(std::string(prefix) + std::to_string(i)));
        return out;
    };
    ArchiveRef dict = ArchiveObject::dictionary();
    for (int i = 0; i < 50; ++i) dict->setEntry("level_" + std::to_string(i), ArchiveObject::number(int64_t(i)));
    ArchiveRef root = ArchiveObject::array({ArchiveObject::set(names("level_")), ArchiveObject::set(names("level_")), dict});
    std::vector<uint8_t> bytes = KeyedArchive::archivedDataWithRootObject(root);
    ASSERT_FALSE(bytes.empty());
    auto plist = Plist::parse(bytes.data(), bytes.size());
    ASSERT_TRUE(plist);
    int copies = 0;
    // Only one "level_7" string exists in $objects, although three distinct nodes carried that
    // text.
    for (const PlistValue& o : plist->get("$objects").items()) copies += o.stringValue() == "level_7";
    EXPECT_EQ(copies, 1);

    std::string error;
    ArchiveRef back = KeyedArchive::unarchiveObjectWithData(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(back && back->size() == 3u) << error;
    // After reading, the same text in two sets and in a dictionary key is one node, which pointer
    // equality confirms.
    EXPECT_EQ(back->items()[0]->items()[7], back->items()[1]->items()[7]);
    EXPECT_EQ(back->items()[0]->items()[7], back->items()[2]->keys()[7]);
    EXPECT_EQ(back->items()[0]->items()[7]->stringValue(), "level_7");

    // A file that holds a name once for every container (as older saves were written) reads as one
    // node a name too.
    testsupport::HandMadeArchive hand;
    const uint64_t arrayClass = hand.classRecord({"NSArray", "NSObject"});
    // Two separate records with equal text, written without the writer's merging; the reader still
    // merges them into one node.
    const uint64_t first = hand.add(PlistValue("level_7")), second = hand.add(PlistValue("level_7"));
    std::vector<uint8_t> older = hand.bytes(hand.add(testsupport::HandMadeArchive::list(arrayClass, {first, second})));
    back = KeyedArchive::unarchiveObjectWithData(older.data(), older.size(), &error);
    ASSERT_TRUE(back && back->size() == 2u) << error;
    EXPECT_EQ(back->items()[0], back->items()[1]);
}

// Large dictionaries are filled and read key by key through an index: replacing keeps an entry's
// place, and of keys that repeat (a file may hold them) the first is the one found.
TEST(KeyedArchive, LargeDictionariesKeepTheirEntryRules) {
    // A 1000-entry dictionary exercises the keyed index: replacing keeps the first position, and
    // keys of different types stay distinct.
    ArchiveRef dict = ArchiveObject::dictionary("NSMutableDictionary");
    for (int i = 0; i < 1000; ++i) dict->setEntry("k" + std::to_string(i), ArchiveObject::number(int64_t(i)));
    // The number 5 is a key of its own and does not match the string "5", which the lookup below
    // shows.
    dict->setEntry(ArchiveObject::number(int64_t(5)), ArchiveObject::string("number key"));
    // Replaces k0, k7, up to k994 (143 keys) with negated values; each keeps its place, so the
    // size stays 1001.
    for (int i = 0; i < 1000; i += 7) dict->setEntry("k" + std::to_string(i), ArchiveObject::number(int64_t(-i)));
    ASSERT_EQ(dict->size(), 1001u);
    for (int i = 0; i < 1000; ++i) {
        ArchiveRef v = dict->lookup("k" + std::to_string(i));
        ASSERT_TRUE(v) << i;
        EXPECT_EQ(v->value().integerValue(), i % 7 == 0 ? -i : i) << i;
        EXPECT_EQ(dict->keys()[size_t(i)]->stringValue(), "k" + std::to_string(i)) << "in the order first set";
    }
    EXPECT_FALSE(dict->lookup("k1000"));
    EXPECT_FALSE(dict->lookup("5"));

    // The same key written twice by another writer: the first entry is found and replaced.
    PlistValue archive = parsed(KeyedArchive::archivedDataWithRootObject(dict));
    PlistValue& objects = *archive.findMutable("$objects");
    // Only the dictionary record has NS.keys; it gets a second "k3" key at the end, paired with
    // the object stored at index 0.
    for (size_t i = 0; i < objects.size(); ++i) {
        PlistValue& rec = *objects.mutableAt(i);
        if (!rec.find("NS.keys")) continue;
        rec.findMutable("NS.keys")->push(rec.get("NS.keys").at(3));  // "k3" again, last
        rec.findMutable("NS.objects")->push(rec.get("NS.objects").at(0));
    }
    std::string error;
    // unarchiveTop takes an already parsed plist tree, so the edited archive does not need to be
    // serialised again.
    ArchiveRef top = KeyedArchive::unarchiveTop(archive, &error);
    ASSERT_TRUE(top) << error;
    ArchiveRef back = KeyedDecoder(top).decodeObjectForKey("root");
    ASSERT_EQ(back->size(), 1002u);
    // With "k3" twice, lookup finds the first entry, which holds 3 because 3 is not a multiple of
    // 7.
    EXPECT_EQ(back->lookup("k3")->value().integerValue(), 3);
    // Setting "k3" replaces the first entry at index 3, and the duplicate at index 1001 keeps the
    // value 0 that was copied from k0 (set to -0).
    back->setEntry("k3", ArchiveObject::number(int64_t(33)));
    EXPECT_EQ(back->items()[3]->value().integerValue(), 33);
    EXPECT_EQ(back->items()[1001]->value().integerValue(), 0);
    // After clear the index must be emptied too: "k3" is no longer found, and setting it again
    // gives a working entry.
    back->clear();
    EXPECT_FALSE(back->lookup("k3"));
    back->setEntry("k3", ArchiveObject::number(int64_t(1)));
    EXPECT_EQ(back->lookup("k3")->value().integerValue(), 1);
}

// A set of more names than two-byte object references can name (the saved progress's shape)
// reads back whole: references and offsets widen, names and their order are kept.
TEST(KeyedArchive, ArchivesMoreObjectsThanShortReferencesName) {
    // 70000 names plus their records push the object count past what two-byte references can name.
    std::vector<ArchiveRef> names;
    for (int i = 0; i < 70000; ++i) names.push_back(ArchiveObject::string("level_" + std::to_string(i) + "_gold_goal"));
    ArchiveRef root = ArchiveObject::object("SavedStats");
    KeyedEncoder coder(root);
    coder.encodeObject("finishedGoldGoals", ArchiveObject::set(std::move(names), "NSMutableSet"));
    std::string error;
    const auto bytes = KeyedArchive::archivedDataWithRootObject(root, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    ASSERT_GT(bytes.size(), 32u);
    // The last 32 bytes are the binary plist trailer, and its byte at offset 7 is the object
    // reference width, which must have widened to 3 bytes.
    EXPECT_EQ(bytes[bytes.size() - 32 + 7], 3);  // reference width: 140 000 objects and more
    ArchiveRef back = KeyedArchive::unarchiveObjectWithData(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(back) << error;
    ArchiveRef set = KeyedDecoder(back).decodeObjectForKey("finishedGoldGoals");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->size(), 70000u);
    EXPECT_EQ(set->items().front()->stringValue(), "level_0_gold_goal");
    // Index 65536 is just past the range of two-byte references; the name there shows that wide
    // references resolve correctly and keep order.
    EXPECT_EQ(set->items()[65536]->stringValue(), "level_65536_gold_goal");
    EXPECT_EQ(set->items().back()->stringValue(), "level_69999_gold_goal");
}
