// Pages per second rendering a 50-page text document at zoom 100 and 200,
// ours (through the bytes bridge) against pdftoppm at the same dpi, in one
// run each; the counters give both rates and their ratio (ours / theirs).
// Build in Release for meaningful numbers.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/poppler/BridgedFile.h"
#include "document/poppler/PageRasteriser.h"
#include "document/poppler/PopplerDocument.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 50;

// 50 pages of 48 text lines in an embedded OpenType face.
const char* kScript = R"PY(
import sys, zlib
out = sys.argv[1]
otf = open('/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf', 'rb').read()
def stream(extra, raw):
    z = zlib.compress(raw)
    return b'<< /Length %d /Filter /FlateDecode %s >>\nstream\n' % (len(z), extra) + z + b'\nendstream'
objs = [b'<< /Type /Catalog /Pages 2 0 R >>', None,
        b'<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /Encoding /WinAnsiEncoding'
        b' /FontDescriptor << /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32'
        b' /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 900 /Descent -200'
        b' /CapHeight 700 /StemV 80 /FontFile3 4 0 R >> >>',
        stream(b'/Subtype /OpenType', otf)]
kids = []
for p in range(50):
    n = len(objs) + 1
    kids.append(b'%d 0 R' % n)
    ops = b''.join(b'BT /F1 11 Tf 72 %d Td (Page %d line %d: the quick brown fox jumps over the lazy dog) Tj ET\n'
                   % (740 - 14 * k, p + 1, k) for k in range(48))
    objs.append(b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]'
                b' /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>' % (n + 1))
    objs.append(stream(b'', ops))
objs[1] = b'<< /Type /Pages /Kids [' + b' '.join(kids) + b'] /Count 50 >>'
data = bytearray(b'%PDF-1.7\n')
offs = []
for i, body in enumerate(objs):
    offs.append(len(data))
    data += b'%d 0 obj\n' % (i + 1) + body + b'\nendobj\n'
x = len(data)
data += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
data += b''.join(b'%010d 00000 n \n' % o for o in offs)
data += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, x)
open(out, 'wb').write(data)
)PY";

int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Fixture {
    fs::path dir;
    fs::path pdf;
    Fixture() {
        char tmpl[] = "/tmp/quillon-render-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        pdf = dir / "pages50.pdf";
        if (run({"python3", "-c", kScript, pdf.string()}) != 0) pdf.clear();
    }
    ~Fixture() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

const Fixture& fixture() {
    static Fixture f;
    return f;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_RenderAgainstPdftoppm(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    const Fixture& f = fixture();
    if (f.pdf.empty()) {
        state.SkipWithError("the document could not be made");
        return;
    }
    const int dpi = static_cast<int>(zoom * 72 / 100);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Ours: open, then every page, as the viewer would.
        auto t0 = std::chrono::steady_clock::now();
        {
            quillon::BridgedFile file;
            if (!file.open(f.pdf.string())) {
                state.SkipWithError("cannot open");
                return;
            }
            quillon::PageRasteriser r(file.bridge());
            for (int p = 1; p <= kPages; ++p) {
                std::unique_ptr<quillon::RenderedBitmap> bmp(
                    r.render(p, zoom, 0, nullptr, nullptr, nullptr));
                benchmark::DoNotOptimize(bmp.get());
            }
        }
        ours = seconds(std::chrono::steady_clock::now() - t0);
        // Theirs: one process for all pages, written to the temporary folder.
        t0 = std::chrono::steady_clock::now();
        const int rc = run(
            {"pdftoppm", "-r", std::to_string(dpi), f.pdf.string(), (f.dir / "oracle").string()});
        theirs = seconds(std::chrono::steady_clock::now() - t0);
        if (rc != 0) state.SkipWithError("pdftoppm failed");
    }
    state.counters["ours_pages_per_s"] = kPages / ours;
    state.counters["pdftoppm_pages_per_s"] = kPages / theirs;
    state.counters["ratio"] = theirs / ours;  // above 1: we are faster
}

BENCHMARK(BM_RenderAgainstPdftoppm)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
