#pragma once
// The bodies of the analysis program's fuzz targets, shared by the
// libFuzzer entry points and the test that replays the committed seeds.
#include <cstddef>
#include <cstdint>

namespace velt::analysis::fuzz {

// A trajectory: header, then frames until the reader refuses one.
int FuzzSimReader(const std::uint8_t* data, std::size_t size);
// A condition file of every kind: parsed, checked, and the front ends'
// text of what was read parsed again.
int FuzzCondition(const std::uint8_t* data, std::size_t size);

} // namespace velt::analysis::fuzz
