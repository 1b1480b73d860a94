#!/bin/sh
# Makes the folder a Windows counter copies, and a zip of it beside it, from a Windows build:
#   BUILD/KXCounter-NAME/   the three terminals, kxcard.exe, kxaudit.exe, KXPrintIF with its
#                           transports, header and import library, LibaryDir\ with the simulated
#                           reader libraries, PCSC\KXD103.dll, DataBase\KXConF.ini, the Song cut,
#                           the licences, and relink\ (what LGPL-3.0 asks of a static Qt)
#   BUILD/KXCounter-NAME.zip
# The programs and libraries are stripped of their symbols and debugging information.
# Usage: counter-folder.sh BUILD NAME QT_PREFIX STRIP
set -eu
build=$1 name=$2 qt=$3 strip=$4
here=$(cd "$(dirname "$0")" && pwd)
dist=$build/dist
out=$build/KXCounter-$name

rm -rf "$out" "$out.zip"
mkdir -p "$out/LibaryDir" "$out/PCSC" "$out/DataBase" "$out/licenses/Qt"
for file in KXNetInfoTerminal.exe KXNetPayTerminal.exe KXNetIncTerminal.exe kxcard.exe \
    kxaudit.exe KXPrintIF.dll KXPrintIF.lib KXPrintIF.h JsUsbDll.dll JsPrinterDll.dll \
    uming-subset.ttf; do
    cp "$dist/$file" "$out/"
done
cp "$dist"/LibaryDir/KXD10[0-4].dll "$out/LibaryDir/"
cp "$build/sdk/pcscreader/LibaryDir/KXD103.dll" "$out/PCSC/"
cp "$dist/DataBase/KXConF.ini" "$out/DataBase/"
"$strip" --strip-all "$out"/*.exe "$out"/*.dll "$out"/LibaryDir/*.dll "$out"/PCSC/*.dll
cp "$here/counter-folder/LibaryDir.txt" "$out/LibaryDir/README.txt"
cp "$dist/uming-subset.license.txt" "$out/licenses/uming-subset.txt"
cp -r "$qt/licenses/." "$out/licenses/Qt/"
cp "$here/counter-folder/Qt.txt" "$out/licenses/Qt/README.txt"
sh "$here/relink-kit.sh" "$build" "$qt" "$out/relink" "$strip"

(cd "$build" && cmake -E tar cf "KXCounter-$name.zip" --format=zip "KXCounter-$name")
