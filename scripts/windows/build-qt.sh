#!/usr/bin/env bash
# Builds Qt for Windows (static, release; Core, Gui, Widgets, Test, the windows and offscreen
# platform plugins) from Debian's source package of the Qt the Linux build uses, with the project's
# mingw-w64 toolchain, and installs it into a cache folder outside the build tree that later runs
# re-use:
#   ~/.cache/kx-qt-windows/<Qt version>-<triplet>-<hash of the options>/
# with ~/.cache/kx-qt-windows/<triplet> pointing at the one the project builds with. The machine's
# apt sources are left as they are: the deb-src lines and their package lists live in a temporary
# folder. Qt's moc, rcc and uic come from the host Qt of the same version (qt6-base-dev-tools).
# Takes 20 to 35 minutes a triplet on two cores; about 100 MB installed, 1.6 GB while building.
# Usage: scripts/windows/build-qt.sh i686-w64-mingw32|x86_64-w64-mingw32 [...]
set -euo pipefail
cd "$(dirname "$0")/../.."
project=$PWD
cache=$HOME/.cache/kx-qt-windows

packages=(qt6-base-dev qt6-base-dev-tools cmake ninja-build perl patch xz-utils
          g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64)
missing=()
for p in "${packages[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "build-qt-windows: installing ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
# Only what the terminals and their tests use; the tarball lacks the bundled wintab (tablet events)
# and iaccessible2, and network, sql and the rest are not needed. Of the widgets, the views,
# dialogs and window parts the terminals do not use are left out too, but for those the windows
# style and Qt's own compatibility code name (main window, tool bar, input dialog, table and tree
# views, tab widget).
options=(-xplatform win32-g++ -static -static-runtime -release -optimize-size
         -no-feature-debug_and_release -nomake tests -nomake examples
         -no-opengl -no-dbus -no-feature-vulkan -no-feature-network -no-feature-sql
         -no-feature-printsupport -no-feature-concurrent -no-feature-xml
         -no-feature-tabletevent -no-feature-direct2d
         -qt-zlib -qt-pcre -qt-freetype -qt-harfbuzz -qt-libpng -no-libjpeg -no-feature-gif
         -no-feature-graphicsview -no-feature-mdiarea -no-feature-dockwidget
         -no-feature-calendarwidget -no-feature-colordialog -no-feature-filedialog
         -no-feature-fontdialog -no-feature-errormessage -no-feature-wizard
         -no-feature-progressdialog -no-feature-fontcombobox -no-feature-columnview
         -no-feature-datawidgetmapper -no-feature-undoview -no-feature-textbrowser
         -no-feature-syntaxhighlighter -no-feature-splashscreen -no-feature-lcdnumber
         -no-feature-dial -no-feature-toolbox -no-feature-keysequenceedit
         -no-feature-commandlinkbutton -no-feature-scroller)

# With direct2d off, Qt 6.4's windows plugin still refers to the DirectWrite font database and
# fails to link: guard its two uses by direct2d too.
guard_directwrite() {
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$1/src/plugins/platforms/windows/qwindowsintegration.cpp"
    [ "$(grep -c 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' \
        "$1/src/plugins/platforms/windows/qwindowsintegration.cpp")" -eq 2 ]
}


# Qt's licence texts, those of the third-party parts built into it, and the source guard, for
# the counter folders (windows/counter-folder.sh).
keep_licences() {
    local source=$1 licences=$2
    mkdir -p "$licences/3rdparty"
    cp "$source"/LICENSES/*.txt "$licences/"
    (cd "$source/src/3rdparty" &&
        find . \( -iname 'LICENSE*' -o -iname 'COPYING*' -o -name qt_attribution.json \) -type f \
            -exec cp --parents {} "$licences/3rdparty/" \;)
    declare -f guard_directwrite >"$licences/source-changes.sh"
    echo "qt6-base $version (Debian's source package, its patches applied)" >"$licences/SOURCE"
}

# An interrupted build leaves its work folder (over 1 GB) and a half-installed prefix behind. Called
# with the triplet's lock held, so no other run is building that triplet: what is not complete is
# left over. Complete prefixes, the ones in use among them, stay.
remove_leftovers() {
    local triplet=$1 folder
    for folder in "$cache/build-$triplet".* "$cache"/*-"$triplet"-*; do
        if [ -d "$folder" ] && [ ! -L "$folder" ] && [ ! -f "$folder/.complete" ]; then
            echo "build-qt-windows: removing $folder, left by an interrupted build"
            rm -rf "$folder"
        fi
    done
}

build_one() {
    local triplet=$1
    local toolchain
    case "$triplet" in
    i686-w64-mingw32) toolchain=$project/cmake/toolchains/i686-w64-mingw32.cmake ;;
    x86_64-w64-mingw32) toolchain=$project/cmake/toolchains/x86_64-w64-mingw32.cmake ;;
    *) echo "build-qt-windows: unknown triplet '$triplet'" >&2; exit 2 ;;
    esac
    local key
    key=$( (printf '%s\n' "${options[@]}"; declare -f guard_directwrite; "$triplet-g++-posix" --version) |
          sha256sum | cut -c1-12)
    local prefix=$cache/$version-$triplet-$key
    mkdir -p "$cache"
    exec 9>"$cache/$triplet.lock"
    flock 9
    remove_leftovers "$triplet"
    if [ ! -f "$prefix/.complete" ]; then
        echo "build-qt-windows: building Qt $version for $triplet into $prefix"
        local work
        work=$(mktemp -d "$cache/build-$triplet.XXXXXX")
        local tree
        tree=$(bash "$project/scripts/windows/debian-source.sh" qt6-base "$version" "$work/source")
        guard_directwrite "$tree"
        rm -rf "$prefix"
        mkdir -p "$work/build"
        (cd "$work/build" && "$tree/configure" -prefix "$prefix" "${options[@]}" \
            -qt-host-path /usr -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DKX_BUILDING_QT=ON \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$work/configure.log" 2>&1) ||
            { tail -40 "$work/configure.log"; exit 1; }
        cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 ||
            { grep -B2 -A20 'FAILED' "$work/build.log" | head -80; exit 1; }
        cmake --install "$work/build" >/dev/null
        keep_licences "$tree" "$prefix/licenses"
        rm -rf "$work"
        touch "$prefix/.complete"
    fi
    ln -sfn "$prefix" "$cache/$triplet"
    flock -u 9
}

[ $# -gt 0 ] || { echo "usage: $0 i686-w64-mingw32|x86_64-w64-mingw32 [...]" >&2; exit 2; }
for triplet in "$@"; do
    build_one "$triplet"
done
