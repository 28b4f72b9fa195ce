#pragma once
// The function-type table "functype.dat" of the Common potential-library
// root: every function form the MD engine knows, with its atom and bond
// counts, parameter names and the factors the converter multiplies into the
// parameters of that form. Read by the force fields and the converter.
#include "platform/CString.h"
#include "platform/File.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {

class FunctypeDoc {
public:
    struct Func {
        CString funcName;
        int funcType = 0;
        int atomCount = 0;
        int bondCount = 0;
        int paramCount = 0;
        CString formula;
        std::vector<CString> paramNames; // paramCount of them
        // The fifth line of a type: the converter multiplies them into the
        // parameters, so they are factors (1.0 leaves a value as it is).
        std::vector<double> defaultValues; // paramCount of them
        std::vector<std::pair<int, int>> bondPairs;
        // The head line held its four numbers, none negative, and every
        // factor field a number. The converter refuses a type without it:
        // a missing factor would zero the parameters it scales.
        bool complete = false;
    };

    enum class ReadStatus { ok, cannotOpen, incomplete };

    FunctypeDoc() = default;
    virtual ~FunctypeDoc() = default;

    // TRUE when the file was opened and every announced type was read in
    // full. A file that cannot be opened leaves the table unchanged; a
    // short file keeps the types read before the end.
    BOOL Read(const char* path) { return ReadTable(path) == ReadStatus::ok; }
    // The same, telling a file that cannot be opened from one that ends
    // early or whose count line holds no count; why it cannot be opened
    // goes to cause when given.
    ReadStatus ReadTable(const char* path, std::string* cause = nullptr);
    const Func* Find(int type) const;
    void Clear() { m_funcs.clear(); }

    int GetCount() const { return static_cast<int>(m_funcs.size()); }
    const Func& GetAt(int index) const { return m_funcs[static_cast<size_t>(index)]; }

    static constexpr int kLineLength = 512;
    // A table of a few dozen function types; far more is no such table.
    static constexpr platform::ReadLimit kFileLimit {std::uint64_t(4) << 20, "a function-type table"};

private:
    std::vector<Func> m_funcs;
};

} // namespace velt::doc

#pragma GCC visibility pop
