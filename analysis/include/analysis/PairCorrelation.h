#pragma once
// Radial pair correlation g(r) and running coordination number N(r). One
// histogram kernel: candidate pairs come from cell lists on fractional
// coordinates, and each candidate's distance is computed with exactly the
// arithmetic of the plain double loop (PairCountsDirect), so the two give
// the same histogram.
#include <cstdint>
#include <functional>
#include <vector>

namespace velt::analysis {

class SimReader;
class AnalysisCondition;
class ResultFile;
class Progress;

// The histogram of pair distances: coordinates are fractional x, y, z
// triples; nb = 0 (b null) takes the pairs i < j within set a. H is row by row
// (r = H × Δ). With periodic 3 each separation component is folded into
// [−0.5, 0.5]. Counts go into hist[bins], added to what it holds.
void PairCountsDirect(double dr, int bins, int na, int nb, const double* a, const double* b, const double h[9],
                      int periodic, std::int64_t* hist);
// The same histogram from cell lists; threads 0 = the machine's cores.
void PairCountsCellList(double dr, int bins, int na, int nb, const double* a, const double* b, const double h[9],
                        int periodic, std::int64_t* hist, int threads = 0);

// g, n1 and n2 of one pair of sets (n2 only between two sets; a second set
// given with nb = 0 is empty, so every value is 0); pairCount
// gets na·nb or na(na − 1)/2 (64-bit). Returns 0, or 4 when the histogram
// cannot be allocated.
int PairHistogram(double dr, int bins, double volume, int na, int nb, const double* a, const double* b,
                  const double h[9], int periodic, double* g, double* n1, double* n2, std::int64_t& pairCount,
                  int threads = 0);

// The frames of the histogram analyses: after first − 1 frames, every
// interval-th of total frames (an interval below 1 steps by 1); every frame
// passed is counted on the progress. each() runs for every frame used once
// it is read. 0, 5 cancelled, or the reader's or each()'s result.
int ForEachUsedFrame(SimReader* reader, int first, int total, int interval, Progress& progress,
                     const std::function<int()>& each);
// The frame's atoms sorted into their types (x, y, z fractional, each
// brought into [−0.5, 0.5] when periodic).
void SortIntoTypes(const SimReader& reader, bool periodic, std::vector<std::vector<double>>& typeCoords);
// The frame's cell H row by row, and the volume that normalises g(r): the
// cell's when periodic, else the sphere of rMax.
double FrameCell(const SimReader& reader, bool periodic, double rMax, double h[9]);

// Histograms every pair of sets i <= j (pair p in that order) into g, n1
// and n2 and hands them to each(i, j, p, pair count); an empty set still
// counts as a second set. 0, or 4 when a histogram cannot be allocated.
int ForEachSetPair(const std::vector<std::vector<double>>& sets, double dr, int bins, double volume, const double h[9],
                   int periodic, double* g, double* n1, double* n2,
                   const std::function<void(int, int, std::size_t, std::int64_t)>& each);

// Divides every curve summed over the frames by their number and makes
// total (zero on entry) their mean weighted by the pair counts.
void AverageOverFrames(std::vector<std::vector<double>>& curves, const std::vector<std::int64_t>& pairCounts,
                       double frames, std::vector<double>& total);

// The analysis: 0 finished, 4 out of memory, 5 cancelled, else the
// reader's result.
int CalcPairCorrelation(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* par,
                        ResultFile* rin);

} // namespace velt::analysis
