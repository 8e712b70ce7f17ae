/*
 * Produces the fixture folders that the rendering and page-tree tests share. The embedded Python
 * source writes each PDF by hand, numbering objects from 1 in list order and emitting a matching
 * cross-reference table. generatedFolder runs a generator with a fresh temporary folder appended
 * as its last argument. renderFixtures and pageTreeFixtures each run their generator once, on
 * their first call, through a function-local static, and return the same path after that. A failed
 * run yields an empty path, which callers must check before use.
 */
#include "support/RenderFixtures.h"

#include <memory>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace quillon::test {

// The script needs python3 and reads two font files at fixed system paths, embedding them whole as
// an OpenType font file and a TrueType font file with /Length1.
const char* renderFixtureScript() {
    // pdf() records each object's byte offset before writing it, so every 20-byte xref entry
    // points at "N 0 obj"; three objects give "0 4" with the free entry 0 first. text_doc makes 1
    // the catalog and 2 the page tree, which is filled in after the loop once the kids are known.
    // Objects 3 to 6 are the fonts and their files, and page i is 7+2i with contents 8+2i, so page
    // 2 of text.pdf is object 9. Each benchmark page holds 48 lines, from y 740 down to 82. In
    // hostile.pdf the third page's contents invoke the form, object 4, and the image holds only 64
    // bytes.
    return R"PY(
import os, sys, zlib
out = sys.argv[1]
OTF = '/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf'
TTF = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'

def pdf(path, objs):
    # objs: list of bodies (bytes); object i+1. Catalog is object 1.
    data = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
    offs = []
    for i, body in enumerate(objs):
        offs.append(len(data))
        data += b'%d 0 obj\n' % (i + 1) + body + b'\nendobj\n'
    x = len(data)
    data += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for o in offs:
        data += b'%010d 00000 n \n' % o
    data += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, x)
    open(os.path.join(out, path), 'wb').write(data)

def stream(dict_extra, raw, flate=True):
    body = zlib.compress(raw) if flate else raw
    f = b' /Filter /FlateDecode' if flate else b''
    return b'<< /Length %d%s %s >>\nstream\n' % (len(body), f, dict_extra) + body + b'\nendstream'

def font_objs(first):
    # first: number of the first of four objects: two fonts and their files.
    otf = open(OTF, 'rb').read()
    ttf = open(TTF, 'rb').read()
    return [
        b'<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /Encoding /WinAnsiEncoding'
        b' /FontDescriptor << /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32'
        b' /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700'
        b' /StemV 80 /FontFile3 %d 0 R >> >>' % (first + 2),
        b'<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding'
        b' /FontDescriptor << /Type /FontDescriptor /FontName /DejaVuSans /Flags 32'
        b' /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729'
        b' /StemV 80 /FontFile2 %d 0 R >> >>' % (first + 3),
        stream(b'/Subtype /OpenType', otf),
        stream(b'/Length1 %d' % len(ttf), ttf),
    ]

def text_ops(lines):
    ops = b''
    for font, size, x, y, s in lines:
        ops += b'BT /%s %d Tf %d %d Td (%s) Tj ET\n' % (font, size, x, y, s)
    return ops

def text_doc(path, pages, rotate=None, annots=None):
    n = len(pages)
    # 1 catalog, 2 pages, 3..6 fonts, then per page: page, contents
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', None] + font_objs(3)
    kids = []
    for i, lines in enumerate(pages):
        pnum = 7 + 2 * i
        kids.append(b'%d 0 R' % pnum)
        extra = b''
        if rotate is not None:
            extra += b' /Rotate %d' % rotate
        if annots:
            extra += b' /Annots [' + annots + b']'
        objs.append(b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]'
                    b' /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents %d 0 R%s >>'
                    % (pnum + 1, extra))
        objs.append(stream(b'', text_ops(lines)))
    objs[1] = b'<< /Type /Pages /Kids [' + b' '.join(kids) + b'] /Count %d >>' % n
    pdf(path, objs)

page1 = [
    (b'F1', 24, 72, 720, b'Quillon rendering fixture'),
    (b'F1', 12, 72, 680, b'The quick brown fox jumps'),
    (b'F1', 12, 72, 664, b'over the lazy dog again'),
    (b'F2', 12, 72, 648, b'Pack my box with five dozen'),
    (b'F2', 12, 330, 680, b'Right column first line'),
    (b'F2', 12, 330, 664, b'Right column second line'),
    (b'F1', 10, 72, 100, b'Footer text at the bottom'),
]
page2 = [
    (b'F2', 18, 72, 700, b'Second page heading'),
    (b'F1', 12, 72, 660, b'Sphinx of black quartz'),
    (b'F1', 12, 72, 644, b'judge my vow'),
]
text_doc('text.pdf', [page1, page2])
text_doc('rotated.pdf', [page2], rotate=90)
bench_page = [(b'F1', 11, 72, 740 - 14 * k, b'Line %d of a page of the benchmark' % k) for k in range(48)]
text_doc('pages50.pdf', [bench_page] * 50)
text_doc('pages100.pdf', [bench_page] * 100)

# One URI link on an otherwise plain page.
objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>',
        b'<< /Type /Annot /Subtype /Link /Rect [72 72 200 100] /Border [0 0 0]'
        b' /A << /S /URI /URI (http://127.0.0.1:9/never) >> >>']
pdf('link.pdf', objs)

# Hostile pages: a form that draws itself, an image that claims to be huge,
# a page of 200 x 200 inches.
objs = [b'<< /Type /Catalog /Pages 2 0 R >>',
        b'<< /Type /Pages /Kids [3 0 R 5 0 R 8 0 R] /Count 3 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]'
        b' /Resources << /XObject << /X0 4 0 R >> >> /Contents 10 0 R >>',
        stream(b'/Type /XObject /Subtype /Form /BBox [0 0 200 200]'
               b' /Resources << /XObject << /X0 4 0 R >> >>', b'0 0 1 rg 10 10 50 50 re f /X0 Do', False),
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]'
        b' /Resources << /XObject << /Im 6 0 R >> >> /Contents 7 0 R >>',
        stream(b'/Type /XObject /Subtype /Image /Width 100000 /Height 100000'
               b' /ColorSpace /DeviceRGB /BitsPerComponent 8', b'\x00' * 64, False),
        stream(b'', b'q 200 0 0 200 0 0 cm /Im Do Q', False),
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Contents 9 0 R >>',
        stream(b'', b'1 0 0 rg 0 0 100 100 re f', False),
        stream(b'', b'/X0 Do', False)]
pdf('hostile.pdf', objs)
)PY";
}

namespace {

// A fresh folder that lives as long as the process, filled by a generator
// run with the folder as its last argument; empty when the generator fails.
std::filesystem::path generatedFolder(std::vector<std::string> argv) {
    // The folders are kept in a static vector, so each one lasts until the process ends, even when
    // its generator failed and the caller got an empty path back.
    static std::vector<std::unique_ptr<TempDir>> holders;
    holders.push_back(std::make_unique<TempDir>());
    const std::filesystem::path d = holders.back()->path();
    // The folder goes last. With "-c" Python puts "-c" in sys.argv[0], so the folder is
    // sys.argv[1], as the script expects.
    argv.push_back(d.string());
    // Only exit code 0 counts as success; the command's output is not looked at.
    return runCommand(argv).exitCode == 0 ? d : std::filesystem::path();
}

}  // namespace

const std::filesystem::path& renderFixtures() {
    // Initialised on the first call only; later calls return the same path without rerunning
    // Python, even when the first run failed.
    static const std::filesystem::path dir =
        generatedFolder({"python3", "-c", renderFixtureScript()});
    return dir;
}

const std::filesystem::path& pageTreeFixtures() {
    // The generator is read from the source tree through sourceDir(), not from the build folder.
    static const std::filesystem::path dir = generatedFolder(
        {"python3", (sourceDir() / "tests/fixtures/make_page_tree_fixtures.py").string()});
    return dir;
}

}  // namespace quillon::test
