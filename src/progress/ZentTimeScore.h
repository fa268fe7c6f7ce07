#pragma once
// A level time: a whole number of hundredths of a second, at most 99999 (999.99 s), negative
// meaning "no time". Every time the game shows, saves, compares or sends to a leaderboard goes
// through this type, so that times compare exactly and print the same everywhere.
//
// Every maker except initWithGameCenterCore caps the value at 99999; nothing raises a value.
// Lower times are better.
#include <cstdint>
#include <optional>
#include <string>

class ZentTimeScore {
public:
    static constexpr int32_t kMaxHundredths = 99999;

    // No time (-1 hundredths).
    ZentTimeScore() = default;

    // Seconds widened to double, times 100, truncated toward zero. NaN gives no time; values
    // beyond the 32-bit range saturate before the cap.
    static ZentTimeScore initWithFloat(float seconds);
    // As initWithFloat, then rounded to a whole tenth (a last digit of 5 to 9 rounds up).
    static ZentTimeScore initWithFloatRounding(float seconds);
    // The stored number of hundredths; none gives no time. Numbers outside the 32-bit range saturate.
    static ZentTimeScore initWithNumber(std::optional<int64_t> number);
    // Milliseconds / 10, truncated toward zero.
    static ZentTimeScore initWithMillis(int32_t millis);
    // A leaderboard value as it is, without the cap (saturated to the 32-bit range).
    static ZentTimeScore initWithGameCenterCore(int64_t value);
    // 0.00 s.
    static ZentTimeScore zeroTime();
    // No time (-999 hundredths).
    static ZentTimeScore timeNotFound();

    int32_t hundredsOfSec() const { return hundredsOfSec_; }
    // The value reported to a leaderboard.
    int64_t gameCenterFormat() const { return hundredsOfSec_; }
    // The value stored in the saved progress.
    int64_t toNumber() const { return hundredsOfSec_; }
    int64_t toMilliseconds() const { return int64_t(hundredsOfSec_) * 10; }
    float timeAsFloat() const { return float(hundredsOfSec_) / 100.0f; }
    // "12.34", "9.05"; "Not Available" when there is no time.
    std::string formatTime() const;
    bool isValid() const { return hundredsOfSec_ >= 0; }

    // Only the other time's validity is tested: a missing or invalid other time is always beaten,
    // and an invalid own time compares by its raw value.
    bool betterThan(const std::optional<ZentTimeScore>& other) const;
    bool betterThanOrEqual(const std::optional<ZentTimeScore>& other) const;
    // Against a time made with initWithFloat from the seconds.
    bool lesserOrEqualThanFloat(float seconds) const;
    bool greaterOrEqualThanFloat(float seconds) const;

    bool operator==(const ZentTimeScore&) const = default;

private:
    explicit ZentTimeScore(int32_t hundredths) : hundredsOfSec_(hundredths) {}
    // Lowers anything above kMaxHundredths to it.
    void limit();

    int32_t hundredsOfSec_ = -1;
};
