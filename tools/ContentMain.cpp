// zent_content: regenerates the generated part of the game's bundle.
//   zent_content [OUTPUT_DIR]     (default: content)
#include <cstdio>
#include <string>

#include "ContentGenerator.h"

int main(int argc, char** argv) {
    std::string out = "content";
    if (argc > 1) {
        std::string a = argv[1];
        if (a == "-h" || a == "--help") {
            std::puts("usage: zent_content [OUTPUT_DIR]\nWrites sprite sheets, fonts, sounds and music into OUTPUT_DIR.");
            return 0;
        }
        out = a;
    }
    return content::generateAll(out) ? 0 : 1;
}
