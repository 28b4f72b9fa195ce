#pragma once
// Rotatable bonds: the set of a middle unit ("rbset/middle_<name>.rbs":
// a count, then a, b and a one-letter type per entry) and the list of a
// chain ("rblist/rblist_<name>.dat": a, b, type, c, d per entry).
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace velt::molrec {

struct rootrb {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::string type = " ";
    std::int32_t c = 0;
    std::int32_t d = 0;
};

class arrb {
public:
    // The entry count; false on a missing or negative count.
    bool ReadCount(std::istream& in);
    void Allocate();
    // a, b and the type of every entry; false when an entry is missing or
    // its type is not one character.
    bool Read(std::istream& in);

    std::int32_t count = 0;
    std::vector<rootrb> entries;
};

struct singrb {
    static void Write(std::ostream& out, const rootrb& entry);
};

// The list of a chain: the count in 4 columns, then one line per entry.
void WriteRotatableBondList(std::ostream& out, const std::vector<rootrb>& entries);

} // namespace velt::molrec
