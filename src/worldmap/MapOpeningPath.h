#pragma once
// The order in which the map's areas were opened. The least the map scene needs until the world map
// is built: the list of opened parts and a copy of it.
#include <string>
#include <vector>

#include "platform/Ref.h"

class MapOpeningPath : public Ref {
public:
    // A new path with the same names in the same order.
    RefPtr<MapOpeningPath> clonedPath() const {
        RefPtr<MapOpeningPath> copy = makeRef<MapOpeningPath>();
        copy->openedParts = openedParts;
        return copy;
    }
    std::vector<std::string> openedParts;
};
