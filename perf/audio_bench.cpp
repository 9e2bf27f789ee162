// The project's audio, each figure beside its baseline measured in the same process:
//   repaint  the waveform of a 10-minute stereo 44.1 kHz clip in a 1200-pixel view, against
//            the same view showing a 1-second clip (Refresh + Update, the real paint path);
//   import   that clip from a 16-bit WAV file, against libsndfile's own decode of the file
//            into one float buffer (the file is in the page cache for both);
//   run      `(mult *track* 0.5)` on the clip through the host's Nyquist effect (hand-over,
//            interpreter, take-back into the project), against `ny` alone doing s-read, mult
//            and s-save on the same 32-bit float WAV.
// Run under xvfb-run: audio_bench [rounds] [minutes].
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sndfile.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Prefs.h"
#include "host/Project.h"
#include "host/audio/Clip.h"
#include "host/audio/SoundFile.h"
#include "host/audio/TrackExchange.h"
#include "host/audio/WaveformView.h"
#include "host/nyquist/NyquistRunFolder.h"
#include "perf/BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts a clock duration to fractional milliseconds.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Music-like test audio: a few partials with a slow envelope and a little noise.
ClipPtr MakeClip(double seconds, double rate = 44100) {
    // Ten minutes at 44.1 kHz is 26,460,000 frames per channel.
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
    unsigned noise = 1;
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < frames; ++i) {
            const double t = i / rate;
            // A linear congruential step. Its upper 16 bits, centred on 32768 and scaled, give
            // noise from -0.05 up to just under 0.05.
            noise = noise * 1664525u + 1013904223u;
            // The envelope swings between 0.1 and 0.9 over a 20-second period, with its phase
            // offset per channel. The partials add up to at most 0.7, so a sample stays within
            // about ±0.68.
            const double env = 0.5 + 0.4 * std::sin(2 * M_PI * 0.05 * t + c);
            channels[c][i] = static_cast<float>(
                env * (0.5 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 661 * t)) +
                0.05 * (int(noise >> 16) - 32768) / 32768.0);
        }
    }
    return std::make_shared<Clip>(std::move(channels), rate, "bench");
}

// Sets the clip and paints once without timing, so each timed Refresh plus Update measures only a
// repaint; the result is the median of `times` repaints.
double Repaint(WaveformView* view, const ClipPtr& clip, int times) {
    view->SetClip(clip);
    view->Refresh();
    view->Update();
    std::vector<double> each;
    for (int i = 0; i < times; ++i) {
        const Clock::time_point start = Clock::now();
        view->Refresh();
        view->Update();
        each.push_back(Ms(Clock::now() - start));
    }
    return Median(each);
}

// Times the open, the allocation of one interleaved buffer of frames times channels floats, the
// read and the close.
double DecodeWithLibsndfile(const std::string& path) {
    const Clock::time_point start = Clock::now();
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> all(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(file, all.data(), info.frames);
    sf_close(file);
    const double ms = Ms(Clock::now() - start);
    if (all.size() > 1 && all[all.size() / 2] > 2.0f) {
        std::printf("?");  // keeps the decode from being optimised away
    }
    return ms;
}

// Times the host's reader on the same file; a failed import ends the program with its error.
double Import(const std::string& path) {
    const Clock::time_point start = Clock::now();
    wxString error;
    const ClipPtr clip = ReadSoundFile(wxString::FromUTF8(path), &error);
    const double ms = Ms(Clock::now() - start);
    if (!clip) {
        std::fprintf(stderr, "import failed: %s\n", static_cast<const char*>(error.utf8_str()));
        exit(1);
    }
    return ms;
}

// Writes a script that reads the input for one second more than its length, halves it and saves it
// as 32-bit float WAV. It then times the whole `ny` process, startup included. A non-zero status
// is reported, but its time still counts.
double NyAlone(const std::string& in, const std::string& out, double seconds) {
    const std::string script = "/tmp/audio-bench-ny.lsp";
    FILE* f = fopen(script.c_str(), "w");
    // prog1 yields the product while it clears s, so the global no longer holds the input sound
    // during the save.
    std::fprintf(f,
                 "(setq s (s-read \"%s\" :dur %.17g))\n"
                 "(s-save (prog1 (mult s 0.5) (setq s nil)) ny:all \"%s\" :format snd-head-wave"
                 " :mode snd-mode-float :bits 32)\n(exit)\n",
                 in.c_str(), seconds + 1.0, out.c_str());
    fclose(f);
    const Clock::time_point start = Clock::now();
    const std::string command = "ny < " + script + " > /dev/null 2>&1";
    if (system(command.c_str()) != 0) {
        std::fprintf(stderr, "ny failed\n");
    }
    return Ms(Clock::now() - start);
}

// Loads the clip into the project and registers a Nyquist effect with the command. Only OnEffect
// is timed, and the effect is unregistered after each run.
double RunThroughHost(SonavelProject* project, const ClipPtr& clip) {
    project->StartWithClip(clip);
    NyquistEffect effect("Kettova");
    const wxString& id = EffectManager::Get().RegisterEffect(&effect);
    effect.SetCommand("(mult *track* 0.5)");
    const Clock::time_point start = Clock::now();
    const bool ok = project->OnEffect(id, 0);
    const double ms = Ms(Clock::now() - start);
    EffectManager::Get().UnregisterEffect(id);
    const ClipPtr after = project->GetClip();
    // A good run leaves a new clip object of the same length in the project; otherwise the status
    // bar text is printed and the program ends.
    if (!ok || after == clip || after->GetFrames() != clip->GetFrames()) {
        std::fprintf(stderr, "the run did not give the clip back: %s\n",
                     static_cast<const char*>(project->GetStatusBar()->GetStatusText().utf8_str()));
        exit(1);
    }
    return ms;
}

// The host's own share of a run, timed by itself: writing the clip for the interpreter and
// reading a sound of the same size back into a clip.
double HostShare(const ClipPtr& clip, const std::string& result) {
    // The inner scope ends the run folder and the exchange inside the timed span, so their
    // teardown is counted too.
    const Clock::time_point start = Clock::now();
    {
        NyquistRunFolder folder;
        std::string why;
        if (!folder.Create(&why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            exit(1);
        }
        TrackExchange exchange;
        wxString error;
        if (!exchange.Prepare(clip, folder, &error)) {
            std::fprintf(stderr, "%s\n", static_cast<const char*>(error.utf8_str()));
            exit(1);
        }
    }
    wxString error;
    // Reads back the output that NyAlone wrote earlier in the same round.
    const ClipPtr back = ReadSoundFile(wxString::FromUTF8(result), &error, "result");
    const double ms = Ms(Clock::now() - start);
    if (!back) {
        std::fprintf(stderr, "%s\n", static_cast<const char*>(error.utf8_str()));
        exit(1);
    }
    return ms;
}

}  // namespace

// Set from AUDIO_BENCH_PAINT_ONLY, to stop after the repaint figures.
bool gPaintOnly = false;

int main(int argc, char** argv) {
    // Uses at least one round and at least 0.1 minutes, whatever the arguments say.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const double minutes = argc > 2 ? std::max(0.1, atof(argv[2])) : 10.0;
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    // mkstemp creates a unique empty file for the preferences. Only its path is kept, and the file
    // is removed at the end.
    char prefs[] = "/tmp/audio-bench-prefs-XXXXXX";
    close(mkstemp(prefs));
    InitPreferences(prefs);

    std::printf("making a %.1f-minute stereo clip...\n", minutes);
    const ClipPtr big = MakeClip(minutes * 60);
    if (getenv("AUDIO_BENCH_PAINT_ONLY")) {
        gPaintOnly = true;
    }
    const ClipPtr second = MakeClip(1.0);

    // Repaint.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Waveform", wxPoint(0, 0), wxSize(1200, 500));
    auto* view = new WaveformView(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    // The client size is set again after Show, and Drain lets layout and the first paint finish
    // before any timing.
    frame->SetClientSize(1200, 500);
    Drain();
    std::vector<double> bigPaint, smallPaint, emptyPaint;
    // Each round measures the empty, small and big views in turn, and each figure is the median of
    // the per-round medians.
    for (int r = 0; r < rounds; ++r) {
        emptyPaint.push_back(Repaint(view, nullptr, 20));
        smallPaint.push_back(Repaint(view, second, 20));
        bigPaint.push_back(Repaint(view, big, 20));
    }
    const double bigMs = Median(bigPaint);
    const double smallMs = Median(smallPaint);
    std::printf(
        "repaint at %d px: %.1f min stereo %.2f ms, 1 s clip %.2f ms, ratio %.2f "
        "(goal: under 16 ms and at most 2x)\n",
        view->GetClientSize().x, minutes, bigMs, smallMs, bigMs / smallMs);
    std::printf("  (the view with no clip, only its message: %.2f ms)\n", Median(emptyPaint));
    frame->Destroy();
    Drain();
    if (gPaintOnly) {
        wxEntryCleanup();
        return 0;
    }

    // Import.
    const std::string wav16 = "/tmp/audio-bench-16.wav";
    {
        // Writes the big clip as 16-bit stereo WAV, interleaving its two channels frame by frame.
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = 44100;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(wav16.c_str(), SFM_WRITE, &info);
        std::vector<float> interleaved(big->GetFrames() * 2);
        for (size_t i = 0; i < big->GetFrames(); ++i) {
            interleaved[2 * i] = big->GetSamples(0)[i];
            interleaved[2 * i + 1] = big->GetSamples(1)[i];
        }
        sf_writef_float(file, interleaved.data(), big->GetFrames());
        sf_close(file);
    }
    DecodeWithLibsndfile(wav16);  // into the page cache
    std::vector<double> decode, import;
    // Decode and import alternate within each round, so drift over the run affects both alike.
    for (int r = 0; r < rounds; ++r) {
        decode.push_back(DecodeWithLibsndfile(wav16));
        import.push_back(Import(wav16));
    }
    std::printf(
        "import of the 16-bit WAV: %.0f ms, libsndfile's decode %.0f ms, ratio %.2f "
        "(goal: at most 1.5x)\n",
        Median(import), Median(decode), Median(import) / Median(decode));

    // Run.
    auto* project = new SonavelProject("Bench");
    // The project is made active before the runs, and Drain lets its window settle.
    SetActiveProject(project);
    Drain();
    const std::string floatIn = "/tmp/audio-bench-float.wav";
    const std::string floatOut = "/tmp/audio-bench-out.wav";
    wxString error;
    WriteSoundFile(*big, wxString::FromUTF8(floatIn), SoundFileFormat::FloatWav, &error);
    std::vector<double> alone, host, share;
    for (int r = 0; r < rounds; ++r) {
        // Order matters here: HostShare reads the output file that NyAlone has just written.
        alone.push_back(NyAlone(floatIn, floatOut, big->GetSeconds()));
        host.push_back(RunThroughHost(project, big));
        share.push_back(HostShare(big, floatOut));
    }
    const double a = Median(alone);
    const double h = Median(host);
    const double w = Median(share);
    // The first ratio compares the full host run with ny alone. The second sets the host's own
    // writing and reading against the same ny time.
    std::printf(
        "(mult *track* 0.5): through the host %.0f ms, ny alone (s-read, mult, s-save) "
        "%.0f ms, ratio %.2f\n",
        h, a, h / a);
    std::printf(
        "  the host's own share (write the clip, read the result back): %.0f ms = %.2fx "
        "ny alone (goal: at most 1x)\n",
        w, w / a);

    unlink(wav16.c_str());
    unlink(floatIn.c_str());
    unlink(floatOut.c_str());
    unlink(prefs);
    // The project stops being the active one before it is destroyed. Drain then lets the
    // destruction run before the toolkit is cleaned up.
    SetActiveProject(nullptr);
    project->Destroy();
    Drain();
    wxEntryCleanup();
    return 0;
}
