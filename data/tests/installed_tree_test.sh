#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop user gets: the installed files,
# valid desktop entries and metainfo, and the programs starting from the prefix with an empty home.
# Usage: installed_tree_test.sh BUILD_DIR SOURCE_DATA_DIR
set -euo pipefail
build=$1
data=$2
app=org.example.sorvena.Sorvena
importer=org.example.sorvena.importazione

for tool in Xvfb xdotool desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/sorvena-install.XXXXXX")
xvfb=
program=
cleanup() {
  if [ -n "$program" ]; then kill -KILL "$program" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
share=$prefix/share

echo "== installed files"
programs="Sorvena importazione sorvena-tool sorvena-launcher"
for p in $programs; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p missing or not executable"
done
for f in "$prefix"/bin/*; do
  case ${f##*/} in
    Sorvena | importazione | sorvena-tool | sorvena-launcher) ;;
    *) fail "bin/ holds more than the programs: ${f##*/}" ;;
  esac
done
for f in "$data"/lang/*.lng "$data"/manual/* "$data"/pictures/* "$data"/templates/*; do
  [ -f "$f" ] || continue
  relative=${f#"$data"/}
  cmp -s "$f" "$share/sorvena/$relative" || fail "share/sorvena/$relative differs from the shipped file"
done
for f in applications/$app.desktop applications/$importer.desktop metainfo/$app.metainfo.xml \
  icons/hicolor/scalable/apps/$app.svg doc/sorvena/copyright doc/sorvena/changelog.gz; do
  [ -s "$share/$f" ] || fail "share/$f missing"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/$app.png
  [ -f "$png" ] || fail "$png missing"
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(( (w1 << 24) | (w2 << 16) | (w3 << 8) | w4 ))
  height=$(( (h1 << 24) | (h2 << 16) | (h3 << 8) | h4 ))
  if [ "$width" != "$size" ] || [ "$height" != "$size" ]; then fail "$png is ${width}x${height}"; fi
done
for page in sorvena-tool Sorvena importazione sorvena-launcher; do
  gzip -t "$share/man/man1/$page.1.gz" || fail "man page $page.1.gz"
done
zcat "$share/man/man1/sorvena-tool.1.gz" | grep -q '^\.TH SORVENA-TOOL 1' || fail "sorvena-tool.1 is not a section-1 page"

echo "== validators"
desktop-file-validate "$share/applications/$app.desktop" "$share/applications/$importer.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$app.metainfo.xml" || fail "appstreamcli validate"

echo "== sorvena-tool from the prefix"
tool_env=(env -i "PATH=/usr/bin:/bin" "HOME=$work/toolhome" "TMPDIR=$work" LANG=C.UTF-8)
"${tool_env[@]}" "$prefix/bin/sorvena-tool" newdb "$work" >/dev/null || fail "sorvena-tool newdb"
[ -f "$work/sorvena.mdb" ] || fail "sorvena-tool newdb made no cellar"
"${tool_env[@]}" "$prefix/bin/sorvena-tool" demo "$work/demo" >/dev/null || fail "sorvena-tool demo"
for t in "$data"/templates/*; do
  [ -f "$t" ] || continue
  cmp -s "$t" "$work/demo/${t##*/}" || fail "sorvena-tool demo did not lay out the template ${t##*/}"
done

echo "== the launcher alone"
# A copy of the installed launcher beside a stand-in for the program, which tells where it was started.
fake=$work/fake
mkdir -p "$fake/bin" "$fake/share"
cp "$prefix/bin/sorvena-launcher" "$fake/bin/"
ln -s "$share/sorvena" "$fake/share/sorvena"
for p in Sorvena importazione; do
  # shellcheck disable=SC2016 # $(pwd) is for the stand-in to expand
  printf '#!/bin/sh\necho "%s $(pwd)" > "%s/started-in"\n' "$p" "$work" >"$fake/bin/$p"
  chmod +x "$fake/bin/$p"
done
# launch [NAME=VALUE...] [-- ARGUMENT]: runs the launcher with nothing of this shell's environment.
launch() {
  local environment=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do environment+=("$1"); shift; done
  [ $# -eq 0 ] || shift
  rm -f "$work/started-in"
  env -i "PATH=/usr/bin:/bin" "${environment[@]}" "$fake/bin/sorvena-launcher" "$@"
}
n=0
# environment | expected active language
while IFS='|' read -r environment expected; do
  n=$((n + 1))
  home=$work/launch$n
  mkdir -p "$home"
  # shellcheck disable=SC2086 # the environment column is a list of words
  launch "HOME=$home" $environment || fail "launcher with $environment"
  [ "$(cat "$work/started-in")" = "Sorvena $home/Sorvena" ] || fail "program not started in $home/Sorvena ($environment)"
  cmp -s "$home/Sorvena/language.ini" "$share/sorvena/lang/$expected.lng" ||
    fail "language.ini is not $expected.lng for $environment"
done <<'CASES'
LANG=it_IT.UTF-8|italiano
LANG=de_AT.UTF-8|deutsch
LANG=fr_CA.UTF-8|francais
LANG=en_GB.UTF-8|english
LANG=es_ES.UTF-8|english
LANG=C|english
|english
LANG=it_IT.UTF-8 LC_MESSAGES=de_DE.UTF-8|deutsch
LANG=it_IT.UTF-8 LC_MESSAGES=de_DE.UTF-8 LC_ALL=fr_FR.UTF-8|francais
CASES
# A folder the user already has keeps the files that are there; what is missing is added.
home=$work/launch-kept
mkdir -p "$home/Sorvena/manual"
echo mine >"$home/Sorvena/language.ini"
echo mine >"$home/Sorvena/deutsch.lng"
echo mine >"$home/Sorvena/manual/sorvena_de.html"
launch "HOME=$home" LANG=de_DE.UTF-8 || fail "launcher in an existing folder"
for f in language.ini deutsch.lng manual/sorvena_de.html; do
  [ "$(cat "$home/Sorvena/$f")" = mine ] || fail "the launcher replaced the user's $f"
done
cmp -s "$home/Sorvena/english.lng" "$share/sorvena/lang/english.lng" || fail "a missing language file was not added"
cmp -s "$home/Sorvena/manual/sorvena_en.html" "$share/sorvena/manual/sorvena_en.html" || fail "a missing manual page was not added"
# An upgrade replaces what the launcher delivered earlier and the user left alone; the user's own
# changes stay. The shipped files are a copy here, so that the "upgrade" can change them.
fake_shipped=$work/fake-upgrade
mkdir -p "$fake_shipped/bin" "$fake_shipped/share"
cp "$fake"/bin/* "$fake_shipped/bin/"
cp -R "$share/sorvena" "$fake_shipped/share/sorvena"
home=$work/launch-upgrade
run_upgraded() {
  rm -f "$work/started-in"
  env -i "PATH=/usr/bin:/bin" "HOME=$home" LANG=it_IT.UTF-8 "$fake_shipped/bin/sorvena-launcher"
}
run_upgraded || fail "launcher before the upgrade"
shipped_copy=$fake_shipped/share/sorvena
echo mine >>"$home/Sorvena/deutsch.lng"
echo mine >>"$home/Sorvena/valore.frf"
for f in lang/italiano.lng lang/deutsch.lng lang/english.lng templates/valore.frf templates/cartavini.frf; do
  printf '[NUOVA_CHIAVE]=nuova\r\n' >>"$shipped_copy/$f"
done
run_upgraded || fail "launcher after the upgrade"
for f in lang/italiano.lng lang/english.lng templates/cartavini.frf; do
  cmp -s "$home/Sorvena/${f#*/}" "$shipped_copy/$f" || fail "the upgrade did not refresh ${f#*/}"
done
cmp -s "$home/Sorvena/language.ini" "$shipped_copy/lang/italiano.lng" || fail "the upgrade did not refresh language.ini"
for f in deutsch.lng valore.frf; do
  [ "$(tail -n 1 "$home/Sorvena/$f")" = mine ] || fail "the upgrade replaced the user's $f"
done
# A language file the user changed, active, is theirs too.
echo mine >>"$home/Sorvena/language.ini"
printf '[ALTRA_CHIAVE]=altra\r\n' >>"$shipped_copy/lang/italiano.lng"
run_upgraded || fail "launcher after a second upgrade"
[ "$(tail -n 1 "$home/Sorvena/language.ini")" = mine ] || fail "the upgrade replaced the user's language.ini"
# SORVENA_HOME wins over HOME, and is made with its parents.
launch "HOME=$work/launch-home" "SORVENA_HOME=$work/launch-elsewhere/cellar" LANG=C || fail "launcher with SORVENA_HOME"
[ "$(cat "$work/started-in")" = "Sorvena $work/launch-elsewhere/cellar" ] || fail "program not started in SORVENA_HOME"
# The importer's entry starts it in the cellar folder, which it proposes as the new cellar.
launch "HOME=$work/launch-importer" LANG=C -- importazione || fail "launcher of the importer"
[ "$(cat "$work/started-in")" = "importazione $work/launch-importer/Sorvena" ] || fail "importer not started in the cellar folder"
# Nothing but the two programs is started.
if launch "HOME=$work/launch-other" -- sh 2>/dev/null; then fail "the launcher started another program"; fi
[ ! -e "$work/started-in" ] || fail "the launcher started another program"
[ ! -e "$work/launch-home/Sorvena" ] || fail "the launcher made \$HOME/Sorvena although SORVENA_HOME is set"
# Without any folder to use it stops with a message instead of starting the program somewhere else.
if launch 2>/dev/null; then fail "the launcher went on without HOME"; fi
[ ! -e "$work/started-in" ] || fail "the program was started without HOME"
# A cellar folder that cannot be made stops the launcher too.
touch "$work/launch-file"
if launch "HOME=$work/launch-file" 2>/dev/null; then fail "the launcher went on although the folder cannot be made"; fi
[ ! -e "$work/started-in" ] || fail "the program was started without its folder"

echo "== the programs start from the prefix"
mkdir -m 0700 "$work/run" "$work/tmp"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=:$(head -n1 "$work/display")

# start HOME LANG [NAME=VALUE...] -- PROGRAM: starts a program as from the desktop, with nothing of
# this shell's environment.
start() {
  local home=$1 lang=$2
  shift 2
  local extra=()
  while [ "$1" != -- ]; do extra+=("$1"); shift; done
  shift
  mkdir -p "$home"
  env -i "PATH=/usr/bin:/bin" "HOME=$home" "LANG=$lang" "USER=tester" "DISPLAY=$display" \
    "TMPDIR=$work/tmp" "XDG_RUNTIME_DIR=$work/run" "${extra[@]}" "$@" >>"$work/programs.log" 2>&1 &
  program=$!
}
# window TITLE [EXCEPT_ID]: the id of a shown window with that exact title, waiting up to 60 s.
window() {
  local ids id
  for _ in $(seq 1 300); do
    ids=$(DISPLAY=$display xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)
    for id in $ids; do
      if [ "$id" != "${2:-}" ]; then echo "$id"; return 0; fi
    done
    kill -0 "$program" 2>/dev/null || break
    sleep 0.2
  done
  cat "$work/programs.log" >&2
  return 1
}
# question TITLE: the id of the empty-cellar question, whose caption is the translated program title.
# The report that the folder has no cellar yet, which comes first under the untranslated caption
# "Sorvena", is acknowledged on the way.
question() {
  local id
  for _ in $(seq 1 300); do
    for id in $(DISPLAY=$display xdotool search --onlyvisible --name "^Sorvena\$" 2>/dev/null || true); do
      press "$id" Return
      gone "$id"
    done
    id=$(DISPLAY=$display xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$program" 2>/dev/null || break
    sleep 0.2
  done
  cat "$work/programs.log" >&2
  return 1
}
# gone ID: waits up to 10 s until the window is no longer shown, so no key meant for it reaches the next.
gone() {
  for _ in $(seq 1 50); do
    DISPLAY=$display xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.2
  done
}
press() {
  DISPLAY=$display timeout 10 xdotool windowfocus --sync "$1" key "$2" || true
}
# finish: ends the program as the desktop does at log-out and waits for it.
finish() {
  kill -TERM "$program"
  local status=0
  wait "$program" || status=$?
  program=
  return "$status"
}
# ended: waits up to 30 s for the program to end by itself.
ended() {
  for _ in $(seq 1 150); do
    kill -0 "$program" 2>/dev/null || { wait "$program" || true; program=; return 0; }
    sleep 0.2
  done
  return 1
}

# First start in an empty home, German locale: the cellar folder is laid out and the program asks
# whether to create a cellar, in German; yes makes the cellar and shows the main window.
home=$work/home-de
start "$home" de_DE.UTF-8 -- "$prefix/bin/sorvena-launcher"
question=$(question "Sorvena Keller") || fail "no empty-cellar question on the first start"
cellar=$home/Sorvena
cmp -s "$cellar/language.ini" "$share/sorvena/lang/deutsch.lng" || fail "language.ini is not the German file"
for f in "$share"/sorvena/lang/*.lng; do cmp -s "$f" "$cellar/${f##*/}" || fail "${f##*/} not in the cellar folder"; done
cmp -s "$share/sorvena/manual/sorvena_de.html" "$cellar/manual/sorvena_de.html" || fail "manual not in the cellar folder"
[ ! -e "$cellar/sorvena.mdb" ] || fail "a cellar exists before the answer"
press "$question" Return
window "Sorvena Keller" "$question" >/dev/null || fail "no main window after creating the cellar"
[ -f "$cellar/sorvena.mdb" ] || fail "no cellar created in $cellar"
finish || fail "the program did not end cleanly"

# Second start in the same folder: a language file the user chose stays, and the cellar opens at once.
cp "$share/sorvena/lang/italiano.lng" "$cellar/language.ini"
start "$home" de_DE.UTF-8 -- "$prefix/bin/sorvena-launcher"
window "Cantina Sorvena" >/dev/null || fail "the existing cellar did not open in the user's language"
cmp -s "$cellar/language.ini" "$share/sorvena/lang/italiano.lng" || fail "the launcher replaced language.ini"
finish || fail "the program did not end cleanly"

# SORVENA_HOME names another folder (made with its parents); no leaves the folder without a cellar.
home=$work/home-fr
elsewhere=$work/elsewhere/cave
start "$home" fr_FR.UTF-8 "SORVENA_HOME=$elsewhere" -- "$prefix/bin/sorvena-launcher"
question=$(question "Cave Sorvena") || fail "no empty-cellar question in SORVENA_HOME"
cmp -s "$elsewhere/language.ini" "$share/sorvena/lang/francais.lng" || fail "language.ini is not the French file"
[ ! -e "$home/Sorvena" ] || fail "the launcher made \$HOME/Sorvena although SORVENA_HOME is set"
press "$question" Escape
ended || fail "the program went on after the question was refused"
[ ! -e "$elsewhere/sorvena.mdb" ] || fail "a cellar was created although refused"

# An unknown locale gets English.
home=$work/home-c
start "$home" C -- "$prefix/bin/sorvena-launcher"
question "Sorvena Cellar" >/dev/null || fail "no English question for the C locale"
cmp -s "$home/Sorvena/language.ini" "$share/sorvena/lang/english.lng" || fail "language.ini is not the English file"
finish || true

start "$work/home-importer" it_IT.UTF-8 -- "$prefix/bin/sorvena-launcher" importazione
window "Importazione ver\\.3 >>> ver\\.4" >/dev/null || fail "the importer shows no window"
finish || true

echo "PASS"
