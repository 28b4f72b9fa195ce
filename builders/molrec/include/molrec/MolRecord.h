#pragma once
// The builders' molecule record file (.mol of the builders): five comment
// lines, a header line, then the atom, bond and Z-matrix sections. The
// same records hold a molecule in memory while a builder grows it.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace velt::molrec {

// What a failed read of a molecule reports, by section.
enum ReadResult : int {
    kReadOk = 0,
    kBadHeader = 92,
    kBadAtoms = 93,
    kBadBonds = 94,
    kBadZmat = 95,
};

constexpr int kCommentLineCount = 5;
// A comment line holds at most 127 characters; a longer one is refused.
constexpr std::size_t kCommentLength = 127;
// How many characters of the molecule name each builder keeps.
constexpr std::size_t kArborgenNameLength = 14;
constexpr std::size_t kChainforgeNameLength = 16;
// Atom and Z-matrix names are always 4 characters, blank padded.
constexpr std::size_t kAtomNameLength = 4;
extern const char* const kHydrogenName; // "H   "

class roothead {
public:
    explicit roothead(std::size_t nameLength)
        : m_nameLength(nameLength)
    {
    }

    // Lines 1-6. False, with the stream failed, on a comment line that is
    // too long, a missing count or a negative one; the name is cut at the
    // builder's length.
    bool Read(std::istream& in);
    void Write(std::ostream& out) const;
    std::size_t NameLength() const { return m_nameLength; }

    std::string comments[kCommentLineCount];
    std::string name;
    std::int32_t atomCount = 0;
    std::int32_t bondCount = 0;
    std::int32_t kindCount = 0;
    // Receives both trailing integers of the header line (200 in every file).
    std::int32_t trailing = 0;

private:
    std::size_t m_nameLength;
};

struct rootatom {
    std::int32_t kind = 0;
    std::string name = "    ";
    double mass = 0, x = 0, y = 0, z = 0, charge = 0;
};

struct rootbond {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::string type = "  ";
};

struct rootzmat {
    std::string name = "    ";
    std::int32_t ref1 = 0, ref2 = 0, ref3 = 0;
    double length = 0, angle = 0, dihedral = 0;
};

// Sections in the array layout; the readers take both layouts.
class aratom {
public:
    bool Read(std::istream& in, int count);
    void Write(std::ostream& out, int count) const;
    std::vector<rootatom> records;
};

// A bond in the array layout: first atom in 4 columns, second in 6, the
// type right-aligned in 4, one blank between them; no line end.
void AppendBondLine(std::string& line, const rootbond& bond);

class arbond {
public:
    bool Read(std::istream& in, int count);
    void Write(std::ostream& out, int count) const;
    std::vector<rootbond> records;
};

class arzmat {
public:
    bool Read(std::istream& in, int count);
    void Write(std::ostream& out, int count) const;
    std::vector<rootzmat> records;
};

// Lines of a file that a builder assembles record by record.
struct singatom {
    static void Write(std::ostream& out, const rootatom& atom);
};
struct singbond {
    static void Write(std::ostream& out, const rootbond& bond);
};
struct singzmat {
    static void Write(std::ostream& out, const rootzmat& line);
};

struct Molecule {
    explicit Molecule(std::size_t nameLength)
        : header(nameLength)
    {
    }
    int AtomCount() const { return static_cast<int>(atoms.records.size()); }

    roothead header;
    aratom atoms;
    arbond bonds;
    arzmat zmat;
};

enum class Layout { Array, Single };

// Reads a whole molecule; 0 or the ReadResult of the first section that
// failed. A bond naming an atom outside the molecule fails the bond
// section, a Z-matrix reference outside it the Z-matrix section.
int ReadMolecule(std::istream& in, Molecule& molecule);
// Reads the header and the atoms only (0, kBadHeader or kBadAtoms).
int ReadHeaderAndAtoms(std::istream& in, Molecule& molecule);
// Writes the header and every record; the counts come from the header.
void WriteMolecule(std::ostream& out, const Molecule& molecule, Layout layout);

} // namespace velt::molrec
