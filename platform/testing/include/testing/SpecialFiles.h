#pragma once
// Files that are not what their name says, for the tests of every reader of
// a user's file: a FIFO (which blocks a plain open), links to endless
// devices (which a plain read takes until memory runs out), a folder and a
// socket. Each lies in a folder of its own under the same file name, so a
// reader that wants a fixed name ("functype.dat") finds it.
#include "testing/TestEnvironment.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct SpecialFile {
    std::string label; // what it is, for failure messages
    std::string path;
    std::string cause; // the words a refusal of it holds
};

// The special files named name under folder (made when missing).
std::vector<SpecialFile> MakeSpecialFiles(const std::string& folder, const std::string& name);

// A file of size bytes that holds nothing but zeros and takes no room on
// disk (made by ftruncate): a reader that reads it whole before looking at
// its head takes minutes and gigabytes; one that judges it by its head
// first refuses it at once. 4 GB unless told.
inline constexpr unsigned long long kSparseFileBytes = 4ull << 30;
std::string MakeSparseFile(const std::string& path, unsigned long long size = kSparseFileBytes);

// Runs read (on the calling thread) and watches it for up to seconds. When
// it has not returned by then, the FIFOs among the files are opened for
// writing and closed until it does, which ends a read blocked on one, and
// false is returned.
bool FinishesWithin(const std::function<void()>& read, double seconds, const std::vector<SpecialFile>& files);

} // namespace testing_support
