/*
 * Loads connection records from a stream and looks them up by name pair. The line count sizes the
 * record list and reading fills exactly those slots, so counting, allocating and reading must run
 * in that order, with reading given a stream back at the start of the text. Lookup is a linear
 * scan.
 */
#include "molrec/ConnectionList.h"

#include <algorithm>
#include <istream>
#include <locale>

namespace velt::molrec {

void arcl::CountLines(std::istream& in)
{
    char buffer[4096];
    // The last block is usually short and fails the read; gcount still brings its bytes into the
    // count.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        count += static_cast<std::int32_t>(std::count(buffer, buffer + in.gcount(), '\n'));
}

void arcl::Allocate()
{
    records.assign(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)), rootcl {});
    for (rootcl& r : records)
        r.kind.clear();
}

void arcl::Read(std::istream& in)
{
    if (in.getloc() != std::locale::classic())
        in.imbue(std::locale::classic());
    for (rootcl& r : records) {
        char kind = 0;
        in >> r.headName >> r.tailName >> r.headAtom >> r.tailAtom >> kind;
        for (double& v : r.value)
            in >> v;
        for (std::int32_t& v : r.ref)
            in >> v;
        if (!in) {
            r = rootcl {};
            r.kind.clear();
            continue;
        }
        if (r.headName.size() > kConnectionNameLength)
            r.headName.resize(kConnectionNameLength);
        if (r.tailName.size() > kConnectionNameLength)
            r.tailName.resize(kConnectionNameLength);
        // The added blank makes '1' into "1 "; another character empties the kind, but the record
        // can still be found.
        switch (kind) {
        case '1':
        case '2':
        case '3':
        case 'R':
            r.kind = std::string(1, kind) + ' ';
            break;
        default:
            r.kind.clear();
        }
    }
}

int arcl::Find(const std::string& headName, const std::string& tailName, rootcl& record) const
{
    for (const rootcl& r : records) {
        if (r.headName == headName && r.tailName == tailName) {
            record = r;
            return 0;
        }
    }
    return kNoConnectionRecord;
}

} // namespace velt::molrec
