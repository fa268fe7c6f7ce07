#pragma once
// The game's own shader programs: compiled once at start-up from the sources in CustomShaders.cpp
// and registered in the framework's shader cache under their keys, where the drawing layers fetch
// them. Attributes are bound to the fixed indices a_position 0, a_color 1, a_texCoord 2,
// a_texCoord2 3. CC_Texture0 is on unit 0; CC_Texture1 and CC_Texture2 (units 1 and 2) and
// CC_AlphaValue are set by the code that draws with a program.
#include <string>
#include <vector>

class CustomShaders {
public:
    CustomShaders() = delete;

    enum ProgramKind { kPlain, kViewWisdom, kDestinationRead, kViewWisdomDestinationRead };

    // What one program is made of.
    struct ProgramSource {
        const char* key;
        unsigned attributes;  // kCCVertexAttribFlag_* of the attributes bound before linking
        ProgramKind kind;
        const char* vertex;
        const char* fragment;
    };

    // Builds and registers every program, in order. A program that fails to build is logged and
    // still registered under its key. Returns how many built and linked cleanly.
    static int loadCustomShaders();
    // The programs in registration order.
    static const std::vector<ProgramSource>& programSources();
};
