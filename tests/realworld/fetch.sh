#!/usr/bin/env bash
# Fetches real-world PDF files for tests/tools/RealWorldTest.cc: the
# documentation PDFs that some Debian packages ship, plus qpdf transformations
# of each (object streams, linearized, encrypted with AES-128 and with RC4).
# Nothing fetched here is ever committed.
#
# Folder: $QUILLON_REALWORLD_DIR (default build/realworld); the PDFs end up
# flat in its pdf/ subfolder. Packages: $QUILLON_REALWORLD_PACKAGES. Files
# already there are kept, so a second run needs no network.
# The encrypted copies have the user password "u" and the owner password "o".
set -euo pipefail
cd "$(dirname "$0")/../.."

DIR=${QUILLON_REALWORLD_DIR:-build/realworld}
PACKAGES=${QUILLON_REALWORLD_PACKAGES:-"r-doc-pdf octave-doc cups-filters"}
mkdir -p "$DIR/debs" "$DIR/unpacked" "$DIR/pdf"
DIR=$(cd "$DIR" && pwd)

for package in $PACKAGES; do
    if ! compgen -G "$DIR/debs/${package}_*.deb" >/dev/null; then
        (cd "$DIR/debs" && apt-get download "$package") || echo "fetch.sh: could not download $package" >&2
    fi
done
for deb in "$DIR"/debs/*.deb; do
    [ -e "$deb" ] || continue
    dpkg -x "$deb" "$DIR/unpacked"
done

# One flat name per file: the path below the unpacked tree with '/' as '_'.
# A file whose bytes were met already under another name is taken once.
declare -A seen=()
while IFS= read -r -d '' src; do
    sum=$(sha256sum "$src" | cut -d' ' -f1)
    [ -n "${seen[$sum]:-}" ] && continue
    seen[$sum]=1
    rel=${src#"$DIR/unpacked/"}
    base="$DIR/pdf/${rel//\//_}"
    base=${base%.pdf}
    [ -e "$base.pdf" ] || cp "$src" "$base.pdf"
    transform() {  # NAME qpdf-options...
        local out="$base.$1.pdf" status=0
        shift
        [ -e "$out" ] && return 0
        # qpdf exits 3 after warnings about its input; the output is written.
        qpdf "$@" "$base.pdf" "$out.tmp" >/dev/null 2>&1 || status=$?
        if [ "$status" -eq 0 ] || [ "$status" -eq 3 ]; then
            mv "$out.tmp" "$out"
        else
            rm -f "$out.tmp"
            echo "fetch.sh: qpdf $* failed on $base.pdf" >&2
        fi
    }
    transform objstm --object-streams=generate
    transform linearized --linearize
    transform encrypted --encrypt u o 128 --use-aes=y --
    transform encrypted-rc4 --allow-weak-crypto --encrypt u o 128 --
done < <(find "$DIR/unpacked" -type f -name '*.pdf' -print0 | sort -z)
rm -f "$DIR"/pdf/*.tmp
echo "fetch.sh: $(find "$DIR/pdf" -name '*.pdf' | wc -l) PDF files in $DIR/pdf"
