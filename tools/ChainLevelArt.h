#pragma once
// The pictures of the conveyor chains: the sheet "chain_links" with the link pictures the chain
// renderer asks for ("chains_link.png" and its ten variants "uusilinkki_01.png" to "uusilinkki_10.png").
#include <filesystem>

namespace content {

bool writeChainLinkArt(const std::filesystem::path& dir);

}  // namespace content
