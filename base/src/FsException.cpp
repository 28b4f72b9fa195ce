#include "VeltBS/FsException.h"

FsException::~FsException() = default;
