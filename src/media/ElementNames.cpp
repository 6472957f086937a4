/*
 * True exactly when the shared UNC grammar parses the name.
 */
#include "media/ElementNames.h"

#include "platform/base/UncPath.h"

bool isUncElementName(const std::string& name) { return parseUnc(name).has_value(); }
