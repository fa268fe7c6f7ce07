#pragma once
// The result objects of the world's queries. A query answers the owner objects of the shapes it
// accepts (or result records), in a QueryResult. The world keeps one shared QueryResult that the
// non-safe queries empty and refill: a caller that needs an answer after another query copies it or
// asks the safe form, which makes a new result.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <vector>

#include "physics/ShapeQueryResult.h"
#include "platform/Ref.h"

class GameRunner;

class QueryResult : public Ref {
public:
    QueryResult() = default;
    // The side is not used by any query.
    QueryResult(int32_t side, uint64_t type) : type(type) { (void)side; }

    // Empties the result and sets the accepted type and the policy; answers the object itself.
    QueryResult* resetWithType(uint64_t t, QueryIncludePolicy* policy) {
        result.clear();
        shapes.clear();
        type = t;
        includePolicy = policy;
        return this;
    }
    // Without a policy, a shape is accepted when its collision type is `type`.
    bool accepts(cpShape* shape) const {
        return includePolicy ? includePolicy->includeShape(shape) : cpShapeGetCollisionType(shape) == type;
    }
    // The found objects as the given class (objects of other classes are left out).
    template <class T>
    std::vector<T*> resultAs() const {
        std::vector<T*> out;
        for (auto& r : result)
            if (T* t = dynamic_cast<T*>(r.get())) out.push_back(t);
        return out;
    }
    size_t size() const { return result.size(); }
    bool empty() const { return result.empty(); }

    // Owner objects (or records) found, one per accepted shape, nearest first where a query has a
    // centre; `shapes` holds the shape each entry was found for.
    std::vector<RefPtr<Ref>> result;
    std::vector<cpShape*> shapes;
    uint64_t type = 0;
    GameRunner* gameRunner = nullptr;                // not kept
    QueryIncludePolicy* includePolicy = nullptr;     // not kept
};

class AnythingFoundResult : public Ref {
public:
    bool somethingFound = false;
};
