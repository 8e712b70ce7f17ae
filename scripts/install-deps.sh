#!/usr/bin/env bash
# Installs every Debian package that building Quillon and running its tests need.
# Idempotent: when everything is present it prints nothing and exits 0.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache python3
  # locale sources, so a test can make a locale with a decimal comma; time
  # zones, so dates are tested as written in several of them
  locales tzdata
  # test and benchmark frameworks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the whole-process benchmark: peak memory through GNU time, mutool as a peer
  time mupdf-tools
  # PDF library and its oracles
  libpoppler-private-dev libpoppler-dev poppler-utils poppler-data qpdf
  libfreetype-dev libfontconfig-dev zlib1g-dev libdeflate-dev
  img2pdf libtiff-tools
  # crypto, XML, HTTP, code pages
  libssl-dev openssl libpugixml-dev libcurl4-openssl-dev libxml2-utils
  # seal pictures written as GIF, rendered pages as PNG
  libgif-dev libpng-dev
  # gray and CMYK JPEG files the image streams' tests write
  libjpeg-dev
  # fonts for deterministic rendering (base-14 metrics and CJK fallback);
  # the Arabic (DejaVu Sans) and Thai (Loma) of the text tests' fixture
  fonts-urw-base35 fonts-dejavu-core fonts-arphic-uming fonts-tlwg-loma-ttf
  # user interface (offscreen in tests)
  qt6-base-dev libqrencode-dev
  # the bars' pictures: an icon theme with the freedesktop names and the
  # toolkit's SVG icon engine it needs; the toolkit's own texts (standard
  # buttons, file dialogs) in Chinese
  breeze-icon-theme libqt6svg6 qt6-translations-l10n
  # the sample host's JavaScript engine (QJSEngine)
  qt6-declarative-dev
  # print-screen blocking grabs the key over its own X connection; its tests
  # run an X server of their own
  libxcb1-dev xvfb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
