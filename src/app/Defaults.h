#pragma once
// Device and screen constants, conversions from the reference layouts the menus were designed on
// (1024x768 and 480x320) to the real screen, read access to the player's user defaults, and a
// few facts many subsystems share (frame rate, walkable collision types, a stable sort order).
//
// The game runs in landscape only: "width" is the longer side of the display, "height" the
// shorter. A desktop window counts as the large-screen (tablet) class: single density, so one
// window pixel is one game pixel.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class Defaults : public Ref {
public:
    // A user-default value as stored: boolean, integer, real or text.
    using Value = std::variant<bool, long long, double, std::string>;

    // Creates the one instance (dropping a previous one), registers the (empty) default values
    // with the user-defaults store and rereads it.
    static void init();
    // The same with a given display size in pixels instead of the director's: used headless and
    // by tests. The size stays in force until the next call with a size, or clearDisplaySize().
    static void initWithDisplaySize(CCSize sizeInPixels);
    static void clearDisplaySize();
    static Defaults* instance();
    // Forgets the overrides and reloads the user-defaults store.
    static void rereadUserDefaults();

    // Where positions read the device zoom and the world offset from. The render layer and the
    // world install these; until then the zoom is 1 and the offset zero.
    static void setDeviceZoomSource(std::function<float()> source);
    static void setWorldOffsetSource(std::function<CCPoint()> source);

    // Display and screen.
    static int screenWidth();
    static int screenHeight();
    static int screenWidthFor(int screenClass);
    static int screenHeightFor(int screenClass);
    static void setScreenSize(int screenClass);
    // The display (the game's window) changed size: the selected screen-size class is applied
    // again, so the effective size of the display's own class and the full-screen quad follow it.
    static void displaySizeChanged();
    static int effectiveScreenW();
    static int effectiveScreenH();
    // Full-screen quad in display pixels: (0,0), (w,0), (0,h), (w,h).
    const float* screenCoords() const { return screenCoords_; }
    static bool runningOnIpad();
    // Phone or tablet interface; the desktop is a tablet unless told otherwise.
    static void setRunningOnIpad(bool tablet);
    static bool retinaDisplayInUse() { return !runningOnIpad(); }
    static bool isIphoneX();
    static float FPS() { return 60.0f; }

    // Position conversions.
    static CCPoint screenPosFromIpadCoords(CCPoint p);
    static CCPoint screenPositionFromIPhoneCoords(CCPoint p);
    // A location in view coordinates (origin top left, in points) to game pixels (origin bottom left).
    static CCPoint UILocationToGameLocation(CCPoint p);
    static CCPoint offsettedPosition(CCPoint p);

    // User defaults: an override from replacedValues when there is one, else the stored value;
    // a key never written reads as NO, 0 and 0.0.
    static bool boolWithTag(const std::string& key);
    static long long intWithTag(const std::string& key);
    static float floatWithTag(const std::string& key);
    bool boolWithName(const std::string& key) const { return boolWithTag(key); }
    long long intWithName(const std::string& key) const { return intWithTag(key); }
    float floatWithName(const std::string& key) const { return floatWithTag(key); }
    std::optional<std::string> stringWithName(const std::string& key) const;
    bool usePVRTC() const { return boolWithTag("USE_PVRTC"); }
    static bool trailerMode() { return boolWithTag("TRAILER_MODE_ENABLED"); }
    std::map<std::string, Value>& replacedValues() { return replacedValues_; }
    const std::map<std::string, Value>& defaultSettings() const { return defaultSettings_; }
    static std::map<std::string, Value> loadDefaultSettings() { return {}; }

    // Shared facts.
    static bool walkableType(int collisionType) { return collisionType == 25 || collisionType == 79 || collisionType == 80; }
    static bool useEveryPlay() { return true; }
    static bool sortDicts() { return true; }
    // Texts in plain character order (capitals first).
    static std::vector<std::string> sort(std::vector<std::string> texts);
    // Records by their ID (numbers by value, texts as texts); stable for equal IDs.
    template <class T, class IdOf>
    static std::vector<T> sort(std::vector<T> items, IdOf idOf) {
        if (sortDicts()) std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return idOf(a) < idOf(b); });
        return items;
    }

    // Operations kept for old level tools.
    static bool isFactoryType(int type) { return type == 2 || type == 4; }
    static int otherSide(int side) { return side == 4 ? 2 : 4; }
    static std::map<std::string, std::string> triggerNamesAndIcons();
    static float redForTrigger(const std::string& name) { return name == "red" ? 1.0f : 0.0f; }
    static float greenForTrigger(const std::string& name) { return name == "green" ? 1.0f : 0.0f; }
    static float blueForTrigger(const std::string& name) { return name == "blue" ? 1.0f : 0.0f; }
    static bool walkUnlockedInLevel(int) { return true; }
    static bool shortenUnlockedInLevel(int) { return true; }
    static bool jumpUnlockedInlevel(int) { return true; }
    static bool ninjaRopeUnlockedInLevel(int) { return true; }
    int newTailGroup() { return tailGroup_++; }

    Defaults();
    ~Defaults() override;

private:
    static CCSize displaySizeInPixels();
    std::map<std::string, Value> replacedValues_;
    std::map<std::string, Value> defaultSettings_;
    float screenCoords_[8] = {};
    int tailGroup_ = 1000;
};
