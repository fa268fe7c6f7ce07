#pragma once
// Shader programs by key. The six stock programs are made on first use of the shared cache
// (a GL context must be current then); the game adds its own programs under their keys.
#include <string>
#include <unordered_map>

#include "framework/CCGLProgram.h"

#define kCCShader_PositionTextureColor "ShaderPositionTextureColor"
#define kCCShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kCCShader_PositionColor "ShaderPositionColor"
#define kCCShader_PositionTexture "ShaderPositionTexture"
#define kCCShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kCCShader_Position_uColor "ShaderPosition_uColor"

// Stages of the stock programs that other programs use as well.
extern const char* const ccPositionVert;         // the position through CC_MVPMatrix
extern const char* const ccPositionColorVert;    // and the colour passed on
extern const char* const ccPositionTextureVert;  // and the texture coordinate passed on
extern const char* const ccPositionColorFrag;    // the interpolated colour

class CCShaderCache : public Ref {
public:
    static CCShaderCache* sharedShaderCache();
    // Drops the shared cache and its programs (after the GL context is gone, or in tests).
    static void purgeSharedShaderCache();

    // Builds the stock programs (again); false when any fails to build.
    bool loadDefaultShaders();
    // Replaces a stock program's key with a freshly built one after a context loss.
    void reloadDefaultShaders() { loadDefaultShaders(); }

    // Null (with a warning) for a key that was never added.
    CCGLProgram* programForKey(const std::string& key) const;
    void addProgram(CCGLProgram* program, const std::string& key);
    size_t count() const { return programs_.size(); }

private:
    CCShaderCache() = default;
    std::unordered_map<std::string, RefPtr<CCGLProgram>> programs_;
};
