// The exported entry point of the polymer chain builder.
#include "Chainforge.h"
#include "PolymerBuilder.h"

#include <ctime>

namespace {

std::time_t Now()
{
    return std::time(nullptr);
}

} // namespace

extern "C" int chainforgedll(const CInputChainforgeengine* input)
{
    if (!input)
        return velt::chainforge::kBadTextField;
    return velt::chainforge::BuildPolymer(*input, Now);
}
