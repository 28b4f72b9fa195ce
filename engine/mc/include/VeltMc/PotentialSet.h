#pragma once
// A potential set of the Monte Carlo engine (PotLib/<name>): Lennard-Jones
// ε (kcal/mol) and σ (Å) per element, one element a line:
//
//   # comment lines and blank lines are skipped
//   C   0.1050   3.4309
//
// Unlike pairs take the arithmetic mean of σ and the geometric mean of ε.
#include <string>
#include <string_view>
#include <vector>

namespace velt::mc {

struct LjElement {
    std::string element; // 1 to 4 characters, no blanks
    double epsilon = 0.0; // kcal/mol
    double sigma = 0.0; // Å
};

struct PotentialSet {
    std::vector<std::string> comments; // without the leading "# "
    std::vector<LjElement> elements;

    // The entry of an atom name: the name itself, else its leading letters
    // (so "C1" and "Cl" find C and Cl); nullptr when the set has neither.
    const LjElement* Find(std::string_view atomName) const;
};

// Throws McFileError (McConditions.h) naming the line of a malformed entry,
// a repeated element, or ε < 0 or σ <= 0.
PotentialSet ReadPotentialSet(std::string_view text);
std::string WritePotentialSet(const PotentialSet& set);

} // namespace velt::mc
