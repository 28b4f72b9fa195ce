#pragma once
// The process-wide bond-type table: colour and line width of the seven bond
// types "1 ", "2 ", "3 ", "AR", "C ", "PL", "R ".
#include "platform/CString.h"
#include "VeltBS/Color4V.h"

#pragma GCC visibility push(default)

namespace velt::db {

class TblBond {
public:
    struct Item {
        CString name;
        velt::base::Color4V color;
        double width;
    };

    static constexpr int kCount = 7;

    virtual ~TblBond() = default;

    // An index outside 0 … 6 gives a private copy of item 0's name and
    // colour: changing it changes no row of the table.
    static CString& GetName(int i);
    static velt::base::Color4V& GetColor(int i);
    static double GetWidth(int i); // 0.0 outside
    static void SetColor(int i, const velt::base::Color4V& colour);
    static void SetWidth(int i, double width);

    // −1 when the normalised type is no row; never registers.
    static int FindIndex(const char* type);
    static velt::base::Color4V& GetColor(const char* type);
    static void SetColor(const char* type, const velt::base::Color4V& colour);
    static double GetWidth(const char* type);
    static void SetWidth(const char* type, double width);
    static int IsBond(const char* type);

    // Back to the values at load.
    static void Reset();
};

} // namespace velt::db

#pragma GCC visibility pop
