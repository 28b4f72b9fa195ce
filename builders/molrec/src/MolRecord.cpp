/*
 * Reads and writes a molecule as text in four parts that follow one another: header, atoms, bonds
 * and Z-matrix lines. ReadMolecule sets the order, since the counts from the header tell the later
 * readers how many lines to take, and it checks the atom numbers after the bonds and again after
 * the Z-matrix. Each reader has to leave the stream where the next can start; a failure stops the
 * chain and leaves the molecule partly filled. Writing works from the records held, in one of two
 * layouts that differ in their columns.
 */
#include "molrec/MolRecord.h"
#include "molrec/TextFormat.h"

#include <algorithm>
#include <istream>
#include <locale>
#include <ostream>

namespace velt::molrec {

// Spelled with its trailing blanks because ReadVerbatim keeps the blanks of a name; a bare H would
// not compare equal to a name read from a file.
const char* const kHydrogenName = "H   ";

namespace {

// Records are read one by one as they come, never allocated from a count
// taken from the file, so a count the file cannot hold costs nothing.
constexpr std::size_t kReserveLimit = 4096;

void SkipBlanks(std::istream& in)
{
    // Only the blank itself is skipped. Tabs and line ends stop the loop, so the caller stays on
    // the current line.
    while (in.peek() == ' ')
        in.get();
}

// The next count characters, taken verbatim.
bool ReadVerbatim(std::istream& in, std::size_t count, std::string& text)
{
    // When the stream ends early, gcount tells the short read, and the places not filled stay
    // blank.
    text.assign(count, ' ');
    in.read(text.data(), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
}

// Everything up to and including the next line feed; failing at the end of
// the stream, so a last line without its line feed is refused.
void SkipLine(std::istream& in)
{
    int c;
    while ((c = in.get()) != std::char_traits<char>::eof() && c != '\n') {
    }
}

// One comment line up to its line feed, a CR before it dropped; a line
// longer than a comment holds fails the stream without being stored.
bool ReadCommentLine(std::istream& in, std::string& comment)
{
    comment.clear();
    int c;
    bool any = false;
    while ((c = in.get()) != std::char_traits<char>::eof()) {
        any = true;
        if (c == '\n')
            break;
        // The test comes before the append, so text can grow to one character more than
        // kCommentLength. That extra place is for the CR of a CR LF line, which is dropped only
        // after the loop; any other character there is refused by the second length test.
        if (comment.size() > kCommentLength) {
            in.setstate(std::ios::failbit);
            return false;
        }
        comment += static_cast<char>(c);
    }
    if (!any)
        return false;
    // Meeting the end of the stream sets failbit beside eofbit. Taking failbit away lets a comment
    // without its line feed count as read, while eofbit stays for the next reader to run into.
    in.clear(in.rdstate() & ~std::ios::failbit);
    if (!comment.empty() && comment.back() == '\r')
        comment.pop_back();
    if (comment.size() > kCommentLength) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

bool IsSpace(int c)
{
    // Compared directly instead of through the locale, so a byte above 127 in a name does not end
    // it.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void WriteLine(std::ostream& out, std::string& line)
{
    // The line feed goes into the caller's string, so a string used for several lines must be set
    // afresh each time.
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void Prepare(std::istream& in)
{
    // The classic locale reads a point as the decimal sign and knows no digit grouping, whatever
    // the program's locale is. The stream keeps it after the read.
    if (in.getloc() != std::locale::classic())
        in.imbue(std::locale::classic());
}

template <class Record>
void Reserve(std::vector<Record>& records, int count)
{
    records.clear();
    // A negative count becomes a huge unsigned value in the cast, and the limit then cuts it to
    // 4096 like any other large count.
    records.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), kReserveLimit));
}

} // namespace

bool roothead::Read(std::istream& in)
{
    Prepare(in);
    for (std::string& comment : comments)
        if (!ReadCommentLine(in, comment))
            return false;
    SkipBlanks(in);
    // The name token ends at white space; a longer token is cut, not stored.
    name.clear();
    for (int c = in.peek(); c != std::char_traits<char>::eof() && !IsSpace(c); c = in.peek()) {
        in.get();
        if (name.size() < m_nameLength)
            name += static_cast<char>(c);
    }
    in >> atomCount >> bondCount >> kindCount >> trailing >> trailing;
    // One test covers all five numbers, as extraction does nothing once the stream has failed. The
    // two fields after kindCount must be present, though both go into trailing, the second over
    // the first.
    if (in.fail())
        return false;
    // A negative number parses without error, so the stream is failed by hand to make it look like
    // any other bad header.
    if (atomCount < 0 || bondCount < 0 || kindCount < 0) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

void roothead::Write(std::ostream& out) const
{
    std::string line;
    for (const std::string& comment : comments) {
        // Copied because WriteLine changes the string it is given.
        line = comment;
        WriteLine(out, line);
    }
    line = name;
    line += ' ';
    // Width 0 means no padding, so the fields are parted by single blanks, as in "propane 11 10 2
    // 1  200".
    AppendInt(line, atomCount, 0);
    line += ' ';
    AppendInt(line, bondCount, 0);
    line += ' ';
    AppendInt(line, kindCount, 0);
    line += "  1  200";
    WriteLine(out, line);
}

bool aratom::Read(std::istream& in, int count)
{
    Prepare(in);
    Reserve(records, count);
    for (int i = 0; i < count; ++i) {
        rootatom atom;
        in >> atom.kind;
        // Writing sets a four-character name in six columns, so extra blanks come before it. They
        // are skipped here; the blanks that end the name belong to it and are read with it.
        SkipBlanks(in);
        if (!in || !ReadVerbatim(in, kAtomNameLength, atom.name))
            return false;
        in >> atom.mass >> atom.x >> atom.y >> atom.z >> atom.charge;
        SkipLine(in);
        // A number that did not parse leaves the stream failed, SkipLine then stops at once, and
        // this single test catches both that and a missing line feed. Text after the charge is
        // dropped.
        if (in.fail())
            return false;
        records.push_back(std::move(atom));
    }
    return true;
}

// The count must not exceed the records held, as they are indexed without a check.
void aratom::Write(std::ostream& out, int count) const
{
    for (int i = 0; i < count; ++i)
        singatom::Write(out, records[i]);
}

void singatom::Write(std::ostream& out, const rootatom& atom)
{
    std::string line;
    AppendInt(line, atom.kind, 4);
    line += ' ';
    AppendRight(line, atom.name, 6);
    // The blank before each value keeps the fields apart even when a number outgrows its ten
    // columns.
    for (double v : {atom.mass, atom.x, atom.y, atom.z, atom.charge}) {
        line += ' ';
        AppendFixed(line, v, 10);
    }
    WriteLine(out, line);
}

bool arbond::Read(std::istream& in, int count)
{
    Prepare(in);
    Reserve(records, count);
    for (int i = 0; i < count; ++i) {
        rootbond bond;
        in >> bond.first >> bond.second;
        if (!in)
            return false;
        SkipBlanks(in);
        // Two characters of type; a line end cuts it short (a type written
        // without its trailing blank), so CR LF and LF files read alike.
        bond.type.clear();
        while (bond.type.size() < 2) {
            const int c = in.peek();
            if (c == std::char_traits<char>::eof() || c == '\r' || c == '\n')
                break;
            bond.type += static_cast<char>(in.get());
        }
        // A type of "1" becomes "1 ", and an empty one becomes two blanks, so a stored type is two
        // characters long.
        bond.type.resize(2, ' ');
        records.push_back(std::move(bond));
    }
    // The loop stops right after the last type. The rest of that line must go, because the
    // Z-matrix reader takes names verbatim and would start one with the line feed. With no bonds
    // the stream already stands at a line start, and skipping would lose a Z-matrix line.
    if (count > 0)
        SkipLine(in);
    return !in.fail();
}

void AppendBondLine(std::string& line, const rootbond& bond)
{
    // With a two-character type this gives 4 + 1 + 6 + 1 + 4 = 16 columns, the same line as
    // singbond::Write. A one-character type is set one column further right here.
    AppendInt(line, bond.first, 4);
    line += ' ';
    AppendInt(line, bond.second, 6);
    line += ' ';
    AppendRight(line, bond.type, 4);
}

void arbond::Write(std::ostream& out, int count) const
{
    for (int i = 0; i < count; ++i) {
        std::string line;
        AppendBondLine(line, records[i]);
        WriteLine(out, line);
    }
}

void singbond::Write(std::ostream& out, const rootbond& bond)
{
    std::string line;
    AppendInt(line, bond.first, 4);
    line += ' ';
    AppendInt(line, bond.second, 6);
    line += "   ";
    // A type shorter than two characters keeps its columns, so the line
    // reads back as written.
    line += bond.type;
    if (bond.type.size() < 2)
        line.append(2 - bond.type.size(), ' ');
    WriteLine(out, line);
}

bool arzmat::Read(std::istream& in, int count)
{
    Prepare(in);
    Reserve(records, count);
    for (int i = 0; i < count; ++i) {
        rootzmat z;
        SkipBlanks(in);
        if (!ReadVerbatim(in, kAtomNameLength, z.name))
            return false;
        in >> z.length >> z.ref1 >> z.angle >> z.ref2 >> z.dihedral >> z.ref3;
        SkipLine(in);
        if (in.fail())
            return false;
        records.push_back(std::move(z));
    }
    return true;
}

void arzmat::Write(std::ostream& out, int count) const
{
    for (int i = 0; i < count; ++i) {
        const rootzmat& z = records[i];
        std::string line = z.name;
        // No blank is added after the name: the width of 11 supplies it for numbers of up to ten
        // characters.
        AppendFixed(line, z.length, 11);
        line += ' ';
        AppendInt(line, z.ref1, 4);
        line += ' ';
        AppendFixed(line, z.angle, 9);
        line += "  ";
        AppendInt(line, z.ref2, 4);
        line += "  ";
        AppendFixed(line, z.dihedral, 9);
        line += ' ';
        AppendInt(line, z.ref3, 4);
        WriteLine(out, line);
    }
}

void singzmat::Write(std::ostream& out, const rootzmat& z)
{
    std::string line = z.name;
    line += ' ';
    AppendFixed(line, z.length, 10);
    line += ' ';
    AppendInt(line, z.ref1, 5);
    line += ' ';
    AppendFixed(line, z.angle, 10);
    line += ' ';
    AppendInt(line, z.ref2, 5);
    line += ' ';
    AppendFixed(line, z.dihedral, 10);
    line += ' ';
    AppendInt(line, z.ref3, 5);
    WriteLine(out, line);
}

int ReadHeaderAndAtoms(std::istream& in, Molecule& molecule)
{
    if (!molecule.header.Read(in))
        return kBadHeader;
    if (!molecule.atoms.Read(in, molecule.header.atomCount))
        return kBadAtoms;
    return kReadOk;
}

int ReadMolecule(std::istream& in, Molecule& molecule)
{
    // Treating any code but zero as an error relies on kReadOk being 0.
    if (const int code = ReadHeaderAndAtoms(in, molecule))
        return code;
    const int n = molecule.header.atomCount;
    if (!molecule.bonds.Read(in, molecule.header.bondCount))
        return kBadBonds;
    // Atom numbers start at 1. Later code indexes by them without asking again, as
    // renumberMolecule does with newNumber.
    for (const rootbond& b : molecule.bonds.records)
        if (b.first < 1 || b.first > n || b.second < 1 || b.second > n)
            return kBadBonds;
    if (!molecule.zmat.Read(in, n))
        return kBadZmat;
    // Unlike in bonds, 0 is allowed here and means an unset reference, as in the first three
    // lines. Whether a reference points to an earlier atom is not tested at this point.
    for (const rootzmat& z : molecule.zmat.records)
        for (int r : {z.ref1, z.ref2, z.ref3})
            if (r < 0 || r > n)
                return kBadZmat;
    return kReadOk;
}

void WriteMolecule(std::ostream& out, const Molecule& molecule, Layout layout)
{
    // The header's counts are the records held, so a file always reads back.
    roothead header = molecule.header;
    header.atomCount = static_cast<std::int32_t>(molecule.atoms.records.size());
    header.bondCount = static_cast<std::int32_t>(molecule.bonds.records.size());
    header.Write(out);
    const int n = header.atomCount;
    const int m = header.bondCount;
    // Z-matrix lines beyond the atom count are left out, since ReadMolecule takes exactly one line
    // for each atom.
    const int lines = std::min<int>(n, static_cast<int>(molecule.zmat.records.size()));
    molecule.atoms.Write(out, n);
    if (layout == Layout::Array) {
        molecule.bonds.Write(out, m);
        molecule.zmat.Write(out, lines);
    } else {
        for (const rootbond& b : molecule.bonds.records)
            singbond::Write(out, b);
        for (int i = 0; i < lines; ++i)
            singzmat::Write(out, molecule.zmat.records[i]);
    }
}

} // namespace velt::molrec
