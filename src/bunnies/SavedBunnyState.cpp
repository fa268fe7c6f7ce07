/*
 * Turns bunny run steps into comma-separated records and back, and copies steps between a record
 * and BunnyControls. Text is split by fieldsOf and each field is read by doubleField or intField,
 * which give 0 for a missing or bad field and clamp integers, so parsing itself never fails.
 * stateFromString picks the class from the field count. On the controls side, initWithControls
 * samples the body and the movement state, and reset writes them back; the wait subclass also
 * carries the wait timer and stops the body.
 */
#include "bunnies/SavedBunnyState.h"

#include "core/SimulationTimer.h"
#include "bunnies/BunnyControls.h"

#include <fmt/format.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The record's fields, split on every ",".
std::vector<std::string_view> fieldsOf(std::string_view text) {
    // Empty fields are kept: "1,,2," gives "1", "", "2" and "" (four fields), and "" gives one
    // empty field. stateFromString counts these fields, so nothing may be skipped.
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// The text after leading blanks and a leading "+" (which from_chars does not accept).
std::string_view numberStart(std::string_view f) {
    while (!f.empty() && (f.front() == ' ' || f.front() == '\t' || f.front() == '\n' || f.front() == '\r')) f.remove_prefix(1);
    // Example: " +3.5" becomes "3.5". Only one plus is removed, and blanks after it stay, so "+ 3"
    // reads as 0.
    if (!f.empty() && f.front() == '+') f.remove_prefix(1);
    return f;
}

double doubleField(const std::vector<std::string_view>& fields, size_t i) {
    if (i >= fields.size()) return 0;
    std::string_view f = numberStart(fields[i]);
    double value = 0;
    // from_chars reads the longest number at the start, so "12abc" gives 12 and the rest is
    // ignored. "inf" and "nan" do parse, which is why the finite check follows.
    auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
    (void)end;
    // A position or speed of nan or inf would poison the body it is restored to.
    if (ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

int intField(const std::vector<std::string_view>& fields, size_t i) {
    if (i >= fields.size()) return 0;
    std::string_view f = numberStart(fields[i]);
    long long value = 0;
    auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
    (void)end;
    // Example: "99999999999" fits a long long and is clamped to INT_MAX below, while
    // "-99999999999999999999" overflows the long long itself and is clamped by its sign to
    // INT_MIN. "3.7" reads as 3.
    if (ec == std::errc::result_out_of_range) return (!f.empty() && f.front() == '-') ? INT_MIN : INT_MAX;
    if (ec != std::errc()) return 0;
    if (value < INT_MIN) return INT_MIN;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

constexpr const char* kMissingFlagText = "(null)";

}  // namespace

RefPtr<SavedBunnyState> SavedBunnyState::stateFromString(std::string_view text) {
    // Any count other than seven is a wait record, so empty text (one field) gives a wait state
    // with every value 0 and no flag.
    if (fieldsOf(text).size() == 7) return initWithString(text);
    return SavedWaitState::initWithString(text);
}

RefPtr<SavedBunnyState> SavedBunnyState::initWithString(std::string_view text) {
    RefPtr<SavedBunnyState> s = makeRef<SavedBunnyState>();
    s->readMovementFields(text);
    return s;
}

RefPtr<SavedBunnyState> SavedBunnyState::make(cpVect pos, cpVect v, int movementState, int wallDirection, float time) {
    RefPtr<SavedBunnyState> s = makeRef<SavedBunnyState>();
    s->pos_ = pos;
    s->v_ = v;
    s->movementState_ = movementState;
    s->wallDirection_ = wallDirection;
    s->time_ = time;
    return s;
}

void SavedBunnyState::readMovementFields(std::string_view text) {
    const std::vector<std::string_view> f = fieldsOf(text);
    // Time is the first field; the order matches toString.
    time_ = static_cast<float>(doubleField(f, 0));
    pos_ = cpv(doubleField(f, 1), doubleField(f, 2));
    v_ = cpv(doubleField(f, 3), doubleField(f, 4));
    movementState_ = intField(f, 5);
    wallDirection_ = intField(f, 6);
}

std::string SavedBunnyState::toString() const {
    // Example: time 3.456 at (1, 2) writes "3.46,1.000000,2.000000,…", so time read back may
    // differ from the recorded one by up to 0.005.
    return fmt::format("{:.2f},{:.6f},{:.6f},{:.6f},{:.6f},{},{}", time_, pos_.x, pos_.y, v_.x, v_.y, movementState_,
                       wallDirection_);
}

RefPtr<SavedWaitState> SavedWaitState::initWithString(std::string_view text) {
    RefPtr<SavedWaitState> s = makeRef<SavedWaitState>();
    s->readMovementFields(text);
    const std::vector<std::string_view> f = fieldsOf(text);
    s->waitTimeLeft_ = static_cast<float>(doubleField(f, 7));
    // Fields after the ninth are ignored.
    if (f.size() > 8) s->waitFlag_ = std::string(f[8]);
    return s;
}

RefPtr<SavedWaitState> SavedWaitState::make(cpVect pos, cpVect v, int movementState, int wallDirection, float time,
                                            float waitTimeLeft, std::optional<std::string> waitFlag) {
    RefPtr<SavedWaitState> s = makeRef<SavedWaitState>();
    s->setPos(pos);
    s->setV(v);
    s->setMovementState(movementState);
    s->setWallDirection(wallDirection);
    s->setTime(time);
    s->waitTimeLeft_ = waitTimeLeft;
    s->waitFlag_ = std::move(waitFlag);
    return s;
}

std::string SavedWaitState::toString() const {
    // The wait line is the movement line plus two fields, so it has at least nine fields and is
    // read back as a wait state.
    return fmt::format("{},{:.6f},{}", SavedBunnyState::toString(), waitTimeLeft_,
                       waitFlag_ ? *waitFlag_ : std::string(kMissingFlagText));
}

void SavedBunnyState::readControls(BunnyControls* controls) {
    pos_ = cpBodyGetPosition(controls->body());
    v_ = cpBodyGetVelocity(controls->body());
    movementState_ = controls->currentState();
    wallDirection_ = controls->currentWall();
    SimulationTimer* timer = SimulationTimer::instance();
    // With no simulation timer the step is stamped at time 0.
    time_ = timer ? timer->runTime() : 0.0f;
}

RefPtr<SavedBunnyState> SavedBunnyState::initWithControls(BunnyControls* controls) {
    RefPtr<SavedBunnyState> s = makeRef<SavedBunnyState>();
    s->readControls(controls);
    return s;
}

// Time is not restored; only the body and the controls' state and wall are.
void SavedBunnyState::reset(BunnyControls* controls) const {
    cpBodySetPosition(controls->body(), pos_);
    cpBodySetVelocity(controls->body(), v_);
    controls->setCurrentState(movementState_);
    controls->setCurrentWall(wallDirection_);
}

RefPtr<SavedWaitState> SavedWaitState::initWithControls(BunnyControls* controls, std::optional<std::string> waitFlag) {
    RefPtr<SavedWaitState> s = makeRef<SavedWaitState>();
    s->readControls(controls);
    s->waitTimeLeft_ = controls->waitTimer();
    s->waitFlag_ = std::move(waitFlag);
    return s;
}

void SavedWaitState::reset(BunnyControls* controls) const {
    SavedBunnyState::reset(controls);
    // The base has just set the saved velocity, and this overrides it, so a wait step always
    // resumes with the body at rest.
    cpBodySetVelocity(controls->body(), cpvzero);
    controls->setWaitTimer(waitTimeLeft_);
}
