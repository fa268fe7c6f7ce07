#include "level/PathData.h"

#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "platform/Log.h"

RefPtr<PathData> PathData::initWithData(const PlistValue& data, LevelDataReader*) {
    auto p = makeRef<PathData>();
    p->ID_ = LevelValues::text(data.find("id")).value_or("");
    const PlistValue* points = data.find("points");
    if (points && !points->isArray()) {
        zlog::warn("{}: \"points\" is a {}, not a list; the path has no points", LevelDataReader::warningContext(),
                   points->typeName());
    } else if (points) {
        p->pathPoints_.reserve(points->size());
        for (const PlistValue& text : points->items()) p->pathPoints_.push_back(LevelDataReader::vectForString(&text));
    }
    return p;
}
