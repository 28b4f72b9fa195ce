#pragma once
// The colour samples, shared with the dialogs outside this library.
#include "VeltWD/ColorBox.h"
