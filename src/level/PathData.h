#pragma once
// A path record of a level file: a named list of waypoints that moving entities follow.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "platform/PropertyList.h"
#include "platform/Ref.h"

class LevelDataReader;

class PathData : public Ref {
public:
    // "id" and "points" (vector texts, in order; the reader's vector offset applies).
    static RefPtr<PathData> initWithData(const PlistValue& data, LevelDataReader* reader);

    const std::string& ID() const { return ID_; }
    void setID(std::string id) { ID_ = std::move(id); }
    const std::vector<cpVect>& pathPoints() const { return pathPoints_; }
    void setPathPoints(std::vector<cpVect> p) { pathPoints_ = std::move(p); }

private:
    std::string ID_;
    std::vector<cpVect> pathPoints_;
};
