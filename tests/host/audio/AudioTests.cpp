// The project's audio without an interpreter: the waveform summary against brute force, the
// result rules, the undo history, reading and writing sound files, and playback with and
// without an output device.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "host/audio/Clip.h"
#include "host/audio/ClipHistory.h"
#include "host/audio/Player.h"
#include "host/audio/ResultRules.h"
#include "host/audio/SoundFile.h"
#include "host/audio/WaveSummary.h"
#include "host/audio/WaveformView.h"
#include "tests/support/Environment.h"
#include "tests/support/WxTest.h"

namespace {

// Converts a wxString to UTF-8 bytes, both for the POSIX and libsndfile calls that take char paths
// and for gtest messages that print the text readably.
std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// Fills count samples drawn evenly from -1 to 1 with the caller's generator, so a fixed seed gives
// the same clip on every run.
std::vector<float> RandomSamples(std::mt19937& random, size_t count) {
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> samples(count);
    for (float& s : samples) {
        s = value(random);
    }
    return samples;
}

// Wraps the channels, one vector per channel, in a shared Clip. The rate defaults to 44100 and the
// name to "clip".
ClipPtr MakeClip(std::vector<std::vector<float>> channels, double rate = 44100,
                 const wxString& name = "clip") {
    return std::make_shared<Clip>(std::move(channels), rate, name);
}

// ---- the summary ----

TEST(WaveSummaryTest, AgreesWithBruteForceOverRandomClipsAndRanges) {
    // A fixed seed keeps each random range reproducible, so a failing begin..end printed by the
    // assertions can be run again.
    std::mt19937 random(12345);
    // Lengths sit at zero, at one, and at one below, at and one above both 256 and kCoarse, plus a
    // length with a ragged tail, so that partial blocks at the end are queried.
    const size_t lengths[] = {0,
                              1,
                              255,
                              256,
                              257,
                              WaveSummary::kCoarse - 1,
                              WaveSummary::kCoarse,
                              WaveSummary::kCoarse + 1,
                              3 * WaveSummary::kCoarse + 777,
                              200000};
    for (const size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::vector<float> samples = RandomSamples(random, length);
        const WaveSummary summary(samples.data(), samples.size());
        // Positions reach up to 10 past the clip's end, so queries whose end lies beyond the
        // samples are also checked.
        std::uniform_int_distribution<size_t> position(0, length + 10);
        // The whole clip, and a range five past its end, which should count only length samples.
        std::vector<std::pair<size_t, size_t>> ranges = {{0, length}, {0, length + 5}};
        for (int i = 0; i < 300; ++i) {
            size_t a = position(random);
            size_t b = position(random);
            ranges.emplace_back(std::min(a, b), std::max(a, b));
        }
        // Ranges on block boundaries, where the summary reads no sample itself.
        for (size_t a = 0; a <= length; a += WaveSummary::kFine * 37) {
            // Each range is clipped to the clip's end, so near the tail it is shorter than two
            // coarse blocks.
            ranges.emplace_back(a, std::min(length, a + WaveSummary::kCoarse * 2));
        }
        for (const auto& [begin, end] : ranges) {
            const WaveSummary::Stats stats = summary.Query(begin, end);
            // The expected count stops at the clip's end: with length 1 and the range 0..6, last
            // is 1 and the count is 1. A range lying wholly past the end counts 0.
            const size_t last = std::min(end, length);
            ASSERT_EQ(stats.count, last > begin ? last - begin : 0) << begin << ".." << end;
            if (stats.count == 0) {
                continue;
            }
            // A count above zero means begin < length, so samples[begin] exists to seed the
            // minimum and maximum.
            float lo = samples[begin];
            float hi = samples[begin];
            double squares = 0;
            for (size_t i = begin; i < last; ++i) {
                lo = std::min(lo, samples[i]);
                hi = std::max(hi, samples[i]);
                squares += double(samples[i]) * samples[i];
            }
            ASSERT_EQ(stats.min, lo) << begin << ".." << end;
            ASSERT_EQ(stats.max, hi) << begin << ".." << end;
            // The sum of squares is compared with a relative tolerance, because the summary may
            // add the samples in a different order than this loop does.
            ASSERT_NEAR(stats.sumSquares, squares, 1e-5 * std::max(1.0, squares));
        }
    }
}

// NaN and infinities among the samples: counted apart, never taken into min, max or the sum.
TEST(WaveSummaryTest, SamplesThatAreNotNumbersAreCountedApart) {
    std::mt19937 random(4242);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[] = {nan, inf, -inf, 3e38f};  // the last is finite, its square is not
    for (const size_t length : {size_t(7), size_t(1000), 3 * WaveSummary::kCoarse + 5}) {
        SCOPED_TRACE(length);
        std::vector<float> samples = RandomSamples(random, length);
        // The test's lengths are all at least 7, so the range 0..length-1 is never empty. Twelve
        // picks may land on the same sample, so the expected counts come from the scan below and
        // not from the number 12.
        std::uniform_int_distribution<size_t> where(0, length - 1);
        for (int i = 0; i < 12; ++i) {
            // The four odd values take turns, so each kind appears about three times.
            samples[where(random)] = odd[i % 4];
        }
        samples[0] = nan;  // a block that starts with one
        const WaveSummary summary(samples.data(), samples.size());
        std::uniform_int_distribution<size_t> position(0, length);
        for (int i = 0; i < 300; ++i) {
            size_t begin = position(random);
            size_t end = position(random);
            // The first query always spans the whole clip, so the NaN forced into sample 0 is
            // always counted once.
            if (i == 0) {
                begin = 0;
                end = length;
            }
            if (begin > end) {
                std::swap(begin, end);
            }
            const WaveSummary::Stats stats = summary.Query(begin, end);
            size_t nans = 0;
            size_t infinities = 0;
            bool any = false;
            // These starting zeros are never compared: the first finite sample replaces them,
            // through the any flag.
            float lo = 0;
            float hi = 0;
            double squares = 0;
            for (size_t k = begin; k < end; ++k) {
                const float s = samples[k];
                if (std::isnan(s)) {
                    ++nans;
                } else if (std::isinf(s)) {
                    ++infinities;
                } else {
                    lo = any ? std::min(lo, s) : s;
                    hi = any ? std::max(hi, s) : s;
                    any = true;
                    squares += double(s) * s;
                }
            }
            // Here begin and end never pass length, so every sample in the range is counted,
            // whether it is finite or not.
            ASSERT_EQ(stats.count, end - begin) << begin << ".." << end;
            ASSERT_EQ(stats.nans, nans) << begin << ".." << end;
            ASSERT_EQ(stats.infinities, infinities) << begin << ".." << end;
            // Finite() is expected to be above zero exactly when the range holds a finite sample.
            // Only then are the minimum, maximum and sum defined.
            ASSERT_EQ(stats.Finite() > 0, any);
            if (any) {
                ASSERT_EQ(stats.min, lo) << begin << ".." << end;
                ASSERT_EQ(stats.max, hi) << begin << ".." << end;
                ASSERT_NEAR(stats.sumSquares, squares, 1e-5 * std::max(1.0, squares));
            }
        }
    }
}

// A clip with such samples says so: its peak is not a number (or infinite), its description
// counts them, and its waveform marks each column that holds one across the whole lane.
TEST(WaveformColumnsTest, SamplesThatAreNotNumbersShowInPeakDescriptionAndWaveform) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each case places its odd values at sample 500 of a clip whose other 1000 samples are 0.25,
    // then checks the peak, the description and the waveform column that covers them.
    struct Case {
        const char* name;
        std::vector<float> odd;  // put at samples 500, 501...
        bool peakIsNan;
        float peak;  // when not NaN
        const char* describes;
    };
    const Case cases[] = {
        {"NaN",
         {nan, nan, nan},
         true,
         0.0f,
         "(1000 samples, 3 of them not finite: NaN or infinity)"},
        {"infinity",
         {inf, -inf},
         false,
         inf,
         "(1000 samples, 2 of them not finite: NaN or infinity)"},
        {"numbers only", {0.75f}, false, 0.75f, "(1000 samples)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1000 frames over 100 columns gives 10 frames to a column, so column 50 is expected to
        // cover samples 500 onward and column 10 to hold only the plain 0.25 samples.
        std::vector<float> samples(1000, 0.25f);
        std::copy(c.odd.begin(), c.odd.end(), samples.begin() + 500);
        const ClipPtr clip = MakeClip({samples});
        // One NaN is expected to make the peak NaN. An infinity of either sign makes it positive
        // infinity.
        EXPECT_EQ(std::isnan(clip->GetPeak()), c.peakIsNan);
        if (!c.peakIsNan) {
            EXPECT_EQ(clip->GetPeak(), c.peak);
        }
        EXPECT_TRUE(clip->Describe().EndsWith(c.describes)) << Utf8(clip->Describe());

        std::vector<WaveColumn> columns;
        ComputeColumns(*clip, 0, 100, 0, 100, &columns);
        // True for the NaN and infinity cases and false for the 0.75 case. The expected maximum of
        // column 50 then comes from its finite 0.25 samples, or from 0.75.
        const bool odd = !std::isfinite(c.odd[0]);
        EXPECT_EQ(columns[50].nonFinite, odd);
        EXPECT_FALSE(columns[10].nonFinite);
        EXPECT_FALSE(columns[50].empty);  // the finite samples beside them still draw
        EXPECT_EQ(columns[50].max, odd ? 0.25f : 0.75f);

        // Drawn: the column is the mark's colour from the lane's top to its bottom.
        wxFrame frame(nullptr, wxID_ANY, "view");
        auto* view = new WaveformView(&frame);
        view->SetClip(clip);
        // A 100-pixel width gives one pixel to a column. The three rows checked are just below the
        // ruler, just below the middle, and near the bottom.
        const wxSize size(100, 122);
        wxBitmap bitmap(size);
        {
            wxMemoryDC dc(bitmap);
            view->Draw(dc, size, wxRect(size));
        }
        const wxImage image = bitmap.ConvertToImage();
        const int top = WaveformView::kRulerHeight + 4;
        for (const int y : {top, size.y / 2 + 10, size.y - 3}) {
            // Orange means strong red, middling green and little blue. The thresholds leave room
            // for antialiasing and theme colours.
            const bool orange = image.GetRed(50, y) > 200 && image.GetGreen(50, y) < 160 &&
                                image.GetBlue(50, y) < 80;
            EXPECT_EQ(orange, odd) << "at y " << y;
        }
    }
}

TEST(WaveformColumnsTest, ColumnsCoverTheWholeClipAtAnyWidth) {
    std::mt19937 random(7);
    for (const size_t frames : {size_t(3), size_t(1000), size_t(44100 * 30)}) {
        std::vector<float> samples = RandomSamples(random, frames);
        // Extremes at the middle and at the very last frame show that the columns reach the clip's
        // end at every width.
        samples[frames / 2] = 1.5f;  // a peak beyond full scale somewhere in the middle
        samples[frames - 1] = -1.25f;
        const ClipPtr clip = MakeClip({samples});
        // The widths run from 1 pixel to far more pixels than frames. With 3 frames over 5000
        // pixels, most columns are empty, and empty columns are skipped below.
        for (const int width : {1, 7, 1200, 5000}) {
            SCOPED_TRACE(testing::Message() << frames << " frames, " << width << " px");
            std::vector<WaveColumn> columns;
            ComputeColumns(*clip, 0, width, 0, width, &columns);
            ASSERT_EQ(columns.size(), size_t(width));
            float lo = 0;
            float hi = 0;
            for (const WaveColumn& column : columns) {
                if (!column.empty) {
                    lo = std::min(lo, column.min);
                    hi = std::max(hi, column.max);
                    // A column's RMS can never exceed its largest absolute sample, which checks
                    // that rms is computed over the same samples as min and max.
                    EXPECT_LE(column.rms, std::max(std::fabs(column.min), std::fabs(column.max)));
                }
            }
            EXPECT_EQ(hi, 1.5f);
            EXPECT_EQ(lo, -1.25f);
            // A part of the view gives the same columns as the whole.
            std::vector<WaveColumn> part;
            // Only the single column at width / 3 is computed, and it must match that column of
            // the full computation. At width 1 this is column 0.
            ComputeColumns(*clip, 0, width, width / 3, width / 3 + 1, &part);
            EXPECT_EQ(part[0].max, columns[width / 3].max);
        }
    }
}

// ---- what a script's value does ----

struct RuleCase {
    // The fields are the case label, the value a script returned, whether the project's audio is
    // replaced, the exact status text, and whether that text also goes to the output.
    const char* name;
    ScriptValue value;
    bool replaces;
    const char* status;
    bool alsoInOutput;
};

TEST(ResultRulesTest, ValueDecidesWhatTheProjectHoldsAndShows) {
    // 22050 frames at 44100 Hz are 0.500 s. The stereo clip's 100 frames at 8000 Hz are 0.0125 s,
    // shown as 0.013 s.
    const ClipPtr mono = MakeClip({std::vector<float>(22050, 0.25f)}, 44100, "song");
    const ClipPtr stereo = MakeClip({std::vector<float>(100), std::vector<float>(100)}, 8000);
    const ClipPtr empty = MakeClip({std::vector<float>()});
    std::vector<float> odd(100, 0.5f);
    odd[7] = std::numeric_limits<float>::quiet_NaN();
    odd[8] = std::numeric_limits<float>::infinity();
    // The left channel holds one NaN and one infinity, so the status below counts 2 samples that
    // are not finite.
    const ClipPtr withNan = MakeClip({odd, std::vector<float>(100)}, 8000);
    const RuleCase cases[] = {
        {"a sound",
         {"#<Sound: #0x1>", 1, mono, "", {}},
         true,
         "Nyquist script returned a sound: mono, 0.500 s",
         false},
        {"a stereo array",
         {"#(#<Sound: #0x1> #<Sound: #0x2>)", 2, stereo, "", {}},
         true,
         "Nyquist script returned a sound: stereo, 0.013 s",
         false},
        {"a number", {"42", 0, nullptr, "", {}}, false, "Nyquist script returned: 42", false},
        {"a string", {"done", 0, nullptr, "", {}}, false, "Nyquist script returned: done", false},
        {"nil", {"NIL", 0, nullptr, "", {}}, false, "Nyquist script returned: NIL", false},
        {"an array that is not of sounds",
         {"#(1 2 3)", 0, nullptr, "", {}},
         false,
         "Nyquist script returned: #(1 2 3)",
         false},
        {"three sounds",
         {"#(#<Sound: #0x1> #<Sound: #0x2> #<Sound: #0x3>)", 3, nullptr, "", {}},
         false,
         "The Nyquist script returned 3 sounds; the project holds mono or stereo audio only, "
         "so the audio is unchanged.",
         true},
        {"an empty sound",
         {"#<Sound: #0x1>", 1, empty, "", {}},
         false,
         "The Nyquist script returned an empty sound; the audio is unchanged.",
         false},
        {"a stereo array whose right channel was slower",
         {"#(#<Sound: #0x1> #<Sound: #0x2>)", 2, stereo, "", {44100, 22050}},
         true,
         "Nyquist script returned a sound: stereo, 0.013 s; its right channel, at 22050 Hz, was "
         "resampled to the left channel's 44100 Hz",
         true},
        {"a stereo array whose left channel was slower",
         {"#(#<Sound: #0x1> #<Sound: #0x2>)", 2, stereo, "", {8000, 16000}},
         true,
         "Nyquist script returned a sound: stereo, 0.013 s; its left channel, at 8000 Hz, was "
         "resampled to the right channel's 16000 Hz",
         true},
        {"a sound with samples that are not numbers",
         {"#(#<Sound: #0x1> #<Sound: #0x2>)", 2, withNan, "", {8000, 8000}},
         true,
         "Nyquist script returned a sound: stereo, 0.013 s; 2 of its samples are not finite "
         "numbers (NaN or infinity)",
         false},
        {"a sound that could not be read back",
         {"#<Sound: #0x1>", 1, nullptr, "disk full", {}},
         false,
         "disk full",
         true},
    };
    // Each case is given the value's printed text, its count of sounds, the clip read back, an
    // error text and the channel rates.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ResultAction action = DecideResult(c.value);
        // The replacement is expected to be the very clip pointer from the value, not a copy, and
        // only for the cases marked to replace.
        EXPECT_EQ(action.replaceWith != nullptr, c.replaces);
        if (c.replaces) {
            EXPECT_EQ(action.replaceWith, c.value.clip);
        }
        EXPECT_EQ(Utf8(action.status), c.status);
        EXPECT_EQ(action.alsoInOutput, c.alsoInOutput);
    }
}

// ---- undo ----

TEST(ClipHistoryTest, UndoesAndRedoesAtLeastTenStepsAndDropsRedoOnAChange) {
    ClipHistory history;
    // clips[0] is null and stands for the state before the first push, so clips[i] is what
    // Current() should give after step i.
    std::vector<ClipPtr> clips = {nullptr};
    for (int i = 1; i <= 12; ++i) {
        clips.push_back(MakeClip({std::vector<float>(10, i / 100.0f)}));
        history.Push(clips.back(), wxString::Format("step %d", i));
    }
    EXPECT_EQ(history.GetStepsBack(), 12u);
    for (int i = 12; i >= 1; --i) {
        // UndoAction names the step that the next Undo takes back, from step 12 down to step 1.
        EXPECT_EQ(history.UndoAction(), wxString::Format("step %d", i));
        ASSERT_TRUE(history.Undo());
        EXPECT_EQ(history.Current(), clips[i - 1]);
    }
    // With every step undone, Undo fails and leaves Current() null.
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(history.Current(), nullptr);
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(history.Redo());
        EXPECT_EQ(history.Current(), clips[i]);
    }
    const ClipPtr other = MakeClip({std::vector<float>(3)});
    // A push after undoing five of the redone steps drops the seven steps still ahead. Undo then
    // returns to clips[5] and not to a redo target.
    history.Push(other, "other");
    EXPECT_FALSE(history.CanRedo());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(history.Current(), clips[5]);
}

TEST(ClipHistoryTest, BeyondTenStepsKeepsOnlyWhatFitsTheBudget) {
    // Each clip 4,000 bytes; a budget of 50,000 holds 12 of them, never fewer than 10 steps.
    ClipHistory history(50000);
    for (int i = 0; i < 40; ++i) {
        history.Push(MakeClip({std::vector<float>(1000)}), "step");
    }
    // The budget holds at most 12 clips of 4,000 bytes, and the history never keeps fewer than
    // kMinSteps steps.
    EXPECT_GE(history.GetStepsBack(), ClipHistory::kMinSteps);
    EXPECT_LE(history.GetStepsBack(), 12u);
    // A one-byte budget cannot hold even one clip, yet kMinSteps steps are still kept.
    ClipHistory big(1);
    for (int i = 0; i < 15; ++i) {
        big.Push(MakeClip({std::vector<float>(1000)}), "step");
    }
    EXPECT_EQ(big.GetStepsBack(), ClipHistory::kMinSteps);
}

// ---- sound files ----

class SoundFileTest : public WxTest {
  protected:
    // Every test file lives in the fixture's temporary folder, so the listing of that folder shows
    // all that the code under test left behind.
    wxString Path(const wxString& name) const { return wxFileName(TempDir(), name).GetFullPath(); }
    // Writes a file with libsndfile itself, as another program would have made it.
    void WriteWithLibsndfile(const wxString& path, int format, int channels, int rate,
                             const std::vector<float>& interleaved) {
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = rate;
        info.format = format;
        SNDFILE* file = sf_open(Utf8(path).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // The frame count is the count of interleaved values divided by the channels: 300 values
        // over 3 channels are 100 frames.
        sf_writef_float(file, interleaved.data(), interleaved.size() / channels);
        sf_close(file);
    }
    std::vector<wxString> Files() const {
        wxArrayString names;
        // wxDIR_HIDDEN makes hidden files appear too, so a leftover temporary file with a dot name
        // would fail the listing checks. The sort gives a fixed order to compare.
        wxDir::GetAllFiles(TempDir(), &names, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        std::vector<wxString> files(names.begin(), names.end());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(SoundFileTest, ImportsEveryFormatLibsndfileReads) {
    struct Case {
        const char* file;
        int format;
        int channels;
        int rate;
        float tolerance;  // what the format's encoding may change in a sample
    };
    // The 16-bit tolerance is one step of 1/32768 and the 24-bit one is one step of 1/2^23. Vorbis
    // is lossy, so it gets 0.1.
    const Case cases[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 1.0f / 32768},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 0.0f},
        {"sound.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 22050, 1.0f / (1 << 23)},
        {"sound.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, 1.0f / 32768},
        {"sound.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const size_t frames = 20000;
        std::vector<float> interleaved(frames * c.channels);
        for (size_t i = 0; i < frames; ++i) {
            for (int ch = 0; ch < c.channels; ++ch) {
                // Each channel is a sine of amplitude 0.5 at 440 Hz times its channel number, so
                // swapped or mixed channels would exceed the tolerance.
                interleaved[i * c.channels + ch] =
                    0.5f * std::sin(2 * M_PI * 440 * (ch + 1) * i / c.rate);
            }
        }
        WriteWithLibsndfile(Path(c.file), c.format, c.channels, c.rate, interleaved);
        wxString error;
        const ClipPtr clip = ReadSoundFile(Path(c.file), &error);
        ASSERT_NE(clip, nullptr) << Utf8(error);
        EXPECT_EQ(clip->GetChannels(), c.channels);
        EXPECT_EQ(clip->GetRate(), c.rate);
        EXPECT_EQ(clip->GetFrames(), frames);
        // The clip takes the file's name without its extension, for example "pcm16".
        EXPECT_EQ(clip->GetName(), wxFileName(c.file).GetName());
        float worst = 0;
        for (size_t i = 0; i < frames; ++i) {
            for (int ch = 0; ch < c.channels; ++ch) {
                worst = std::max(
                    worst, std::fabs(clip->GetSamples(ch)[i] - interleaved[i * c.channels + ch]));
            }
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

// Only regular files are read: a named pipe nobody writes to would keep the read waiting in
// open() forever, and a device has no end. Each is refused at once, also behind a link.
TEST_F(SoundFileTest, RefusesWhatIsNotMonoOrStereoAudioInARegularFileNamingTheFile) {
    // A text file with a .wav name, which libsndfile cannot recognise.
    std::ofstream(Utf8(Path("notes.wav"))) << "These are my notes, not a sound.\n";
    WriteWithLibsndfile(Path("three.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100,
                        std::vector<float>(300, 0.1f));
    ASSERT_EQ(0, mkfifo(Utf8(Path("pipe.wav")).c_str(), 0600));
    // The link's target is relative, so it resolves to the pipe in the same temporary folder.
    ASSERT_EQ(0, symlink("pipe.wav", Utf8(Path("to-pipe.wav")).c_str()));
    ASSERT_EQ(0, symlink("/dev/zero", Utf8(Path("zero.wav")).c_str()));
    ASSERT_TRUE(wxFileName::Mkdir(Path("folder.wav")));
    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"missing.wav", "No such file"},
        {"notes.wav", "Cannot import"},
        {"three.wav", "it has 3 channels; the project holds mono or stereo audio only"},
        {"pipe.wav", "it is a named pipe (FIFO), not a sound file; only regular files"},
        {"to-pipe.wav", "it is a named pipe (FIFO), not a sound file"},
        {"zero.wav", "it is a character device, not a sound file"},
        {"folder.wav", "it is a folder, not a sound file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        wxString error;
        EXPECT_EQ(ReadSoundFile(Path(c.file), &error), nullptr);
        // Each error names the full path in double quotes, as well as the reason.
        EXPECT_TRUE(error.Contains("\"" + Path(c.file) + "\"")) << Utf8(error);
        EXPECT_TRUE(error.Contains(c.says)) << Utf8(error);
    }
}

// A damaged or hostile header may claim far more audio than the file holds: the import takes
// what is there instead of setting memory aside for what the header says.
TEST_F(SoundFileTest, AHeaderClaimingHugeLengthGivesWhatTheFileHolds) {
    WriteWithLibsndfile(Path("liar.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100,
                        std::vector<float>(1000, 0.25f));
    // FLAC's stream info: the total of samples is the low 36 bits of bytes 21 to 25.
    std::fstream file(Utf8(Path("liar.flac")), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file);
    // The high four bits of byte 21 belong to the bits-per-sample field and are kept. Its low four
    // bits and the next four bytes become all ones, so the header claims 2^36 - 1 samples, about
    // 68.7 billion.
    file.seekg(21);
    const int high = file.get();
    file.seekp(21);
    file.put(static_cast<char>((high & 0xF0) | 0x0F));
    for (int i = 0; i < 4; ++i) {
        file.put(static_cast<char>(0xFF));
    }
    file.close();
    wxString error;
    const ClipPtr clip = ReadSoundFile(Path("liar.flac"), &error);
    ASSERT_NE(clip, nullptr) << Utf8(error);
    EXPECT_EQ(clip->GetFrames(), 1000u);
}

// Stopped half-way (the user's Cancel), a read keeps nothing and a write leaves the file it
// was to replace as it was, and no file of its own.
TEST_F(SoundFileTest, StoppedHalfWayAReadKeepsNothingAndAWriteLeavesTheOldFile) {
    const ClipPtr old = MakeClip({std::vector<float>(1000, 0.5f)});
    // 441000 frames in two channels, ten seconds at the default 44100 Hz, so the progress callback
    // is called many times.
    const ClipPtr fresh =
        MakeClip({std::vector<float>(441000, -0.5f), std::vector<float>(441000, 0.5f)});
    wxString error;
    ASSERT_TRUE(WriteSoundFile(*old, Path("old.wav"), SoundFileFormat::FloatWav, &error));
    ASSERT_TRUE(WriteSoundFile(*fresh, Path("long.wav"), SoundFileFormat::FloatWav, &error));
    struct Case {
        const char* name;
        bool read;
        bool stop;
    };
    for (const Case& c :
         {Case{"a whole read", true, false}, Case{"a read stopped", true, true},
          Case{"a whole write", false, false}, Case{"a write stopped", false, true}}) {
        SCOPED_TRACE(c.name);
        uint64_t last = 0;
        uint64_t seenTotal = 0;
        bool monotonic = true;
        const SoundFileProgress progress = [&](uint64_t done, uint64_t total) {
            monotonic = monotonic && done >= last;
            last = done;
            seenTotal = total;
            // The callback asks to stop once half the frames are done. With a total of 441000,
            // that happens when done reaches 220500.
            return !(c.stop && done * 2 >= total);
        };
        if (c.read) {
            const ClipPtr clip = ReadSoundFile(Path("long.wav"), &error, wxString(), progress);
            EXPECT_EQ(clip == nullptr, c.stop);
            if (c.stop) {
                EXPECT_TRUE(error.Contains("cancelled")) << Utf8(error);
                // The stopped read reports fewer frames than the whole, so it really stopped
                // before the end.
                EXPECT_LT(last, 441000u);
            }
        } else {
            EXPECT_EQ(WriteSoundFile(*fresh, Path("old.wav"), SoundFileFormat::FloatWav, &error,
                                     progress),
                      !c.stop);
            // A stopped write keeps the old file's 1000 frames. A finished one gives the new
            // 441000.
            EXPECT_EQ(ReadSoundFile(Path("old.wav"), &error)->GetFrames(),
                      c.stop ? 1000u : 441000u);
            // The listing holds only the two test files, so neither a finished nor a stopped write
            // left a temporary file behind.
            EXPECT_EQ(Files(), (std::vector<wxString>{Path("long.wav"), Path("old.wav")}));
            if (!c.stop) {
                // Back to the old one for the next case.
                ASSERT_TRUE(
                    WriteSoundFile(*old, Path("old.wav"), SoundFileFormat::FloatWav, &error));
            }
        }
        EXPECT_TRUE(monotonic);
        // The total is counted in frames, 441000, not in samples times channels. It is the same
        // for reading and writing.
        EXPECT_EQ(seenTotal, 441000u);
        // This holds for both kinds of case, because a stop only comes after half the frames have
        // been reported.
        EXPECT_GE(last * 2, 441000u);
        if (!c.stop) {
            EXPECT_EQ(last, 441000u);
        }
    }
}

TEST_F(SoundFileTest, ExportThenImportGivesTheSameSamples) {
    std::mt19937 random(99);
    std::vector<float> left = RandomSamples(random, 30001);
    std::vector<float> right = RandomSamples(random, 30001);
    // Only the left channel goes beyond full scale. The FLAC round trip is compared against the
    // clamped value.
    left[5] = 1.75f;  // beyond full scale: kept by float WAV, clipped by FLAC
    const ClipPtr clip = MakeClip({left, right}, 32000, "mix");
    struct Case {
        const char* file;
        float tolerance;
    };
    // The upper-case extension is also expected to be recognised. The FLAC tolerance is one step
    // of 1/2^23.
    for (const Case& c : {Case{"out.wav", 0.0f}, Case{"OUT.FLAC", 1.0f / (1 << 23)}}) {
        SCOPED_TRACE(c.file);
        SoundFileFormat format;
        ASSERT_TRUE(FormatForPath(c.file, &format));
        wxString error;
        ASSERT_TRUE(WriteSoundFile(*clip, Path(c.file), format, &error)) << Utf8(error);
        const ClipPtr back = ReadSoundFile(Path(c.file), &error);
        ASSERT_NE(back, nullptr) << Utf8(error);
        EXPECT_EQ(back->GetRate(), 32000);
        ASSERT_EQ(back->GetChannels(), 2);
        ASSERT_EQ(back->GetFrames(), left.size());
        for (int ch = 0; ch < 2; ++ch) {
            for (size_t i = 0; i < left.size(); ++i) {
                float expected = clip->GetSamples(ch)[i];
                if (c.tolerance > 0) {
                    // For the lossy case, the expected value is clamped to -1..1 to match the
                    // clipping.
                    expected = std::max(-1.0f, std::min(1.0f, expected));
                }
                ASSERT_NEAR(back->GetSamples(ch)[i], expected, c.tolerance) << ch << ":" << i;
            }
        }
    }
    SoundFileFormat format;
    EXPECT_FALSE(FormatForPath("song.mp3", &format));
    EXPECT_FALSE(FormatForPath("song", &format));
}

// Replacing a file keeps what the user set up around it: a symbolic link stays a link to the
// file that gets the new audio, and a file's permissions stay.
TEST_F(SoundFileTest, ExportOverALinkOrAPrivateFileKeepsThem) {
    const ClipPtr old = MakeClip({std::vector<float>(100, 0.5f)});
    const ClipPtr fresh = MakeClip({std::vector<float>(200, -0.5f)});
    wxString error;
    ASSERT_TRUE(WriteSoundFile(*old, Path("real.wav"), SoundFileFormat::FloatWav, &error));
    // Permissions of 0600 differ from the default for a new file, so a new file put in place of
    // the old one would show.
    ASSERT_EQ(0, chmod(Utf8(Path("real.wav")).c_str(), 0600));
    ASSERT_EQ(0, symlink("real.wav", Utf8(Path("link.wav")).c_str()));
    ASSERT_TRUE(WriteSoundFile(*fresh, Path("link.wav"), SoundFileFormat::FloatWav, &error))
        << Utf8(error);
    struct stat info;
    // lstat looks at the link itself rather than its target, to show that the link was not
    // replaced by a regular file.
    ASSERT_EQ(0, lstat(Utf8(Path("link.wav")).c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(0, stat(Utf8(Path("real.wav")).c_str(), &info));
    // The mask 07777 also keeps the setuid, setgid and sticky bits, so any change to the mode bits
    // fails.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadSoundFile(Path("real.wav"), &error)->GetFrames(), 200u);
    // Only the link and the real file remain, with no temporary file beside them.
    EXPECT_EQ(Files(), (std::vector<wxString>{Path("link.wav"), Path("real.wav")}));
}

TEST_F(SoundFileTest, AFailedExportLeavesTheOldFileWholeAndNoTemporaryFile) {
    const ClipPtr old = MakeClip({std::vector<float>(100, 0.5f)});
    const ClipPtr fresh = MakeClip({std::vector<float>(200, -0.5f)});
    wxString error;
    ASSERT_TRUE(WriteSoundFile(*old, Path("keep.wav"), SoundFileFormat::FloatWav, &error));
    // Replaced whole.
    ASSERT_TRUE(WriteSoundFile(*fresh, Path("keep.wav"), SoundFileFormat::FloatWav, &error));
    EXPECT_EQ(ReadSoundFile(Path("keep.wav"), &error)->GetFrames(), 200u);
    EXPECT_EQ(Files(), std::vector<wxString>{Path("keep.wav")});
    // A format that cannot hold the clip (FLAC at 1 MHz) fails before anything is written.
    const ClipPtr odd = MakeClip({std::vector<float>(10)}, 1000000);
    EXPECT_FALSE(WriteSoundFile(*odd, Path("keep.wav"), SoundFileFormat::Flac, &error));
    EXPECT_TRUE(error.Contains("keep.wav")) << Utf8(error);
    // A read-only folder stops any new file from being created next to keep.wav, so the write has
    // to fail and leave the old file.
    chmod(Utf8(TempDir()).c_str(), 0500);
    const bool unwritable = access(Utf8(TempDir()).c_str(), W_OK) != 0;  // root may write
    if (unwritable) {
        EXPECT_FALSE(WriteSoundFile(*old, Path("keep.wav"), SoundFileFormat::FloatWav, &error));
        EXPECT_TRUE(error.Contains("keep.wav")) << Utf8(error);
    }
    // Write permission comes back before the checks, so the fixture can still remove the folder
    // afterwards.
    chmod(Utf8(TempDir()).c_str(), 0700);
    EXPECT_EQ(ReadSoundFile(Path("keep.wav"), &error)->GetFrames(), 200u);
    EXPECT_EQ(Files(), std::vector<wxString>{Path("keep.wav")});
}

// ---- playback ----

using PlayerTest = WxTest;

TEST_F(PlayerTest, WithNoOutputDeviceSaysSoAndReturns) {
    // The test's ALSA configuration is put in the temporary folder with kNoSoundCard, under which
    // Play is expected to fail.
    UseAlsaConfig(TempDir(), kNoSoundCard);
    Player player;
    const ClipPtr clip = MakeClip({std::vector<float>(44100, 0.1f)});
    wxString error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(player.Play(clip, 0, &error));
    // Failing to find a device must not hang: the call returns well within ten seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(error.StartsWith("Cannot play")) << Utf8(error);
    EXPECT_FALSE(player.IsPlaying());
    // Calling Stop when nothing plays is expected to be accepted.
    player.Stop();
    // A null clip is refused with its own message, before any device is tried.
    EXPECT_FALSE(player.Play(nullptr, 0, &error));
    EXPECT_EQ(Utf8(error), "Nothing to play: the project holds no audio.");
}

TEST_F(PlayerTest, PlaysToTheEndOnALSAsNullDeviceAndStopsAtOnce) {
    // The default PCM becomes ALSA's null device, which plays nothing aloud. 4410 frames at 44100
    // Hz are a tenth of a second.
    UseAlsaConfig(TempDir(), "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
    Player player;
    const ClipPtr clip = MakeClip({std::vector<float>(4410, 0.1f), std::vector<float>(4410)});
    wxString error;
    ASSERT_TRUE(player.Play(clip, 0, &error)) << Utf8(error);
    EXPECT_TRUE(WaitFor([&] { return !player.IsPlaying(); }, 10000));
    // After playing to the end, the position rests on the last frame count, 4410.
    EXPECT_EQ(player.GetPosition(), clip->GetFrames());
    // A long clip: Stop ends it without waiting for it.
    const ClipPtr longer = MakeClip({std::vector<float>(44100 * 600)});
    ASSERT_TRUE(player.Play(longer, 0, &error)) << Utf8(error);
    const auto start = std::chrono::steady_clock::now();
    player.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(player.IsPlaying());
}

}  // namespace
