#pragma once
// The body of every structure-format fuzz target: the input is read as a
// text through an in-memory stream; a text the reader takes is written back
// and read again. Bad input may throw FsException and nothing else.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "VeltBS/FileStream.h"
#include "VeltDB/TblAtom.h"

template <typename Read, typename Write>
int FuzzReader(const std::uint8_t* data, std::size_t size, Read read, Write write)
{
    velt::db::TblAtom::Reset(); // registered names must not leak from one input to the next
    std::stringstream in(std::string(reinterpret_cast<const char*>(data), size));
    velt::base::FileStream input(&in, 512);
    try {
        read(input);
    } catch (const velt::base::FsException&) {
        return 0;
    }
    std::stringstream out;
    {
        velt::base::FileStream output(&out, 512);
        try {
            write(output);
        } catch (const velt::base::FsException&) {
            return 0; // a value too wide for its line
        }
    }
    velt::base::FileStream again(&out, 512);
    try {
        read(again);
    } catch (const velt::base::FsException&) {
    }
    return 0;
}
