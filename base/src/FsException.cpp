/*
 * Defines the defaulted FsException destructor here, outside the class definition.
 */
#include "VeltBS/FsException.h"

namespace velt::base {

FsException::~FsException() = default;

} // namespace velt::base
