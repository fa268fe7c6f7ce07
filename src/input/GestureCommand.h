#pragma once
// A player command stamped with the world step at which it was made. The in-level controls make one
// for every tap, hold and three-finger touch, execute it at once and keep it in the run's record;
// a replay executes a stored list again at the same steps.
//
// A list of commands is stored as a keyed archive whose root is the array of commands in list
// order. Each command is archived under its class name with its own typed keys:
//   TapGestureCommand, ThreeFingerGestureCommand: "timeStamp" (int), "x", "y" (float)
//   HoldGestureCommand: "timeStamp" (int), "startTime", "endTime" (float), "locations" (array of
//   VectorWrapper objects with "x" and "y" floats)
// Reading a list back is reading outside input: see decodeList.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/KeyedArchive.h"
#include "platform/Ref.h"

class TapOnlyControls;

class GestureCommand : public Ref, public Archivable {
public:
    // The decoder's own guard: a list of more commands, or of more hold locations in all its holds
    // together, is refused before its items are read. The locations are counted over the whole
    // list, as a file may share one hold's locations among many commands. What a recording keeps,
    // and so what a slot file may hold, is the smaller bound of ReplaySlotFiles
    // (kMaxRecordedCommands, kMaxRecordedLocations), which the recorder stops at.
    static constexpr size_t kMaxStoredCommands = 1000000;
    static constexpr size_t kMaxStoredLocations = 1000000;

    explicit GestureCommand(int64_t timeStamp);
    ~GestureCommand() override = default;

    int64_t timeStamp() const { return timeStamp_; }
    void setTimeStamp(int64_t t) { timeStamp_ = t; }
    // A process-wide serial number (decoded commands get fresh ones); never stored.
    uint64_t ID() const { return id_; }
    void setID(uint64_t id) { id_ = id; }

    // Runs the command against the controls; the answer is the controls' (a hold answers NO).
    virtual bool executeWithParent(TapOnlyControls* parent) = 0;
    // The hold a command records its path in; none for taps and three-finger commands.
    virtual GestureCommand* swipeRecording() { return nullptr; }
    virtual std::string description() const = 0;

    // Archives a list (in order) as the root array of a keyed archive.
    static ArchiveRef encodeList(const std::vector<RefPtr<GestureCommand>>& commands);
    // Reads a root array back. Only the three command classes and their typed keys are accepted: a
    // missing key reads as its default, while another class, a key of the wrong type, a number that
    // is not finite, a negative step or an oversized list refuses the whole list (empty, *error
    // says why). `ok` tells a refused list from an empty one.
    static std::vector<RefPtr<GestureCommand>> decodeList(const ArchiveRef& root, bool* ok, std::string* error);
    // The same from the bytes of an archive (binary or XML).
    static std::vector<RefPtr<GestureCommand>> decodeListFromData(const uint8_t* data, size_t size, bool* ok,
                                                                   std::string* error);

private:
    int64_t timeStamp_;
    uint64_t id_;
};

// Whole-number world or screen positions: truncation toward zero (3.9 -> 3, -3.9 -> -3).
double truncateCoordinate(double v);
