#include "tools/datakit/CharsetBuilder.h"

bool CharsetBuilder::Build(const std::string&, uint8_t, uint8_t, const std::vector<CharsetPageCodes>&, CharsetBuild&,
                           std::string& error)
{
    error = "not yet";
    return false;
}
