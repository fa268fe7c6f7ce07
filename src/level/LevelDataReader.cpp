/*
 * Parses the text forms of vectors, colours and rectangles used in level files, and loads one
 * level dictionary into per-section record tables that the game queries by key, by parent or by
 * entity type tag. The parsers share file-wide state. An optional offset is added to vectors, a
 * colour index picks entries of colour lists, and a warning-context text is put before every
 * warning; WarningContext objects set and restore that text around each record. Loading goes
 * through initWithLevel or initWithDict. These reset the tables, load the sections in a fixed
 * order, add the built-in batch nodes, sort records by ID and then run each construct's and each
 * sprite's post-init in that order. Tag queries filter the sorted lists against the event memory
 * on every call and cache each parsed condition.
 */
#include "level/LevelDataReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/CrossPlatformPaths.h"
#include "core/EventMemory.h"
#include "core/LogicToken.h"
#include "core/LogickTokenizer.h"
#include "level/LevelValues.h"
#include "level/LoadTimer.h"
#include "platform/Log.h"
#include "ui/LoadingLayer.h"

namespace {

// Class-wide parsing state.
bool gOffsetOn = false;
// While this is true, the readers add gOffset to every vector they return, including the (0, 0)
// fallbacks. setOffset turns it on and removeOffset turns it off, and turning it off leaves
// gOffset unchanged.
cpVect gOffset = cpvzero;
// The index into colour lists. prevColor and nextColor can move it out of range; it is wrapped
// only when selectWithCurrentColorNdx reads it.
int gColorNdx = 0;
// The prefix of every warning. It is "level" until a WarningContext replaces it.
std::string gWarningContext = "level";

void redrawLoadingScreen() {
    // Gives the loading screen a redraw between slow loading steps. It does nothing when no
    // loading layer exists.
    if (LoadingLayer* layer = LoadingLayer::instance()) layer->forceDraw();
}

// Reads one part of a vector or colour text; `ok` turns false when the part holds no number and
// `fits` when the number does not fit a 32-bit float (the part then reads as 0).
float readPart(std::string_view part, bool& ok, bool& fits) {
    // consumed stays 0 when no characters are read. That separates an empty or non-numeric part
    // (ok turns false) from one whose number is too large for a float (fits turns false).
    size_t consumed = 0;
    std::optional<float> f = LevelValues::checkedFloatFromText(part, &consumed);
    if (consumed == 0) ok = false;
    if (!f) {
        fits = false;
        return 0;
    }
    return *f;
}

float readPart(std::string_view part, bool& ok) {
    // Used for colours, where an overflowing number does not make the whole text unreadable. The
    // part reads as 0 and the text only counts as malformed.
    bool fits = true;
    float f = readPart(part, ok, fits);
    if (!fits) ok = false;
    return f;
}

std::string shortText(std::string_view text) {
    // Keeps warnings short: a 100-character text is logged as its first 57 characters plus "...",
    // 60 characters in all.
    if (text.size() <= 60) return std::string(text);
    return std::string(text.substr(0, 57)) + "...";
}

}  // namespace

// ---------------------------------------------------------------- warnings

const std::string& LevelDataReader::warningContext() { return gWarningContext; }

// The previous context is saved so that a nested context gives the outer one back in its
// destructor. For example, source "w.cpd", section "sprites" and key "a" give: w.cpd: sprites "a".
LevelDataReader::WarningContext::WarningContext(const std::string& source, std::string_view section,
                                                std::string_view key)
    : previous_(gWarningContext) {
    gWarningContext = fmt::format("{}: {} \"{}\"", source, section, key);
}

LevelDataReader::WarningContext::~WarningContext() { gWarningContext = previous_; }

// ---------------------------------------------------------------- value texts

std::optional<cpVect> LevelDataReader::readableVectForString(std::string_view text) {
    cpVect v = cpvzero;
    if (text.size() < 2) {
        zlog::warn("{}: vector text \"{}\" is too short; read as (0, 0)", gWarningContext, shortText(text));
    } else {
        // The first and last characters are dropped without checking that they are braces. "{3,
        // 4}" leaves "3, 4", which is split at the first comma into "3" and " 4".
        std::string_view inner = text.substr(1, text.size() - 2);
        size_t comma = inner.find(',');
        bool ok = true;
        bool fits = true;
        // With no comma only x is read and y stays 0, so "{5}" reads as (5, 0) and is reported as
        // malformed.
        if (comma == std::string_view::npos) {
            v.x = readPart(inner, ok, fits);
            ok = false;
        } else {
            v.x = readPart(inner.substr(0, comma), ok, fits);
            v.y = readPart(inner.substr(comma + 1), ok, fits);
        }
        // Overflow is checked first, so an unreadable vector gets a single warning and no offset.
        if (!fits) {
            zlog::warn("{}: vector text \"{}\" holds a number that does not fit a 32-bit float", gWarningContext,
                       shortText(text));
            return std::nullopt;
        }
        if (!ok) zlog::warn("{}: malformed vector text \"{}\"; read as ({}, {})", gWarningContext, shortText(text), v.x, v.y);
    }
    // The offset is also added to malformed and too-short texts, so a one-character text reads as
    // the offset itself.
    if (gOffsetOn) v = cpvadd(v, gOffset);
    return v;
}

std::optional<cpVect> LevelDataReader::readableVectForString(const PlistValue* v) {
    // A non-text value, null included, always gives the offset or (0, 0), never none. Only a text
    // can make the checked form answer none.
    if (v && v->isString()) return readableVectForString(std::string_view(v->stringValue()));
    if (v) zlog::warn("{}: a vector is {}, not a text; read as (0, 0)", gWarningContext, v->typeNameWithArticle());
    // A null value is not warned about, since an absent vector is normal.
    return gOffsetOn ? gOffset : cpvzero;
}

cpVect LevelDataReader::vectForString(std::string_view text) {
    if (std::optional<cpVect> v = readableVectForString(text)) return *v;
    // An overflowing text falls back to the same value as an absent vector.
    zlog::warn("{}: the unreadable vector is read as (0, 0)", gWarningContext);
    return gOffsetOn ? gOffset : cpvzero;
}

cpVect LevelDataReader::vectForString(const PlistValue* v) {
    // Texts go through the plain text reader so that an unreadable one falls back instead of
    // answering none. The non-text branch of readableVectForString never answers none, so
    // dereferencing its result here is valid.
    if (v && v->isString()) return vectForString(std::string_view(v->stringValue()));
    return *readableVectForString(v);
}

std::optional<std::vector<cpVect>> LevelDataReader::readablePointList(const PlistValue& list, std::string_view what) {
    std::vector<cpVect> points;
    points.reserve(list.size());
    // One unreadable point discards the whole list. Points that are malformed but readable are
    // kept as parsed.
    for (const PlistValue& text : list.items()) {
        std::optional<cpVect> p = readableVectForString(&text);
        if (!p) {
            zlog::warn("{}: {} has an unreadable point; it is left out", gWarningContext, what);
            return std::nullopt;
        }
        points.push_back(*p);
    }
    return points;
}

std::string LevelDataReader::stringForVect(cpVect v) { return fmt::format("({:f} ,{:f})", v.x, v.y); }

ccColor4F LevelDataReader::glColorFromString(std::string_view text) {
    ccColor4F c;
    if (text.size() < 2) {
        zlog::warn("{}: colour text \"{}\" is too short; read as (0, 0, 0, 0)", gWarningContext, shortText(text));
        return c;
    }
    std::string_view inner = text.substr(1, text.size() - 2);
    float parts[4] = {0, 0, 0, 0};
    int n = 0;
    bool ok = true;
    size_t start = 0;
    // Reads at most four parts, split only at ", ". "{1, 0.5, 0}" gives r 1, g 0.5 and b 0 with n
    // 3, so alpha stays 0 and a warning is logged. Text after a fourth separator is not read and
    // raises no warning.
    while (n < 4) {
        size_t sep = inner.find(", ", start);
        std::string_view part = inner.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        parts[n++] = readPart(part, ok);
        if (sep == std::string_view::npos) break;
        start = sep + 2;
    }
    if (n < 4 || !ok)
        zlog::warn("{}: malformed colour text \"{}\"; missing parts read as 0", gWarningContext, shortText(text));
    c.r = parts[0];
    c.g = parts[1];
    c.b = parts[2];
    c.a = parts[3];
    return c;
}

ccColor4F LevelDataReader::glColorFromString(const PlistValue* v) {
    if (v && v->isString()) return glColorFromString(std::string_view(v->stringValue()));
    if (v) zlog::warn("{}: a colour is {}, not a text; read as (0, 0, 0, 0)", gWarningContext, v->typeNameWithArticle());
    return {};
}

namespace {
uint8_t colorByte(float f) {
    // Scales in double and truncates: 0.5 gives 127.5 and then 127, 1.2 gives 255, and a negative
    // or NaN part gives 0.
    double d = static_cast<double>(f) * 255.0;
    if (!(d > 0)) return 0;  // also NaN
    if (d >= 255.0) return 255;
    return static_cast<uint8_t>(d);
}
}  // namespace

ccColor4B LevelDataReader::colorFromString(std::string_view text) {
    ccColor4F f = glColorFromString(text);
    // Parses with the same rules as glColorFromString, then converts each part on its own.
    return {colorByte(f.r), colorByte(f.g), colorByte(f.b), colorByte(f.a)};
}

ccColor4B LevelDataReader::colorFromString(const PlistValue* v) {
    ccColor4F f = glColorFromString(v);
    return {colorByte(f.r), colorByte(f.g), colorByte(f.b), colorByte(f.a)};
}

CCRect LevelDataReader::rectFromString(std::string_view text) {
    // Four numbers separated by commas once the braces are taken away.
    std::string flat;
    // "{{1, 2}, {3, 4}}" becomes "1, 2, 3, 4", which is split at each comma into four parts.
    for (char ch : text)
        if (ch != '{' && ch != '}') flat.push_back(ch);
    double values[4] = {0, 0, 0, 0};
    int n = 0;
    size_t start = 0;
    bool ok = true;
    while (true) {
        size_t comma = flat.find(',', start);
        std::string_view part = std::string_view(flat).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The count is checked before a part is parsed, so any text with more than four parts
        // reads as all zero.
        if (n == 4) {
            ok = false;
            break;
        }
        size_t consumed = 0;
        std::optional<float> value = LevelValues::checkedFloatFromText(part, &consumed);
        // A part that does not parse still counts toward n, so the failure shows in ok and not in
        // a short count.
        if (consumed == 0 || !value) ok = false;
        values[n++] = value.value_or(0);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (!ok || n != 4) {
        zlog::warn("{}: malformed rectangle text \"{}\"; read as all zero", gWarningContext, shortText(text));
        return CCRect();
    }
    // The values are taken as x, y, width and height, in that order.
    return CCRect(values[0], values[1], values[2], values[3]);
}

void LevelDataReader::setOffset(cpVect offset) {
    // From here on, every static vector reader adds this offset until removeOffset is called.
    gOffsetOn = true;
    gOffset = offset;
}

void LevelDataReader::removeOffset() { gOffsetOn = false; }

const PlistValue* LevelDataReader::selectWithCurrentColorNdx(const PlistValue* list) {
    // A missing value, a non-array or an empty array answers nullptr and leaves the index
    // untouched.
    if (!list || !list->isArray() || list->empty()) return nullptr;
    int count = static_cast<int>(list->size());
    // Wraps by one step only and stores the result back. With 3 entries, -1 becomes 2 and 3
    // becomes 0, and so does 5.
    if (gColorNdx < 0) gColorNdx = count - 1;
    if (gColorNdx >= count) gColorNdx = 0;
    return &list->at(static_cast<size_t>(gColorNdx));
}

// These only move the index; wrapping waits for the next select, so colorNdx can return an
// out-of-range value.
void LevelDataReader::prevColor() { --gColorNdx; }
void LevelDataReader::nextColor() { ++gColorNdx; }
int LevelDataReader::colorNdx() { return gColorNdx; }

namespace {
ccColor4F gradColor(const PlistValue& customData, const char* key) {
    // A text is one colour, and an absent key is all zero with no warning. Any other value is
    // treated as a list, so a dictionary or number hits the warning below.
    const PlistValue* v = customData.find(key);
    if (v && v->isString()) return LevelDataReader::glColorFromString(v);
    if (!v) return {};
    const PlistValue* entry = LevelDataReader::selectWithCurrentColorNdx(v);
    if (!entry) {
        zlog::warn("{}: \"{}\" is an empty or unusable colour list; read as (0, 0, 0, 0)", LevelDataReader::warningContext(), key);
        return {};
    }
    return LevelDataReader::glColorFromString(entry);
}
}  // namespace

ccColor4F LevelDataReader::gradTopColor(const PlistValue& customData) { return gradColor(customData, "gradTopColor"); }
ccColor4F LevelDataReader::gradBottomColor(const PlistValue& customData) { return gradColor(customData, "gradBottomColor"); }

// ---------------------------------------------------------------- reading

LevelDataReader::LevelDataReader() = default;
LevelDataReader::~LevelDataReader() = default;

void LevelDataReader::reset() {
    // Clears every table, including the by-parent indexes and sorted lists that point into them.
    // The condition cache and sourceName_ are kept.
    constructs_.clear();
    paths_.clear();
    surfaceOutlines_.clear();
    sprites_.clear();
    drawings_.clear();
    batchNodes_.clear();
    spritesByParent_.clear();
    constructsByParent_.clear();
    sortedSprites_.clear();
    sortedConstructs_.clear();
    sortedDrawings_.clear();
    worldBoundary_ = CCRect();
    levelRead_ = false;
}

RefPtr<LevelDataReader> LevelDataReader::readerWithLevel(const std::string& levelName) {
    auto reader = makeRef<LevelDataReader>();
    // A failed read gives no reader, even though the reader holds the built-in batch nodes.
    if (!reader->initWithLevel(levelName)) return nullptr;
    return reader;
}

bool LevelDataReader::initWithLevel(const std::string& levelName) {
    LoadTimer* timer = LoadTimer::instance();
    timer->startGroup("LDR init");
    timer->startLoadingOf("level data file");
    // Set first, so the failure messages below already name the file.
    sourceName_ = levelName + ".cpd";
    std::optional<std::string> path = CrossPlatformPaths::levelFileForLevelName(levelName);
    timer->startLoadingOf("create dict of ld");
    std::optional<PlistValue> root;
    if (!path) {
        zlog::error("{}: no such level file in the bundle", sourceName_);
    } else {
        std::string error;
        root = Plist::readFile(*path, &error);
        if (!root) zlog::error("{}: cannot read the level file: {}", sourceName_, error);
    }
    bool ok = false;
    if (root) {
        ok = initWithDict(*root, sourceName_);
    } else {
        // A missing or unreadable file leaves only the built-in batch nodes, and levelRead_ stays
        // false.
        reset();
        addAllwaysPresentSheets();
    }
    redrawLoadingScreen();
    timer->stopGroup("LDR init");
    return ok;
}

template <class T, class Make>
void LevelDataReader::loadSection(const PlistValue& root, const char* section, RecordDict<T>& into, Make make) {
    // A missing section is silent. A section of the wrong type is warned about and skipped while
    // the other sections still load.
    const PlistValue* dict = root.find(section);
    if (!dict) return;
    if (!dict->isDict()) {
        zlog::warn("{}: section \"{}\" is {}, not a dictionary; skipped", sourceName_, section, dict->typeNameWithArticle());
        return;
    }
    for (const auto& [key, record] : dict->entries()) {
        // Every warning raised while this record is built, including those from the parsers, names
        // the file, section and key. The previous context comes back at the end of each pass.
        WarningContext context(sourceName_, section, key);
        if (!record.isDict()) {
            zlog::warn("{}: the record is {}, not a dictionary; skipped", gWarningContext, record.typeNameWithArticle());
            continue;
        }
        if (key.empty()) zlog::warn("{}: a record is stored under an empty key; it is read under that key", gWarningContext);
        // Disabled records are dropped before make runs, so they reach neither a table nor a
        // by-parent index.
        if (disabled(record)) continue;
        RefPtr<T> made = make(record, key);
        if (!made) continue;
        if (made->ID().empty()) zlog::warn("{}: the record has no ID; it is kept, found only by its key", gWarningContext);
        // Stored under the file key, not the ID: lookups use the key, while sorting uses the ID.
        into[key] = made;
    }
}

void LevelDataReader::loadPaths(const PlistValue& root) {
    loadSection(root, "paths", paths_, [&](const PlistValue& r, const std::string&) { return PathData::initWithData(r, this); });
}

void LevelDataReader::loadConstructs(const PlistValue& root) {
    loadSection(root, "constructs", constructs_, [&](const PlistValue& r, const std::string&) {
        RefPtr<ConstructData> c = ConstructData::initWithData(r, this);
        // Runs inside make, before loadSection stores the record; addChild ignores a null record.
        addChild<ConstructData>(c.get(), constructsByParent_);
        return c;
    });
}

void LevelDataReader::loadChains(const PlistValue& root) {
    // Chains share the constructs table, so a chain under a construct's key replaces that
    // construct. Chains are not added to constructsByParent_.
    loadSection(root, "chains", constructs_, [&](const PlistValue& r, const std::string&) {
        return RefPtr<ConstructData>(ChainConstructData2::initWithData(r, this));
    });
}

void LevelDataReader::loadSurfaceOutlines(const PlistValue& root) {
    loadSection(root, "surface_outlines", surfaceOutlines_,
                [&](const PlistValue& r, const std::string&) { return SurfaceOutlineData::initWithData(r, this); });
}

void LevelDataReader::loadSprites(const PlistValue& root) {
    loadSection(root, "sprites", sprites_, [&](const PlistValue& r, const std::string&) {
        RefPtr<SpriteData> s = SpriteData::initWithData(r, this);
        addChild<SpriteData>(s.get(), spritesByParent_);
        return s;
    });
}

void LevelDataReader::loadBatchNodes(const PlistValue& root) {
    loadSection(root, "batch_nodes", batchNodes_,
                [&](const PlistValue& r, const std::string&) { return BatchNodeData::initWithData(r, this); });
}

void LevelDataReader::loadDrawings(const PlistValue& root) {
    loadSection(root, "drawings", drawings_,
                [&](const PlistValue& r, const std::string&) { return DrawingData::initWithData(r, this); });
}

bool LevelDataReader::disabled(const PlistValue& record) {
    bool off = false;
    // Both keys are always checked, so both can warn. The record is off when either one counts as
    // set.
    for (const char* key : {"disabled", "editorOnly"}) {
        const PlistValue* flag = record.find(key);
        if (flag && !flag->isString())
            zlog::warn("{}: \"{}\" is {}, not a text; {}", gWarningContext, key, flag->typeNameWithArticle(),
                       flag->isBool() ? "a boolean counts as the text \"true\" or \"false\"" : "the record is kept");
        off = off || LevelValues::exactFlag(flag);
    }
    return off;
}

void LevelDataReader::addAllwaysPresentSheets() {
    RefPtr<BatchNodeData> slime = BatchNodeData::slimeBNData();
    // These IDs overwrite any record from the file that has the same ID.
    batchNodes_[slime->ID()] = slime;
    RefPtr<BatchNodeData> particles = BatchNodeData::particlesBNData();
    batchNodes_[particles->ID()] = particles;
}

bool LevelDataReader::initWithDict(const PlistValue& root, const std::string& source) {
    LoadTimer* timer = LoadTimer::instance();
    sourceName_ = source;
    timer->startLoadingOf("allocing dicts");
    // Cleared before the root check, so a failed call keeps nothing from an earlier level.
    reset();
    if (!root.isDict()) {
        zlog::error("{}: the level file is {}, not a dictionary", sourceName_, root.typeNameWithArticle());
        addAllwaysPresentSheets();
        return false;
    }
    {
        WarningContext context(sourceName_, "level_info", "world_size");
        const PlistValue& info = root.get("level_info");
        const PlistValue* size = info.find("world_size");
        // A missing world_size leaves worldBoundary_ all zero with no warning; one that is not a
        // text is warned about.
        if (size && size->isString()) {
            worldBoundary_ = rectFromString(size->stringValue());
        } else if (size) {
            zlog::warn("{}: not a rectangle text; read as all zero", gWarningContext);
        }
    }
    timer->startLoadingOf("ld paths");
    // Chains load after constructs and win on shared keys. File batch nodes load before the
    // built-in sheets, which win on shared IDs.
    loadPaths(root);
    timer->startLoadingOf("ld constructs");
    loadConstructs(root);
    // Redraws the loading screen once the construct records have been read.
    redrawLoadingScreen();
    timer->startLoadingOf("ld chains");
    loadChains(root);
    timer->startLoadingOf("ld surface outlines");
    loadSurfaceOutlines(root);
    timer->startLoadingOf("ld sprites");
    loadSprites(root);
    timer->startLoadingOf("ld batch nodes");
    loadBatchNodes(root);
    addAllwaysPresentSheets();
    timer->startLoadingOf("ld drawings");
    loadDrawings(root);
    timer->startLoadingOf("ld post process");
    // Sorted before postProcess, so post-init runs in ID order. The lists point into the tables
    // and stay valid until the next reset.
    sortedConstructs_ = sortedRecords(constructs_);
    sortedSprites_ = sortedRecords(sprites_);
    sortedDrawings_ = sortedRecords(drawings_);
    postProcess();
    timer->startLoadingOf("level loader end");
    // Set only once every step has run.
    levelRead_ = true;
    return true;
}

template <class T>
std::vector<T*> LevelDataReader::sortedRecords(const RecordDict<T>& dict) {
    // Each record is paired with a pointer to its key, which lives in the map node and stays valid
    // during the sort.
    std::vector<std::pair<const std::string*, T*>> keyed;
    keyed.reserve(dict.size());
    for (const auto& [key, record] : dict) keyed.emplace_back(&key, record.get());
    // ID order with key order as the tie-break makes the order total and independent of hash
    // order. Two records with ID "a" under keys "k2" and "k1" come out k1 first, and both come
    // before any ID "b".
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        int c = a.second->ID().compare(b.second->ID());
        if (c != 0) return c < 0;
        return *a.first < *b.first;
    });
    std::vector<T*> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed) out.push_back(k.second);
    return out;
}

void LevelDataReader::postProcess() {
    // Constructs run before sprites. Each context names the record by its ID, not its file key.
    for (ConstructData* c : sortedConstructs_) {
        WarningContext context(sourceName_, "constructs", c->ID());
        c->postInitWithdataReader(this);
    }
    for (SpriteData* s : sortedSprites_) {
        WarningContext context(sourceName_, "sprites", s->ID());
        s->postInitWithdataReader(this);
    }
}

// ---------------------------------------------------------------- queries

LogicToken* LevelDataReader::conditionToken(const std::string& condition) const {
    // Each distinct condition text is tokenized once and cached for the reader's life, across
    // resets.
    auto it = conditions_.find(condition);
    if (it != conditions_.end()) return it->second.get();
    RefPtr<LogicToken> token = LogickTokenizer::tokenizeString(condition);
    LogicToken* raw = token.get();
    // The cache owns the token, so the raw pointer stays valid. A null result is cached too, and
    // later queries of that text return null at once.
    conditions_.emplace(condition, std::move(token));
    return raw;
}

bool LevelDataReader::currentlyIncludedLogicString(const std::optional<std::string>& condition) const {
    if (!condition || condition->empty()) return true;
    LogicToken* token = conditionToken(*condition);
    // A condition that does not tokenize counts as included.
    if (!token) return true;
    // Evaluated against the current level's events at call time, so the same record can be
    // included later though it was not earlier.
    return token->trueInConditions(EventMemory::instance()->allEventsOfCurrentLevelSoFar());
}

bool LevelDataReader::currentlyIncluded(const GameEntityData& record) const {
    return currentlyIncludedLogicString(record.includedIfString());
}

bool LevelDataReader::currentlyIncluded(const DrawingData& record) const {
    return currentlyIncludedLogicString(record.includedIfString());
}

std::vector<SpriteData*> LevelDataReader::spritesForTag(int tag) const {
    std::vector<SpriteData*> out;
    // Filters the sorted list on every call, so results come in ID order and follow the current
    // events.
    for (SpriteData* s : sortedSprites_)
        if (s->type() == tag && currentlyIncluded(*s)) out.push_back(s);
    return out;
}

std::vector<ConstructData*> LevelDataReader::constructsForTag(int tag) const {
    std::vector<ConstructData*> out;
    for (ConstructData* c : sortedConstructs_)
        if (c->type() == tag && currentlyIncluded(*c)) out.push_back(c);
    return out;
}

std::vector<DrawingData*> LevelDataReader::drawingsForTag(int tag) const {
    std::vector<DrawingData*> out;
    for (DrawingData* d : sortedDrawings_)
        if (d->type() == tag && currentlyIncluded(*d)) out.push_back(d);
    return out;
}

namespace {
template <class T>
T* lookup(const LevelDataReader::RecordDict<T>& dict, const std::string& key) {
    // Keys are file record keys, so a record whose ID differs from its key is found only by its
    // key.
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : it->second.get();
}
}  // namespace

SpriteData* LevelDataReader::spriteForID(const std::string& key) const { return lookup(sprites_, key); }
ConstructData* LevelDataReader::constructForID(const std::string& key) const { return lookup(constructs_, key); }
PathData* LevelDataReader::pathForID(const std::string& key) const { return lookup(paths_, key); }
SurfaceOutlineData* LevelDataReader::findSurfaceOutlineForName(const std::string& key) const {
    return lookup(surfaceOutlines_, key);
}
BatchNodeData* LevelDataReader::batchNodeForName(const std::string& key) const { return lookup(batchNodes_, key); }

GameEntityData* LevelDataReader::findDataForName(const std::string& key) const {
    // A sprite wins over a construct under the same key.
    if (SpriteData* s = spriteForID(key)) return s;
    return constructForID(key);
}

// Sorted anew on each call, since no sorted list of batch nodes is kept.
std::vector<BatchNodeData*> LevelDataReader::allBatchNodes() const { return sortedRecords(batchNodes_); }
