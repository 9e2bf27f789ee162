// Run > Evaluate: one piece of the script, the selection or the form at the caret, run after
// the script's definitions before it and shown by its value. To the host it is a run like Go's
// (same effect, same Stop); its value is never a sound, so the project's audio is not touched.
#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "bench/Kettova.h"
#include "bench/plot/PlotWindow.h"
#include "editor/NyqTextCtrl.h"
#include "host/AudioIO.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Project.h"
#include "run/Evaluate.h"
#include "run/NyqRedirector.h"
#include "run/OutputLog.h"
#include "run/RunAdditions.h"
#include "run/RunPlots.h"

namespace {

constexpr const char* kValueMark = "value";

// Appends `lines` on lines of their own at the end of the output view.
void AppendOwnLines(NyqTextCtrl* view, long* dropped, const wxString& lines) {
    wxString text;
    const long end = view->GetLastPosition();
    if (end > 0 && view->GetRange(end - 1, end) != "\n") {
        text += "\n";
    }
    text += lines;
    OutputLog log(view, dropped);
    log.Append(text);
    log.Finish();
}

}  // namespace

void Kettova::OnRunEvaluate(wxCommandEvent&) {
    if (mIsRunning) {
        return;
    }
    const ParenIndex* index = mScriptEditor->CurrentParenIndex();
    if (!index) {
        return;
    }
    const wxString script = mScriptEditor->GetValue();
    const std::wstring_view text(script.wc_str(), script.length());
    long from = 0, to = 0;
    mScriptEditor->GetSelection(&from, &to);
    const EvaluationPlan plan = PlanEvaluation(*index, mScriptEditor->ScanText(), text, from, to,
                                               mScriptEditor->GetInsertionPoint());
    ForgetErrors();
    mLastValue.clear();
    if (plan.target.start < 0) {
        AppendOwnLines(mOutputView, &mOutputLinesDropped, plan.problem + "\n");
        return;
    }
    const EvaluationCopy copy =
        BuildEvaluationCopy(text, plan, "kettova:evaluated", "kettova:spoken");

    RunWithAdditions(
        [this, &copy](RunAdditions& additions, std::string* command, std::string* why) {
            AddErrorPart(additions, &copy.plan);
            ClearPlots();
            AddPlotPart(additions, [this](std::shared_ptr<const PlotData> plot) {
                ShowPlot(std::move(plot));
            });
            AddEvaluatePart(additions);
            return additions.BuildCommand(copy.text, command, why);
        },
        [this](const std::string& why) {
            AppendOwnLines(mOutputView, &mOutputLinesDropped,
                           wxString::Format(_("Cannot evaluate: %s\n"), wxString::FromUTF8(why)));
        });
}

void Kettova::AddEvaluatePart(RunAdditions& additions) {
    // The definitions run quietly: what they print is kept by the run's filter, dropped once
    // the piece itself begins, and shown only when the run does not get that far.
    additions.AddPrelude(EvaluatePrelude(additions.MarkForm(RunMarkFilter::kAsideKind, "\"\""),
                                         additions.MarkForm(RunMarkFilter::kDropAsideKind, "\"\""),
                                         additions.MarkForm(kValueMark, "kettova:shown")));
    auto shown = std::make_shared<std::string>();
    auto came = std::make_shared<bool>(false);
    additions.AddMarkKind(kValueMark, [shown, came](const std::string& payload) {
        *shown = payload;
        *came = true;
    });
    // The value line goes after everything the run printed, once the output is all in.
    additions.AddEndHook([this, shown, came](bool) {
        ShownValue value;
        if (!*came || !ParseValueMark(*shown, &value)) {
            return;
        }
        std::wstring whole;
        DecodeUtf8(value.printed.data(), value.printed.size(), whole);
        mLastValue = whole;
        AppendOwnLines(mOutputView, &mOutputLinesDropped,
                       wxString(L"=> ") + wxString(ValueLine(value)) + "\n");
    });
}

void Kettova::OnShowValue(wxCommandEvent&) {
    if (mLastValue.empty()) {
        return;
    }
    wxDialog dialog(this, wxID_ANY, _("Value"), wxDefaultPosition, wxSize(600, 400),
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxTextCtrl(&dialog, wxID_ANY, mLastValue, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    text->SetFont(mOutputFont);
    sizer->Add(text, 1, wxEXPAND | wxALL, 8);
    sizer->Add(dialog.CreateButtonSizer(wxCLOSE), 0, wxEXPAND | wxALL, 8);
    dialog.SetSizer(sizer);
    dialog.SetEscapeId(wxID_CLOSE);
    dialog.ShowModal();
}

void Kettova::OnEvaluateKey(wxKeyEvent& event) {
    // The toolkit lets a focused text view have a key before the menus' accelerators, and the
    // script editor takes Ctrl+Enter for a line break.
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_CONTROL &&
        wxWindow::FindFocus() == mScriptEditor) {
        wxUpdateUIEvent state(IDM_RUN_EVALUATE);
        OnUpdateEvaluateItems(state);
        if (state.GetEnabled()) {
            wxCommandEvent command(wxEVT_MENU, IDM_RUN_EVALUATE);
            command.SetEventObject(this);
            ProcessWindowEvent(command);
        }
        return;
    }
    event.Skip();
}

void Kettova::OnUpdateEvaluateItems(wxUpdateUIEvent& event) {
    if (event.GetId() == IDM_SHOW_VALUE) {
        event.Enable(!mLastValue.empty());
        return;
    }
    const bool busy = GetActiveProject() && gAudioIO && gAudioIO->IsBusy();
    event.Enable(!busy && !mIsRunning && mScriptEditor->GetLastPosition() > 0);
}
