#pragma once
// The connection list: how a head molecule and a tail molecule are joined.
// One record per line: head name, tail name, head atom, tail atom, kind
// (one character), six values and six reference atoms.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace velt::molrec {

// arcl::Find finds no record for the two names.
constexpr int kNoConnectionRecord = 400;
// Names are cut at the length of their fields.
constexpr std::size_t kConnectionNameLength = 255;

struct rootcl {
    std::string headName;
    std::string tailName;
    std::int32_t headAtom = 0;
    std::int32_t tailAtom = 0;
    // Type of the joining bond: "1 ", "2 ", "3 ", "R ", or empty.
    std::string kind = "  ";
    // 1: length of the new bond; 2, 3: angle and dihedral of the tail's
    // first atom; 4, 5: angle and dihedral of its second atom; 6: dihedral
    // of its third atom (degrees).
    double value[6] = {};
    // Head atoms used as references for those values, in the same order.
    std::int32_t ref[6] = {};
};

class arcl {
public:
    // Adds the lines of a connection-list file that end with a line feed.
    void CountLines(std::istream& in);
    // One record per counted line, every kind empty.
    void Allocate();
    // Reads as many records as counted. A record that cannot be read is
    // left empty (it matches no name), as is every one after it.
    void Read(std::istream& in);
    // Copies the first record whose head and tail names equal the given
    // ones (exactly, case included); kNoConnectionRecord when none does.
    int Find(const std::string& headName, const std::string& tailName, rootcl& record) const;

    std::string path;
    std::int32_t count = 0;
    std::vector<rootcl> records;
};

} // namespace velt::molrec
