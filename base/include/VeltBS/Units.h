#pragma once

#pragma GCC visibility push(default)

namespace velt::base {

// Unit conversions shared by the document, the engine and the readers of
// its files. Pressure is GPa in the engine's files and atm on screen;
// energy is kcal/mol in the engine and kJ/mol in its report.
namespace units {

inline constexpr double kPascalPerAtm = 101325.0;
inline constexpr double kGPaPerAtm = kPascalPerAtm / 1e9;
inline constexpr double kAtmPerGPa = 1e9 / kPascalPerAtm;
inline constexpr double kKJPerKcal = 4.184;

} // namespace units

} // namespace velt::base

#pragma GCC visibility pop
