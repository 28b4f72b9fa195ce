// Fuzz target of the interference analysis's text inputs: the ".itmp" file
// (what reads back must write the same text again) and both scattering
// tables.
#include "analysis/ItmpFile.h"
#include "analysis/ScatteringTables.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velt::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ItmpData d;
    std::string error;
    if (ParseItmp(text, d, error)) {
        const std::string written = FormatItmp(d);
        ItmpData again;
        if (!ParseItmp(written, again, error) || FormatItmp(again) != written)
            std::abort();
    }
    XrayFactorTable xray("asf.dat");
    if (xray.Parse(text)) {
        CromerMannFactor f;
        if (xray.Lookup("O", f))
            f.Value(0.5);
    }
    NeutronLengthTable neutron("nsl.dat");
    double b = 0.0;
    if (neutron.Parse(text))
        neutron.Lookup("H", b);
    return 0;
}
