#pragma once
// Every class in a namespace; comments and texts that look like classes.
#include <string>

class Forward; // class Commented {

namespace velt::lib {

enum class Kind { A, B };

/* class Blocked {
}; */
template <class T>
class Reader {
public:
    struct Row {
        int id;
    };
    std::string text = "class Quoted {";
};

struct Reader<int>::Row;

} // namespace velt::lib

struct velt::lib::Reader<char>::Row {
};
