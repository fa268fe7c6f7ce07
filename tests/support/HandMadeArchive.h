#pragma once
// Keyed archives made by hand, object by object, as another tool may write them: files the game's
// own encoder refuses to make (objects shared so often that a reader walking them as a tree would
// build far more than the file holds), for tests of what the reader does with them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/PropertyList.h"

namespace testsupport {

class HandMadeArchive {
public:
    // Adds an object to $objects; its uid.
    uint64_t add(PlistValue object) {
        objects_.push(std::move(object));
        return objects_.size() - 1;
    }
    // A class record: the class name first in the chain.
    uint64_t classRecord(const std::vector<std::string>& chain) {
        PlistValue r = PlistValue::dict();
        PlistValue list = PlistValue::array();
        for (const auto& c : chain) list.push(c);
        r.set("$classes", std::move(list));
        r.set("$classname", chain.front());
        return add(std::move(r));
    }
    // An object of the class `classUid` with no fields yet.
    static PlistValue object(uint64_t classUid) {
        PlistValue o = PlistValue::dict();
        o.set("$class", PlistValue::uid(classUid));
        return o;
    }
    // References to the objects `uids`, as a list of an object holds them.
    static PlistValue refs(const std::vector<uint64_t>& uids) {
        PlistValue list = PlistValue::array();
        list.reserve(uids.size());
        for (uint64_t uid : uids) list.push(PlistValue::uid(uid));
        return list;
    }
    // An array or set object of class `classUid` holding `items`.
    static PlistValue list(uint64_t classUid, const std::vector<uint64_t>& items) {
        PlistValue o = object(classUid);
        o.set("NS.objects", refs(items));
        return o;
    }
    // The archive, its top's "root" naming object `root`, as a binary plist.
    std::vector<uint8_t> bytes(uint64_t root) const {
        PlistValue top = PlistValue::dict();
        top.set("root", PlistValue::uid(root));
        PlistValue archive = PlistValue::dict();
        archive.set("$version", 100000);
        archive.set("$archiver", "NSKeyedArchiver");
        archive.set("$top", std::move(top));
        archive.set("$objects", objects_);
        return Plist::toBinary(archive);
    }

private:
    PlistValue objects_ = [] {
        PlistValue list = PlistValue::array();
        list.push("$null");
        return list;
    }();
};

}  // namespace testsupport
