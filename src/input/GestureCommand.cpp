/*
 * Archives gesture commands and reads them back. encodeList writes each command's typed keys.
 * decodeListFromData unpacks an archive's root, then decodeList checks every item's class and keys
 * and builds the matching tap, three-finger or hold command. Decoding is all-or-nothing:
 * FieldReader and decodeLocations write an error that decodeList returns along with an empty list,
 * and a running location count shared across holds enforces the location bound. Taps and
 * three-finger commands truncate their coordinates in their constructors, while a hold truncates
 * each point given to notifyMovement.
 */
#include "input/GestureCommand.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "input/HoldGestureCommand.h"
#include "input/TapGestureCommand.h"
#include "input/ThreeFingerGestureCommand.h"

namespace {
// Post-increment on an atomic returns the old value, so IDs start at 0 and no two calls get the
// same one, even across threads.
uint64_t takeNextID() {
    static std::atomic<uint64_t> counter{0};
    return counter++;
}

// Reads one typed key; a value of another type or a number that is not finite refuses the list.
struct FieldReader {
    const KeyedDecoder& coder;
    std::string* error;
    const char* what;
    size_t index;

    // Writes, for example, "tap 3: \"x\" is not a number" into *error when one is given. It
    // returns false so callers can chain reads with ||.
    bool fail(const std::string& why) const {
        if (error) *error = fmt::format("{} {}: {}", what, index, why);
        return false;
    }
    // A missing key (status neither Ok nor TypeMismatch) succeeds and yields 0; only a value of
    // another type refuses.
    bool readInt(const char* key, int64_t& out) const {
        DecodeStatus status = DecodeStatus::Ok;
        int64_t v = coder.decodeInt64ForKey(key, &status);
        if (status == DecodeStatus::TypeMismatch) return fail(fmt::format("\"{}\" is not an integer", key));
        out = status == DecodeStatus::Ok ? v : 0;
        return true;
    }
    bool readFloat(const char* key, float& out) const {
        DecodeStatus status = DecodeStatus::Ok;
        const double v = coder.decodeDoubleForKey(key, &status);
        if (status == DecodeStatus::TypeMismatch) return fail(fmt::format("\"{}\" is not a number", key));
        // The platform's number reads turn NaN and infinities into 0: look at the stored real.
        ArchiveRef raw = status == DecodeStatus::Ok ? coder.decodeObjectForKey(key) : nullptr;
        // Only a stored real is tested here. An integer, or anything that is not a plain value,
        // counts as finite and is left to the range test below.
        const bool storedFinite = !(raw && raw->isValue() && raw->value().isReal()) ||
                                  std::isfinite(raw->value().realValue());
        // The negated <= also rejects NaN, because every comparison with NaN is false. A value
        // such as 1e39 is larger than the biggest float (about 3.4e38), so it is refused rather
        // than being turned into infinity by the cast.
        if (status == DecodeStatus::Ok && (!storedFinite || !(std::fabs(v) <= std::numeric_limits<float>::max())))
            return fail(fmt::format("\"{}\" is not a finite single-precision number", key));
        out = status == DecodeStatus::Ok ? static_cast<float>(v) : 0.0f;
        return true;
    }
    // Bounds the step to 0..INT32_MAX because encodeWithCoder writes timeStamp as a 32-bit
    // integer. A missing key reads as 0 and passes.
    bool readStamp(int64_t& out) const {
        if (!readInt("timeStamp", out)) return false;
        if (out < 0 || out > std::numeric_limits<int32_t>::max())
            return fail(fmt::format("step {} is out of range", out));
        return true;
    }
};

// Reads the locations of hold `index`; `total` counts the locations of the list's holds so far and is
// checked before any location of this hold is read.
bool decodeLocations(const KeyedDecoder& coder, size_t index, size_t& total, std::vector<cpVect>& out,
                     std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = fmt::format("hold {}: {}", index, why);
        return false;
    };
    // An absent or null "locations" entry is not an error: the hold decodes with an empty path.
    if (!coder.containsValueForKey("locations")) return true;
    ArchiveRef list = coder.decodeObjectForKey("locations");
    if (!list) return true;
    if (!list->isArray()) return fail("\"locations\" is not an array");
    // Written as a subtraction so it cannot overflow, since total never exceeds
    // kMaxStoredLocations. Example: with 999,990 already counted, 11 more locations are refused
    // (11 > 10) and 10 are accepted.
    if (list->size() > GestureCommand::kMaxStoredLocations - total)
        return fail(fmt::format("{} locations make more than {} in all holds", list->size(),
                                GestureCommand::kMaxStoredLocations));
    // Counted before the points are read. If a later point fails, the whole list is refused, so
    // the count never needs undoing.
    total += list->size();
    out.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        const ArchiveRef& item = list->items()[i];
        // Accepts only the VectorWrapper objects that encodePoint writes.
        if (!item || !item->isObject() || item->className() != "VectorWrapper")
            return fail(fmt::format("location {} is not a point", i));
        KeyedDecoder pointCoder(item);
        FieldReader reader{pointCoder, error, "location", i};
        float x = 0, y = 0;
        if (!reader.readFloat("x", x) || !reader.readFloat("y", y)) {
            // readFloat has already written "location i: ..." into *error, and this adds the hold
            // in front, e.g. "hold 2: location 5: \"x\" is not a number".
            if (error) *error = fmt::format("hold {}: {}", index, *error);
            return false;
        }
        out.push_back(cpv(x, y));
    }
    return true;
}

// Narrows the double coordinates to floats in the VectorWrapper shape that decodeLocations reads
// back.
ArchiveRef encodePoint(cpVect p) {
    ArchiveRef o = ArchiveObject::object("VectorWrapper");
    KeyedEncoder coder(o);
    coder.encodeFloat("x", static_cast<float>(p.x));
    coder.encodeFloat("y", static_cast<float>(p.y));
    return o;
}
}  // namespace

// NaN and infinities become 0, so a non-finite input never reaches a stored position.
double truncateCoordinate(double v) { return std::isfinite(v) ? std::trunc(v) : 0.0; }

GestureCommand::GestureCommand(int64_t timeStamp) : timeStamp_(timeStamp), id_(takeNextID()) {}

ArchiveRef GestureCommand::encodeList(const std::vector<RefPtr<GestureCommand>>& commands) {
    ArchiveRef list = ArchiveObject::array({}, "NSMutableArray");
    // Null entries are skipped, so the array can be shorter than the vector; decoding it gives
    // back only the non-null commands, in order.
    for (const auto& command : commands)
        if (command) list->add(ArchiveObject::encode(*command));
    return list;
}

std::vector<RefPtr<GestureCommand>> GestureCommand::decodeList(const ArchiveRef& root, bool* ok, std::string* error) {
    std::vector<RefPtr<GestureCommand>> commands;
    auto refuse = [&](std::string why) {
        if (error) *error = std::move(why);
        if (ok) *ok = false;
        return std::vector<RefPtr<GestureCommand>>{};
    };
    // *error is written only by refuse; on success the caller's previous text is left as it was.
    if (ok) *ok = true;
    if (!root) return refuse("no root object");
    // An empty class name marks a plain value rather than an archived object, hence the wording.
    if (!root->isArray()) return refuse(fmt::format("the root is a {}, not an array of commands",
                                                    root->className().empty() ? "plain value" : root->className()));
    // Checked before reserve, so an oversized count never allocates.
    if (root->size() > kMaxStoredCommands)
        return refuse(fmt::format("{} commands, more than {}", root->size(), kMaxStoredCommands));
    commands.reserve(root->size());
    std::string why;
    // The running total for all holds in the list, passed by reference to each decodeLocations
    // call.
    size_t locations = 0;
    for (size_t i = 0; i < root->size(); ++i) {
        const ArchiveRef& item = root->items()[i];
        if (!item || !item->isObject())
            return refuse(fmt::format("command {} is not an archived object", i));
        KeyedDecoder coder(item);
        const std::string& cls = item->className();
        int64_t stamp = 0;
        // Taps and three-finger commands share the same keys and differ only in the constructor
        // called and the word used in errors.
        if (cls == "TapGestureCommand" || cls == "ThreeFingerGestureCommand") {
            FieldReader reader{coder, &why, cls == "TapGestureCommand" ? "tap" : "three-finger command", i};
            float x = 0, y = 0;
            // The || chain stops at the first failing key, and why then holds that key's message.
            if (!reader.readStamp(stamp) || !reader.readFloat("x", x) || !reader.readFloat("y", y)) return refuse(why);
            if (cls == "TapGestureCommand")
                commands.push_back(TapGestureCommand::initWithTimeStamp(stamp, cpv(x, y)));
            else
                commands.push_back(ThreeFingerGestureCommand::initWithTimeStamp(stamp, cpv(x, y)));
        } else if (cls == "HoldGestureCommand") {
            FieldReader reader{coder, &why, "hold", i};
            float start = 0, end = 0;
            std::vector<cpVect> path;
            if (!reader.readStamp(stamp) || !reader.readFloat("startTime", start) || !reader.readFloat("endTime", end) ||
                !decodeLocations(coder, i, locations, path, &why))
                return refuse(why);
            commands.push_back(HoldGestureCommand::initWithTimeStamp(stamp, start, end, std::move(path)));
        } else {
            return refuse(fmt::format("command {} is of class \"{}\", not a gesture command", i, cls));
        }
    }
    return commands;
}

std::vector<RefPtr<GestureCommand>> GestureCommand::decodeListFromData(const uint8_t* data, size_t size, bool* ok,
                                                                        std::string* error) {
    std::string why;
    ArchiveRef top = KeyedArchive::unarchiveTopWithData(data, size, &why);
    if (!top) {
        if (ok) *ok = false;
        // Falls back to a generic message when the unarchiver gives no reason.
        if (error) *error = why.empty() ? "not a keyed archive" : why;
        return {};
    }
    const ArchiveField* root = top->field("root");
    // A root that is missing, or stored as a non-object, is refused here; decodeList then checks
    // that the object is an array.
    if (!root || !root->isObject) {
        if (ok) *ok = false;
        if (error) *error = "the archive has no root object";
        return {};
    }
    return decodeList(root->object, ok, error);
}

// ---- taps ----

TapGestureCommand::TapGestureCommand(int64_t timeStamp, cpVect pos)
    : GestureCommand(timeStamp), p_(cpv(truncateCoordinate(pos.x), truncateCoordinate(pos.y))) {}

std::string TapGestureCommand::description() const {
    // {:f} prints six decimals: a tap at (12, -3) stamped 40 reads TAP:(12.000000,-3.000000)
    // at:[40].
    return fmt::format("TAP:({:f},{:f}) at:[{}]", p_.x, p_.y, timeStamp());
}

void TapGestureCommand::encodeWithCoder(KeyedEncoder& coder) const {
    // The 64-bit stamp is narrowed to 32 bits. readStamp accepts only values that fit, so stamps
    // in 0..INT32_MAX survive a round trip.
    coder.encodeInt32("timeStamp", static_cast<int32_t>(timeStamp()));
    coder.encodeFloat("x", static_cast<float>(p_.x));
    coder.encodeFloat("y", static_cast<float>(p_.y));
}

// ---- three fingers ----

ThreeFingerGestureCommand::ThreeFingerGestureCommand(int64_t timeStamp, cpVect pos)
    : GestureCommand(timeStamp), iconPos_(cpv(truncateCoordinate(pos.x), truncateCoordinate(pos.y))) {}

std::string ThreeFingerGestureCommand::description() const {
    return fmt::format("TFT:({:f},{:f}) at:[{}]", iconPos_.x, iconPos_.y, timeStamp());
}

void ThreeFingerGestureCommand::encodeWithCoder(KeyedEncoder& coder) const {
    // The same keys as a tap, which lets decodeList read both in one branch.
    coder.encodeInt32("timeStamp", static_cast<int32_t>(timeStamp()));
    coder.encodeFloat("x", static_cast<float>(iconPos_.x));
    coder.encodeFloat("y", static_cast<float>(iconPos_.y));
}

// ---- holds ----

HoldGestureCommand::HoldGestureCommand(int64_t timeStamp, float startTime, float endTime, std::vector<cpVect> locations)
    : GestureCommand(timeStamp), locations_(std::move(locations)), startTime_(startTime), endTime_(endTime) {}

void HoldGestureCommand::notifyMovement(cpVect worldPoint) {
    // Points are truncated as they are appended; the constructor keeps the locations it is given
    // unchanged.
    locations_.push_back(cpv(truncateCoordinate(worldPoint.x), truncateCoordinate(worldPoint.y)));
}

std::string HoldGestureCommand::description() const {
    std::string path;
    for (size_t i = 0; i < locations_.size(); ++i)
        path += fmt::format("{}({:f},{:f})", i == 0 ? "" : "-", locations_[i].x, locations_[i].y);
    return fmt::format("SWIPE:{} at:[{}] startTime:[{:f}] endTime:[{:f}]", path, timeStamp(), startTime_, endTime_);
}

void HoldGestureCommand::encodeWithCoder(KeyedEncoder& coder) const {
    coder.encodeInt32("timeStamp", static_cast<int32_t>(timeStamp()));
    coder.encodeFloat("startTime", startTime_);
    coder.encodeFloat("endTime", endTime_);
    ArchiveRef list = ArchiveObject::array({}, "NSMutableArray");
    for (cpVect p : locations_) list->add(encodePoint(p));
    // Always written, even when empty, as an array of VectorWrapper points from encodePoint.
    coder.encodeObject("locations", list);
}
