/*
 * Parses the three kinds of parameter set and prints them back as a list for the log. Each reader
 * takes the shared head through ReadCommon, then its own tokens, and runs CheckNames last, so a
 * bad number is reported before a bad name. The copolymer readers also fill records, which the
 * chain growth later uses to choose middle units. A refused value leaves through Fail, and the
 * object then holds whatever was read so far.
 */
#include "ChainforgeSet.h"

#include "molrec/BuilderFiles.h"
#include "molrec/TextFormat.h"

#include <cctype>
#include <istream>
#include <locale>
#include <ostream>

namespace velt::chainforge {

using molrec::Fail;
using molrec::UsableName;

namespace {

// A new stream takes the global locale, which the host may have set to a decimal comma; the
// classic one reads "0.5" the same way everywhere.
void Prepare(std::istream& in)
{
    if (in.getloc() != std::locale::classic())
        in.imbue(std::locale::classic());
}

// Reads the next number of the set's head. A missing one (the file ended)
// leaves the value as it was, for the checks to decide; false when a token
// is there but is not wholly a number of the field's kind, so "3.5" is no
// unit count and "abc" no rate.
template <typename T>
bool ReadNumber(std::istream& in, T& value)
{
    in >> std::ws;
    // A missing unit count thus stays 0 and is reported as kTooFewUnits, not as unreadable.
    if (in.peek() == std::char_traits<char>::eof())
        return true;
    T read {};
    if (!(in >> read))
        return false;
    const int next = in.peek();
    // For "5x" the extraction stops after 5 and leaves the x, which is caught here.
    if (next != std::char_traits<char>::eof() && !std::isspace(next))
        return false;
    value = read;
    return true;
}

void Line(std::ostream& out, const std::string& text)
{
    out << text << '\n';
    out.flush();
}

std::string Field(const std::string& text, int width = 20)
{
    std::string s;
    molrec::AppendRight(s, text, width);
    return s;
}

// Callers cast their 32-bit counts to long long, because a plain int converts equally well to long
// long and double and the call would be ambiguous.
std::string Field(long long value)
{
    std::string s;
    molrec::AppendInt(s, value, 20);
    return s;
}

std::string Field(double value)
{
    return Field(molrec::FormatReal(value));
}

const std::string kRule(58, '=');

} // namespace

// The token order is fixed. "PM 5 1 0 1 M" gives the name PM, 5 units, isotactic, racemo rate 0
// and head-tail; M is left for readHomoSet.
void chainforgeset::ReadCommon(std::istream& in)
{
    Prepare(in);
    in >> polymerName;
    if (!ReadNumber(in, monomerCount))
        Fail(kUnreadableUnitCount);
    // A chain needs a head, a tail and at least one middle unit.
    if (monomerCount <= 2)
        Fail(kTooFewUnits);
    if (monomerCount > kMaxUnits)
        Fail(kTooManyUnits);
    if (!ReadNumber(in, tacticity) || tacticity < kIsotactic || tacticity > kAtactic)
        Fail(kBadTacticity);
    // The rate has to be a number for every tacticity, but its range counts only for atactic
    // chains, where 0 and 1 are excluded. The negated form refuses NaN too.
    if (!ReadNumber(in, racemoRate) || (tacticity == kAtactic && !(racemoRate > 0 && racemoRate < 1)))
        Fail(kBadRacemoRate);
    if (!ReadNumber(in, connectionStyle) || (connectionStyle != kHeadTail && connectionStyle != kHeadHead))
        Fail(kBadConnectionStyle);
}

// records is a fixed array of kMaxRecords, so the loops over recordCount depend on the limit set
// here.
void chainforgeset::ReadEnds(std::istream& in)
{
    in >> headMonomer >> tailMonomer >> recordCount;
    // The count is refused before a record is read.
    if (recordCount > kMaxRecords)
        Fail(kTooManyRecords);
}

// Checks all name fields in every mode. Those the mode does not read are still empty, so
// UsableName has to accept an empty name.
void chainforgeset::CheckNames() const
{
    if (!UsableName(polymerName, kPolymerNameLength))
        Fail(kBadPolymerName);
    bool usable = UsableName(homoMonomer, kHomoMonomerNameLength) && UsableName(headMonomer, kMonomerNameLength) &&
                  UsableName(tailMonomer, kMonomerNameLength);
    for (int k = 0; k < recordCount; ++k)
        usable = usable && UsableName(records[k].name, kMonomerNameLength);
    if (!usable)
        Fail(kBadMonomerName);
}

void chainforgeset::readHomoSet(std::istream& in)
{
    ReadCommon(in);
    in >> homoMonomer;
    CheckNames();
}

void chainforgeset::readBlockSet(std::istream& in)
{
    ReadCommon(in);
    ReadEnds(in);
    // Wide enough that 24 counts of 32 bits cannot overflow the sum.
    long long units = 0;
    for (int k = 0; k < recordCount; ++k) {
        Record& r = records[k];
        in >> r.name >> r.unitCount;
        if (in.fail())
            Fail(kUnreadableRecord);
        // ChooseMiddleName moves on by one block at a time and relies on each block having at
        // least one unit.
        if (r.unitCount <= 0)
            Fail(kBadBlockLength);
        units += r.unitCount;
    }
    // A smaller total is allowed, and the blocks then repeat: 8 middle units with blocks of 3 and
    // 2 give 3, 2 and 3 again.
    if (units > monomerCount - 2)
        Fail(kBlocksTooLong);
    CheckNames();
}

void chainforgeset::readRandomSet(std::istream& in)
{
    ReadCommon(in);
    ReadEnds(in);
    // The rates are counted in millionths, truncated, and must make one.
    long long check = 1000000;
    // Counted wide: rates that do not make one (refused below) can place
    // more units than the chain holds.
    long long left = monomerCount - 2;
    for (int k = 0; k < recordCount; ++k) {
        Record& r = records[k];
        in >> r.name >> r.rate;
        if (in.fail())
            Fail(kUnreadableRecord);
        if (!(r.rate >= 0 && r.rate <= 1))
            Fail(kBadRate);
        // Subtracts the rate through a negative factor: 0.25 and 0.75 take off 250000 and 750000
        // and leave 0, while 0.5 and 0.25 leave 250000 and are refused.
        check += static_cast<long long>(r.rate * -1000000.0);
        // The last kind takes the remainder, so the counts add up to the middle units. Ten units
        // at 0.25 and 0.75 give 2, truncated from 2.5, and then 8.
        if (k + 1 < recordCount) {
            r.remaining = static_cast<std::int32_t>((monomerCount - 2) * r.rate);
            left -= r.remaining;
        } else {
            r.remaining = static_cast<std::int32_t>(left);
        }
    }
    // Also refuses a set without records, which leaves the full million; the random choice needs
    // at least one kind.
    if (check != 0)
        Fail(kRatesNotOne);
    CheckNames();
}

void chainforgeset::WriteCommon(std::ostream& out) const
{
    Line(out, " !! INPUT PARAMETER LIST !!");
    Line(out, "=== Polymer Name :      " + Field(polymerName) + " ===");
    Line(out, "=== Number of Monomer : " + Field(static_cast<long long>(monomerCount)) + " ===");
    if (tacticity == kIsotactic)
        Line(out, "=== Tacticity :                    isotactic ===");
    else if (tacticity == kSyndiotactic)
        Line(out, "=== Tacticity :                 syndiotactic ===");
    else if (tacticity == kAtactic)
        Line(out, "=== Tacticity :                      atactic ===");
    if (tacticity == kAtactic)
        Line(out, "=== Racemo rate:        " + Field(racemoRate) + " ===");
    if (connectionStyle == kHeadTail)
        Line(out, "=== Connection style :             head-tail ===");
    else if (connectionStyle == kHeadHead)
        Line(out, "=== Connection style :             head-head ===");
}

// blocks selects the last column: unit counts for a block copolymer, rates for a random one.
void chainforgeset::WriteRecords(std::ostream& out, bool blocks) const
{
    Line(out, "\n=== Head Monomer Name : " + Field(headMonomer) + " ===");
    Line(out, "=== Tail Monomer Name : " + Field(tailMonomer) + " ===");
    Line(out, kRule);
    Line(out, blocks ? "          Middle Name               Block Number          "
                     : "          Middle Name               Posibility            ");
    Line(out, kRule);
    for (int k = 0; k < recordCount; ++k) {
        const Record& r = records[k];
        Line(out, Field(r.name) + " " + (blocks ? Field(static_cast<long long>(r.unitCount)) : Field(r.rate)));
    }
    Line(out, kRule + "\n");
}

void chainforgeset::writeHomoList(std::ostream& out) const
{
    WriteCommon(out);
    Line(out, "=== Monomer Name :      " + Field(homoMonomer) + " ===\n");
}

void chainforgeset::writeBlockList(std::ostream& out) const
{
    WriteCommon(out);
    WriteRecords(out, true);
}

// seedMode and rateDefinition come from the caller, not from the set file, and must be set before
// this call.
void chainforgeset::writeRandomList(std::ostream& out) const
{
    WriteCommon(out);
    if (seedMode == 0)
        Line(out, "=== Random Number seed :               Fixed ===");
    else if (seedMode == 1)
        Line(out, "=== Random Number seed :            Variable ===");
    if (rateDefinition == 1)
        Line(out, "=== Definition of [Rate] :       Probabiliry ===");
    else if (rateDefinition == 2)
        Line(out, "=== Definition of [Rate] :    Existence Rate ===");
    WriteRecords(out, false);
}

} // namespace velt::chainforge
