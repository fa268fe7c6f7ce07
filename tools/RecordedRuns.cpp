/*
 * Turns the text form of a recorded run into controls, then into a keyed archive of gesture
 * commands, and writes one such file per generated level that has a run. parseRecordedRun reads
 * the text line by line and keeps at most one open hold, whose per-tick locations it fills as move
 * and release lines arrive. recordedRunArchive orders the controls by start tick and encodes each
 * as a command object stamped with its tick. writeRecordedRuns chains the two over
 * generatedLevels() and carries on past a failing level, so every level's error is logged.
 */
#include "RecordedRuns.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "ContentFiles.h"
#include "Levels.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"

namespace content {
namespace {

// Simulation seconds of a world step, as the game's timer counts them (32-bit floats).
float secondsOfTick(int64_t tick) { return static_cast<float>(tick) * (0.85f / 60.0f); }

// Largest tick a run may name: a stored stamp is a 32-bit integer.
constexpr int64_t kMaxTick = 2147483647;

// Splits on spaces, tabs and carriage returns, so lines ending in "\r\n" still parse; runs of
// separators yield no empty words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be consumed, so "12x" fails; a leading '-' parses, and the caller rejects
// negative ticks.
bool readInt(std::string_view w, int64_t& out) {
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

bool readNumber(std::string_view w, double& out) {
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    // A point is stored as 32-bit floats: it must be finite and fit.
    return ec == std::errc() && end == w.data() + w.size() && std::isfinite(out) && std::fabs(out) < 1e30;
}

// parseRecordedRun bounds every tick to kMaxTick, so the int32 cast keeps the value for parsed
// controls.
ArchiveRef commandObject(const char* className, int64_t tick) {
    ArchiveRef o = ArchiveObject::object(className);
    KeyedEncoder(o).encodeInt32("timeStamp", static_cast<int32_t>(tick));
    return o;
}

}  // namespace

std::optional<std::vector<RecordedControl>> parseRecordedRun(std::string_view text, std::string* error) {
    std::vector<RecordedControl> out;
    int64_t lastTick = 0;
    int lineNo = 0;
    // Set only between a hold and its release; no other control is appended meanwhile, because
    // tap, three_fingers and hold all fail while it is set.
    std::optional<size_t> openHold;             // index into out
    std::pair<double, double> fingerAt{0, 0};   // the held finger's point
    int64_t fingerSince = 0;                    // tick from which fingerAt holds
    // Reports the current lineNo, so the error names the line being read.
    auto fail = [&](const std::string& why) -> std::optional<std::vector<RecordedControl>> {
        if (error) *error = fmt::format("line {}: {}", lineNo, why);
        return std::nullopt;
    };
    // Fills the open hold's locations up to (not including) `tick`.
    auto fillTo = [&](int64_t tick) {
        // Example: hold at 200 at (860, 400), move at 405, release at 598. The move pushes 205
        // copies of (860, 400) for ticks 200..404, and the release pushes 193 copies of the moved
        // point, so locations.size() is 598 - 200.
        RecordedControl& hold = out[*openHold];
        for (int64_t t = fingerSince; t < tick; ++t) hold.locations.push_back(fingerAt);
        fingerSince = tick;
    };
    size_t pos = 0;
    // The `<=` lets a last line without a newline be read; a text ending in '\n' gets one more
    // empty pass, which the blank-line skip absorbs.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // The comment is cut before splitting, so "60 hold 1 2 # go" reads as four words.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        int64_t tick = 0;
        // The range 0..kMaxTick keeps the tick inside the 32-bit timeStamp.
        if (!readInt(w[0], tick) || tick < 0 || tick > kMaxTick) return fail(fmt::format("\"{}\" is not a tick", w[0]));
        // Equal ticks are allowed, as in "155 release" followed by "155 tap".
        if (tick < lastTick) return fail(fmt::format("tick {} comes before tick {}", tick, lastTick));
        if (w.size() < 2) return fail("a tick without a control");
        const std::string_view what = w[1];
        const bool withPoint = what == "tap" || what == "hold" || what == "move" || what == "three_fingers";
        if (!withPoint && what != "release") return fail(fmt::format("unknown control \"{}\"", what));
        double x = 0, y = 0;
        if (withPoint) {
            if (w.size() != 4) return fail(fmt::format("\"{}\" takes a point: x y", what));
            if (!readNumber(w[2], x) || !readNumber(w[3], y)) return fail("the point is not two numbers");
        } else if (w.size() != 2) {
            return fail("\"release\" takes nothing more");
        }
        if (what == "tap" || what == "three_fingers") {
            if (openHold) return fail(fmt::format("a {} while a finger is held", what));
            RecordedControl c;
            c.kind = what == "tap" ? RecordedControl::Kind::Tap : RecordedControl::Kind::ThreeFingers;
            c.tick = tick;
            c.x = x;
            c.y = y;
            out.push_back(c);
        } else if (what == "hold") {
            if (openHold) return fail("a hold while a finger is held");
            RecordedControl c;
            c.kind = RecordedControl::Kind::Hold;
            c.tick = tick;
            out.push_back(c);
            openHold = out.size() - 1;
            // A hold's locations start at its own tick with this point.
            fingerAt = {x, y};
            fingerSince = tick;
        } else if (what == "move") {
            if (!openHold) return fail("a move without a held finger");
            // The old point is filled up to this tick before switching; a move at the hold's own
            // tick pushes nothing and only replaces the point.
            fillTo(tick);
            fingerAt = {x, y};
        } else {  // release
            if (!openHold) return fail("a release without a held finger");
            // A release at the hold's tick would leave no locations, and endTime would equal
            // startTime.
            if (tick == out[*openHold].tick) return fail("a hold released at the tick it began");
            fillTo(tick);
            openHold.reset();
        }
        lastTick = tick;
        if (pos > text.size()) break;
    }
    if (openHold) {
        lineNo = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
        return fail("the run ends with a finger still held");
    }
    return out;
}

std::vector<uint8_t> recordedRunArchive(const std::vector<RecordedControl>& controls) {
    std::vector<const RecordedControl*> ordered;
    // Pointers avoid copying each hold's locations; stable_sort keeps the input order among equal
    // ticks, so the same controls give the same bytes.
    for (const RecordedControl& c : controls) ordered.push_back(&c);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const RecordedControl* a, const RecordedControl* b) { return a->tick < b->tick; });
    ArchiveRef list = ArchiveObject::array({}, "NSMutableArray");
    for (const RecordedControl* c : ordered) {
        switch (c->kind) {
            case RecordedControl::Kind::Tap:
            case RecordedControl::Kind::ThreeFingers: {
                ArchiveRef o = commandObject(c->kind == RecordedControl::Kind::Tap ? "TapGestureCommand"
                                                                                    : "ThreeFingerGestureCommand",
                                             c->tick);
                KeyedEncoder coder(o);
                coder.encodeFloat("x", static_cast<float>(c->x));
                coder.encodeFloat("y", static_cast<float>(c->y));
                list->add(o);
                break;
            }
            case RecordedControl::Kind::Hold: {
                ArchiveRef o = commandObject("HoldGestureCommand", c->tick);
                KeyedEncoder coder(o);
                coder.encodeFloat("startTime", secondsOfTick(c->tick));
                // endTime covers one tick per location, e.g. a hold at 200 with 398 locations
                // spans 200*0.85/60 ≈ 2.833 s to 598*0.85/60 ≈ 8.472 s.
                coder.encodeFloat("endTime", secondsOfTick(c->tick + static_cast<int64_t>(c->locations.size())));
                ArchiveRef points = ArchiveObject::array({}, "NSMutableArray");
                for (auto [x, y] : c->locations) {
                    ArchiveRef p = ArchiveObject::object("VectorWrapper");
                    KeyedEncoder pc(p);
                    // Whole numbers, as a live hold records them.
                    pc.encodeFloat("x", static_cast<float>(std::trunc(x)));
                    pc.encodeFloat("y", static_cast<float>(std::trunc(y)));
                    points->add(p);
                }
                coder.encodeObject("locations", points);
                list->add(o);
                break;
            }
        }
    }
    return KeyedArchive::archivedDataWithRootObject(list);
}

std::string recordedRunFileName(const std::string& level) { return level + "_recorded_run.data"; }

bool writeRecordedRuns(const std::filesystem::path& dir) {
    bool ok = true;
    for (const GeneratedLevel& level : generatedLevels()) {
        // Levels without a run are skipped and do not count as failures.
        if (level.run.empty()) continue;
        std::string error;
        std::optional<std::vector<RecordedControl>> controls = parseRecordedRun(level.run, &error);
        if (!controls) {
            zlog::error("recorded run of {}: {}", level.name, error);
            ok = false;
            continue;
        }
        std::vector<uint8_t> bytes = recordedRunArchive(*controls);
        if (bytes.empty()) {
            zlog::error("recorded run of {}: cannot be archived", level.name);
            ok = false;
            continue;
        }
        // writeFile comes before `&& ok`, so a failure in an earlier level does not stop this
        // level's write.
        ok = writeFile(dir / recordedRunFileName(level.name),
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) && ok;
    }
    return ok;
}

}  // namespace content
