/*
 * Forwards command strings and UNC path sources unchanged to the layer the system was built with.
 */
#include "media/MediaSystem.h"

#include "media/MciLayer.h"

MediaSystem::MediaSystem(MciLayer& layer) : layer_(layer) {}

MediaSystem::~MediaSystem() = default;

uint32_t MediaSystem::sendString(const std::string& command) { return layer_.sendString(command); }

void MediaSystem::setUncPathSource(const std::string& uncPath, const std::string& address) {
    layer_.setUncPathSource(uncPath, address);
}
