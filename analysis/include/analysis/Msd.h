#pragma once
// Mean square displacement: per atom type and per molecular kind, the mean
// over atoms of the squared displacement at each lag, averaged over the
// time origins of TimeOrigins. The kernel takes Cartesian positions frame
// by frame; the driver CalcMsd reads, counts and fills the result writer.
#include "analysis/TimeOrigins.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velt::analysis {

class SimReader;
class AnalysisCondition;
class ResultFile;
class Progress;
class FftOriginSums;
class PageBuffer;

// out := (1/n) Σ |current − origin|²; positions are x, y, z triples.
void MsdAllDirections(int n, const double* origin, const double* current, double& out);
// out := (1/n) Σ ((s·ux)² + (s·uy)² + (s·uz)²) with s = (current − origin)·u.
void MsdAlongDirection(int n, const double* origin, const double* current, double& out, double ux, double uy,
                       double uz);

class MsdCorrelator {
public:
    // Direct: keeps the n₀ origin frames and adds each covering origin's
    // term as its lag's frame arrives. Fft: keeps every sampled frame and
    // correlates at the end (the cross term as a correlation over the
    // masked origins); same numbers, cheaper for many origins and lags.
    enum Method { Direct, Fft };

    // groupSizes: items per curve, the items of all groups side by side in
    // each frame. mode 1: all directions, else along the unit vector u.
    MsdCorrelator(const TimeOrigins& origins, std::vector<int> groupSizes, int mode, const double u[3], Method method);
    ~MsdCorrelator();

    // Positions of every item at sampled frame count (0 .. Total − 1, in
    // order): 3 doubles each.
    void AddFrame(std::int64_t count, const double* positions);
    // One curve of W values per group.
    std::vector<std::vector<double>> Finish();

    // The cheaper method for this scheme, given the memory it may take.
    static Method Choose(const TimeOrigins& origins, std::int64_t items);
    // Bytes the method keeps.
    static std::int64_t MemoryNeeded(const TimeOrigins& origins, std::int64_t items, Method method);

private:
    void FinishFft();

    TimeOrigins m_origins;
    std::vector<int> m_sizes;
    std::vector<std::size_t> m_offsets;
    std::size_t m_items = 0;
    bool m_allDirections;
    double m_u[3];
    Method m_method;
    std::unique_ptr<PageBuffer> m_originStore; // direct: the n₀ origin frames
    std::unique_ptr<FftOriginSums> m_frames; // FFT: every sampled frame
    std::vector<std::vector<double>> m_curves;
};

// The analysis: 0 finished, 4 out of memory, 5 cancelled, else the
// reader's result. The reader's header must have been read and the result
// file created with kind 0.
int CalcMsd(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result);
// Chooses the method explicitly (tests and benchmarks).
int CalcMsd(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result, int method);

} // namespace velt::analysis
