#!/bin/bash
# Makes the Debian package with cpack into a temporary folder, then checks it as apt would see it:
# the files a desktop needs and nothing else, the description and the dependencies, the copyright
# and changelog, the validators of the desktop entry and the AppStream metainfo on the files as
# installed, and lintian when it is installed.
set -u
build=${VURO_BUILD_DIR:?the build folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not make the package"
    exit 1
fi
debs=("$work"/out/vuro_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single vuro_*.deb"; exit 1; }
deb=${debs[0]}

# Regular files only, as paths.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/files"
expected="./usr/bin/vuro
./usr/libexec/vuro/vuro-player
./usr/share/applications/vuro.desktop
./usr/share/doc/vuro/changelog.Debian.gz
./usr/share/doc/vuro/copyright
./usr/share/icons/hicolor/256x256/apps/vuro.png
./usr/share/icons/hicolor/256x256@2/apps/vuro.png
./usr/share/icons/hicolor/48x48/apps/vuro.png
./usr/share/icons/hicolor/48x48@2/apps/vuro.png
./usr/share/man/man1/vuro.1.gz
./usr/share/metainfo/io.github.vuro.metainfo.xml
./usr/share/vuro/translations/vuro_en.qm"
if ! diff -u <(echo "$expected") "$work/files"; then fail "the package's files differ (above)"; fi

control() { dpkg-deb -f "$deb" "$1"; }
[ "$(control Package)" = vuro ] || fail "package name '$(control Package)'"
[ "$(control Version)" = 0.26-1 ] || fail "version '$(control Version)'"
depends=$(control Depends)
for need in libqt6widgets6 libmpv2 libpulse0 libjpeg62-turbo libfluidsynth3 libsmbclient \
    "timgm6mb-soundfont | sf2-soundfont-gm" "fonts-noto-cjk | fonts-wqy-microhei"; do
    [[ ", $depends," == *", $need"[\ ,]* ]] || fail "Depends lacks '$need': $depends"
done
recommends=$(control Recommends) suggests=$(control Suggests)
[[ ", $recommends," == *", qt6-wayland,"* ]] || fail "Recommends lacks qt6-wayland"
# Samba is a server that only broadcasting needs: suggested, never pulled in by a plain install.
[[ ", $suggests," == *", samba,"* ]] || fail "Suggests lacks samba: $suggests"
[[ ", $depends, $recommends," != *", samba"[\ ,]* ]] || fail "samba is more than suggested"

# The description as apt shows it: a summary line, then the long text, with no CMake list
# separators at the start of its lines, and saying what broadcasting needs.
description=$(control Description)
if grep -n '^ *;' <<<"$description"; then fail "description lines begin with ';' (above)"; fi
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "the description has no long text: $description"
grep -qi 'samba' <<<"$(tail -n +2 <<<"$description")" || fail "the description does not name Samba"
if awk 'length > 80' <<<"$description" | grep .; then fail "description lines over 80 columns"; fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/vuro.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=vuro %F' "$root/usr/share/applications/vuro.desktop" || fail "Exec is not 'vuro %F'"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/io.github.vuro.metainfo.xml" ||
    fail "appstreamcli validate --pedantic"
# The name in both languages: English for everyone, the design's name for Chinese readers.
entry="$root/usr/share/applications/vuro.desktop"
for line in 'Name=VURO Media Player' 'Name[zh_CN]=VURO媒体播放器' 'Name[zh_TW]=VURO媒体播放器'; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
done
# The English catalogue lies where the installed program looks for it, beside its bin folder.
[ "$(head -c 8 "$root/usr/share/vuro/translations/vuro_en.qm" | od -An -tx1 | tr -d ' ')" = \
    3cb86418caef9c95 ] || fail "no English catalogue in usr/share/vuro/translations"
grep -q '<release version="0.26"' "$root/usr/share/metainfo/io.github.vuro.metainfo.xml" ||
    fail "the metainfo names no release 0.26"

doc="$root/usr/share/doc/vuro"
grep -q '^Copyright: .*VURO' "$doc/copyright" || fail "the copyright file names no copyright holder"
gzip -t "$doc/changelog.Debian.gz" || fail "changelog.Debian.gz is no gzip file"
changes=$(gzip -dc "$doc/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version 2>&1)
[ "$changes" = "$(control Version)" ] || fail "the changelog's last version is '$changes', not the package's"

if command -v lintian >/dev/null; then
    # Errors fail the test; warnings are shown for the record.
    lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors (above)"
else
    echo "lintian is not installed: skipped"
fi

for icon in 48x48:48 48x48@2:96 256x256:256 256x256@2:512; do
    folder=${icon%%:*} side=${icon##*:}
    file "$root/usr/share/icons/hicolor/$folder/apps/vuro.png" | grep -q "PNG image data, $side x $side" ||
        fail "icon in $folder is not $side x $side"
done
for program in usr/bin/vuro usr/libexec/vuro/vuro-player; do
    readelf -h "$root/$program" | grep -q 'Type: *DYN\|Type: *EXEC' || fail "$program is no program"
done
# vuro hands files to a running player before anything a window needs is loaded.
if readelf -d "$root/usr/bin/vuro" | grep -E 'NEEDED.*(Qt6Gui|Qt6Widgets|libmpv)'; then
    fail "usr/bin/vuro loads what only the player's window needs"
fi
[ "$("$root/usr/bin/vuro" --version)" = "vuro 0.26" ] || fail "usr/bin/vuro --version"
# It finds the player where the package put it: with no display platform to be had, the player
# itself is what gives up, and says so.
QT_QPA_PLATFORM=vuro-none DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus \
    timeout 30 "$root/usr/bin/vuro" --new-instance >/dev/null 2>"$work/start.err" || true
grep -q 'platform plugin' "$work/start.err" ||
    fail "usr/bin/vuro did not start the packaged player: $(head -3 "$work/start.err")"

[ $failures -eq 0 ] && echo "package checked: $(basename "$deb")"
exit $((failures > 0))
