#include "media/ElementNames.h"

#include "mci/smb/SmbReader.h"

bool isUncElementName(const std::string& name) { return parseUnc(name).has_value(); }
