/*
 * Picks loading pictures from a fixed table of English and other-language file pairs, going
 * through all eighteen in table order over the program run. Indices are wrapped into range, and
 * each file may carry a hand-set offset from the screen centre. The sprite is centred in pixels,
 * taking the device zoom into account.
 */
#include "ui/LoadingImg.h"

#include <array>
#include <map>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "render/GLHelper.h"

namespace {

struct ImageNames {
    const char* english;
    const char* other;
};

// Pictures are shown in the table's order, not in the order of the numbers in their names. A few
// entries use one file for both languages.
constexpr std::array<ImageNames, LoadingImg::kImageCount> kImages = {{
    {"latauskuvat_05_1.png", "latauskuvat_05_1_x.png"},
    {"latauskuvat_07.png", "latauskuvat_07_x.png"},
    {"latauskuvat_06.png", "latauskuvat_06_x.png"},
    {"latauskuvat_01.png", "latauskuvat_01_x.png"},
    {"latauskuvat_03.png", "latauskuvat_03_x.png"},
    {"latauskuvat_04.png", "latauskuvat_04_x.png"},
    {"latauskuvat_02.png", "latauskuvat_02_x.png"},
    {"slimeteaches_1024.png", "slimeteaches_1024_x.png"},
    {"latauskuvat_dw_01.png", "latauskuvat_dw_01_x.png"},
    {"monstermachine_1024.png", "monstermachine_1024_x.png"},
    {"consumo_etanasuu_1024.png", "consumo_etanasuu_1024.png"},
    {"consumo_1024.png", "consumo_1024_x.png"},
    {"consumo_luut_1024.png", "consumo_luut_1024_x.png"},
    {"tenta_mahohamyri_1024.png", "tenta_mahohamyri_1024.png"},
    {"tentacloid_1024.png", "tentacloid_1024_x.png"},
    {"tentacloid_luut_1024.png", "tentacloid_luut_1024_x.png"},
    {"zent_tentaconsu_1024.png", "zent_tentaconsu_1024.png"},
    {"zent_kaavio_1024.png", "zent_kaavio_1024_x.png"},
}};

// The next image index, from program start on; never reset.
int gNextNdx = 0;

int wrapped(int ndx) {
    const int n = LoadingImg::kImageCount;
    // Also handles negatives: -1 gives 17, and 20 gives 2.
    return ((ndx % n) + n) % n;
}

}  // namespace

std::string LoadingImg::fileForNdx(int ndx, bool english) {
    const ImageNames& names = kImages[size_t(wrapped(ndx))];
    return english ? names.english : names.other;
}

CCPoint LoadingImg::offsetFor(const std::string& file) {
    // Built once, on first use. Lookups are by exact file name, so a key must match the file
    // chosen for the current language.
    static const std::map<std::string, CCPoint> offsets = {
        {"latauskuvat_06_x.png", ccp(0, -20)},     {"latauskuvat_01.png", ccp(-20, 5)},
        {"latauskuvat_01_x.png", ccp(-30, 0)},     {"latauskuvat_04_x.png", ccp(0, 40)},
        {"latauskuvat_02_x.png", ccp(50, 0)},      {"slimeteaches_1024_x.png", ccp(0, -60)},
        {"latauskuvat_dw_01_x.png", ccp(0, -60)},
    };
    auto it = offsets.find(file);
    return it == offsets.end() ? ccp(0, 0) : it->second;
}

RefPtr<CCSprite> LoadingImg::createLoadingImgForNdx(int ndx) {
    Localisations* texts = Localisations::instance();
    // English is used when no Localisations instance exists.
    const std::string file = fileForNdx(ndx, !texts || texts->inEnglish());
    RefPtr<CCSprite> s = CCSprite::spriteWithFile(file);
    if (!s) return nullptr;
    const float zoom = GLHelper::deviceZoom();
    const CCPoint offset = offsetFor(file);
    s->setAnchorPoint(ccp(0.5, 0.5));
    // The offset is added after the zoom scaling, so the device zoom does not scale it.
    s->setPositionInPixels(ccp(zoom * float(Defaults::screenWidth()) / 2 + offset.x,
                               zoom * float(Defaults::screenHeight()) / 2 + offset.y));
    return s;
}

int LoadingImg::takeNextNdx() {
    const int ndx = gNextNdx;
    // The stored counter always stays in 0..17: after handing out 17 it wraps to 0.
    gNextNdx = wrapped(gNextNdx + 1);
    return ndx;
}

int LoadingImg::nextNdx() { return gNextNdx; }
