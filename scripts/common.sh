# Shared by scripts/run and scripts/test: sourced, not run.

KANAPIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages kanapix needs to build, test and run.
KANAPIX_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  qt6-base-dev libfreetype-dev libfontconfig-dev libpng-dev
  qt6-translations-l10n
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk fonts-dejavu-core
  xvfb xauth gettext
)

# What the tests add: the Japanese locale our users run (with the C library's
# Japanese messages, which kanapix-render's lines quote), a CJK face that
# sorts before the Japanese ones (as it does on many desktops), and what a
# screen reader reads the window through (a private D-Bus session, the
# accessibility bus and its Python bindings).
KANAPIX_TEST_PACKAGES=(locales libc-l10n fonts-droid-fallback bash-completion dbus at-spi2-core python3-pyatspi)

# What the web build (scripts/web) and its tests in a headless browser add.
# npm comes with some node packages (NodeSource's) and on its own with Debian's.
KANAPIX_WEB_PACKAGES=(emscripten chromium chromium-driver python3-selenium python3-pil)
command -v npm >/dev/null || KANAPIX_WEB_PACKAGES+=(npm)

# Installs whatever of the given packages is missing, with apt.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "kanapix: installing ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Generates the given locales (ja_JP.UTF-8, ...) where the system lacks them.
ensure_locales() {
  local name
  for name in "$@"; do
    local short=${name/.UTF-8/.utf8}
    locale -a 2>/dev/null | grep -qx "$short" && continue
    echo "kanapix: generating the locale $name" >&2
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" localedef -i "${name%%.*}" -f UTF-8 "$name"
  done
}

# Configures and builds into the given folder; extra arguments go to cmake.
build_kanapix() {
  local dir=$1
  shift
  cmake -S "$KANAPIX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -- -j"$(nproc)"
}
