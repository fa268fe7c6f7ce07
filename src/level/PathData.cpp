#include "level/PathData.h"

#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "platform/Log.h"

RefPtr<PathData> PathData::initWithData(const PlistValue& data, LevelDataReader*) {
    auto p = makeRef<PathData>();
    p->ID_ = LevelValues::text(data.find("id")).value_or("");
    const PlistValue* points = data.find("points");
    if (points && !points->isArray()) {
        zlog::warn("{}: \"points\" is {}, not a list; the path has no points", LevelDataReader::warningContext(),
                   points->typeNameWithArticle());
    } else if (points) {
        // A path with an unreadable point has no points at all rather than a jump to a wrong place.
        if (auto read = LevelDataReader::readablePointList(*points, "\"points\"")) p->pathPoints_ = std::move(*read);
    }
    return p;
}
