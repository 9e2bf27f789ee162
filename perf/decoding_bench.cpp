// Decoding a 5 MB script: the shared decoder against the toolkit's own conversions, in the same
// process. Plain timers; run by hand: build/bin/decoding_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/convauto.h>
#include <wx/init.h>
#include <wx/string.h>

#include "host/text/TextDecoding.h"
#include "perf/BenchSupport.h"

namespace {

// Builds lines of print calls until the text reaches 5 MiB. Each line is numbered by the length so
// far and ended by `end`, and the accented variant puts non-ASCII UTF-8 bytes in every line.
std::string Script(bool accents, const char* end) {
    std::string s;
    while (s.size() < 5u * 1024 * 1024) {
        s += accents ? "(print \"caf\xC3\xA9 \xE2\x82\xAC line " : "(print \"line ";
        s += std::to_string(s.size()) + "\")" + end;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // A bare initializer is enough, since nothing here opens a window.
    wxInitializer init(argc, argv);
    // Every timed decode adds its length to sink, and the exit status depends on it, so the
    // results are used.
    size_t sink = 0;
    std::printf("median ms over 9 runs, 5 MB script; ratio = shared decoder / toolkit\n");
    for (const bool accents : {false, true}) {
        const std::string lf = Script(accents, "\n");
        const double shared = MedianMs([&] {
            std::wstring out;
            DecodeUtf8(lf.data(), lf.size(), out);
            sink += out.size();
        });
        const double toolkit = MedianMs([&] {
            const wxString out = wxString::FromUTF8(lf.data(), lf.size());
            sink += out.length();
        });
        std::printf("%-10s UTF-8 line: DecodeUtf8 %.1f, wxString::FromUTF8 %.1f, ratio %.2f\n",
                    accents ? "accented" : "ASCII", shared, toolkit, shared / toolkit);

        // The same text with CRLF line ends, where handling line ends is part of the work.
        const std::string crlf = Script(accents, "\r\n");
        const double file = MedianMs([&] {
            DecodeReport report;
            const wxString out(DecodeText(crlf.data(), crlf.size(), &report));
            sink += out.length();
        });
        // The toolkit path for comparison: automatic conversion with ISO-8859-1 as the fallback,
        // then two Replace passes that turn CRLF and then lone CR into LF.
        const double oldLoad = MedianMs([&] {
            wxConvAuto conv(wxFONTENCODING_ISO8859_1);
            wxString out(crlf.data(), conv, crlf.size());
            out.Replace("\r\n", "\n");
            out.Replace("\r", "\n");
            sink += out.length();
        });
        std::printf("%-10s CRLF file:  DecodeText %.1f, wxConvAuto + Replace %.1f, ratio %.2f\n",
                    accents ? "accented" : "ASCII", file, oldLoad, file / oldLoad);
    }
    return sink == 0;
}
