#pragma once
// The process-wide element table: colour, display radius and mass of the
// elements H to Lr (index = atomic number − 1), deuterium (103), tritium
// (104) and ten user slots (105 to 114, "**" while free) in which names that
// are no element are registered on first use.
//
// Names are normalised before lookup: one character gets a trailing blank,
// three or more are cut to two; the comparison is exact and case-sensitive.
#include "platform/CString.h"
#include "VeltBS/Color4V.h"

#pragma GCC visibility push(default)

namespace velt::db {

class TblAtom {
public:
    struct Item {
        CString name; // two characters, "H ", "He" …
        velt::base::Color4V color;
        double radius; // Å
        double mass; // atomic mass units
    };

    static constexpr int kCount = 115;
    static constexpr int kFirstUserSlot = 105;
    static constexpr int kUserSlots = 10;

    virtual ~TblAtom() = default;

    // An index outside 0 … 114 gives a private copy of hydrogen's name and
    // colour: changing it changes no row of the table.
    static CString& GetName(int i);
    static velt::base::Color4V& GetColor(int i);
    // 0.0 outside 0 … 114.
    static double GetMass(int i);
    static double GetRadius(int i);
    // Ignored outside 0 … 114.
    static void SetColor(int i, velt::base::Color4V colour);
    static void SetMass(int i, double mass);
    static void SetRadius(int i, double radius);

    // User slot k (0 … 9); another k gives slot 0's name / changes nothing.
    static CString& GetVarName(int k);
    static void SetVarName(int k, const char* name);
    static int IsNameWildcard(int i);

    static double GetRadiusScale();
    static void SetRadiusScale(double s);

    // −1 when the normalised name is in no row.
    static int FindIndex(const char* name);
    // FindIndex, registering an unknown name in the first free user slot;
    // −1 when the slots are full.
    static int FindRegIndex(const char* name);
    // By name through FindRegIndex: an unknown name is registered.
    static velt::base::Color4V& GetColor(const char* name);
    static double GetMass(const char* name);
    static double GetRadius(const char* name);
    static void SetColor(const char* name, velt::base::Color4V colour);
    static void SetMass(const char* name, double mass);
    static void SetRadius(const char* name, double radius);
    // 1 for "H ", 104 for "D ", 0 for an unknown name; registers nothing.
    static int GetAtomicNumber(const char* name);
    static int IsAtom(const char* name);

    // Back to the values at load (tests, and a settings reset).
    static void Reset();

    static CString Normalize(const char* name);
};

} // namespace velt::db

#pragma GCC visibility pop
