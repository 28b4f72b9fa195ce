/*
 * Reads a counted list of rotatable bonds and writes such a list with its count in front.
 * ReadCount must come before Read, which takes exactly that many entries; Allocate between them
 * only reserves room. A bad entry fails the stream and leaves the entries before it in place.
 */
#include "molrec/RotatableBonds.h"
#include "molrec/TextFormat.h"

#include <algorithm>
#include <istream>
#include <locale>
#include <ostream>

namespace velt::molrec {

bool arrb::ReadCount(std::istream& in)
{
    if (in.getloc() != std::locale::classic())
        in.imbue(std::locale::classic());
    in >> count;
    // A negative count is turned into a stream failure, so callers see one kind of error.
    if (in && count < 0)
        in.setstate(std::ios::failbit);
    return !in.fail();
}

void arrb::Allocate()
{
    // Entries are added as they are read: the count is not trusted with an
    // allocation before the file has shown it holds them.
    entries.clear();
    // A count below zero reserves nothing, and one above 4096 lets the vector grow as entries
    // arrive.
    entries.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)), 4096));
}

bool arrb::Read(std::istream& in)
{
    entries.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        rootrb entry;
        in >> entry.a >> entry.b >> entry.type;
        // The type is read as a word, so one longer than a single character has to be refused
        // here.
        if (!in || entry.type.size() != 1) {
            in.setstate(std::ios::failbit);
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

void singrb::Write(std::ostream& out, const rootrb& entry)
{
    std::string line = " ";
    AppendInt(line, entry.a, 4);
    line += ' ';
    AppendInt(line, entry.b, 4);
    line += ' ';
    line += entry.type;
    line += ' ';
    AppendInt(line, entry.c, 4);
    line += ' ';
    AppendInt(line, entry.d, 4);
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void WriteRotatableBondList(std::ostream& out, const std::vector<rootrb>& entries)
{
    std::string line;
    AppendInt(line, static_cast<long long>(entries.size()), 4);
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    for (const rootrb& e : entries)
        singrb::Write(out, e);
}

} // namespace velt::molrec
