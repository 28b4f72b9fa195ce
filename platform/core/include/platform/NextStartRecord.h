#pragma once
// What an end its user did not choose leaves for the program's next start
// to say (a recovery copy, a run that stopped): entries of a kind, each a
// name with a text, kept in the registry store; where the store cannot take
// them (a full home), in a store of the user's own in the temporary folder,
// which the next start reads as well.
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

struct RecordedEntry {
    std::string name;
    std::string text;
};

// Records the entry for program's next start. False, and why in words,
// when neither store could take it.
bool RecordForNextStart(const std::string& program, const std::string& kind, const std::string& name,
                        const std::string& text, std::string& why);
// The entries recorded for program of the kind, oldest first.
std::vector<RecordedEntry> RecordedForNextStart(const std::string& program, const std::string& kind);
// Takes the entry off both stores.
void ForgetForNextStart(const std::string& program, const std::string& kind, const std::string& name);

} // namespace platform

#pragma GCC visibility pop
