#pragma once
// Combinations of molecule types for the potential table, the half width
// of a cell, and case-blind suffix removal.
#include "platform/CString.h"

#pragma GCC visibility push(default)

namespace velt::doc {

// Nondecreasing k-tuples over n items: C(n + k - 1, k); 0 when n < 1 or k < 1.
int CountMultisets(int n, int k);
// Every nondecreasing k-tuple of the n ids, in lexicographic order of the
// indices, into a new array of count x k ints (*out, freed by the caller
// with delete[]). Returns the count.
int ListMultisets(int n, int k, const int* ids, int** out);
// Every ordered k-tuple of the n ids (n to the power k of them).
int ListTuples(int n, int k, const int* ids, int** out);
// Half the smallest distance between opposite faces of the cell whose
// vectors are the columns of H (row by row): the largest cut-off the
// minimum-image convention allows.
double CellHalfWidth(const double H[9]);
// Half the smaller of the cell's widths across a and across b: the largest
// such cut-off in a cell open along c (a supply run's), where only a and b
// repeat.
double CellHalfWidthAcrossAB(const double H[9]);
// s without suffix when s ends with it, letter case ignored.
CString StripSuffixNoCase(CString s, CString suffix);

} // namespace velt::doc

#pragma GCC visibility pop
