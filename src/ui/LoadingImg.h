#pragma once
// The pictures shown on the black screen between scenes: eighteen loading images, each in an English
// version and a text-free one for the other languages, shown in turn across the whole program run.
#include <string>

#include "framework/CCGeometry.h"
#include "framework/CCSprite.h"

class LoadingImg {
public:
    static constexpr int kImageCount = 18;

    // The loading image of that index (wrapped into 0..17) for the current language, centred on the
    // screen plus its offset. Null when the picture is missing.
    static RefPtr<CCSprite> createLoadingImgForNdx(int ndx);
    // The picture's offset in points; (0, 0) for any name without one.
    static CCPoint offsetFor(const std::string& file);
    // The file of an index in English or in the other languages.
    static std::string fileForNdx(int ndx, bool english);
    // The index of the next image to show, stepping the program-wide counter on.
    static int takeNextNdx();
    // The index the next takeNextNdx gives.
    static int nextNdx();
};
