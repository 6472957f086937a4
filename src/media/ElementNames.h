// What an element name may be, as the media layer opens it.
#pragma once

#include <string>

// A well-formed UNC path, \\host\share\path, that the media layer would open from the share.
bool isUncElementName(const std::string& name);
