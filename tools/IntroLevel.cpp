// The opening film's stage, "intro_video": one screen of forest (1400 x 768 world points, so that a
// wide window shows all of it too) on which the creature walks, jumps a boulder, throws its rope at
// a beam over a spiked pit, swings across and lands on the open ground on the right, where the
// machine comes down. The stage has no bunny: the run ends there, it does not finish the level.
//
// The film is played without a live creature: the creature is the visual replay "zent_replay.xml".
// The stage has a recorded run of controls like the other levels ("intro_video_recorded_run.data",
// a line in recorded_runs.txt), and the replay is that run played and recorded by the game itself
// (IntroTake.cpp). A replay is drawn kIntroReplayShiftX to the right of where it was recorded, so the
// take is played on the "take" stage: the same stage with everything the creature meets moved that
// much to the left (walls, ground ends and scenery stay), and the run moved with it.
#include "IntroLevel.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ContentFiles.h"
#include "LevelWriter.h"
#include "RecordedRuns.h"
#include "platform/Log.h"

namespace content {

namespace {

constexpr double kWidth = 1400, kHeight = 768;
constexpr double kGround = 100;  // top of the ground
constexpr double kStartX = 290;
constexpr double kBoulderLeft = 400, kBoulderRight = 470, kBoulderTop = 160;
constexpr double kPitLeft = 640, kPitRight = 800, kPitFloor = 20;
constexpr Pt kBeam{720, 340};  // the beam's underside, where the rope takes hold
constexpr double kMachineGroundLeft = 840, kMachineGroundRight = 1000;  // where the machine comes down

std::string stage(double dx) {
    LevelWriter l(kWidth, kHeight);
    l.sky("{0.55, 0.42, 0.5, 1}", "{0.16, 0.18, 0.34, 1}");
    scenery(l, 2.2, 4);
    l.metal("ground", {{60, kGround}, {kPitLeft + dx, kGround}, {kPitLeft + dx, kPitFloor}, {kPitRight + dx, kPitFloor},
                       {kPitRight + dx, kGround}, {kWidth - 60, kGround}, {kWidth - 60, 0}, {60, 0}});
    l.metal("boulder", {{kBoulderLeft + dx, kGround}, {kBoulderLeft + 15 + dx, kBoulderTop - 10}, {kBoulderLeft + 45 + dx, kBoulderTop},
                        {kBoulderRight - 15 + dx, kBoulderTop - 12}, {kBoulderRight + dx, kGround}});
    l.spikes("pit_spikes", kPitLeft + dx, kPitFloor, kPitRight + dx, kPitFloor + 30);
    l.metal("beam", box(kBeam.x - 60 + dx, kBeam.y, kBeam.x + 60 + dx, kBeam.y + 30));
    l.fill("beam_rod_a", box(kBeam.x - 40 + dx, kBeam.y + 30, kBeam.x - 33 + dx, kHeight - 60), 0);
    l.fill("beam_rod_b", box(kBeam.x + 33 + dx, kBeam.y + 30, kBeam.x + 40 + dx, kHeight - 60), 0);
    // The machine's ground: a darker pad where it lands.
    l.fill("machine_pad", box(kMachineGroundLeft + dx, kGround - 24, kMachineGroundRight + dx, kGround), 1, 0, -30);
    l.sprite("zent_start", "ZENT_TAG", {kStartX + dx, kGround + 70});
    l.colours(0.72, 0.05, 0.35, 0.3, 0.55, 0.8);
    const double grass[][2] = {{120, kGround}, {260, kGround}, {520, kGround}, {1060, kGround}, {1180, kGround},
                               {1320, kGround}};
    grassTufts(l, grass);
    return l.text();
}

// The run: a wait, a walk, the boulder jumped (braking after it), a run-up, the jump off the pit's
// edge and the rope thrown at the beam, the swing and the landing on the machine's ground; still
// while the machine comes down (the film freezes the creature from step 1063), then a few steps on.
const char* const kIntroRun = R"(# intro_video: walk, jump the boulder, rope over the spiked pit.
240 hold 480 250
285 release
285 tap 430 400
370 hold 540 250
430 release
470 hold 760 250
510 release
510 tap 780 400
545 tap 720 450
600 tap 950 300
660 hold 900 250
700 release
1090 hold 990 250
1160 release
)";

// The run with every point moved by dx (comments dropped).
std::string shiftedRun(double dx) {
    std::istringstream in(kIntroRun);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string tick, what;
        double x = 0, y = 0;
        words >> tick >> what;
        if (words >> x >> y) out += fmt::format("{} {} {} {}\n", tick, what, num(x + dx), num(y));
        else out += fmt::format("{} {}\n", tick, what);
    }
    return out;
}

// The replay slot file of a run's text; false (logged) when the text is not a run or the file cannot
// be written. Bundle files go through writeFile (listed as generated); the take's own files do not.
bool writeLoose(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        zlog::error("intro: cannot write {}", file.string());
        return false;
    }
    return true;
}

bool writeRun(const std::filesystem::path& file, const std::string& text, bool bundleFile) {
    std::string error;
    const std::optional<std::vector<RecordedControl>> controls = parseRecordedRun(text, &error);
    if (!controls) {
        zlog::error("recorded run of intro_video: {}", error);
        return false;
    }
    const std::vector<uint8_t> bytes = recordedRunArchive(*controls);
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return bundleFile ? writeFile(file, view) : writeLoose(file, view);
}

}  // namespace

std::string introStageText() { return stage(0); }
std::string introTakeStageText() { return stage(-kIntroReplayShiftX); }
std::string introRunText() { return kIntroRun; }
std::string introTakeRunText() { return shiftedRun(-kIntroReplayShiftX); }

bool writeIntroStage(const std::filesystem::path& dir) {
    bool ok = writeFile(dir / "intro_video.cpd", introStageText());
    ok = writeRun(dir / recordedRunFileName("intro_video"), kIntroRun, true) && ok;
    return ok;
}

bool writeIntroTakeFiles(const std::filesystem::path& stageFile, const std::filesystem::path& runFile) {
    return writeLoose(stageFile, introTakeStageText()) && writeRun(runFile, introTakeRunText(), false);
}

}  // namespace content
