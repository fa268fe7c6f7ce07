#include "platform/KeyedArchive.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PlistInternal.h"

// ---------------------------------------------------------------------------------------------
// Nodes

std::vector<std::string> Archivable::archiveClassChain() const { return {archiveClassName(), "NSObject"}; }

ArchiveRef ArchiveObject::value(PlistValue v) {
    // Plist containers become archive containers, so a plain value tree can be archived as is.
    if (v.isArray()) {
        ArchiveRef a = array();
        for (const auto& item : v.items()) a->add(value(item));
        return a;
    }
    if (v.isDict()) {
        ArchiveRef d = dictionary();
        for (const auto& [k, item] : v.entries()) d->setEntry(k, value(item));
        return d;
    }
    if (v.isUid()) v = PlistValue(static_cast<long long>(v.uidValue()));
    ArchiveRef r(new ArchiveObject(Kind::Value));
    r->value_ = std::move(v);
    return r;
}

ArchiveRef ArchiveObject::array(std::vector<ArchiveRef> items, std::string className) {
    ArchiveRef r(new ArchiveObject(Kind::Array));
    r->items_ = std::move(items);
    r->setClassName(std::move(className));
    return r;
}

ArchiveRef ArchiveObject::set(std::vector<ArchiveRef> items, std::string className) {
    ArchiveRef r(new ArchiveObject(Kind::Set));
    r->items_ = std::move(items);
    r->setClassName(std::move(className));
    return r;
}

ArchiveRef ArchiveObject::dictionary(std::string className) {
    ArchiveRef r(new ArchiveObject(Kind::Dictionary));
    r->setClassName(std::move(className));
    return r;
}

ArchiveRef ArchiveObject::dictionary(std::vector<ArchiveRef> keys, std::vector<ArchiveRef> values,
                                     std::string className) {
    ArchiveRef r = dictionary(std::move(className));
    r->keys_ = std::move(keys);
    r->items_ = std::move(values);
    return r;
}

ArchiveRef ArchiveObject::object(std::string className, std::vector<std::string> classes) {
    ArchiveRef r(new ArchiveObject(Kind::Object));
    r->setClassName(std::move(className), std::move(classes));
    return r;
}

ArchiveRef ArchiveObject::encode(const Archivable& obj) {
    ArchiveRef r = object(obj.archiveClassName(), obj.archiveClassChain());
    KeyedEncoder coder(r);
    obj.encodeWithCoder(coder);
    return r;
}

namespace {
// The chain the platform writes for its own classes.
std::vector<std::string> defaultChain(const std::string& name) {
    auto pair = [&](const char* base) { return std::vector<std::string>{name, base, "NSObject"}; };
    if (name == "NSMutableArray") return pair("NSArray");
    if (name == "NSMutableDictionary") return pair("NSDictionary");
    if (name == "NSMutableSet") return pair("NSSet");
    if (name == "NSMutableString") return pair("NSString");
    if (name == "NSMutableData") return pair("NSData");
    return {name, "NSObject"};
}
}  // namespace

void ArchiveObject::setClassName(std::string name, std::vector<std::string> classes) {
    className_ = std::move(name);
    classes_ = classes.empty() ? defaultChain(className_) : std::move(classes);
}

void ArchiveObject::add(ArchiveRef item) { items_.push_back(std::move(item)); }

void ArchiveObject::clear() {
    items_.clear();
    keys_.clear();
    keyIndex_.reset();
}

namespace {
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// Dictionaries below this size are searched key by key.
constexpr size_t kKeyIndexThreshold = 16;
}  // namespace

struct ArchiveObject::KeyIndex {
    // Views into the key nodes, which the dictionary holds for as long as the index lives (keys are
    // only appended, and clear() drops the index with them).
    std::unordered_map<std::string_view, size_t, KeyHash, std::equal_to<>> first;
    size_t indexed = 0;
};

size_t ArchiveObject::entryIndex(std::string_view key) const {
    auto matches = [&](size_t i) { return keys_[i] && keys_[i]->isString() && keys_[i]->value_.stringValue() == key; };
    if (keys_.size() < kKeyIndexThreshold) {
        for (size_t i = 0; i < keys_.size(); ++i)
            if (matches(i)) return i;
        return keys_.size();
    }
    if (!keyIndex_ || keyIndex_->indexed > keys_.size()) keyIndex_ = std::make_shared<KeyIndex>();
    KeyIndex& index = *keyIndex_;
    for (; index.indexed < keys_.size(); ++index.indexed) {
        const ArchiveRef& k = keys_[index.indexed];
        if (k && k->isString()) index.first.emplace(k->value_.stringValue(), index.indexed);
    }
    auto it = index.first.find(key);
    return it == index.first.end() ? keys_.size() : it->second;
}

void ArchiveObject::setEntry(std::string_view key, ArchiveRef v) {
    if (size_t i = entryIndex(key); i < keys_.size()) {
        items_[i] = std::move(v);
        return;
    }
    keys_.push_back(string(std::string(key)));
    items_.push_back(std::move(v));
}

void ArchiveObject::setEntry(ArchiveRef key, ArchiveRef v) {
    if (key && key->isString()) {
        if (size_t i = entryIndex(key->value_.stringValue()); i < keys_.size()) {
            items_[i] = std::move(v);
            return;
        }
    }
    // The key node itself is kept: a name that is a key here and an item elsewhere stays one node.
    keys_.push_back(std::move(key));
    items_.push_back(std::move(v));
}

ArchiveRef ArchiveObject::lookup(std::string_view key) const {
    size_t i = entryIndex(key);
    return i < keys_.size() && i < items_.size() ? items_[i] : nullptr;
}

const ArchiveField* ArchiveObject::field(std::string_view key) const {
    for (const auto& f : fields_)
        if (f.key == key) return &f;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Encoder and decoder of fields

KeyedEncoder::KeyedEncoder() : target_(ArchiveObject::object("")) {}
KeyedEncoder::KeyedEncoder(ArchiveRef target) : target_(target ? std::move(target) : ArchiveObject::object("")) {}

ArchiveField& KeyedEncoder::slot(std::string_view key) {
    for (auto& f : target_->fields_)
        if (f.key == key) return f;
    target_->fields_.push_back(ArchiveField{std::string(key), false, {}, nullptr});
    return target_->fields_.back();
}

void KeyedEncoder::encodeInt(std::string_view key, int64_t v) {
    auto& f = slot(key);
    f.isObject = false;
    f.value = PlistValue(static_cast<long long>(v));
    f.object = nullptr;
}
void KeyedEncoder::encodeBool(std::string_view key, bool v) {
    auto& f = slot(key);
    f.isObject = false;
    f.value = PlistValue(v);
    f.object = nullptr;
}
void KeyedEncoder::encodeDouble(std::string_view key, double v) {
    auto& f = slot(key);
    f.isObject = false;
    f.value = PlistValue(v);
    f.object = nullptr;
}
void KeyedEncoder::encodeObject(std::string_view key, ArchiveRef object) {
    auto& f = slot(key);
    f.isObject = true;
    f.value = PlistValue();
    f.object = std::move(object);
}
void KeyedEncoder::encodeObject(std::string_view key, const Archivable& object) {
    encodeObject(key, ArchiveObject::encode(object));
}

KeyedDecoder::KeyedDecoder(ArchiveRef object) : object_(std::move(object)) {}

const PlistValue* KeyedDecoder::scalar(std::string_view key) const {
    if (!object_) return nullptr;
    const ArchiveField* f = object_->field(key);
    if (!f) return nullptr;
    if (!f->isObject) return &f->value;
    if (f->object && f->object->isValue()) return &f->object->value();
    return nullptr;
}

bool KeyedDecoder::containsValueForKey(std::string_view key) const {
    return object_ && object_->field(key) != nullptr;
}
template <class Accepts>
const PlistValue* KeyedDecoder::typed(std::string_view key, const char* wanted, Accepts accepts,
                                      DecodeStatus* status) const {
    const PlistValue* v = scalar(key);
    DecodeStatus found = DecodeStatus::Ok;
    if (!v || v->isNull()) {
        // A referenced object that is not a plain value (an array, a class object) is a mismatch too.
        const ArchiveField* f = object_ ? object_->field(key) : nullptr;
        found = f && f->isObject && f->object ? DecodeStatus::TypeMismatch : DecodeStatus::Missing;
        if (found == DecodeStatus::TypeMismatch)
            zlog::warn("archive: \"{}\" holds an object where {} belongs; read as missing", key, wanted);
        v = nullptr;
    } else if (!accepts(*v)) {
        zlog::warn("archive: \"{}\" holds {} where {} belongs; read as missing", key, v->typeNameWithArticle(), wanted);
        found = DecodeStatus::TypeMismatch;
        v = nullptr;
    }
    if (status) *status = found;
    return v;
}

namespace {
bool isWholeReal(const PlistValue& v, double lo, double hi) {
    if (!v.isReal()) return false;
    double d = v.realValue();
    return std::isfinite(d) && d == std::trunc(d) && d >= lo && d <= hi;
}
bool isNumber(const PlistValue& v) { return v.isInteger() || v.isReal(); }
}  // namespace

int KeyedDecoder::decodeIntForKey(std::string_view key, DecodeStatus* status) const {
    const PlistValue* v = typed(key, "an integer", [](const PlistValue& p) {
        return p.isInteger() || isWholeReal(p, -2147483648.0, 2147483647.0);
    }, status);
    return v ? v->asInt(0) : 0;
}
int64_t KeyedDecoder::decodeInt64ForKey(std::string_view key, DecodeStatus* status) const {
    const PlistValue* v = typed(key, "an integer", [](const PlistValue& p) {
        return p.isInteger() || isWholeReal(p, -9.2233720368547758e18, 9.2233720368547748e18);
    }, status);
    return v ? v->asInt64(0) : 0;
}
bool KeyedDecoder::decodeBoolForKey(std::string_view key, DecodeStatus* status) const {
    const PlistValue* v = typed(key, "a boolean", [](const PlistValue& p) { return p.isBool(); }, status);
    return v ? v->asBool(false) : false;
}
double KeyedDecoder::decodeDoubleForKey(std::string_view key, DecodeStatus* status) const {
    const PlistValue* v = typed(key, "a number", isNumber, status);
    return v ? v->asDouble(0.0) : 0.0;
}
float KeyedDecoder::decodeFloatForKey(std::string_view key, DecodeStatus* status) const {
    const PlistValue* v = typed(key, "a number", isNumber, status);
    return v ? v->asFloat(0.0f) : 0.0f;
}
ArchiveRef KeyedDecoder::decodeObjectForKey(std::string_view key) const {
    if (!object_) return nullptr;
    const ArchiveField* f = object_->field(key);
    if (!f) return nullptr;
    if (f->isObject) return f->object;
    return f->value.isNull() ? nullptr : ArchiveObject::value(f->value);
}
std::string KeyedDecoder::decodeStringForKey(std::string_view key, std::string_view def, DecodeStatus* status) const {
    const PlistValue* v = typed(key, "a text", [](const PlistValue& p) { return p.isString(); }, status);
    return v ? v->stringValue() : std::string(def);
}
const std::string& KeyedDecoder::className() const {
    static const std::string empty;
    return object_ ? object_->className() : empty;
}

// ---------------------------------------------------------------------------------------------
// Archive writer

namespace {

constexpr int64_t kArchiveVersion = 100000;

// Field keys that begin with '$' are written with one more '$' so they never clash with the
// archive's own "$class"; the reader strips it again.
std::string escapeKey(const std::string& key) { return !key.empty() && key[0] == '$' ? "$" + key : key; }
std::string unescapeKey(const std::string& key) {
    return key.size() >= 2 && key[0] == '$' && key[1] == '$' ? key.substr(1) : key;
}

// The objects a reader's walk reaches in a field's inline value: the value, and every item of a
// container. Inline values count toward the reader's budget too: readers look up fields by key and
// convert inline containers each time they ask for them.
uint64_t inlineNodes(const PlistValue& v) {
    uint64_t n = 1;
    for (const auto& item : v.items()) n += inlineNodes(item);
    for (const auto& entry : v.entries()) n += inlineNodes(entry.second);
    return n;
}

// Adds counts of reached objects without wrapping: past the reader's limit the exact figure no
// longer matters.
uint64_t addReached(uint64_t a, uint64_t b) { return std::min(a + std::min(b, KeyedArchive::kMaxReachedObjects + 1), KeyedArchive::kMaxReachedObjects + 1); }

// Turns an object graph into the archive's $objects and $top, written into the binary plist as
// each object is made (the archive of a large store holds no second tree of its values). Every
// node is written once however often it is referenced, and equal texts are one object too (a set
// of names and a dictionary keyed by the same names refer to one copy of each), so a store read
// from a file is written back in about the bytes it was read from. The writer counts the objects
// the reader's walk will reach (a shared object once for every path to it, as KeyedArchiveReader
// counts them), so that an archive the reader would refuse for it is never written.
class Writer {
public:
    Writer() : root_(file_.placeContainer(true)) { objects_.push_back(scalar(PlistValue("$null"), 3)); }

    bool encodeTop(const ArchiveObject& top, std::vector<uint8_t>& out) {
        PlistValue topDict = PlistValue::dict();
        uint64_t reached = 1;
        for (const auto& f : top.fields()) {
            if (f.isObject) {
                uint64_t uid = 0, below = 0;
                if (!encode(f.object.get(), 1, uid, below)) return false;
                reached = addReached(reached, below);
                topDict.set(escapeKey(f.key), PlistValue::uid(uid));
            } else if (!f.value.isNull()) {
                reached = addReached(reached, inlineNodes(f.value));
                topDict.set(escapeKey(f.key), f.value);
            }
        }
        if (reached > KeyedArchive::kMaxReachedObjects)
            return fail(fmt::format("its objects are referenced so often that reading them would make more than {} "
                                    "objects",
                                    KeyedArchive::kMaxReachedObjects));
        const uint64_t objects = file_.placeContainer(false);
        file_.fill(objects, objects_);
        uint64_t topIndex = 0;
        if (!add(topDict, 2, topIndex)) return false;
        file_.fill(root_, {file_.key("$version"), file_.key("$archiver"), file_.key("$top"), file_.key("$objects"),
                           scalar(PlistValue(static_cast<long long>(kArchiveVersion)), 2),
                           scalar(PlistValue("NSKeyedArchiver"), 2), topIndex, objects});
        out = file_.finish();
        return true;
    }

    std::string error;

private:
    bool fail(std::string m) {
        error = std::move(m);
        return false;
    }

    // A value written whole into the file at nesting `depth` (the archive's dictionary is 1).
    bool add(const PlistValue& v, int depth, uint64_t& index) {
        std::string why;
        if (!file_.add(v, depth, index, why)) return fail(why);
        return true;
    }
    // A scalar, which cannot fail to be written.
    uint64_t scalar(const PlistValue& v, int depth) {
        uint64_t index = 0;
        add(v, depth, index);
        return index;
    }
    uint64_t uidRef(uint64_t uid) { return scalar(PlistValue::uid(uid), 4); }

    uint64_t classUid(const std::string& name, const std::vector<std::string>& chain) {
        std::string key = name;
        for (const auto& c : chain) key += '\n' + c;
        auto it = classes_.find(key);
        if (it != classes_.end()) return it->second;
        PlistValue record = PlistValue::dict();
        PlistValue list = PlistValue::array();
        for (const auto& c : chain) list.push(c);
        record.set("$classes", std::move(list));
        record.set("$classname", name);
        uint64_t index = 0;
        add(record, 3, index);  // a class record of texts: nothing in it can fail
        const uint64_t uid = objects_.size();
        objects_.push_back(index);
        classes_.emplace(std::move(key), uid);
        return uid;
    }

    // The references of a container record's list, as an array in the file.
    bool refList(const std::vector<ArchiveRef>& list, int depth, const char* what, uint64_t& array, uint64_t& reached) {
        std::vector<uint64_t> refs;
        refs.reserve(list.size());
        for (const auto& item : list) {
            if (!item) return fail(fmt::format("{} holds a null object", what));
            uint64_t uid = 0, below = 0;
            if (!encode(item.get(), depth, uid, below)) return false;
            reached = addReached(reached, below);
            refs.push_back(uidRef(uid));
        }
        array = file_.placeContainer(false);
        file_.fill(array, refs);
        return true;
    }

    // Writes `o` (once) and gives its uid and the objects a reader's walk through it reaches.
    bool encode(const ArchiveObject* o, int depth, uint64_t& uid, uint64_t& reached) {
        reached = 0;
        if (!o || (o->isValue() && o->value().isNull())) {
            uid = 0;
            return true;
        }
        if (auto it = uids_.find(o); it != uids_.end()) {
            if (open_.count(o)) return fail("the object graph contains a reference cycle");
            uid = it->second;
            reached = reachedOf_[uid];
            return true;
        }
        if (o->isString()) {
            if (auto it = strings_.find(o->value().stringValue()); it != strings_.end()) {
                uid = it->second;
                reached = 1;
                return true;
            }
        }
        if (depth > KeyedArchive::kMaxDepth) return fail("the object graph is nested too deeply");
        uid = objects_.size();
        objects_.push_back(0);  // the record's place in the file, set below
        uids_.emplace(o, uid);
        if (o->isString()) strings_.emplace(o->value().stringValue(), uid);
        open_.insert(o);
        uint64_t index = 0;
        // The object itself and the names of its class chain, which the reader copies into it.
        reached = 1;
        if (!o->isValue()) reached += o->classes().size();
        switch (o->kind()) {
        case ArchiveObject::Kind::Value: {
            const PlistValue& v = o->value();
            if (v.isDate()) {
                static const std::vector<std::string> kDateChain{"NSDate", "NSObject"};
                PlistValue rec = PlistValue::dict();
                rec.set("$class", PlistValue::uid(classUid("NSDate", kDateChain)));
                rec.set("NS.time", v.dateValue());
                reached += kDateChain.size();
                if (!add(rec, 3, index)) return false;
            } else if (!add(v, 3, index)) {
                return false;
            }
            break;
        }
        case ArchiveObject::Kind::Array:
        case ArchiveObject::Kind::Set: {
            uint64_t list = 0;
            if (!refList(o->items(), depth + 1, o->isSet() ? "a set" : "an array", list, reached)) return false;
            index = file_.placeContainer(true);
            file_.fill(index, {file_.key("$class"), file_.key("NS.objects"),
                               uidRef(classUid(o->className(), o->classes())), list});
            break;
        }
        case ArchiveObject::Kind::Dictionary: {
            uint64_t keys = 0, values = 0;
            if (!refList(o->keys(), depth + 1, "a dictionary key", keys, reached)) return false;
            if (!refList(o->items(), depth + 1, "a dictionary", values, reached)) return false;
            index = file_.placeContainer(true);
            file_.fill(index, {file_.key("$class"), file_.key("NS.keys"), file_.key("NS.objects"),
                               uidRef(classUid(o->className(), o->classes())), keys, values});
            break;
        }
        case ArchiveObject::Kind::Object: {
            if (o->className().empty()) return fail("an object has no class name");
            PlistValue rec = PlistValue::dict();
            for (const auto& f : o->fields()) {
                if (f.isObject) {
                    uint64_t child = 0, below = 0;
                    if (!encode(f.object.get(), depth + 1, child, below)) return false;
                    reached = addReached(reached, below);
                    rec.set(escapeKey(f.key), PlistValue::uid(child));
                } else if (!f.value.isNull()) {
                    reached = addReached(reached, inlineNodes(f.value));
                    rec.set(escapeKey(f.key), f.value);
                }
            }
            rec.set("$class", PlistValue::uid(classUid(o->className(), o->classes())));
            if (!add(rec, 3, index)) return false;
            break;
        }
        }
        objects_[uid] = index;
        if (reachedOf_.size() <= uid) reachedOf_.resize(uid + 1, 0);
        reachedOf_[uid] = reached;
        open_.erase(o);
        return true;
    }

    Plist::detail::BinaryBuilder file_;
    const uint64_t root_;            // the archive's dictionary, the file's top object
    std::vector<uint64_t> objects_;  // by uid: the object's place in the file
    std::unordered_map<const ArchiveObject*, uint64_t> uids_;
    // Texts already written, by their text (views into the nodes, which outlive the writer).
    std::unordered_map<std::string_view, uint64_t> strings_;
    std::vector<uint64_t> reachedOf_;  // by uid: what a reader's walk through the object reaches
    std::unordered_set<const ArchiveObject*> open_;
    std::unordered_map<std::string, uint64_t> classes_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Archive reader

namespace {
// Text is taken as the writer will store it (well-formed UTF-8, up to its first NUL byte), so a
// name read from a file compares, sorts and is written again as it is kept in memory.
PlistValue writtenValue(const PlistValue& v) {
    if (v.isString()) return PlistValue(Plist::writtenText(v.stringValue()));
    if (v.isArray()) {
        PlistValue out = PlistValue::array();
        for (const auto& item : v.items()) out.push(writtenValue(item));
        return out;
    }
    if (v.isDict()) {
        PlistValue out = PlistValue::dict();
        for (const auto& [key, item] : v.entries()) out.set(Plist::writtenText(key), writtenValue(item));
        return out;
    }
    return v;
}


// Collects the keys of one object's fields as written; of keys that read the same once unescaped
// and cleaned, the first is kept. A plist dictionary's own keys are distinct, so the keys are only
// tracked from the first one that differs from its raw form.
class FieldKeys {
public:
    explicit FieldKeys(const std::vector<ArchiveField>& fields) : fields_(fields) {}

    // The field's key as written, or none when an earlier field already has it.
    std::optional<std::string> key(const std::string& raw) {
        std::string key = Plist::writtenText(unescapeKey(raw));
        if (!tracking_) {
            if (key == raw) return key;
            tracking_ = true;
            for (const auto& f : fields_) seen_.insert(f.key);
        }
        if (!seen_.insert(key).second) return std::nullopt;
        return key;
    }

private:
    const std::vector<ArchiveField>& fields_;
    std::unordered_set<std::string> seen_;
    bool tracking_ = false;
};
}  // namespace

class KeyedArchiveReader {
public:
    explicit KeyedArchiveReader(const PlistValue& objects)
        : objects_(objects), memo_(objects.size()), reached_(objects.size(), 0), state_(objects.size(), 0) {}

    std::string error;

    // A reference: a UID value, or the {"CF$UID": n} dictionary XML plists give.
    static bool uidOf(const PlistValue& v, uint64_t& out) {
        if (v.isUid()) {
            out = v.uidValue();
            return true;
        }
        if (v.isDict() && v.size() == 1) {
            const PlistValue* n = v.find("CF$UID");
            if (n && n->isInteger() && n->integerValue() >= 0) {
                out = static_cast<uint64_t>(n->integerValue());
                return true;
            }
        }
        return false;
    }

    // Decodes object `uid` (once: later references share the node) and adds the objects a walk
    // through it reaches to `reached`.
    bool decode(uint64_t uid, int depth, ArchiveRef& out, uint64_t& reached) {
        out = nullptr;
        if (uid == 0) return true;
        if (uid >= objects_.size()) return fail(fmt::format("object reference {} is out of range ({} objects)", uid, objects_.size()));
        if (state_[uid] == 2) {
            out = memo_[uid];
            return reach(reached, reached_[uid]);
        }
        if (state_[uid] == 1) return fail(fmt::format("object {} contains itself", uid));
        if (depth > KeyedArchive::kMaxDepth) return fail("objects are nested too deeply");
        state_[uid] = 1;
        const PlistValue& rec = objects_.at(uid);
        ArchiveRef r;
        uint64_t below = 1;
        if (!build(uid, rec, depth, r, below)) return false;
        memo_[uid] = r;
        reached_[uid] = below;
        state_[uid] = 2;
        out = std::move(r);
        return reach(reached, below);
    }

    bool decodeTop(const PlistValue& top, ArchiveRef& out) {
        ArchiveRef t = ArchiveObject::object("");
        FieldKeys keys(t->fields_);
        uint64_t reached = 1;
        for (const auto& [key, v] : top.entries()) {
            std::optional<std::string> k = keys.key(key);
            if (!k) continue;
            ArchiveField f;
            f.key = std::move(*k);
            uint64_t uid = 0;
            if (uidOf(v, uid)) {
                f.isObject = true;
                if (!decode(uid, 1, f.object, reached)) return false;
            } else {
                f.value = writtenValue(v);
                if (!reach(reached, inlineNodes(v))) return false;
            }
            t->fields_.push_back(std::move(f));
        }
        out = std::move(t);
        return true;
    }

private:
    bool fail(std::string m) {
        if (error.empty()) error = std::move(m);
        return false;
    }

    // Adds `more` reached objects; refuses the archive once the count passes the budget.
    bool reach(uint64_t& reached, uint64_t more) {
        reached += std::min(more, KeyedArchive::kMaxReachedObjects + 1);
        if (reached > KeyedArchive::kMaxReachedObjects)
            return fail(fmt::format("objects are referenced so often that reading them would make more than {} objects",
                                    KeyedArchive::kMaxReachedObjects));
        return true;
    }

    bool classOf(uint64_t uid, const PlistValue& rec, std::string& name, std::vector<std::string>& chain) {
        const PlistValue* c = rec.find("$class");
        uint64_t cu = 0;
        if (!c || !uidOf(*c, cu)) return fail(fmt::format("object {} has no class reference", uid));
        if (cu == 0 || cu >= objects_.size()) return fail(fmt::format("object {} has a class reference out of range", uid));
        const PlistValue& cls = objects_.at(cu);
        const PlistValue* n = cls.find("$classname");
        if (!n || !n->isString() || n->stringValue().empty() || n->stringValue().find('\0') != std::string::npos)
            return fail(fmt::format("object {} refers to a class record without a valid name", uid));
        name = Plist::writtenText(n->stringValue());
        chain.clear();
        if (const PlistValue* list = cls.find("$classes")) {
            if (!list->isArray()) return fail(fmt::format("class {} has a $classes that is not an array", name));
            for (const auto& s : list->items()) {
                if (!s.isString()) return fail(fmt::format("class {} has a $classes entry that is not a string", name));
                chain.push_back(Plist::writtenText(s.stringValue()));
            }
        }
        return true;
    }

    bool refs(uint64_t uid, const PlistValue& rec, const char* key, int depth, std::vector<ArchiveRef>& out,
              uint64_t& reached) {
        const PlistValue* list = rec.find(key);
        if (!list) return fail(fmt::format("object {} has no {}", uid, key));
        if (!list->isArray()) return fail(fmt::format("object {}: {} is not an array", uid, key));
        out.clear();
        out.reserve(list->size());
        for (const auto& item : list->items()) {
            uint64_t child = 0;
            if (!uidOf(item, child)) return fail(fmt::format("object {}: {} holds something other than a reference", uid, key));
            ArchiveRef r;
            if (!decode(child, depth + 1, r, reached)) return false;
            if (!r) return fail(fmt::format("object {}: {} holds a null object", uid, key));
            out.push_back(std::move(r));
        }
        return true;
    }

    bool build(uint64_t uid, const PlistValue& rec, int depth, ArchiveRef& out, uint64_t& reached) {
        using T = PlistValue::Type;
        switch (rec.type()) {
        case T::String: out = text(rec); return true;
        case T::Integer:
        case T::Real:
        case T::Bool:
        case T::Data:
        case T::Date: out = ArchiveObject::value(rec); return true;
        case T::Dict: break;
        default: return fail(fmt::format("object {} is {}, not an object", uid, rec.typeNameWithArticle()));
        }
        std::string name;
        std::vector<std::string> chain;
        if (!classOf(uid, rec, name, chain)) return false;
        // Every object keeps its own copy of its class chain: the file's, or its class's own when the
        // file names none (texts, dates and data become plain values and keep none). What is counted
        // is what the object holds, so that an archive written from the objects read counts the same.
        const bool plain = name == "NSString" || name == "NSMutableString" || name == "NSDate" || name == "NSData" ||
                           name == "NSMutableData";
        if (chain.empty() && !plain) chain = defaultChain(name);
        if (!reach(reached, chain.size())) return false;

        if (name == "NSDictionary" || name == "NSMutableDictionary") {
            std::vector<ArchiveRef> keys, values;
            if (!refs(uid, rec, "NS.keys", depth, keys, reached) || !refs(uid, rec, "NS.objects", depth, values, reached))
                return false;
            if (keys.size() != values.size())
                return fail(fmt::format("dictionary {} has {} keys but {} objects", uid, keys.size(), values.size()));
            out = ArchiveObject::dictionary(std::move(keys), std::move(values), name);
        } else if (name == "NSArray" || name == "NSMutableArray" || name == "NSSet" || name == "NSMutableSet") {
            std::vector<ArchiveRef> items;
            if (!refs(uid, rec, "NS.objects", depth, items, reached)) return false;
            bool isSet = name == "NSSet" || name == "NSMutableSet";
            out = isSet ? ArchiveObject::set(std::move(items), name) : ArchiveObject::array(std::move(items), name);
        } else if (name == "NSString" || name == "NSMutableString") {
            const PlistValue* s = rec.find("NS.string");
            if (!s || !s->isString()) return fail(fmt::format("string object {} has no NS.string text", uid));
            out = text(*s);
        } else if (name == "NSDate") {
            const PlistValue* t = rec.find("NS.time");
            if (!t || !(t->isReal() || t->isInteger())) return fail(fmt::format("date object {} has no NS.time", uid));
            out = ArchiveObject::date(t->isReal() ? t->realValue() : double(t->integerValue()));
        } else if (name == "NSData" || name == "NSMutableData") {
            // The bytes are inline, or (as other tools write them) a reference to a data value.
            const PlistValue* d = rec.find("NS.data");
            uint64_t bytesUid = 0;
            if (d && uidOf(*d, bytesUid)) {
                ArchiveRef bytes;
                if (!decode(bytesUid, depth + 1, bytes, reached)) return false;
                if (!bytes || !bytes->isValue() || !bytes->value().isData())
                    return fail(fmt::format("data object {} refers to something other than bytes", uid));
                out = bytes;
                return true;
            }
            if (!d || !d->isData()) return fail(fmt::format("data object {} has no NS.data bytes", uid));
            out = ArchiveObject::value(*d);
        } else {
            out = ArchiveObject::object(name, chain);
            FieldKeys keys(out->fields_);
            for (const auto& [key, v] : rec.entries()) {
                if (key == "$class") continue;
                std::optional<std::string> k = keys.key(key);
                if (!k) continue;
                ArchiveField f;
                f.key = std::move(*k);
                uint64_t child = 0;
                if (uidOf(v, child)) {
                    f.isObject = true;
                    if (!decode(child, depth + 1, f.object, reached)) return false;
                } else {
                    f.value = writtenValue(v);
                    if (!reach(reached, inlineNodes(v))) return false;
                }
                out->fields_.push_back(std::move(f));
            }
            return true;
        }
        if (!out->isValue() && !chain.empty()) out->classes_ = chain;
        return true;
    }

    // A text node: one for every distinct text, however many objects of the file hold it, so that
    // names written once for every container that lists them are kept once.
    ArchiveRef text(const PlistValue& v) {
        ArchiveRef node = ArchiveObject::value(writtenValue(v));
        return texts_.try_emplace(node->value().stringValue(), node).first->second;
    }

    const PlistValue& objects_;
    // Text nodes by their text (views into the nodes the map holds).
    std::unordered_map<std::string_view, ArchiveRef> texts_;
    std::vector<ArchiveRef> memo_;
    std::vector<uint64_t> reached_;  // objects a walk through each decoded object reaches, itself included
    std::vector<uint8_t> state_;  // 0 unseen, 1 being decoded, 2 done
};

namespace KeyedArchive {
namespace {
void report(std::string* error, const std::string& m) {
    zlog::error("keyed archive: {}", m);
    if (error) *error = m;
}
// An archive not made: the reason goes to the caller, who says what it means for its file, or to
// the log when the caller takes none.
void refuse(std::string* error, std::string m) {
    if (error) *error = std::move(m);
    else zlog::error("keyed archive: {}", m);
}
}  // namespace

std::vector<uint8_t> archivedDataWithTop(const ArchiveRef& top, std::string* error, uintmax_t maxBytes) {
    if (!top) {
        refuse(error, "nothing to archive");
        return {};
    }
    Writer w;
    std::vector<uint8_t> bytes;
    if (!w.encodeTop(*top, bytes)) {
        refuse(error, w.error);
        return {};
    }
    if (bytes.size() > maxBytes) {
        refuse(error, fmt::format("it would take {} bytes, more than the {} the file may have", bytes.size(),
                                  Files::limitText(maxBytes)));
        return {};
    }
    // What is written must read back: the property-list reader's budget is charged for every
    // reference, which a file of many small shared objects can pass while its bytes are few.
    std::string why;
    if (!Plist::readsBack(bytes.data(), bytes.size(), &why)) {
        refuse(error, fmt::format("the reader would refuse it: {}", why));
        return {};
    }
    return bytes;
}

std::vector<uint8_t> archivedDataWithRootObject(const ArchiveRef& root, std::string* error, uintmax_t maxBytes) {
    KeyedEncoder top;
    top.encodeObject("root", root);
    return archivedDataWithTop(top.target(), error, maxBytes);
}

namespace {
bool writeBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& path, std::string* error) {
    if (bytes.empty()) return false;
    if (!Files::writeAtomically(path, bytes.data(), bytes.size())) {
        report(error, fmt::format("cannot write {}", path.string()));
        return false;
    }
    return true;
}
}  // namespace

bool archiveRootObject(const ArchiveRef& root, const std::filesystem::path& path, std::string* error) {
    return writeBytes(archivedDataWithRootObject(root, error, Plist::kMaxFileBytes), path, error);
}

bool archiveTop(const ArchiveRef& top, const std::filesystem::path& path, std::string* error) {
    return writeBytes(archivedDataWithTop(top, error, Plist::kMaxFileBytes), path, error);
}

ArchiveRef unarchiveTop(const PlistValue& archive, std::string* error) {
    if (!archive.isDict()) {
        report(error, "the archive is not a dictionary");
        return nullptr;
    }
    if (const PlistValue* a = archive.find("$archiver"); a && a->stringValue() != "NSKeyedArchiver") {
        report(error, fmt::format("unknown archiver \"{}\"", a->asString("?")));
        return nullptr;
    }
    const PlistValue* objects = archive.find("$objects");
    if (!objects || !objects->isArray()) {
        report(error, "the archive has no $objects array");
        return nullptr;
    }
    const PlistValue* top = archive.find("$top");
    if (!top || !top->isDict()) {
        report(error, "the archive has no $top dictionary");
        return nullptr;
    }
    KeyedArchiveReader reader(*objects);
    ArchiveRef out;
    if (!reader.decodeTop(*top, out)) {
        report(error, reader.error);
        return nullptr;
    }
    return out;
}

ArchiveRef unarchiveTopWithData(const uint8_t* data, size_t size, std::string* error) {
    std::string why;
    auto plist = Plist::parse(data, size, &why);
    if (!plist) {
        report(error, "not a property list: " + why);
        return nullptr;
    }
    return unarchiveTop(*plist, error);
}

ArchiveRef unarchiveTopWithFile(const std::filesystem::path& path, std::string* error) {
    std::string why;
    auto plist = Plist::readFile(path, &why);
    if (!plist) {
        report(error, why);
        return nullptr;
    }
    std::string inner;
    ArchiveRef top = unarchiveTop(*plist, &inner);
    if (!top) {
        std::string m = fmt::format("{}: {}", path.string(), inner);
        zlog::error("keyed archive: {} was not read", path.string());
        if (error) *error = m;
    }
    return top;
}

ArchiveRef unarchiveObjectWithData(const uint8_t* data, size_t size, std::string* error) {
    ArchiveRef top = unarchiveTopWithData(data, size, error);
    return top ? KeyedDecoder(top).decodeObjectForKey("root") : nullptr;
}

ArchiveRef unarchiveObjectWithFile(const std::filesystem::path& path, std::string* error) {
    ArchiveRef top = unarchiveTopWithFile(path, error);
    return top ? KeyedDecoder(top).decodeObjectForKey("root") : nullptr;
}

}  // namespace KeyedArchive
