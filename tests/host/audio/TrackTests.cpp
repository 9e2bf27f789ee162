// The project's clip in real runs of `ny`: *track* handed over, the returned sound taken
// back, undo of a run's result, and the project window's audio commands.
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "editor/NyqTextCtrl.h"
#include "host/AudioIO.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Project.h"
#include "host/audio/Clip.h"
#include "host/audio/ClipHistory.h"
#include "host/audio/SoundFile.h"
#include "host/audio/TrackExchange.h"
#include "host/audio/WaveformView.h"
#include "run/NyqRedirector.h"
#include "tests/support/Dialogs.h"
#include "tests/support/EffectRun.h"
#include "tests/support/Environment.h"
#include "tests/support/FileDialogs.h"
#include "tests/support/WxTest.h"

namespace {

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// A clip of `seconds` of a sine per channel at different pitches and levels.
ClipPtr Tone(int channels, double rate, double seconds, const wxString& name = "tone") {
    std::vector<std::vector<float>> samples(channels);
    // frames truncates rate × seconds, so 22050 Hz for 1.5 s gives 33075 and 44100 Hz for 2.0 s
    // gives 88200, the frame counts the cases below expect.
    const size_t frames = static_cast<size_t>(rate * seconds);
    for (int c = 0; c < channels; ++c) {
        samples[c].resize(frames);
        for (size_t i = 0; i < frames; ++i) {
            // Channel c has amplitude 0.8 − 0.3c and pitch 220 + 110c Hz. Channel 0 peaks near 0.8
            // at 220 Hz and channel 1 near 0.5 at 330 Hz, so swapped or mixed channels show up in
            // both samples and peaks.
            samples[c][i] = (0.8f - 0.3f * c) * std::sin(2 * M_PI * (220 + 110 * c) * i / rate);
        }
    }
    return std::make_shared<Clip>(std::move(samples), rate, name);
}

float ChannelPeak(const Clip& clip, int channel) {
    // Queries the summary over every frame of the channel and keeps the larger magnitude of its
    // minimum and maximum, so a sine of amplitude a gives about a.
    const WaveSummary::Stats all = clip.GetSummary(channel).Query(0, clip.GetFrames());
    return std::max(std::fabs(all.min), std::fabs(all.max));
}

class TrackTest : public EffectRunTest {
  protected:
    void SetUp() override {
        EffectRunTest::SetUp();
        // The project window is shown before each test, since the tests drive it through its own
        // menu, key and status-bar machinery.
        mProject->Show();
    }

    // Applies `script` to the project as the workbench does; returns the run's result.
    bool Run(const wxString& script) {
        // Clears the output view first, so an output check such as Contains sees only the text of
        // this run and not that of an earlier case.
        mView->ChangeValue("");
        return RunEffect(script).ok;
    }
    // Field 0 carries run and command messages; field 1 carries the current clip's description, as
    // the undo and import tests check.
    wxString Status(int field = 0) const { return mProject->GetStatusBar()->GetStatusText(field); }
    void Send(int command) {
        // A menu event aimed at the project and processed as the window's own, so the command goes
        // through the same handlers as a chosen menu item.
        wxCommandEvent event(wxEVT_MENU, command);
        event.SetEventObject(mProject);
        mProject->ProcessWindowEvent(event);
    }
};

struct TrackCase {
    const char* name;
    ClipPtr start;  // the project's clip before the run
    const char* script;
    // What the project holds afterwards: channels (0: nothing), rate, frames.
    int channels;
    double rate;
    size_t frames;
    float peakRatio;     // each channel's peak against the start clip's (0: not checked)
    const char* status;  // the status bar begins so
    const char* output;  // the output view contains this (may be empty)
};

TEST_F(TrackTest, TheClipGoesToTheScriptAndItsSoundComesBack) {
    const ClipPtr mono = Tone(1, 22050, 1.5);
    const ClipPtr stereo = Tone(2, 44100, 2.0);
    // peakRatio 0 marks results not derived from the start clip (a generator, a single channel
    // taken out, or no clip), whose peaks are not compared. The three-sounds case keeps the stereo
    // start clip, hence 1.0.
    const TrackCase cases[] = {
        {"a mono process script, at the clip's rate", mono, "(mult *track* 0.5)", 1, 22050, 33075,
         0.5f, "Nyquist script returned a sound: mono, 1.500 s", ""},
        {"a stereo process script", stereo, "(mult *track* 0.5)", 2, 44100, 88200, 0.5f,
         "Nyquist script returned a sound: stereo, 2.000 s", ""},
        {"len and the rate as the script sees them", stereo,
         "(format t \"~a ~a ~a~%\" len *sound-srate* (snd-srate (aref *track* 0))) 7", 2, 44100,
         88200, 1.0f, "Nyquist script returned: 7", "88200 44100 44100\n"},
        {"time 0 to 1 spans the clip", mono, "(mult 0.25 (osc 60))", 1, 22050, 33075, 0.0f,
         "Nyquist script returned a sound: mono, 1.500 s", ""},
        {"a generator replaces an empty project", nullptr, "(mult 0.5 (osc 60 0.25))", 1, 44100,
         11025, 0.0f, "Nyquist script returned a sound: mono, 0.250 s", ""},
        {"a mono result replaces a stereo clip", stereo, "(aref *track* 1)", 1, 44100, 88200, 0.0f,
         "Nyquist script returned a sound: mono", ""},
        {"three sounds leave the clip", stereo, "(vector (osc 60) (osc 62) (osc 64))", 2, 44100,
         88200, 1.0f, "The Nyquist script returned 3 sounds",
         "The Nyquist script returned 3 sounds"},
        {"an array of numbers is a value", mono, "(vector 1 2)", 1, 22050, 33075, 1.0f,
         "Nyquist script returned: #(1 2)", ""},
        {"no audio and *track*: one clear line", nullptr, "(print 'before)\n(mult *track* 0.5)", 0,
         0, 0, 0.0f, "The project holds no audio",
         "BEFORE\nerror: unbound variable - *TRACK*\nThe project holds no audio, so *track* and "
         "len are unbound: import some with File > Import Audio... (Ctrl+Shift+I) in the "
         "project window, or start sonavel with --audio FILE.\n"},
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts the project with its own clip (null for an empty project), so no case
        // sees the result of the one before.
        mProject->StartWithClip(c.start);
        Run(c.script);
        const ClipPtr after = mProject->GetClip();
        EXPECT_TRUE(Status().StartsWith(c.status)) << Utf8(Status());
        // For cases whose output is the empty string, Contains always holds, so only the status is
        // really checked.
        EXPECT_TRUE(mView->GetValue().Contains(c.output)) << Utf8(mView->GetValue());
        // With channels 0 the run must leave the project without any clip at all.
        if (c.channels == 0) {
            EXPECT_EQ(after, nullptr);
            continue;
        }
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->GetChannels(), c.channels);
        EXPECT_EQ(after->GetRate(), c.rate);
        EXPECT_EQ(after->GetFrames(), c.frames);
        // The waveform view must show the very clip object the project now holds, not a copy or
        // the old one.
        EXPECT_EQ(mProject->GetWaveformView()->GetClip(), after);
        if (c.peakRatio > 0) {
            for (int ch = 0; ch < c.channels; ++ch) {
                // For the halving script, channel 0's peak of about 0.8 must come back as about
                // 0.4, within 1e-6.
                EXPECT_NEAR(ChannelPeak(*after, ch), c.peakRatio * ChannelPeak(*c.start, ch), 1e-6);
            }
        }
    }
}

TEST_F(TrackTest, NoSampleIsRoundedOnTheWayThroughTheInterpreter) {
    const ClipPtr stereo = Tone(2, 48000, 0.5);
    mProject->StartWithClip(stereo);
    // Swapping the channels means a host that ignored the script's result and kept its own clip
    // would fail. EXPECT_EQ on the float vectors then requires every sample to be bit-for-bit
    // identical after the trip.
    ASSERT_TRUE(Run("(vector (aref *track* 1) (aref *track* 0))"));
    const ClipPtr swapped = mProject->GetClip();
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->GetSamples(0), stereo->GetSamples(1));
    EXPECT_EQ(swapped->GetSamples(1), stereo->GetSamples(0));
    // The result keeps the start clip's name, "tone", which the later status-bar check relies on.
    EXPECT_EQ(swapped->GetName(), "tone");
}

TEST_F(TrackTest, StoppedWhileItsSoundIsSavedTheRunChangesNothingAndLeavesNoFiles) {
    // Also: one run keeps everything in one private folder (script, clip, result).
    // The run's folders go to a TMPDIR of the test's own, so leftovers can be counted.
    const wxString tmp = wxFileName(TempDir(), "tmp").GetFullPath();
    ASSERT_TRUE(wxFileName::Mkdir(tmp));
    const ScopedEnv tmpdir("TMPDIR", tmp);
    const ClipPtr start = Tone(1, 44100, 0.5);
    mProject->StartWithClip(start);
    // An hour of sound takes seconds to save; Stop comes once the saving has begun.
    bool stopped = false;
    size_t mostFolders = 0;
    // Every 10 ms the timer counts the run's sonavel-run-* folders, keeping the largest count
    // seen. It then reads each result.txt it finds; the first time one begins with the word
    // "saving", it stops all running effects.
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        size_t count = 0;
        wxDir dir(tmp);
        wxString name;
        for (bool more = dir.GetFirst(&name, "sonavel-run-*", wxDIR_DIRS); more;
             more = dir.GetNext(&name)) {
            ++count;
        }
        mostFolders = std::max(mostFolders, count);
        wxArrayString files;
        wxDir::GetAllFiles(tmp, &files, "result.txt");
        for (const wxString& file : files) {
            std::ifstream kind(Utf8(file));
            std::string word;
            // stopped guards against calling StopRunningEffects again on later ticks while the
            // same file still says saving.
            if (!stopped && kind >> word && word == "saving") {
                stopped = true;
                mProject->StopRunningEffects();
            }
        }
    });
    user.Start(10);
    // An hour-long oscillator, so the saving phase lasts long enough for a timer tick to catch it.
    EXPECT_FALSE(Run("(abs-env (osc 60 3600.0))"));
    user.Stop();
    EXPECT_TRUE(stopped);
    // At no tick did more than one run folder exist, so script, clip and result shared a single
    // folder.
    EXPECT_EQ(1u, mostFolders);
    // The project still holds the very start clip, and no undo entry was added, so the stopped run
    // changed nothing.
    EXPECT_EQ(mProject->GetClip(), start);
    EXPECT_FALSE(Status().StartsWith("Nyquist script returned a sound")) << Utf8(Status());
    EXPECT_FALSE(mProject->GetHistory().CanUndo());
    wxArrayString left;
    // Lists files, folders and hidden entries alike, so any leftover of the run, even an empty
    // folder, makes the list non-empty.
    wxDir::GetAllFiles(tmp, &left, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    EXPECT_TRUE(left.empty()) << Utf8(left.empty() ? wxString() : left[0]);
}

TEST_F(TrackTest, EditUndoAndRedoBringBackTheClipBeforeAndAfterARun) {
    const ClipPtr start = Tone(1, 44100, 1.0);
    mProject->StartWithClip(start);
    std::vector<ClipPtr> seen = {start};
    // Three runs each halve the clip, so seen holds four clips and the last one's peak is the
    // start's divided by 2³ = 8.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Run("(mult *track* 0.5)"));
        seen.push_back(mProject->GetClip());
    }
    EXPECT_NEAR(ChannelPeak(*seen[3], 0), ChannelPeak(*start, 0) / 8, 1e-6);
    // UpdateWindowUI makes the window refresh its menu labels, so the Undo item names the action
    // before its label is read.
    mProject->UpdateWindowUI();
    EXPECT_EQ(mProject->GetMenuBar()->GetLabel(wxID_UNDO), "&Undo Kettova\tCtrl+Z");
    // Each undo steps back one run: seen[2], then seen[1], then seen[0], in both the project and
    // the waveform view.
    for (int i = 2; i >= 0; --i) {
        Send(wxID_UNDO);
        EXPECT_EQ(mProject->GetClip(), seen[i]);
        EXPECT_EQ(mProject->GetWaveformView()->GetClip(), seen[i]);
    }
    Send(wxID_UNDO);  // nothing before the start
    EXPECT_EQ(mProject->GetClip(), start);
    // Two redos from the start replay the first two runs, ending on seen[2], not seen[3].
    Send(wxID_REDO);
    Send(wxID_REDO);
    EXPECT_EQ(mProject->GetClip(), seen[2]);
    EXPECT_TRUE(Status(1).StartsWith("tone: 44100 Hz, mono, 1.000 s")) << Utf8(Status(1));
}

TEST_F(TrackTest, ImportShowsTheClipAndExportKeepsIt) {
    const wxString example = wxString(KETTOVA_EXAMPLES) + "/test-sound.wav";
    EXPECT_EQ(mProject->GetWaveformView()->GetDescription(), "Waveform: no audio");
    // Sends the import command and answers the file dialog it opens with the example path.
    wxTEST_DIALOG(Send(IDM_AUDIO_IMPORT), ExpectFileDialog(example));
    const ClipPtr clip = mProject->GetClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetChannels(), 2);
    EXPECT_EQ(Utf8(mProject->GetWaveformView()->GetDescription()),
              "Waveform of test-sound: 44100 Hz, stereo, 3.000 s (132300 samples)");
    EXPECT_EQ(Status(1), clip->Describe());
    // The import itself is an undoable step.
    EXPECT_TRUE(mProject->GetHistory().CanUndo());

    // A file that is not a sound: the message names it, the clip stays.
    const wxString notes = wxFileName(TempDir(), "notes.wav").GetFullPath();
    // A text file given a .wav name, so the import gets past the dialog and fails only on reading.
    std::ofstream(Utf8(notes)) << "not a sound\n";
    // The failed import raises a message dialog, dismissed with OK, before the clip and status are
    // checked.
    wxTEST_DIALOG(Send(IDM_AUDIO_IMPORT), ExpectFileDialog(notes),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(mProject->GetClip(), clip);
    EXPECT_TRUE(Status().Contains(notes)) << Utf8(Status());

    // Export by extension; the file reads back as the same samples.
    const wxString out = wxFileName(TempDir(), "out.wav").GetFullPath();
    std::ofstream(Utf8(out)) << "old";  // GTK's chooser takes only a path that exists
    wxTEST_DIALOG(Send(IDM_AUDIO_EXPORT), ExpectFileDialog(out));
    wxString error;
    // Reads the exported file back; on failure it returns null and fills error, which the
    // assertion prints.
    const ClipPtr back = ReadSoundFile(out, &error);
    ASSERT_NE(back, nullptr) << Utf8(error);
    EXPECT_EQ(back->GetSamples(0), clip->GetSamples(0));
    EXPECT_EQ(back->GetSamples(1), clip->GetSamples(1));
    // Only the extension decides the format: an .mp3 path is refused and the message mentions
    // .wav.
    EXPECT_FALSE(mProject->ExportAudio(wxFileName(TempDir(), "out.mp3").GetFullPath(), &error));
    EXPECT_TRUE(error.Contains(".wav")) << Utf8(error);
}

TEST_F(TrackTest, PlayWithNoDeviceSaysSoInTheStatusBarAndLeavesTheEngineFree) {
    // An ALSA configuration with no sound card, so playback must fail to open a device.
    UseAlsaConfig(TempDir(), kNoSoundCard);
    mProject->StartWithClip(Tone(1, 44100, 1.0));
    Send(IDM_AUDIO_PLAY);
    EXPECT_TRUE(Status().StartsWith("Cannot play")) << Utf8(Status());
    EXPECT_FALSE(mProject->IsPlaying());
    // A failed start must release the audio engine rather than leave it held.
    EXPECT_FALSE(gAudioIO->IsBusy());
}

TEST_F(TrackTest, SpacePlaysAndStopsOnALSAsNullDevice) {
    UseAlsaConfig(TempDir(), kNullSoundCard);
    // A 30 s clip, so playback cannot end by itself between the two presses of Space.
    mProject->StartWithClip(Tone(2, 44100, 30.0));
    // Space goes through the window's char hook, the same path a real key press takes.
    wxKeyEvent space(wxEVT_CHAR_HOOK);
    space.m_keyCode = WXK_SPACE;
    space.SetEventObject(mProject);
    mProject->ProcessWindowEvent(space);
    ASSERT_TRUE(mProject->IsPlaying()) << Utf8(Status());
    // Playing holds the audio engine, as the workbench's run rule expects.
    EXPECT_TRUE(gAudioIO->IsBusy());
    mProject->ProcessWindowEvent(space);
    EXPECT_FALSE(mProject->IsPlaying());
    EXPECT_FALSE(gAudioIO->IsBusy());
    // Played to the end, it stops by itself.
    mProject->StartWithClip(Tone(1, 44100, 0.05));
    ASSERT_TRUE(mProject->StartPlaying());
    EXPECT_TRUE(WaitFor([&] { return !mProject->IsPlaying(); }, 10000));
    EXPECT_FALSE(gAudioIO->IsBusy());
}

}  // namespace
