/*
 * Holds one table of bond types (name, colour, width) for the whole process, changeable at run
 * time. Calls by name go through FindIndex and then the index form, which checks the range. Unlike
 * the atom table, this one has no free slots: an unknown type is not registered, and its -1 falls
 * through to the out-of-range handling.
 */
#include "VeltDB/TblBond.h"

#include <array>

using namespace velt::base;

namespace velt::db {

namespace {

struct BondInitial {
    const char* name;
    int r, g, b;
};

constexpr BondInitial kBondInitial[TblBond::kCount] = {
    {"1 ", 0, 255, 0},     {"2 ", 0, 255, 255}, {"3 ", 255, 0, 255}, {"AR", 255, 0, 0},
    {"C ", 255, 255, 255}, {"PL", 255, 255, 0}, {"R ", 0, 0, 255},
};

constexpr double kInitialWidth = 2.0;

std::array<TblBond::Item, TblBond::kCount> MakeBondTable()
{
    std::array<TblBond::Item, TblBond::kCount> table;
    for (int i = 0; i < TblBond::kCount; ++i) {
        const BondInitial& v = kBondInitial[i];
        table[static_cast<size_t>(i)] = TblBond::Item {v.name, Color4V(v.r, v.g, v.b, 255), kInitialWidth};
    }
    return table;
}

// Built on first use, so it does not depend on the order in which static objects are initialised.
std::array<TblBond::Item, TblBond::kCount>& BondTable()
{
    static std::array<TblBond::Item, TblBond::kCount> table = MakeBondTable();
    return table;
}

bool BondInRange(int i)
{
    return i >= 0 && i < TblBond::kCount;
}

TblBond::Item& BondRow(int i)
{
    return BondTable()[static_cast<size_t>(i)];
}

// Gives the two-character form the rows use: "1" becomes "1 ", "ARx" becomes "AR".
CString Normalize(const char* type)
{
    CString n(type);
    if (n.GetLength() == 1)
        n += ' ';
    else if (n.GetLength() >= 3)
        n = n.Left(2);
    return n;
}

} // namespace

CString& TblBond::GetName(int i)
{
    if (BondInRange(i))
        return BondRow(i).name;
    static CString fallback;
    fallback = BondRow(0).name;
    return fallback;
}

Color4V& TblBond::GetColor(int i)
{
    if (BondInRange(i))
        return BondRow(i).color;
    // A caller may write through the reference; it must not reach a row.
    static Color4V fallback;
    fallback = BondRow(0).color;
    return fallback;
}

double TblBond::GetWidth(int i)
{
    return BondInRange(i) ? BondRow(i).width : 0.0;
}

void TblBond::SetColor(int i, const Color4V& colour)
{
    if (BondInRange(i))
        BondRow(i).color = colour;
}

void TblBond::SetWidth(int i, double width)
{
    if (BondInRange(i))
        BondRow(i).width = width;
}

int TblBond::FindIndex(const char* type)
{
    const CString n = Normalize(type);
    for (int i = 0; i < kCount; ++i)
        if (BondRow(i).name == n)
            return i;
    return -1;
}

// An unknown type gives a shared copy of row 0's colour; writing through it changes no row.
Color4V& TblBond::GetColor(const char* type)
{
    return GetColor(FindIndex(type));
}

void TblBond::SetColor(const char* type, const Color4V& colour)
{
    SetColor(FindIndex(type), colour);
}

double TblBond::GetWidth(const char* type)
{
    return GetWidth(FindIndex(type));
}

// An unknown type is ignored: FindIndex gives -1 and the index form drops it.
void TblBond::SetWidth(const char* type, double width)
{
    SetWidth(FindIndex(type), width);
}

int TblBond::IsBond(const char* type)
{
    return FindIndex(type) != -1 ? 1 : 0;
}

// Overwrites the rows in place, so references obtained before stay valid and see the initial
// values.
void TblBond::Reset()
{
    BondTable() = MakeBondTable();
}

} // namespace velt::db
