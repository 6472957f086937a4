// UNC element names are read from SMB shares as a guest; the SMB reader owns the parsing, the
// host look-up (with the fallback address a peer's answer came from) and the time-outs.
#include "mci/ElementReader.h"
#include "mci/smb/SmbReader.h"

std::unique_ptr<ElementReader> openUncElement(const std::string& unc, MCIERROR& error) {
    return openSmbElement(unc, error);
}

void setUncElementSource(const std::string& unc, const std::string& address) {
    if (const auto path = parseUnc(unc)) setUncHostFallback(path->host, address);
}
