/*
 * Runs a job on a worker thread while the calling thread waits for it, first quietly for
 * kQuietTime, then inside a progress dialog's own event loop. The two threads share only a Shared
 * record on the caller's stack. Steps store done and total and read cancel; the worker sets
 * finished under the mutex and signals ended when the job returns or throws. The dialog polls that
 * record on a timer. Run joins the thread before the record goes away and rethrows the job's
 * exception.
 */
#include "host/audio/LongWork.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "host/audio/Clip.h"

namespace {

// Guards gObserver, which a test may set while a Run is copying it.
std::mutex gObserverMutex;
std::function<void(uint64_t, uint64_t)> gObserver;

// What the working thread and the window share.
struct Shared {
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> stopped{false};  // a step told the job to stop
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;  // the job has returned (guarded by mutex)
    // Written by the worker before finished is set, and read only after the join, so it needs no
    // lock.
    std::exception_ptr failure;

    bool Finished() {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }
};

// The dialog shown while work goes on: what is done, how far it has come, and Cancel.
class ProgressDialog : public wxDialog {
  public:
    ProgressDialog(wxWindow* parent, const wxString& title, const wxString& message, Shared& shared)
        : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | wxCLOSE_BOX, LongWork::kDialogName),
          mShared(shared),
          mTimer(this),
          mStart(std::chrono::steady_clock::now()) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, message), 0, wxALL, 12);
        mGauge = new wxGauge(this, wxID_ANY, kRange, wxDefaultPosition, wxSize(360, -1));
        sizer->Add(mGauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
        mDetail = new wxStaticText(this, wxID_ANY, wxString());
        sizer->Add(mDetail, 0, wxEXPAND | wxALL, 12);
        mCancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
        sizer->Add(mCancel, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
        SetSizerAndFit(sizer);
        CentreOnParent();
        Show();
        ShowProgress();
    }

    // Dispatches the toolkit's events until the job has returned.
    void WaitForEnd() {
        wxGUIEventLoop loop;
        mLoop = &loop;
        mTimer.Start(kTimerMs);
        // This check, made after the timer starts, covers a job that ended before the loop
        // existed; a job that ends later is caught by the next tick, which ends the loop.
        if (!mShared.Finished()) {
            loop.Run();
        }
        mTimer.Stop();
        mLoop = nullptr;
    }

  private:
    static constexpr int kRange = 1000;
    static constexpr int kTimerMs = 50;

    void ShowProgress() {
        const uint64_t total = mShared.total.load();
        // done is clamped so the gauge never passes kRange. Example: 250 of 1000 sets the gauge to
        // 250 and shows "25% done, 0:03".
        const uint64_t done = std::min(mShared.done.load(), total);
        wxString detail = FormatElapsed(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count());
        if (total > 0) {
            mGauge->SetValue(static_cast<int>(double(done) / double(total) * kRange));
            detail = wxString::Format(_("%d%% done, %s"), int(100.0 * done / total), detail);
        } else {
            mGauge->Pulse();
        }
        if (mShared.cancel) {
            detail = _("Cancelling...");
        }
        if (mDetail->GetLabel() != detail) {
            mDetail->SetLabel(detail);
        }
    }

    void OnTimer(wxTimerEvent&) {
        ShowProgress();
        if (mShared.Finished() && mLoop && mLoop->IsRunning()) {
            mLoop->ScheduleExit();
        }
    }

    void Cancel() {
        mShared.cancel = true;
        // Cancel only sets the flag, and the job sees it at its next step; the button is disabled
        // so it cannot be pressed again.
        mCancel->Disable();
        ShowProgress();
    }
    void OnCancel(wxCommandEvent&) { Cancel(); }
    void OnClose(wxCloseEvent& event) {
        // The window manager's close button is Cancel; the dialog goes when the work has.
        if (event.CanVeto()) {
            event.Veto();
        }
        Cancel();
    }

    Shared& mShared;
    wxTimer mTimer;
    std::chrono::steady_clock::time_point mStart;
    wxGauge* mGauge = nullptr;
    wxStaticText* mDetail = nullptr;
    wxButton* mCancel = nullptr;
    wxEventLoopBase* mLoop = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// clang-format off
wxBEGIN_EVENT_TABLE(ProgressDialog, wxDialog)
    EVT_TIMER(wxID_ANY, ProgressDialog::OnTimer)
    EVT_BUTTON(wxID_CANCEL, ProgressDialog::OnCancel)
    EVT_CLOSE(ProgressDialog::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

}  // namespace

LongWork::LongWork(wxWindow* parent, const wxString& title, const wxString& message)
    : mParent(parent), mTitle(title), mMessage(message) {}

void LongWork::SetStepObserver(std::function<void(uint64_t, uint64_t)> observer) {
    std::lock_guard<std::mutex> lock(gObserverMutex);
    gObserver = std::move(observer);
}

bool LongWork::Run(const Job& job) {
    Shared shared;
    // Copied under the lock, so the worker uses one fixed observer even if SetStepObserver is
    // called during the run.
    std::function<void(uint64_t, uint64_t)> observer;
    {
        std::lock_guard<std::mutex> lock(gObserverMutex);
        observer = gObserver;
    }
    std::thread worker([&shared, &job, &observer] {
        const Step step = [&shared, &observer](uint64_t done, uint64_t total) {
            shared.done = done;
            shared.total = total;
            if (observer) {
                observer(done, total);
            }
            // Recording the stop here makes Run report the cancel even when the job ignores the
            // false answer and returns normally.
            if (shared.cancel) {
                shared.stopped = true;
                return false;
            }
            return true;
        };
        try {
            job(step);
        } catch (...) {
            shared.failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.finished = true;
        }
        shared.ended.notify_all();
    });
    bool quick = false;
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        // True when the job ended within kQuietTime; then no dialog is made at all.
        quick = shared.ended.wait_for(lock, kQuietTime, [&shared] { return shared.finished; });
    }
    if (!quick) {
        auto* dialog = new ProgressDialog(mParent, mTitle, mMessage, shared);
        {
            // Every other window stays disabled while the dialog's loop runs, so no other command
            // can start during the work.
            const wxWindowDisabler others(dialog);
            dialog->WaitForEnd();
        }
        // Deleted at once, not at idle time: it refers to what this call shares with the work,
        // and the toolkit may still be about to show a window that was hidden just after it
        // was shown.
        delete dialog;
    }
    worker.join();
    if (shared.failure) {
        std::rethrow_exception(shared.failure);
    }
    return !shared.stopped;
}
