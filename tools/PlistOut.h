#pragma once
// Property-list output of the content tool: the platform's value tree serialised to XML (keys in
// the order they were set, so the bytes are stable), written only when they changed.
#include <filesystem>

#include "platform/PropertyList.h"

namespace content {

// Writes the XML form of `root` to `path`; false (logged) on failure.
bool writePlist(const std::filesystem::path& path, const PlistValue& root);

}  // namespace content
