#pragma once
// A library class left in the global namespace, beside ones that are fine.
#include <string>

class Forward;

namespace velt::lib {
class Inside {
};
}

namespace {
struct Hidden {
};
}

extern "C" {
struct Stray {
    int bytes;
};
}

template <class T>
class Reader : public Base<T> {
public:
    std::string text = "class Quoted {";
};
