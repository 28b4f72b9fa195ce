#include "VeltForcefield/PotLibFile.h"

#include "platform/NumericLocale.h"
#include "platform/File.h"
#include "VeltDocument/TextCursor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace velt::ff {

namespace {

using velt::doc::forcefield_text::ClampToInt;
using velt::doc::forcefield_text::IsSpace;
using velt::doc::forcefield_text::TextCursor;

// More parameter names than a 4095-character line can hold are empty
// anyway; the bound keeps a damaged header from asking for millions.
constexpr int kMaxParamNames = 4096;
// A function acts on a few atoms with a few parameters; the users of a
// file allocate by these counts, so a header beyond them is refused.
constexpr int kMaxAtoms = 16;
constexpr int kMaxBonds = 64;
constexpr int kMaxParams = PotLibFile::kLineLength / 16 + 1;
constexpr const char* kRecordsCut = "it ends before the records its header counts, or a record holds an item that is "
                                    "not a name or a number";

// The leading sign and decimal digits of text as an integer; 0 when text
// does not start with a number.
int LeadingInteger(const std::string& text)
{
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    return ClampToInt(v);
}

template <class T>
const T* Element(const std::vector<T>& list, int index)
{
    if (list.empty())
        return nullptr;
    if (index < 0)
        return &list.back();
    if (static_cast<size_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

} // namespace

void PotLibFile::Clear()
{
    paramNames.clear();
    bondPairs.clear();
    records.clear();
}

void PotLibFile::ResetHeader()
{
    funcType = atomCount = bondCount = paramCount = recordCount = headerExtra = 0;
    title.Empty();
}

bool PotLibFile::Read(const char* path, std::string* cause)
{
    auto fail = [cause](const std::string& why) {
        if (cause)
            *cause = why;
        return false;
    };
    std::string bytes;
    if (!path)
        return fail("no file is named");
    if (CFileException e; !platform::ReadWholeFile(platform::ToNativePath(path), bytes, kFileLimit, &e))
        return fail(e.DescribeCause().str());
    Clear();
    ResetHeader();

    TextCursor in(bytes, PotLibFile::kLineLength);
    std::string line;
    if (!in.ReadLine(line))
        return fail("it is empty");
    {
        // The first item is taken as text so that a header such as "1401a"
        // still gives its number.
        const std::string& header = line;
        size_t p = header.find_first_not_of(" \t");
        if (p == std::string::npos)
            return fail("its first line holds no header");
        size_t q = header.find_first_of(" \t", p);
        funcType = LeadingInteger(header.substr(p, q == std::string::npos ? std::string::npos : q - p));
        std::string rest = q == std::string::npos ? std::string() : header.substr(q);
        TextCursor nums(rest, PotLibFile::kLineLength);
        int* fields[] = {&atomCount, &bondCount, &paramCount, &recordCount, &headerExtra};
        bool whole = true;
        for (int* f : fields)
            if (whole && !nums.ReadInt(*f))
                whole = false;
        // Checked also for a header cut short: its counts stay to be used.
        if (atomCount > kMaxAtoms || bondCount > kMaxBonds || paramCount > kMaxParams) {
            ResetHeader();
            return fail("its header counts more atoms, bonds or parameters than any potential function has");
        }
        if (!whole)
            return fail("its first line holds no whole header (a function type and five counts)");
    }

    bool complete = true;
    if (in.ReadLine(line))
        title = CString(line.substr(0, kTitleLength));
    else
        complete = false;

    std::string names;
    if (complete && !in.ReadLine(names))
        complete = false;
    const int nameCount = paramCount < 0 ? 0 : (paramCount > kMaxParamNames ? kMaxParamNames : paramCount);
    for (int i = 0; i < nameCount; ++i) {
        size_t at = static_cast<size_t>(i) * 16;
        paramNames.push_back(at < names.size() ? CString(names.substr(at, kParamNameLength)) : CString());
    }
    if (!complete)
        return fail("it ends within its header");

    for (int i = 0; i < bondCount; ++i) {
        std::pair<int, int> pr;
        if (!in.ReadInt(pr.first) || !in.ReadInt(pr.second))
            return fail(kRecordsCut);
        bondPairs.push_back(pr);
    }
    // Every item of a record takes at least one byte: a record of no items
    // would let a header count alone ask for millions of empty records, and
    // no more records are taken than the rest of the input can hold.
    const size_t items = static_cast<size_t>(std::max(atomCount, 0)) + static_cast<size_t>(std::max(bondCount, 0)) +
        static_cast<size_t>(std::max(paramCount, 0));
    if (recordCount > 0 && items == 0)
        return fail("its header counts records of no items");
    for (int r = 0; r < recordCount; ++r) {
        if (in.Remaining() < items)
            return fail(kRecordsCut);
        PotLibRecord rec;
        for (int i = 0; i < atomCount; ++i) {
            CString name;
            if (!in.ReadField(4, name))
                return fail(kRecordsCut);
            rec.atomNames.push_back(name);
        }
        for (int i = 0; i < bondCount; ++i) {
            CString type;
            if (!in.ReadField(2, type))
                return fail(kRecordsCut);
            rec.bondTypes.push_back(type);
        }
        for (int i = 0; i < paramCount; ++i) {
            double v = 0.0;
            if (!in.ReadDouble(v))
                return fail(kRecordsCut);
            rec.params.push_back(v);
        }
        records.push_back(std::move(rec));
    }
    return true;
}

std::string PotLibFile::Format() const
{
    std::string out =
        platform::FormatC("%d %d %d %d %d %d\n", funcType, atomCount, bondCount, paramCount, recordCount, headerExtra);
    out += title.str();
    out += '\n';
    for (const CString& n : paramNames)
        out += platform::FormatC("%-15s ", n.GetString());
    out += '\n';
    for (const auto& pr : bondPairs)
        out += platform::FormatC("%d %d\n", pr.first, pr.second);
    for (const PotLibRecord& rec : records) {
        for (const CString& n : rec.atomNames)
            out += n.str() + ' ';
        for (const CString& t : rec.bondTypes)
            out += t.str() + ' ';
        for (double v : rec.params)
            out += platform::FormatC("%g ", v);
        out += '\n';
    }
    return out;
}

bool PotLibFile::Write(const char* path) const
{
    if (!path)
        return false;
    return platform::WriteFileAtomically(platform::ToNativePath(path), Format());
}

const std::pair<int, int>* PotLibFile::GetBondPair(int index) const
{
    return Element(bondPairs, index);
}

const PotLibRecord* PotLibFile::GetRecord(int index) const
{
    return Element(records, index);
}

const CString* PotLibFile::GetRecordAtomName(int record, int index) const
{
    const PotLibRecord* r = GetRecord(record);
    return r ? Element(r->atomNames, index) : nullptr;
}

const CString* PotLibFile::GetRecordBondType(int record, int index) const
{
    const PotLibRecord* r = GetRecord(record);
    return r ? Element(r->bondTypes, index) : nullptr;
}

const double* PotLibFile::GetRecordParam(int record, int index) const
{
    const PotLibRecord* r = GetRecord(record);
    return r ? Element(r->params, index) : nullptr;
}

} // namespace velt::ff
