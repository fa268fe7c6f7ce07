/*
 * Serialises a property-list tree to XML and hands the bytes to writeFile; an empty serialisation
 * is logged and returns false without writing.
 */
#include "PlistOut.h"

#include <string_view>

#include "ContentFiles.h"
#include "platform/Log.h"

namespace content {

bool writePlist(const std::filesystem::path& path, const PlistValue& root) {
    std::vector<uint8_t> xml = Plist::toXml(root);
    if (xml.empty()) {
        zlog::error("cannot serialise {}", path.string());
        return false;
    }
    return writeFile(path, std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()));
}

}  // namespace content
