#pragma once
// A polymer parameter set: name, unit count, tacticity, connection style
// and the monomers of a homopolymer ("chainforgeset.hom"), a block
// copolymer (".blk") or a random copolymer (".rdm"). The files are tokens
// separated by white space; the readers check them and raise a code.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace velt::chainforge {

enum SetCode : int {
    kUnreadableRecord = 99,
    kTooFewUnits = 101,
    kBadTacticity = 103,
    kBadRacemoRate = 104,
    kBadConnectionStyle = 105,
    kBadBlockLength = 106,
    kBlocksTooLong = 107,
    kBadRate = 108,
    kRatesNotOne = 109,
    // Names become paths: one that could leave its folder, holds a control
    // character or exceeds its field is refused.
    kBadPolymerName = 110,
    kBadMonomerName = 111,
    kTooManyRecords = 112,
    kUnreadableUnitCount = 113,
    kTooManyUnits = 114,
};

constexpr int kMaxRecords = 24;
// The longest chain built: a host holds it whole, with every atom's record
// and Z-matrix line.
constexpr int kMaxUnits = 10000;
constexpr std::size_t kPolymerNameLength = 16;
constexpr std::size_t kHomoMonomerNameLength = 15;
constexpr std::size_t kMonomerNameLength = 255;

enum Tacticity : int { kIsotactic = 1, kSyndiotactic = 2, kAtactic = 3 };
enum ConnectionStyle : int { kHeadTail = 1, kHeadHead = 2 };

class chainforgeset {
public:
    struct Record {
        std::int32_t unitCount = 0;
        double rate = 0;
        std::string name;
        // Random copolymer: units of this kind still to place.
        std::int32_t remaining = 0;
    };

    void readHomoSet(std::istream& in);
    void readBlockSet(std::istream& in);
    void readRandomSet(std::istream& in);
    void writeHomoList(std::ostream& out) const;
    void writeBlockList(std::ostream& out) const;
    void writeRandomList(std::ostream& out) const;

    std::string polymerName;
    std::int32_t monomerCount = 0;
    std::int32_t tacticity = 0;
    double racemoRate = 0;
    std::int32_t connectionStyle = 0;
    std::string headMonomer;
    std::string tailMonomer;
    std::string homoMonomer;
    std::int32_t recordCount = 0;
    Record records[kMaxRecords];
    std::int32_t seedMode = 0;
    std::int32_t rateDefinition = 0;

private:
    void ReadCommon(std::istream& in);
    void ReadEnds(std::istream& in);
    void CheckNames() const;
    void WriteCommon(std::ostream& out) const;
    void WriteRecords(std::ostream& out, bool blocks) const;
};

} // namespace velt::chainforge
