#!/bin/sh
# Puts into OUT what it takes to link the three terminals again with another build of Qt, as the
# LGPL asks of a program linked with Qt statically: the terminals' own object files and static
# libraries, and link.sh with the build's own link commands, in which the Qt the build used is
# $QT and the compiler is $CXX. Their debugging information is left out.
# Usage: relink-kit.sh BUILD QT_PREFIX OUT STRIP
set -euf  # no globbing: link arguments are taken word by word
build=$(cd "$1" && pwd) qt=${2%/} out=$3 strip=$4
here=$(cd "$(dirname "$0")" && pwd)
link_command() {  # the build's command that links dist/PROGRAM.exe: ": && COMPILER ARGS && :"
    ninja -C "$build" -t commands "dist/$1.exe" | tail -n 1 | sed 's/^: && //; s/ && :$//'
}

mkdir -p "$out"
script=$out/link.sh
{
    echo '#!/bin/sh'
    echo '# Links KXNetInfoTerminal.exe, KXNetPayTerminal.exe and KXNetIncTerminal.exe here, with the'
    echo '# static Qt for Windows in $QT (configured as in ../licenses/Qt) and the mingw-w64 g++ in $CXX.'
    echo 'set -eu'
    echo ': "${QT:?set QT to the folder of the Qt to link with}"'
    echo ": \"\${CXX:=$(basename "$(link_command KXNetPayTerminal | cut -d' ' -f1)")}\""
    echo 'cd "$(dirname "$0")"'
} >"$script"

for program in KXNetInfoTerminal KXNetPayTerminal KXNetIncTerminal; do
    line='"$CXX"'
    for word in $(link_command "$program" | cut -d' ' -f2-); do
        case "$word" in
        "$qt"/*) word="\"\$QT${word#"$qt"}\"" ;;
        -Wl,--out-implib,* | -Wl,--major-image-version,* | -Wl,--minor-image-version,*) continue ;;
        dist/*) word=${word#dist/} ;;
        /*) ;;
        -*) ;;
        *)
            # An object file or static library of the build: shipped at the same relative path.
            mkdir -p "$out/$(dirname "$word")"
            cp "$build/$word" "$out/$word"
            "$strip" --strip-debug "$out/$word"
            ;;
        esac
        line="$line $word"
    done
    echo "$line" >>"$script"
done
chmod +x "$script"
cp "$here/counter-folder/relink.txt" "$out/README.txt"
