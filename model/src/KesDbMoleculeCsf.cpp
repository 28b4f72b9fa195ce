// The sibling chemistry package's chemical sample files (.csf) of
// KesDbMolecule: object classes of atoms, connectors and bonds.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "FormatLines.h"
#include "platform/NumericLocale.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/BenBond.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/TblAtom.h"

using namespace velt::base;

namespace velt::db {

namespace {

const char* const kPropertyFlags = "property_flags:";

// atoi without its undefined overflow: the leading number, 0 when none,
// held to the int range.
int LeadingInt(const std::string& token)
{
    errno = 0;
    const long v = std::strtol(token.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double NumberToken(const std::string& token)
{
    char* end = nullptr;
    const double v = platform::StrToDoubleC(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0')
        formats::Malformed();
    return v;
}

int IntegerToken(const std::string& token)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(token.c_str(), &end, 10);
    if (end == token.c_str() || errno == ERANGE || v > INT_MAX || v < INT_MIN)
        formats::Malformed();
    return static_cast<int>(v);
}

struct BondName {
    const char* type;
    const char* name;
};
const BondName kBondNames[] = {{"1 ", "single"}, {"2 ", "double"}, {"3 ", "triple"}};

const char* NameOfBond(const CString& type)
{
    for (const BondName& b : kBondNames)
        if (type == b.type)
            return b.name;
    return "single";
}

const char* TypeOfBondName(const std::string& name)
{
    for (const BondName& b : kBondNames)
        if (name == b.name)
            return b.type;
    return "1 ";
}

// Puts the ring bonds back to "AR" however the writing ends.
struct RetrieveOnExit {
    BenBond& ben;
    ~RetrieveOnExit() { ben.Retrieve(); }
};

} // namespace

CString KesDbMolecule::CsfFindObjectClass(FileStream& fs)
{
    for (;;) {
        const std::vector<std::string> t = formats::SplitTokens(fs.ReadLine());
        if (t.size() >= 2 && t[0] == "object_class")
            return CString(t[1]);
    }
}

int KesDbMolecule::CsfFindParameters(FileStream& fs, int n, CString names[], int columns[])
{
    for (int i = 0; i < n; ++i)
        columns[i] = -1;
    std::vector<std::string> t;
    do {
        t = formats::SplitTokens(fs.ReadLine());
    } while (t.empty() || t[0] != "ID");
    for (size_t k = 1; k < t.size(); ++k) {
        for (int i = 0; i < n; ++i) {
            if (names[i] == t[k].c_str()) {
                if (columns[i] < 0)
                    columns[i] = static_cast<int>(k);
                break;
            }
        }
    }
    return 1;
}

int KesDbMolecule::CsfReadAtom(FileStream& fs, const int columns[3], int& id, CString& name, Vertex3D& position,
                               double& charge)
{
    const std::vector<std::string> t = formats::SplitTokens(fs.ReadLine());
    if (!t.empty() && t[0] == kPropertyFlags)
        return 0;
    id = t.empty() ? 0 : LeadingInt(t[0]);
    const int symCol = columns[0], xyzCol = columns[1], chargeCol = columns[2];
    bool haveSym = false, haveXyz = false, haveCharge = false;
    charge = 0.0;
    size_t k = 1;
    for (int col = 1; !(haveSym && haveXyz && haveCharge); ++col) {
        if (col == xyzCol) {
            if (k + 3 > t.size())
                break;
            position = Vertex3D(NumberToken(t[k]), NumberToken(t[k + 1]), NumberToken(t[k + 2]));
            k += 3;
            haveXyz = true;
            continue;
        }
        if (k >= t.size())
            break;
        if (col == symCol) {
            name = CString(t[k]);
            while (name.GetLength() < 4)
                name += ' ';
            haveSym = true;
        } else if (col == chargeCol) {
            charge = NumberToken(t[k]);
            haveCharge = true;
        }
        ++k;
    }
    if (!haveSym || !haveXyz)
        formats::Malformed();
    return 1;
}

int KesDbMolecule::CsfReadConn(FileStream& fs, const int columns[4], int& atomId, int& bondId)
{
    for (;;) {
        const std::vector<std::string> t = formats::SplitTokens(fs.ReadLine());
        if (!t.empty() && t[0] == kPropertyFlags)
            return 0;
        bool found[4] = {false, false, false, false};
        bool skip = false;
        size_t k = 1;
        for (int col = 1; k < t.size() && !(found[0] && found[1] && found[2] && found[3]); ++col, ++k) {
            if (col == columns[0]) {
                if (t[k] != "atom") {
                    skip = true;
                    break;
                }
                found[0] = true;
            } else if (col == columns[1]) {
                if (t[k] != "bond") {
                    skip = true;
                    break;
                }
                found[1] = true;
            } else if (col == columns[2]) {
                atomId = IntegerToken(t[k]);
                found[2] = true;
            } else if (col == columns[3]) {
                bondId = IntegerToken(t[k]);
                found[3] = true;
            }
        }
        if (skip)
            continue;
        if (!(found[0] && found[1] && found[2] && found[3]))
            formats::Malformed();
        return 1;
    }
}

int KesDbMolecule::CsfReadBond(FileStream& fs, int column, int& id, CString& type)
{
    const std::vector<std::string> t = formats::SplitTokens(fs.ReadLine());
    if (!t.empty() && t[0] == kPropertyFlags)
        return 0;
    id = t.empty() ? 0 : LeadingInt(t[0]);
    if (column < 1 || static_cast<size_t>(column) >= t.size())
        formats::Malformed();
    type = TypeOfBondName(t[column]);
    return 1;
}

void KesDbMolecule::ReadCsf(FileStream& fs, int unite)
{
    ClearAtom();
    ClearBond();
    InitSp();
    SetName("VescaCSF");

    std::vector<int> atomIds;
    std::vector<int> bondIds;
    std::vector<std::pair<int, int>> connectors; // (atom ID, bond ID)
    bool haveAtoms = false, haveConnectors = false, haveBonds = false;
    while (!(haveAtoms && haveConnectors && haveBonds)) {
        CString objectClass;
        try {
            objectClass = CsfFindObjectClass(fs);
        } catch (const FsException&) {
            // The end of the data ends a file that has its atoms.
            if (!haveAtoms)
                throw;
            break;
        }
        if (objectClass == "atom") {
            CString names[3] = {"sym", "xyz_coordinates", "pchrg"};
            int columns[3];
            CsfFindParameters(fs, 3, names, columns);
            if (columns[0] < 0 || columns[1] < 0)
                formats::Malformed();
            int id = 0;
            CString name;
            Vertex3D position;
            double charge = 0.0;
            while (CsfReadAtom(fs, columns, id, name, position, charge)) {
                const int index = TblAtom::FindRegIndex(name);
                formats::CheckAtomValues(fs, TblAtom::GetMass(index), position.x, position.y, position.z, charge);
                AppendAtom(CreateDbAtomV(name, position, TblAtom::GetMass(index), charge, TblAtom::GetRadius(index)));
                atomIds.push_back(id);
            }
            UpdateAtomTypeList();
            haveAtoms = true;
        } else if (objectClass == "connector") {
            CString names[4] = {"objCls1", "objCls2", "objID1", "objID2"};
            int columns[4];
            CsfFindParameters(fs, 4, names, columns);
            if (columns[0] < 0 || columns[1] < 0 || columns[2] < 0 || columns[3] < 0)
                continue;
            int atomId = 0, bondId = 0;
            while (CsfReadConn(fs, columns, atomId, bondId))
                connectors.emplace_back(atomId, bondId);
            haveConnectors = true;
        } else if (objectClass == "bond") {
            CString names[1] = {"type"};
            int column = -1;
            CsfFindParameters(fs, 1, names, &column);
            if (column < 0)
                formats::Malformed();
            int id = 0;
            CString type;
            while (CsfReadBond(fs, column, id, type)) {
                AppendBond(CreateDbBondV(type, -1, -1));
                bondIds.push_back(id);
            }
            haveBonds = true;
        }
    }

    // IDs are values, not positions: the first object with an ID counts.
    auto indexOf = [](const std::vector<int>& ids) {
        std::unordered_map<int, int> map;
        for (int i = 0; i < static_cast<int>(ids.size()); ++i)
            map.try_emplace(ids[i], i);
        return map;
    };
    const std::unordered_map<int, int> atomIndex = indexOf(atomIds);
    const std::unordered_map<int, int> bondIndex = indexOf(bondIds);
    const int bondCount = GetBondCount();
    for (const auto& [atomId, bondId] : connectors) {
        const auto a = atomIndex.find(atomId);
        const auto b = bondIndex.find(bondId);
        if (a == atomIndex.end() || b == bondIndex.end() || b->second >= bondCount)
            formats::Malformed();
        DbBondV* bond = GetBondAt(b->second);
        if (bond->atom1 == -1)
            bond->atom1 = a->second + 1;
        else
            bond->atom2 = a->second + 1;
    }
    POSITION pos = GetBondHeadPosition();
    while (pos) {
        POSITION here = pos;
        const DbBondV* bond = GetBondNext(pos);
        if (bond->atom1 == -1 || bond->atom2 == -1)
            DeleteBond(here);
    }
    UpdateBondTypeList();
    FinishRead(unite);
}

void KesDbMolecule::WriteCsf(FileStream& fs)
{
    const int n = GetAtomCount();
    const int b = GetBondCount();
    fs.WriteLine("%s", "shapecoreWIN_Sep_18_2001_20:08:12  0x1b00");
    fs.WriteLine("%s", "object_class atom");
    fs.WriteLine("%s", "property sym Orvel noUnit 0 2 STRING");
    fs.WriteLine("%s", "property anum Orvel unit 0 1 INTEGER");
    fs.WriteLine("%s", "property chrg Orvel charge_au 0 1 INTEGER");
    fs.WriteLine("%s", "property xyz_coordinates Orvel angstrom 3 3 FLOAT");
    fs.WriteLine("%s", "property pchrg MOPAC charge_au 4 1 FLOAT");
    fs.WriteLine("%s", "ID sym anum chrg xyz_coordinates      pchrg");
    for (int i = 0; i < n; ++i) {
        const DbAtomV* atom = GetAtomAt(i);
        CString symbol = atom->name.Left(2);
        if (symbol.GetLength() == 2 && symbol[1] == ' ')
            symbol = symbol.Left(1);
        fs.WriteLine("%2d %3s %4d    0 %6.3f %6.3f %6.3f %7.4f", i + 1, symbol.GetString(),
                     TblAtom::GetAtomicNumber(symbol), atom->position.x, atom->position.y, atom->position.z,
                     atom->charge);
    }
    fs.WriteLine("%s", kPropertyFlags);
    fs.WriteLine("%s", "object_class connector");
    fs.WriteLine("%s", "property dflag MOPAC noUnit 0 1 HEX");
    fs.WriteLine("%s", "property objCls1 Brann noUnit 0 1 NAME");
    fs.WriteLine("%s", "property objCls2 Brann noUnit 0 1 NAME");
    fs.WriteLine("%s", "property objID1 Brann noUnit 0 1 INTEGER");
    fs.WriteLine("%s", "property objID2 Brann noUnit 0 1 INTEGER");
    fs.WriteLine("%s", "ID dflag objCls1 objCls2 objID1 objID2");
    for (int k = 1; k <= b; ++k) {
        const DbBondV* bond = GetBondAt(k - 1);
        fs.WriteLine("%2d %5s %7s %7s %6d %6d", 2 * k - 1, "0xa0", "atom", "bond", bond->atom1, k);
        fs.WriteLine("%2d %5s %7s %7s %6d %6d", 2 * k, "0xa0", "atom", "bond", bond->atom2, k);
    }
    fs.WriteLine("%s", kPropertyFlags);
    fs.WriteLine("%s", "object_class bond");
    fs.WriteLine("%s", "property type Orvel noUnit 0 1 NAME");
    fs.WriteLine("%s", "ID type");
    {
        // Aromatic rings go out in a Kekulé form; the molecule keeps its types.
        BenBond ben(this);
        RetrieveOnExit restore {ben};
        ben.Convert();
        for (int k = 1; k <= b; ++k)
            fs.WriteLine("%2d %s", k, NameOfBond(GetBondAt(k - 1)->name));
    }
    fs.WriteLine("%s", kPropertyFlags);
}

} // namespace velt::db
