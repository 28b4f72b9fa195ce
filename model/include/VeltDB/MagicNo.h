#pragma once
// The 32-bit magic numbers that open the suite's binary files: the MD input
// document (.zep), the engine input (.exp, .rst) and the trajectory (.sim).
// Every range test compares signed values: all magics are negative.
#include <cstdint>

#pragma GCC visibility push(default)

namespace velt::db {

class MagicNo {
public:
    MagicNo() = default;
    MagicNo(const MagicNo&) = default;
    MagicNo& operator=(const MagicNo&) = default;
    virtual ~MagicNo() = default;

    static constexpr int GetZepMagicNo4Bk() { return Magic(0xcdb0b3ba); }
    static constexpr int GetZepMagicNo4Sp() { return Magic(0xcdb0b3bb); }
    static constexpr int GetExpMagicNo4Bk() { return Magic(0xcdb0b3be); }
    static constexpr int GetExpMagicNo4Sp() { return Magic(0xcdb0b3bf); }
    static constexpr int GetSimMagicNo4Bk() { return Magic(0xcdb0b3bc); }
    static constexpr int GetSimMagicNo4Sp() { return Magic(0xcdb0b3bd); }

    static constexpr int IsZepFormat(int m) { return m == Magic(0xcdb0b1b7) || In(m, 0xcdb0b3b7, 0xcdb0b3bb); }
    static constexpr int IsZepOldFormat(int m) { return m == Magic(0xcdb0b1b7); }
    static constexpr int IsZepV2OrAfter(int m) { return In(m, 0xcdb0b3b8, 0xcdb0b3bb); }
    static constexpr int IsZepSp(int m) { return m == Magic(0xcdb0b3b9) || m == Magic(0xcdb0b3bb); }
    static constexpr int IsExpSp(int m) { return m == Magic(0xcdb0b2b1) || m == Magic(0xcdb0b3bf); }
    static constexpr int IsSimV4OrAfter(int m) { return In(m, 0xcdb0b3bc, 0xcdb0b3bd); }
    static constexpr int IsSimSp(int m) { return m == Magic(0xcdb0b2b2) || m == Magic(0xcdb0b3bd); }

    // Length of the fixed title field after the magic: 20 for the older
    // formats and files without magic, 256 otherwise.
    static constexpr int GetFileTitleLength(int m)
    {
        if (m == 0 || m == Magic(0xcdb0b0b2) || m == Magic(0xcdb0b1b7) || m == Magic(0xcdb0b2b1) ||
            m == Magic(0xcdb0b2b2) || In(m, 0xcdb0b3b6, 0xcdb0b3b9))
            return 20;
        return 256;
    }

private:
    static constexpr int Magic(std::uint32_t bits) { return static_cast<int>(bits); }
    static constexpr int In(int m, std::uint32_t lo, std::uint32_t hi) { return m >= Magic(lo) && m <= Magic(hi); }
};

} // namespace velt::db

#pragma GCC visibility pop
