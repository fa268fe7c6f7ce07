/*
 * Keeps the screen-size state and the zoom and offset sources in one static ScreenState, apart
 * from the Defaults instance, so the conversions work before init. The instance holds only the
 * overrides, the registered defaults and the full-screen quad. setScreenSize reads the display
 * size, so it, or displaySizeChanged, must run again when the window changes. User-default reads
 * go through lookup, overrides first, and the valueAs helpers coerce the stored value to the type
 * asked for.
 */
#include "app/Defaults.h"

#include <cmath>
#include <cstdlib>

#include "app/UserDefaultsAccess.h"

namespace {

RefPtr<Defaults>& current() {
    static RefPtr<Defaults> instance;
    return instance;
}

// Until setScreenSize runs, the effective size is 1024x768, with class 5 and the tablet interface.
struct ScreenState {
    std::optional<CCSize> givenDisplaySize;
    bool tablet = true;
    int effectiveW = 1024;
    int effectiveH = 768;
    int screenClass = 5;
    std::function<float()> deviceZoom;
    std::function<CCPoint()> worldOffset;
};

ScreenState& screen() {
    static ScreenState s;
    return s;
}

float deviceZoom() {
    auto& source = screen().deviceZoom;
    float z = source ? source() : 1.0f;
    // A missing, non-finite or non-positive zoom counts as 1, so a bad source cannot collapse or
    // flip positions.
    return std::isfinite(z) && z > 0 ? z : 1.0f;
}

bool valueAsBool(const Defaults::Value& v) {
    if (auto b = std::get_if<bool>(&v)) return *b;
    if (auto i = std::get_if<long long>(&v)) return *i != 0;
    if (auto d = std::get_if<double>(&v)) return *d != 0;
    const std::string& s = std::get<std::string>(v);
    // Text reads as YES when it starts with Y, y, T, t or a non-zero digit.
    if (s.empty()) return false;
    // "yes" and "true" are true; "no" reads through atoll as 0 and so is false; "-3" is true and
    // "0" is false.
    char c = s[0];
    if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
    return std::atoll(s.c_str()) != 0;
}

long long valueAsInt(const Defaults::Value& v) {
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto i = std::get_if<long long>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d)) return 0;
        // Doubles beyond the long long range are clamped before the cast, which would otherwise be
        // undefined: 1e19 gives INT64_MAX, and NaN or an infinity gives 0.
        if (*d >= 9.2e18) return INT64_MAX;
        if (*d <= -9.2e18) return INT64_MIN;
        return static_cast<long long>(*d);
    }
    return std::atoll(std::get<std::string>(v).c_str());
}

float valueAsFloat(const Defaults::Value& v) {
    if (auto b = std::get_if<bool>(&v)) return *b ? 1.0f : 0.0f;
    if (auto i = std::get_if<long long>(&v)) return static_cast<float>(*i);
    if (auto d = std::get_if<double>(&v)) return static_cast<float>(*d);
    float f = std::strtof(std::get<std::string>(v).c_str(), nullptr);
    // Text such as "1e50" overflows float to infinity and is read as 0.
    return std::isfinite(f) ? f : 0.0f;
}

std::optional<Defaults::Value> lookup(const std::string& key) {
    if (Defaults* d = Defaults::instance()) {
        auto it = d->replacedValues().find(key);
        // Overrides on the instance win over the store; without an instance only the store is
        // read.
        if (it != d->replacedValues().end()) return it->second;
    }
    return UserDefaultsAccess::read(key);
}

}  // namespace

Defaults::Defaults() {
    replacedValues_.clear();
    setScreenSize(5);
}

Defaults::~Defaults() = default;

void Defaults::init() {
    // The old instance is dropped first, so instance() is null inside the new one's constructor
    // and its setScreenSize cannot fill the quad; the call after the assignment does.
    current().reset();
    current() = makeRef<Defaults>();
    current()->setScreenSize(5);
    current()->defaultSettings_ = loadDefaultSettings();
    UserDefaultsAccess::registerDefaults(current()->defaultSettings_);
    UserDefaultsAccess::synchronize();
    rereadUserDefaults();
}

void Defaults::initWithDisplaySize(CCSize sizeInPixels) {
    // The size is stored before init, so the setScreenSize inside init already measures it.
    screen().givenDisplaySize = sizeInPixels;
    init();
}

void Defaults::clearDisplaySize() { screen().givenDisplaySize.reset(); }

Defaults* Defaults::instance() { return current().get(); }

void Defaults::rereadUserDefaults() {
    if (Defaults* d = instance()) d->replacedValues_.clear();
    UserDefaultsAccess::synchronize();
}

void Defaults::setDeviceZoomSource(std::function<float()> source) { screen().deviceZoom = std::move(source); }

void Defaults::setWorldOffsetSource(std::function<CCPoint()> source) { screen().worldOffset = std::move(source); }

CCSize Defaults::displaySizeInPixels() {
    if (screen().givenDisplaySize) return *screen().givenDisplaySize;
    return UserDefaultsAccess::directorDisplaySize();
}

int Defaults::screenWidth() {
    CCSize s = displaySizeInPixels();
    // The longer side is the width whichever way the display reports it, so 768x1024 gives 1024; a
    // zero, negative or non-finite size gives 0.
    double w = std::max(s.width, s.height);
    return std::isfinite(w) && w > 0 ? static_cast<int>(w) : 0;
}

int Defaults::screenHeight() {
    CCSize s = displaySizeInPixels();
    double h = std::min(s.width, s.height);
    return std::isfinite(h) && h > 0 ? static_cast<int>(h) : 0;
}

int Defaults::screenWidthFor(int screenClass) {
    switch (screenClass) {
    case 1: return 1136;
    case 2: return 1334;
    case 3: return 960;
    case 4: return 960;
    // Class 5 follows the real display, the other classes have fixed sizes, and an unknown class
    // falls back to 1024x768.
    case 5: return screenWidth();
    case 6: return 1218;
    default: return 1024;
    }
}

int Defaults::screenHeightFor(int screenClass) {
    switch (screenClass) {
    case 1: return 640;
    case 2: return 750;
    case 3: return 540;
    case 4: return 640;
    case 5: return screenHeight();
    case 6: return 563;
    default: return 768;
    }
}

void Defaults::setScreenSize(int screenClass) {
    screen().screenClass = screenClass;
    // The effective size is stored even without an instance. The quad below uses the display's own
    // size, not the effective one: a 1920x1080 window gives {0,0, 1920,0, 0,1080, 1920,1080}.
    screen().effectiveW = screenWidthFor(screenClass);
    screen().effectiveH = screenHeightFor(screenClass);
    if (Defaults* d = instance()) {
        float w = static_cast<float>(screenWidth()), h = static_cast<float>(screenHeight());
        const float quad[8] = {0, 0, w, 0, 0, h, w, h};
        std::copy(quad, quad + 8, d->screenCoords_);
    }
}

void Defaults::displaySizeChanged() { setScreenSize(screen().screenClass); }

int Defaults::effectiveScreenW() { return screen().effectiveW; }
int Defaults::effectiveScreenH() { return screen().effectiveH; }

bool Defaults::runningOnIpad() { return screen().tablet; }
void Defaults::setRunningOnIpad(bool tablet) { screen().tablet = tablet; }

bool Defaults::isIphoneX() {
    // Only a phone whose native screen is 2436 pixels high.
    return !runningOnIpad() && screenWidth() == 2436;
}

CCPoint Defaults::screenPosFromIpadCoords(CCPoint p) {
    double z = deviceZoom();
    // Scales by the display against the 1024x768 layout, then by the zoom: on 1920x1080 with zoom
    // 1, (512,384) becomes (960,540).
    return {p.x * screenWidth() / 1024.0 * z, p.y * screenHeight() / 768.0 * z};
}

CCPoint Defaults::screenPositionFromIPhoneCoords(CCPoint p) {
    double z = deviceZoom();
    return {p.x * screenWidth() / 480.0 * z, p.y * screenHeight() / 320.0 * z};
}

CCPoint Defaults::UILocationToGameLocation(CCPoint p) {
    // Phone mode counts two pixels per point, and y is flipped against the display height: on a
    // 768-high tablet display, (10,20) becomes (10,748).
    double f = retinaDisplayInUse() ? 2.0 : 1.0;
    double H = displaySizeInPixels().height;
    return {p.x * f, H - p.y * f};
}

CCPoint Defaults::offsettedPosition(CCPoint p) {
    auto& source = screen().worldOffset;
    return source ? p - source() : p;
}

bool Defaults::boolWithTag(const std::string& key) {
    auto v = lookup(key);
    return v ? valueAsBool(*v) : false;
}

long long Defaults::intWithTag(const std::string& key) {
    auto v = lookup(key);
    return v ? valueAsInt(*v) : 0;
}

float Defaults::floatWithTag(const std::string& key) {
    auto v = lookup(key);
    return v ? valueAsFloat(*v) : 0.0f;
}

std::optional<std::string> Defaults::stringWithName(const std::string& key) const {
    // Reads the store directly, so overrides are not seen; a stored value that is not text gives
    // none.
    auto v = UserDefaultsAccess::read(key);
    if (!v) return std::nullopt;
    if (auto s = std::get_if<std::string>(&*v)) return *s;
    return std::nullopt;
}

std::vector<std::string> Defaults::sort(std::vector<std::string> texts) {
    if (sortDicts()) std::stable_sort(texts.begin(), texts.end());
    return texts;
}

std::map<std::string, std::string> Defaults::triggerNamesAndIcons() {
    return {{"red", "red_trigger"}, {"green", "green_trigger"}, {"blue", "blue_trigger"}};
}
