/*
 * Holds one table of atom types (name, colour, radius, mass) and a radius scale for the whole
 * process, both changeable at run time. Access by index goes through InRange and Row; access by
 * name first turns the name into an index, then uses the index form. The getters and setters by
 * name go through FindRegIndex, so merely asking for an unknown name can claim a free "**" slot
 * and change the table. FindIndex, IsAtom and GetAtomicNumber look without registering. Reset puts
 * the load-time values back and so drops registered names.
 */
#include "VeltDB/TblAtom.h"

#include <array>

using namespace velt::base;

namespace velt::db {

namespace {

// One row of load-time values in plain literal types, so that kInitial can be constexpr. MakeTable
// turns the rows into Items, which carry a CString and a Color4V.
struct Initial {
    const char* name;
    int r, g, b;
    double radius;
    double mass;
};

// Values at load: colour components 0–255 (alpha 255), radius Å, mass amu.
// clang-format off
constexpr Initial kInitial[TblAtom::kCount] = {
    {"H ", 255, 210, 255, 1.2, 1.008},
    {"He", 51, 102, 0, 1.4, 4.0026},
    {"Li", 0, 0, 0, 1.82, 6.939},
    {"Be", 76, 0, 0, 1.11, 9.0122},
    {"B ", 102, 0, 0, 1.0, 10.811},
    {"C ", 204, 149, 114, 0.5, 12.011},
    {"N ", 71, 221, 255, 0.45, 14.007},
    {"O ", 255, 0, 255, 0.6, 15.999},
    {"F ", 0, 153, 127, 1.47, 18.998},
    {"Ne", 102, 25, 0, 1.54, 20.179},
    {"Na", 204, 25, 0, 2.27, 22.99},
    {"Mg", 0, 204, 76, 1.73, 24.305},
    {"Al", 0, 102, 127, 1.43, 26.982},
    {"Si", 204, 102, 0, 2.1, 28.086},
    {"P ", 153, 25, 0, 1.8, 30.974},
    {"S ", 102, 0, 102, 1.8, 32.064},
    {"Cl", 0, 255, 25, 1.75, 35.453},
    {"Ar", 188, 169, 51, 1.88, 39.948},
    {"K ", 127, 0, 204, 2.75, 39.098},
    {"Ca", 0, 0, 102, 1.97, 40.08},
    {"Sc", 102, 76, 0, 1.63, 44.956},
    {"Ti", 102, 102, 0, 1.45, 47.867},
    {"V ", 102, 127, 0, 1.31, 50.942},
    {"Cr", 153, 0, 0, 1.25, 51.996},
    {"Mn", 0, 51, 102, 1.12, 54.938},
    {"Fe", 0, 51, 127, 1.24, 55.847},
    {"Co", 0, 102, 0, 1.25, 58.933},
    {"Ni", 51, 0, 51, 1.63, 58.69},
    {"Cu", 153, 51, 0, 1.4, 63.546},
    {"Zn", 153, 76, 0, 1.39, 65.38},
    {"Ga", 153, 102, 0, 1.87, 69.72},
    {"Ge", 153, 127, 0, 2.1, 72.59},
    {"As", 204, 0, 0, 1.85, 74.922},
    {"Se", 51, 0, 102, 1.9, 78.96},
    {"Br", 76, 0, 102, 1.85, 79.904},
    {"Kr", 0, 0, 0, 2.02, 83.8},
    {"Rb", 127, 0, 102, 2.47, 85.47},
    {"Sr", 0, 0, 127, 2.15, 87.62},
    {"Y ", 0, 51, 0, 1.78, 88.906},
    {"Zr", 0, 51, 25, 1.59, 91.22},
    {"Nb", 51, 0, 153, 1.43, 92.906},
    {"Mo", 76, 0, 153, 1.36, 95.94},
    {"Tc", 25, 0, 102, 1.35, 98.0},
    {"Ru", 0, 102, 25, 1.33, 101.07},
    {"Rh", 0, 102, 51, 1.35, 102.91},
    {"Pd", 0, 51, 51, 1.63, 106.4},
    {"Ag", 0, 51, 76, 1.72, 107.87},
    {"Cd", 153, 0, 102, 1.58, 112.41},
    {"In", 0, 0, 153, 1.93, 114.82},
    {"Sn", 25, 0, 153, 2.17, 118.69},
    {"Sb", 0, 51, 0, 2.2, 121.75},
    {"Te", 0, 76, 0, 2.06, 127.6},
    {"I ", 204, 51, 0, 1.98, 126.9},
    {"Xe", 0, 204, 102, 2.16, 131.3},
    {"Cs", 0, 204, 127, 1.66, 132.91},
    {"Ba", 153, 0, 153, 2.17, 137.33},
    {"La", 0, 0, 204, 1.87, 138.91},
    {"Ce", 25, 0, 204, 1.83, 140.12},
    {"Pr", 51, 0, 204, 1.82, 140.91},
    {"Nd", 76, 0, 204, 1.81, 144.24},
    {"Pm", 0, 204, 25, 1.8, 145.0},
    {"Sm", 0, 204, 51, 1.79, 150.35},
    {"Eu", 0, 102, 0, 1.98, 151.96},
    {"Gd", 0, 127, 0, 1.79, 157.25},
    {"Tb", 51, 0, 0, 1.76, 158.93},
    {"Dy", 255, 255, 0, 1.75, 162.5},
    {"Ho", 51, 25, 0, 1.74, 164.93},
    {"Er", 102, 51, 0, 1.73, 167.26},
    {"Tm", 51, 51, 0, 1.72, 168.93},
    {"Yb", 51, 76, 0, 1.94, 173.04},
    {"Lu", 0, 102, 76, 1.72, 174.97},
    {"Hf", 0, 102, 102, 1.56, 178.49},
    {"Ta", 204, 76, 0, 1.43, 180.95},
    {"W ", 0, 153, 0, 1.37, 183.85},
    {"Re", 0, 153, 25, 1.37, 186.2},
    {"Os", 227, 153, 51, 1.34, 190.2},
    {"Ir", 0, 153, 76, 1.36, 192.2},
    {"Pt", 0, 153, 102, 1.75, 195.09},
    {"Au", 0, 25, 0, 1.66, 196.97},
    {"Hg", 0, 204, 0, 1.55, 200.59},
    {"Tl", 212, 0, 0, 1.96, 204.38},
    {"Pb", 25, 0, 0, 2.02, 207.19},
    {"Bi", 51, 0, 0, 1.56, 208.98},
    {"Po", 51, 127, 0, 1.0, 209.0},
    {"At", 102, 0, 0, 1.0, 210.0},
    {"Rn", 127, 0, 0, 1.0, 222.0},
    {"Fr", 153, 0, 0, 1.0, 223.0},
    {"Ra", 102, 0, 153, 1.0, 226.0},
    {"Ac", 215, 105, 153, 1.88, 227.03},
    {"Th", 0, 0, 51, 1.8, 232.04},
    {"Pa", 220, 0, 51, 1.61, 231.04},
    {"U ", 204, 127, 0, 1.86, 238.03},
    {"Np", 76, 0, 51, 1.3, 237.05},
    {"Pu", 221, 0, 51, 1.6, 244.0},
    {"Am", 127, 0, 51, 1.81, 243.0},
    {"Cm", 238, 0, 51, 1.0, 247.0},
    {"Bk", 0, 0, 102, 1.0, 247.0},
    {"Cf", 102, 0, 204, 1.0, 251.0},
    {"Es", 0, 0, 76, 1.0, 252.0},
    {"Fm", 153, 0, 204, 1.0, 257.0},
    {"Md", 0, 0, 0, 1.0, 258.0},
    {"No", 0, 0, 0, 1.0, 259.0},
    {"Lr", 0, 255, 255, 1.0, 260.0},
    {"D ", 255, 210, 255, 2.4, 2.0141},
    {"T ", 255, 210, 255, 3.6, 3.016},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
    {"**", 255, 210, 255, 1.0, 1.0},
};
// clang-format on

constexpr double kInitialRadiusScale = 0.8;

// Builds a fresh table by value from kInitial. It serves both the first use in Table and the
// restore in Reset, so the two cannot drift apart.
std::array<TblAtom::Item, TblAtom::kCount> MakeTable()
{
    std::array<TblAtom::Item, TblAtom::kCount> table;
    for (int i = 0; i < TblAtom::kCount; ++i) {
        const Initial& v = kInitial[i];
        table[static_cast<size_t>(i)] = TblAtom::Item {v.name, Color4V(v.r, v.g, v.b, 255), v.radius, v.mass};
    }
    return table;
}

// The table is built on the first call, not at program load, so code that runs during static
// initialisation elsewhere can already use it.
std::array<TblAtom::Item, TblAtom::kCount>& Table()
{
    static std::array<TblAtom::Item, TblAtom::kCount> table = MakeTable();
    return table;
}

// Kept apart from the rows: the scale is stored and handed out here, but no radius in this table
// is multiplied by it.
double& RadiusScale()
{
    static double scale = kInitialRadiusScale;
    return scale;
}

bool InRange(int i)
{
    return i >= 0 && i < TblAtom::kCount;
}

// Does no range check of its own: the index must have passed InRange or come from a loop bounded
// by kCount.
TblAtom::Item& Row(int i)
{
    return Table()[static_cast<size_t>(i)];
}

} // namespace

// Brings a name to the two-character form the table uses: "C" becomes "C ", "Cl" stays as it is
// and "Cl12" is cut to "Cl". An empty name stays empty.
CString TblAtom::Normalize(const char* name)
{
    CString n(name);
    if (n.GetLength() == 1)
        n += ' ';
    else if (n.GetLength() >= 3)
        n = n.Left(2);
    return n;
}

// In range, the result is the live row, so writing through it renames the atom type. Out of range,
// the caller gets a shared copy of row 0's name.
CString& TblAtom::GetName(int i)
{
    if (InRange(i))
        return Row(i).name;
    // A caller may write through the reference; it must not reach a row.
    static CString fallback;
    // Copied anew on each out-of-range call, so that something written through an earlier
    // reference does not show up as the default.
    fallback = Row(0).name;
    return fallback;
}

// Works like GetName: a live row in range, otherwise a shared stand-by copy of row 0's colour that
// is refreshed per call.
Color4V& TblAtom::GetColor(int i)
{
    if (InRange(i))
        return Row(i).color;
    static Color4V fallback;
    fallback = Row(0).color;
    return fallback;
}

// An index out of range, including the -1 of a failed lookup, gives 0.0 here and in GetRadius, not
// row 0's value as the reference getters do.
double TblAtom::GetMass(int i)
{
    return InRange(i) ? Row(i).mass : 0.0;
}

// Gives the stored radius as it is, without the radius scale.
double TblAtom::GetRadius(int i)
{
    return InRange(i) ? Row(i).radius : 0.0;
}

// An index out of range is ignored without a report, here and in SetMass and SetRadius, so the -1
// of a failed lookup changes nothing.
void TblAtom::SetColor(int i, Color4V colour)
{
    if (InRange(i))
        Row(i).color = colour;
}

void TblAtom::SetMass(int i, double mass)
{
    if (InRange(i))
        Row(i).mass = mass;
}

void TblAtom::SetRadius(int i, double radius)
{
    if (InRange(i))
        Row(i).radius = radius;
}

// k counts from the first user slot, not from row 0: k = 2 means row kFirstUserSlot + 2. Outside
// the user slots the result is a copy of the first slot's name, not the slot itself.
CString& TblAtom::GetVarName(int k)
{
    if (k >= 0 && k < kUserSlots)
        return Row(kFirstUserSlot + k).name;
    static CString fallback;
    fallback = Row(kFirstUserSlot).name;
    return fallback;
}

void TblAtom::SetVarName(int k, const char* name)
{
    if (k >= 0 && k < kUserSlots)
        Row(kFirstUserSlot + k).name = name;
}

// Tells whether a user slot is still free. The range tests stand first because Row does not check
// its index; a row below kFirstUserSlot gives 0 whatever its name.
int TblAtom::IsNameWildcard(int i)
{
    return i >= kFirstUserSlot && i < kCount && Row(i).name == "**" ? 1 : 0;
}

double TblAtom::GetRadiusScale()
{
    return RadiusScale();
}

void TblAtom::SetRadiusScale(double s)
{
    RadiusScale() = s;
}

// Linear search on the normalised name. If two rows carry the same name, the lower index wins; -1
// means not found.
int TblAtom::FindIndex(const char* name)
{
    const CString n = Normalize(name);
    for (int i = 0; i < kCount; ++i)
        if (Row(i).name == n)
            return i;
    return -1;
}

// Finds a name or registers it. An unknown "Xx1" is stored as "Xx" in the first slot still named
// "**", and the next request for "Xx" finds that row through FindIndex. With no free slot left the
// result is -1.
int TblAtom::FindRegIndex(const char* name)
{
    const int i = FindIndex(name);
    if (i != -1)
        return i;
    for (int k = kFirstUserSlot; k < kCount; ++k)
        if (Row(k).name == "**") {
            // The new name replaces "**" and so marks the slot as taken. Colour, radius and mass
            // stay as the slot held them (radius 1.0 and mass 1.0 at load) until a setter changes
            // them.
            Row(k).name = Normalize(name);
            return k;
        }
    return -1;
}

// When the name is unknown and no slot is free, the -1 leads to the stand-by copy, and a colour
// written through it reaches no row.
Color4V& TblAtom::GetColor(const char* name)
{
    return GetColor(FindRegIndex(name));
}

double TblAtom::GetMass(const char* name)
{
    return GetMass(FindRegIndex(name));
}

double TblAtom::GetRadius(const char* name)
{
    return GetRadius(FindRegIndex(name));
}

// Setting a property of an unknown name registers it first, which is how a new atom type gets its
// own values. With no free slot the call has no effect.
void TblAtom::SetColor(const char* name, Color4V colour)
{
    SetColor(FindRegIndex(name), colour);
}

void TblAtom::SetMass(const char* name, double mass)
{
    SetMass(FindRegIndex(name), mass);
}

void TblAtom::SetRadius(const char* name, double radius)
{
    SetRadius(FindRegIndex(name), radius);
}

// Rows start with hydrogen at index 0, so the index plus one is the number: "H" gives 1, "C" in
// row 5 gives 6. A name not found gives -1 + 1 = 0.
int TblAtom::GetAtomicNumber(const char* name)
{
    return FindIndex(name) + 1;
}

int TblAtom::IsAtom(const char* name)
{
    return FindIndex(name) != -1 ? 1 : 0;
}

// Assigns into the existing array, so references handed out earlier stay valid but now show the
// initial values.
void TblAtom::Reset()
{
    Table() = MakeTable();
    RadiusScale() = kInitialRadiusScale;
}

} // namespace velt::db
