#pragma once

#pragma GCC visibility push(default)

namespace velt::db {

namespace velt_model {

// Grams in one atomic mass unit, as the densities of the suite use it.
constexpr double kGramPerAmu = 1.6605778811026236e-24;

} // namespace velt_model

} // namespace velt::db

#pragma GCC visibility pop
