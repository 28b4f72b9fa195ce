#pragma once
// The two tables that weight the interference functions: X-ray atomic
// scattering factors ("asf.dat", a symbol and the nine coefficients
// a1 b1 a2 b2 a3 b3 a4 b4 c of the Gaussian fit) and neutron coherent
// scattering lengths ("nsl.dat", a symbol and one length in fm). Both are
// whitespace-separated tokens; line breaks carry no meaning. A table is read
// once and looked up in memory; symbols compare on four characters,
// blank-padded.
#include <string>
#include <vector>

namespace velt::analysis {

// f(s) = Σ aᵢ·exp(−bᵢ·s²) + c, s = sin θ / λ = q / 4π in 1/Å.
struct CromerMannFactor {
    double a[4] = {}, b[4] = {};
    double c = 0.0;
    double Value(double s) const;
};

// A symbol as the tables compare it: cut or padded with blanks to four
// characters.
std::string TableSymbol(const std::string& symbol);

class ScatteringTable {
public:
    ScatteringTable(std::string path, int valuesPerEntry) : m_path(std::move(path)), m_values(valuesPerEntry) { }

    // Reads the file; false with Error() naming the file and the fault.
    bool Load();
    bool Parse(const std::string& text);
    // The numbers of the first entry of a symbol; null when there is none.
    const double* Find(const std::string& symbol) const;

    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }
    std::size_t Size() const { return m_symbols.size(); }

private:
    std::string m_path;
    int m_values;
    std::vector<std::string> m_symbols;
    std::vector<double> m_numbers; // m_values per entry
    std::string m_error;
};

// "asf.dat".
class XrayFactorTable : public ScatteringTable {
public:
    explicit XrayFactorTable(std::string path) : ScatteringTable(std::move(path), 9) { }
    // False when the symbol has no entry.
    bool Lookup(const std::string& symbol, CromerMannFactor& out) const;
};

// "nsl.dat".
class NeutronLengthTable : public ScatteringTable {
public:
    explicit NeutronLengthTable(std::string path) : ScatteringTable(std::move(path), 1) { }
    // The length × 0.0001 (the weights are ratios, so only the proportion
    // matters); false when the symbol has no entry.
    bool Lookup(const std::string& symbol, double& out) const;
};

} // namespace velt::analysis
