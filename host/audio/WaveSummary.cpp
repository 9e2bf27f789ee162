#include "host/audio/WaveSummary.h"

#include <algorithm>
#include <cmath>

namespace {
// Eight running minima, maxima and sums side by side, so that the compiler can keep them in
// vector registers; the sums of squares are those of a block, where float is exact enough.
constexpr int kLanes = 8;
}  // namespace

WaveSummary::Block WaveSummary::SummariseBlock(const float* samples, size_t count) {
    float lo[kLanes];
    float hi[kLanes];
    float squares[kLanes];
    for (int l = 0; l < kLanes; ++l) {
        lo[l] = hi[l] = samples[0];
        squares[l] = 0.0f;
    }
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (int l = 0; l < kLanes; ++l) {
            const float s = samples[i + l];
            lo[l] = s < lo[l] ? s : lo[l];
            hi[l] = s > hi[l] ? s : hi[l];
            squares[l] += s * s;
        }
    }
    Block block{lo[0], hi[0], 0.0, 0, 0};
    for (int l = 0; l < kLanes; ++l) {
        block.min = std::min(block.min, lo[l]);
        block.max = std::max(block.max, hi[l]);
        block.sumSquares += squares[l];
    }
    for (; i < count; ++i) {
        const float s = samples[i];
        block.min = std::min(block.min, s);
        block.max = std::max(block.max, s);
        block.sumSquares += double(s) * s;
    }
    // A NaN or an infinity anywhere in the block leaves the sum of squares not finite (so does
    // a finite sample whose square is beyond float): only then is the block looked at again.
    if (!std::isfinite(block.sumSquares)) {
        return SummariseCarefully(samples, count);
    }
    return block;
}

WaveSummary::Block WaveSummary::SummariseCarefully(const float* samples, size_t count) {
    Block block{0.0f, 0.0f, 0.0, 0, 0};
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        if (std::isnan(s)) {
            ++block.nans;
        } else if (std::isinf(s)) {
            ++block.infinities;
        } else {
            block.min = any ? std::min(block.min, s) : s;
            block.max = any ? std::max(block.max, s) : s;
            any = true;
            block.sumSquares += double(s) * s;
        }
    }
    return block;
}

WaveSummary::WaveSummary(const float* samples, size_t count) : mSamples(samples), mCount(count) {
    mFine.reserve((count + kFine - 1) / kFine);
    for (size_t start = 0; start < count; start += kFine) {
        const size_t end = std::min(count, start + kFine);
        mFine.push_back(SummariseBlock(samples + start, end - start));
    }
    constexpr size_t perCoarse = kCoarse / kFine;
    mCoarse.reserve((mFine.size() + perCoarse - 1) / perCoarse);
    for (size_t first = 0; first < mFine.size(); first += perCoarse) {
        const size_t last = std::min(mFine.size(), first + perCoarse);
        Stats merged;
        for (size_t b = first; b < last; ++b) {
            Add(merged, mFine[b], std::min(kFine, count - b * kFine));
        }
        mCoarse.push_back(Block{merged.min, merged.max, merged.sumSquares,
                                static_cast<uint32_t>(merged.nans),
                                static_cast<uint32_t>(merged.infinities)});
    }
}

void WaveSummary::Add(Stats& stats, const Block& block, size_t count) {
    // A block of nothing but NaN and infinities has no min and max to give.
    if (count > size_t(block.nans) + block.infinities) {
        if (stats.Finite() == 0) {
            stats.min = block.min;
            stats.max = block.max;
        } else {
            stats.min = std::min(stats.min, block.min);
            stats.max = std::max(stats.max, block.max);
        }
    }
    stats.sumSquares += block.sumSquares;
    stats.count += count;
    stats.nans += block.nans;
    stats.infinities += block.infinities;
}

void WaveSummary::AddSamples(Stats& stats, size_t begin, size_t end) const {
    if (begin >= end) {
        return;
    }
    Add(stats, SummariseBlock(mSamples + begin, end - begin), end - begin);
}

void WaveSummary::AddFine(Stats& stats, size_t firstBlock, size_t lastBlock) const {
    for (size_t b = firstBlock; b < lastBlock; ++b) {
        const size_t count = std::min(kFine, mCount - b * kFine);
        Add(stats, mFine[b], count);
    }
}

WaveSummary::Stats WaveSummary::Query(size_t begin, size_t end) const {
    Stats stats;
    end = std::min(end, mCount);
    if (begin >= end) {
        return stats;
    }
    // The ragged edges sample by sample, whole fine blocks beside them, whole coarse blocks
    // in the middle. The last block of the clip may be short: it counts as whole when the
    // range reaches the clip's end.
    const size_t fineBegin = (begin + kFine - 1) / kFine;
    const size_t fineEnd = end == mCount ? mFine.size() : end / kFine;
    if (fineBegin >= fineEnd) {
        AddSamples(stats, begin, end);
        return stats;
    }
    AddSamples(stats, begin, fineBegin * kFine);
    constexpr size_t perCoarse = kCoarse / kFine;
    const size_t coarseBegin = (fineBegin + perCoarse - 1) / perCoarse;
    const size_t coarseEnd = fineEnd == mFine.size() ? mCoarse.size() : fineEnd / perCoarse;
    if (coarseBegin < coarseEnd) {
        AddFine(stats, fineBegin, coarseBegin * perCoarse);
        for (size_t c = coarseBegin; c < coarseEnd; ++c) {
            const size_t count = std::min(kCoarse, mCount - c * kCoarse);
            Add(stats, mCoarse[c], count);
        }
        AddFine(stats, std::min(fineEnd, coarseEnd * perCoarse), fineEnd);
    } else {
        AddFine(stats, fineBegin, fineEnd);
    }
    AddSamples(stats, std::min(end, fineEnd * kFine), end);
    return stats;
}
