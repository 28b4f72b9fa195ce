#include "VeltDB/DbComp.h"

namespace velt::db {

DbComp* DbComp::Copy() const
{
    return new DbComp(*this);
}

void DbComp::SetName(const char* name, UINT len)
{
    this->name = name;
    if (static_cast<UINT>(this->name.GetLength()) > len)
        this->name = this->name.Left(static_cast<int>(len));
}

int DbComp::RenameAsCopy(int maxLen)
{
    const int n = name.GetLength();
    if (n >= 2 && name[n - 2] == '~') {
        const char last = name[n - 1];
        if (last >= '1' && last <= '8') {
            name.SetAt(n - 1, static_cast<char>(last + 1));
            return 1;
        }
        if (last == '9' && n == maxLen)
            return 0;
    }
    if (n > maxLen - 2)
        name = name.Left(maxLen - 2 < 0 ? 0 : maxLen - 2);
    name += "~1";
    return 1;
}

} // namespace velt::db
