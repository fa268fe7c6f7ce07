// zent_content: regenerates the generated part of the game's bundle.
//   zent_content [OUTPUT_DIR]     (default: content); last the intro film's creature and the world
//                                 map's pre-rendered tiles
//   zent_content --run RUN.txt OUT.data
//                                 turns a recorded run's text into a replay slot file, for timing a
//                                 run without rebuilding the tool
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ContentGenerator.h"
#include "IntroLevel.h"
#include "RecordedRuns.h"
#include "maptiles/MapTiles.h"

namespace {

int convertRun(const std::string& textPath, const std::string& outPath) {
    std::ifstream in(textPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zent_content: cannot read %s\n", textPath.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto controls = content::parseRecordedRun(text.str(), &error);
    if (!controls) {
        std::fprintf(stderr, "zent_content: %s: %s\n", textPath.c_str(), error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = content::recordedRunArchive(*controls);
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (bytes.empty() || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "zent_content: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = "content";
    if (argc > 1) {
        std::string a = argv[1];
        if (a == "-h" || a == "--help") {
            std::puts("usage: zent_content [OUTPUT_DIR]\n       zent_content --run RUN.txt OUT.data\n"
                      "Writes sprite sheets, fonts, sounds and music into OUTPUT_DIR, or turns a recorded run's\n"
                      "text into a replay slot file.");
            return 0;
        }
        if (a == "--run") {
            if (argc != 4) {
                std::fputs("usage: zent_content --run RUN.txt OUT.data\n", stderr);
                return 2;
            }
            return convertRun(argv[2], argv[3]);
        }
        out = a;
    }
    // Last, made by the game on the bundle just written: the intro film's creature and the world
    // map's tiles.
    auto lastSteps = [](const std::filesystem::path& dir, std::vector<std::string>& written) {
        const bool intro = content::writeIntroReplay(dir, written);
        return content::writeMapTiles(dir, written) && intro;
    };
    return content::generateAll(out, lastSteps) ? 0 : 1;
}
