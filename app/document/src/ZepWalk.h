#pragma once
// One walk over the .zep's fields serves reading and writing: each block is
// one function that takes a ZepWalk, which either writes a member's value
// or reads the stored value into it, so that the two sides cannot drift.
#include "VeltBS/ByteCodec.h"
#include "VeltDocument/ZepRecords.h"

#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)

namespace velt::doc {

// Widths of the fixed text fields, in bytes.
namespace ZepField {
constexpr std::size_t kPreviousRun = 256; // 20 in older layouts (MagicNo)
constexpr std::size_t kDate = 8; // MMDDYYYY
constexpr std::size_t kComment1 = 30;
constexpr std::size_t kComment2 = 80;
constexpr std::size_t kTypeName = 16;
constexpr std::size_t kAtomName = 4;
constexpr std::size_t kBondType = 2;
constexpr std::size_t kFunctionName = 30;
constexpr std::size_t kFormula = 80;
constexpr std::size_t kParamName = 15;
constexpr std::size_t kLibraryName = 20;
constexpr std::size_t kTermName = 30;
// Option block 1 after option word 1 (42 ints and doubles), then blocks of
// 128 ints and 128 doubles.
constexpr std::size_t kOptionBlock1 = 256;
constexpr std::size_t kOptionWords = 128;

// The least bytes of each repeated record, against which counts are
// checked before anything is allocated.
constexpr std::int64_t kStage = 4 + 8;
constexpr std::int64_t kTypeHead = kTypeName + 5 * 4;
constexpr std::int64_t kTypeAtom = 4 + kAtomName + 5 * 8;
constexpr std::int64_t kBond = 2 * 4 + kBondType;
constexpr std::int64_t kZmatRow = kAtomName + 3 * (8 + 4);
constexpr std::int64_t kPlacement = kAtomName + 3 * 8 + 4 + 6 * 8;
constexpr std::int64_t kOldPlacement = kAtomName + 3 * 8;
constexpr std::int64_t kSupply = 8 + 3 * 4 + 4 + 3 * 8;
constexpr std::int64_t kSupplyItem = 2 * 4;
constexpr std::int64_t kEntry = 4 + 8 + 4 + 2 * 8 + 4 + kLibraryName + 4;
constexpr std::int64_t kOldEntry = kEntry - 8; // one entry value
constexpr std::int64_t kEntryTerm = kTermName + 3 * 4;
constexpr std::int64_t kTreeNode = 2 * 4;
constexpr std::int64_t kFunction = 4 + kFunctionName + kFormula + 3 * 4;
constexpr std::int64_t kGroup = 2 * 4;
static_assert(kTypeAtom == 48 && kZmatRow == 40 && kPlacement == 80 && kEntry == 60 && kFunction == 126);
} // namespace ZepField

class ZepWalk {
public:
    // What a read takes: the document's own view (its units, atom names
    // padded with blanks, values it derives itself left alone), or every
    // value as the file stores it, for the engine-input converter.
    enum class Read { document, asStored };

    explicit ZepWalk(velt::base::ByteStringWriter& out) : m_out(&out) { }
    explicit ZepWalk(velt::base::ByteReader& in, Read read = Read::document)
        : m_in(&in), m_asStored(read == Read::asStored)
    {
    }

    bool Reading() const { return m_in != nullptr; }
    bool AsStored() const { return m_asStored; }
    velt::base::ByteReader& In() { return *m_in; }

    void Int(int& v, const char* what)
    {
        if (m_in)
            v = m_in->Int(what);
        else
            m_out->Int(v);
    }
    void Double(double& v, const char* what)
    {
        if (m_in)
            v = m_in->Double(what);
        else
            m_out->Double(v);
    }
    template <std::size_t N>
    void Ints(int (&v)[N], const char* what)
    {
        for (int& x : v)
            Int(x, what);
    }
    template <std::size_t N>
    void Doubles(double (&v)[N], const char* what)
    {
        for (double& x : v)
            Double(x, what);
    }
    // A text field of width bytes into a member of width + 1.
    void Chars(char* field, std::size_t width, const char* what)
    {
        if (m_in)
            m_in->Text(field, width, what);
        else
            m_out->Text(field, width);
    }
    // A 4-character atom name, blank-padded in the document.
    void AtomName(char field[5], const char* what)
    {
        if (m_asStored) {
            m_in->Text(field, ZepField::kAtomName, what);
        } else if (m_in) {
            char stored[ZepField::kAtomName + 1];
            m_in->Text(stored, ZepField::kAtomName, what);
            CopyAtomName(field, stored);
        } else {
            m_out->Text(field, ZepField::kAtomName);
        }
    }
    // Stored as v * factor (a unit change), read back divided.
    void Scaled(double& v, double factor, const char* what)
    {
        if (m_asStored) {
            v = m_in->Double(what);
        } else if (m_in) {
            v = m_in->Double(what) / factor;
        } else {
            m_out->Double(v * factor);
        }
    }
    // Values that the document writes but does not take back on reading.
    void Unread(int& v, const char* what)
    {
        int stored = v;
        Int(stored, what);
        if (m_asStored)
            v = stored;
    }
    void Unread(double& v, const char* what)
    {
        double stored = v;
        Double(stored, what);
        if (m_asStored)
            v = stored;
    }
    // A count of records of at least recordBytes each: written as it is,
    // read and checked against the bytes left.
    void Count(int& n, std::int64_t recordBytes, const char* what)
    {
        Int(n, what);
        if (m_in)
            n = static_cast<int>(m_in->Count(n, recordBytes, what));
    }
    // A list of n nodes: read, n new nodes are appended and walked; written,
    // the list's nodes are walked.
    template <class T, class Each>
    void List(ZepList<T>& list, int n, Each each)
    {
        if (m_in) {
            for (int i = 0; i < n; ++i) {
                auto* node = new T;
                list.Append(node);
                each(*node);
            }
        } else {
            for (T* node = list.head; node; node = node->next)
                each(*node);
        }
    }

private:
    velt::base::ByteStringWriter* m_out = nullptr;
    velt::base::ByteReader* m_in = nullptr;
    bool m_asStored = false;
};

} // namespace velt::doc

#pragma GCC visibility pop
