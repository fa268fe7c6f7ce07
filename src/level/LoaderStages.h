#pragma once
// The record loops the loader's stages share: each record of a list made into a construct and set
// up from its record in the same order.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "level/ConstructData.h"
#include "level/LoaderRecordValues.h"
#include "level/SpriteData.h"
#include "level/ZentLevelLoader.h"

namespace LoaderStages {

// Each record made by `make(record)`, set up from its record and appended.
template <class Record, class Make>
ZentLevelLoader::Constructs each(ZentLevelLoader* loader, const std::vector<Record*>& records, Make make) {
    ZentLevelLoader::Constructs result;
    for (Record* r : records) {
        auto object = make(*r);
        loader->onInit(object.get(), *r);
        result.emplace_back(object);
    }
    return result;
}

// Objects on a placement body: made by `make(record, body)`, set up from their record, moved by their
// path, free of gravity. A record that makes nothing gives its body back.
template <class Make>
ZentLevelLoader::Constructs placed(ZentLevelLoader* loader, const std::vector<SpriteData*>& records, Make make) {
    ZentLevelLoader::Constructs result;
    for (SpriteData* r : records) {
        cpBody* body = LoaderRecordValues::placementBody(r->pos());
        auto object = make(*r, body);
        if (!object) {
            cpBodyFree(body);
            continue;
        }
        cpBodySetUserData(body, object.get());
        loader->onInit(object.get(), *r);
        loader->addPathFor(object.get(), *r);
        object->setAffectedByGravity(false);
        result.emplace_back(object);
    }
    return result;
}

// Construct records made into areas by `make(record, body, shapes)`: record set-up, the area
// appended, movement set-up, then `extra(record, area)`.
template <class Make, class Extra>
ZentLevelLoader::Constructs areasOf(ZentLevelLoader* loader, const std::vector<ConstructData*>& records, Make make,
                                    Extra extra) {
    ZentLevelLoader::Constructs result;
    for (ConstructData* r : records) {
        cpBody* body = r->createBody();
        std::vector<cpShape*> shapes = r->createShapesWithBody(body);
        auto area = make(*r, body, shapes);
        loader->onInit(area.get(), *r);
        result.emplace_back(area);
        loader->addPathFor(area.get(), *r);
        extra(*r, area.get());
    }
    return result;
}

template <class Make>
ZentLevelLoader::Constructs areasOf(ZentLevelLoader* loader, const std::vector<ConstructData*>& records, Make make) {
    return areasOf(loader, records, make, [](const ConstructData&, PhysConstructBase*) {});
}

}  // namespace LoaderStages
