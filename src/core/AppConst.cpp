/*
 * Builds both server addresses from one base: "host//" stays whole in loginUrl but gives updateUrl
 * "host/resources/tarvo".
 */
#include "src/core/AppConst.h"

namespace Orvex {

void AppConst::SetResourceServer(std::string baseAddress) {
    loginUrl = baseAddress;
    while (!baseAddress.empty() && baseAddress.back() == '/') baseAddress.pop_back();
    updateUrl = baseAddress + "/resources/tarvo";
}

}  // namespace Orvex
