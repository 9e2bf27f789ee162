// Where the last run went wrong: Go's balance check, the part of a run that learns where it
// failed, the locations shown in the script and named in the output view, and the commands
// that walk them (Run > Next Error, Previous Error, a chosen line of the output view).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "bench/Kettova.h"
#include "editor/NyqTextCtrl.h"
#include "run/ErrorLocator.h"
#include "run/OutputLog.h"
#include "run/RunAdditions.h"

namespace {

// What one run learns of where it stopped.
struct ErrorRun {
    unsigned generation = 0;
    ChunkPlan plan;        // its forms are the first of the window's error ranges
    long firstLine = 0;    // the output view's line where the run began
    bool stopped = false;  // the location mark came
    Where where;
    std::vector<ScriptFrame> frames;  // the script's functions at the error, innermost first
};

// The line and column of `pos` as the editor shows them.
TextPlace PlaceIn(const NyqTextCtrl* editor, long pos) {
    long column = 0, line = 0;
    editor->PositionToXY(pos, &column, &line);
    return {line + 1, column + 1};
}

// The beginning of a stretch of the editor's text, on one short line.
std::wstring Summary(const NyqTextCtrl* editor, TextStretch stretch) {
    const long end = std::min(stretch.end, stretch.start + 4096);
    const wxString text = editor->GetRange(stretch.start, end);
    return OneLineSummary(std::wstring_view(text.wc_str(), text.length()),
                          {0, long(text.length())});
}

}  // namespace

void Kettova::ForgetErrors() {
    ++mErrorGeneration;
    mErrorRanges.Clear();
    mErrorLinks.clear();
    mErrorCount = 0;
    mErrorShown = 0;
}

bool Kettova::CheckBalanceBeforeRun() {
    const ParenIndex* index = mScriptEditor->CurrentParenIndex();
    // Only from what the index keeps: the check costs no look at the text when all is well.
    if (!index || IsBalanced(*index)) {
        return true;
    }
    const Imbalance imbalance = CheckBalance(*index, mScriptEditor->ScanText(), [this](long pos) {
        return PlaceIn(mScriptEditor, pos);
    });
    if (imbalance.where.start < 0) {
        return true;
    }
    mErrorRanges.Add(imbalance.where.start, imbalance.where.end);
    mErrorCount = 1;
    AddErrorLines({imbalance.message}, -1);
    ShowError(0);
    return false;
}

namespace {

// Lines of the output view counted from the first ever shown: the view's first line stands
// for the lines dropped from its top, when there are any (run/OutputLog.h).
long AbsoluteLine(long viewLine, long dropped) {
    return dropped > 0 ? dropped + viewLine - 1 : viewLine;
}
long ViewLine(long absolute, long dropped) {
    return dropped > 0 ? absolute - dropped + 1 : absolute;
}

}  // namespace

void Kettova::AddErrorPart(RunAdditions& additions, const ChunkPlan* plan) {
    const ParenIndex* index = mScriptEditor->CurrentParenIndex();
    if (!index) {
        return;
    }
    auto run = std::make_shared<ErrorRun>();
    run->generation = mErrorGeneration;
    run->plan = plan ? *plan : PlanChunks(*index, mScriptEditor->ScanText());
    run->firstLine = AbsoluteLine(mOutputView->GetTextLineCount() - 1, mOutputLinesDropped);
    // The forms follow the script's edits while the run lasts.
    mErrorRanges.Clear();
    for (const TextStretch& form : run->plan.forms) {
        mErrorRanges.Add(form.start, form.end);
    }
    additions.TrackLocations(run->plan.breaks);
    RunAdditions* const owner = &additions;
    additions.AddMarkKind(RunAdditions::kWhereMark, [run, owner](const std::string& payload) {
        run->stopped = ParseWhere(payload, &run->where);
        run->frames = owner->Frames();
    });
    additions.AddEndHook([this, run](bool succeeded) {
        // A run that returns after a later one began shows nothing: the ranges are the
        // later run's.
        if (run->generation != mErrorGeneration) {
            return;
        }
        std::vector<TrackedRanges::Range> forms;
        for (size_t i = 0; i < run->plan.forms.size() && i < mErrorRanges.Size(); ++i) {
            forms.push_back(mErrorRanges.Get(i));
        }
        mErrorRanges.Clear();
        if (succeeded || !run->stopped) {
            return;
        }
        const long at = run->plan.FormIndex(run->where.chunk, run->where.datum);
        TextStretch form;
        if (at >= 0 && size_t(at) < forms.size() && !forms[size_t(at)].Dropped()) {
            form = {forms[size_t(at)].start, forms[size_t(at)].end};
        }
        std::vector<TextStretch> places;
        std::vector<wxString> lines;
        // The innermost function the script defines, with what it was passed.
        if (!run->frames.empty()) {
            const ScriptFrame& frame = run->frames.front();
            const long def = run->plan.FormIndex(frame.chunk, frame.datum);
            if (def >= 0 && size_t(def) < forms.size() && !forms[size_t(def)].Dropped()) {
                const TextStretch definition{forms[size_t(def)].start, forms[size_t(def)].end};
                const wxString text = mScriptEditor->GetRange(
                    definition.start, std::min(definition.end, definition.start + 4096));
                const std::string utf8(text.utf8_str());
                const std::string named = NamedArguments(LambdaListOf(utf8), frame);
                places.push_back(definition);
                lines.push_back(LocationLine(
                    PlaceIn(mScriptEditor, definition.start).line,
                    (L"in " + wxString::FromUTF8(frame.name) +
                     (named.empty() ? wxString() : " (" + wxString::FromUTF8(named) + ")"))
                        .ToStdWstring()));
            }
        }
        if (form.start >= 0) {
            places.push_back(form);
            lines.push_back(LocationLine(PlaceIn(mScriptEditor, form.start).line,
                                         L"in the top-level form " + Summary(mScriptEditor, form)));
        }
        if (places.empty()) {
            return;
        }
        for (const TextStretch& place : places) {
            mErrorRanges.Add(place.start, place.end);
        }
        mErrorCount = places.size();
        // The interpreter's error line, the last of the run's that says "error:".
        long errorLine = -1;
        const long last = mOutputView->GetTextLineCount() - 1;
        for (long line = last; line >= 0 && line >= last - 20; --line) {
            const long absolute = AbsoluteLine(line, mOutputLinesDropped);
            if (absolute < run->firstLine || (mOutputLinesDropped > 0 && line == 0)) {
                break;
            }
            if (mOutputView->GetLineText(line).StartsWith("error:")) {
                errorLine = absolute;
                break;
            }
        }
        AddErrorLines(lines, errorLine);
        ShowError(0);
    });
}

void Kettova::AddErrorLines(const std::vector<wxString>& lines, long errorLine) {
    wxString text;
    const long end = mOutputView->GetLastPosition();
    if (end > 0 && mOutputView->GetRange(end - 1, end) != "\n") {
        text += "\n";
    }
    for (const wxString& line : lines) {
        text += line + "\n";
    }
    OutputLog log(mOutputView, &mOutputLinesDropped);
    log.Append(text);
    // The view ends with an empty line; the new lines are the ones before it.
    const long first = mOutputView->GetTextLineCount() - 1 - long(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        mErrorLinks.push_back({AbsoluteLine(first + long(k), mOutputLinesDropped), lines[k], k});
    }
    if (errorLine >= 0) {
        const wxString line = mOutputView->GetLineText(ViewLine(errorLine, mOutputLinesDropped));
        mErrorLinks.push_back({errorLine, line, 0});
    }
}

void Kettova::ShowError(size_t walk) {
    if (walk >= mErrorCount) {
        return;
    }
    const TrackedRanges::Range place = mErrorRanges.Get(walk);
    if (place.Dropped()) {
        return;
    }
    mErrorShown = walk;
    if (!mScriptEditor->GetParent()->IsShown()) {
        ShowPane(mScriptEditor->GetParent(), true);
    }
    mScriptEditor->SetSelection(place.start, place.end);
    mScriptEditor->ShowPosition(place.start);
    mScriptEditor->SetFocus();
    // Its line in the output view in sight, as long as that is still there. Not selected:
    // taking the primary selection there would clear the script's.
    for (const ErrorLink& link : mErrorLinks) {
        const long line = ViewLine(link.line, mOutputLinesDropped);
        if (link.walk == walk && line >= 0 && mOutputView->GetLineText(line) == link.text) {
            mOutputView->ShowPosition(mOutputView->GetLineStart(line));
            break;
        }
    }
}

long Kettova::NextError(int step) const {
    const long count = long(mErrorCount);
    for (long i = 1; i <= count; ++i) {
        const long walk = ((long(mErrorShown) + step * i) % count + count) % count;
        if (!mErrorRanges.Get(size_t(walk)).Dropped()) {
            return walk;
        }
    }
    return -1;
}

void Kettova::OnNextError(wxCommandEvent&) {
    const long walk = NextError(1);
    if (walk >= 0) {
        ShowError(size_t(walk));
    }
}

void Kettova::OnPreviousError(wxCommandEvent&) {
    const long walk = NextError(-1);
    if (walk >= 0) {
        ShowError(size_t(walk));
    }
}

void Kettova::OnUpdateErrorItems(wxUpdateUIEvent& event) {
    event.Enable(NextError(1) >= 0);
}

void Kettova::OnOutputLineChosen(wxCommandEvent& event) {
    const long line = event.GetInt();
    if (mOutputLinesDropped > 0 && line == 0) {
        return;  // the notice of dropped lines
    }
    const long absolute = AbsoluteLine(line, mOutputLinesDropped);
    const wxString text = mOutputView->GetLineText(line);
    for (const ErrorLink& link : mErrorLinks) {
        if (link.line == absolute && link.text == text) {
            ShowError(link.walk);
            return;
        }
    }
}
