#!/usr/bin/env bash
# Fetches Debian's source package SOURCE at VERSION into FOLDER and unpacks it with Debian's
# patches applied; prints the path of the source tree. The machine's apt sources are left as they
# are: the deb-src lines and their package lists live in FOLDER.
# Usage: scripts/windows/debian-source.sh SOURCE VERSION FOLDER
set -euo pipefail
source=$1
version=$2
folder=$3
mkdir -p "$folder/lists/partial" "$folder/src"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$folder/sources.list" <<EOT
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOT
# Fetched as the caller: FOLDER may be where apt's own download user cannot enter.
apt=(apt-get -q -o Dir::Etc::sourcelist="$folder/sources.list" -o Dir::Etc::sourceparts=/dev/null
     -o Dir::State::Lists="$folder/lists" -o APT::Sandbox::User="$(id -un)")
"${apt[@]}" update >/dev/null
(cd "$folder/src" && "${apt[@]}" source --download-only "$source=$version" >/dev/null 2>&1)
tar -xf "$folder"/src/"${source}"_*.orig.tar.* -C "$folder/src"
tar -xf "$folder"/src/"${source}"_*.debian.tar.* -C "$folder/src"
tree=$(find "$folder/src" -mindepth 1 -maxdepth 1 -type d ! -name debian)
grep -v '^#' "$folder/src/debian/patches/series" | while read -r patch; do
    [ -n "$patch" ] && patch -d "$tree" -p1 -s <"$folder/src/debian/patches/$patch"
done
echo "$tree"
