#include "WaveSummary.h"

#include <algorithm>

WaveSummary::WaveSummary(const float* samples, size_t count) : mSamples(samples), mCount(count) {
    mFine.reserve((count + kFine - 1) / kFine);
    for (size_t start = 0; start < count; start += kFine) {
        const size_t end = std::min(count, start + kFine);
        float lo = samples[start];
        float hi = samples[start];
        double squares = 0.0;
        for (size_t i = start; i < end; ++i) {
            const float s = samples[i];
            lo = s < lo ? s : lo;
            hi = s > hi ? s : hi;
            squares += double(s) * s;
        }
        mFine.push_back({lo, hi, squares});
    }
    constexpr size_t perCoarse = kCoarse / kFine;
    mCoarse.reserve((mFine.size() + perCoarse - 1) / perCoarse);
    for (size_t first = 0; first < mFine.size(); first += perCoarse) {
        const size_t last = std::min(mFine.size(), first + perCoarse);
        Block block = mFine[first];
        block.sumSquares = 0.0;
        for (size_t b = first; b < last; ++b) {
            block.min = std::min(block.min, mFine[b].min);
            block.max = std::max(block.max, mFine[b].max);
            block.sumSquares += mFine[b].sumSquares;
        }
        mCoarse.push_back(block);
    }
}

void WaveSummary::Add(Stats& stats, const Block& block, size_t count) {
    if (stats.count == 0) {
        stats.min = block.min;
        stats.max = block.max;
    } else {
        stats.min = std::min(stats.min, block.min);
        stats.max = std::max(stats.max, block.max);
    }
    stats.sumSquares += block.sumSquares;
    stats.count += count;
}

void WaveSummary::AddSamples(Stats& stats, size_t begin, size_t end) const {
    if (begin >= end) {
        return;
    }
    Block block{mSamples[begin], mSamples[begin], 0.0};
    for (size_t i = begin; i < end; ++i) {
        const float s = mSamples[i];
        block.min = s < block.min ? s : block.min;
        block.max = s > block.max ? s : block.max;
        block.sumSquares += double(s) * s;
    }
    Add(stats, block, end - begin);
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
