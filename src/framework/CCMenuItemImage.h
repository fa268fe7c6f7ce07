#pragma once
// A sprite item made from image files: normal, selected and optionally disabled.
#include <string>

#include "framework/CCMenuItem.h"

class CCMenuItemImage : public CCMenuItemSprite {
public:
    // Null (with a logged error) when the normal image cannot be loaded; a missing selected or
    // disabled image only leaves that state showing the normal image.
    static RefPtr<CCMenuItemImage> itemWithNormalImage(const std::string& normal, const std::string& selected,
                                                       Callback callback = nullptr);
    static RefPtr<CCMenuItemImage> itemWithNormalImage(const std::string& normal, const std::string& selected,
                                                       const std::string& disabled, Callback callback = nullptr);
    bool initWithNormalImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                             Callback callback);
};
