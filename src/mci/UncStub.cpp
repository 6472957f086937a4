// Stands in for the SMB reader until it is built: every UNC name is refused.
#include "mci/ElementReader.h"

std::unique_ptr<ElementReader> openUncElement(const std::string& unc, MCIERROR& error) {
    (void)unc;
    error = MCIERR_FILE_NOT_FOUND;
    return nullptr;
}
