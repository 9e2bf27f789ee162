// WaveSummary: the minimum, maximum and sum of squares of one channel's samples per block, at
// two block sizes, so that a view can draw any stretch of a long clip in time that does not
// grow with the clip's length. Samples that are not finite numbers (NaN, infinity) are counted
// apart, so that they can be shown for what they are instead of spoiling the figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/HostApi.h"

class SONAVEL_API WaveSummary {
  public:
    // Samples per block of the fine level, and fine blocks per block of the coarse one.
    static constexpr size_t kFine = 256;
    static constexpr size_t kCoarse = 64 * kFine;

    struct Stats {
        float min = 0.0f;  // of the finite samples
        float max = 0.0f;
        double sumSquares = 0.0;  // of the finite samples
        size_t count = 0;         // samples summarised, finite or not
        size_t nans = 0;          // of them NaN
        size_t infinities = 0;    // of them infinite
        size_t NonFinite() const { return nans + infinities; }
        // Min, max and the sum of squares mean nothing when this is 0.
        size_t Finite() const { return count - NonFinite(); }
    };

    WaveSummary() = default;
    // Summarises `samples`, which must outlive the summary and stay unchanged.
    WaveSummary(const float* samples, size_t count);

    // The samples [begin, end) (clamped to the clip), exactly: min and max are those of the
    // finite samples themselves; the sum of squares is summed in another order than a plain
    // loop, in float within a block, so it agrees with one to about six digits.
    Stats Query(size_t begin, size_t end) const;

    // Whole blocks are read from the summary: a range that starts and ends on a multiple of
    // kFine reads no sample itself.
    static size_t AlignDown(size_t position) { return position / kFine * kFine; }

  private:
    struct Block {
        float min;
        float max;
        double sumSquares;
        uint32_t nans;
        uint32_t infinities;
    };
    static Block SummariseBlock(const float* samples, size_t count);
    // The slow way, sample by sample, for a block that holds samples that are not finite.
    static Block SummariseCarefully(const float* samples, size_t count);
    static void Add(Stats& stats, const Block& block, size_t count);
    void AddSamples(Stats& stats, size_t begin, size_t end) const;
    void AddFine(Stats& stats, size_t firstBlock, size_t lastBlock) const;

    const float* mSamples = nullptr;
    size_t mCount = 0;
    std::vector<Block> mFine;
    std::vector<Block> mCoarse;
};
