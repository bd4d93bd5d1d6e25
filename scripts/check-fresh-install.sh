#!/usr/bin/env bash
# The release check of the Debian package: what a user of a fresh Debian 12 (bookworm) gets from
# `apt-get install ./tabvista_<version>_<arch>.deb`. It builds the package (scripts/package.sh),
# makes a minimal Debian 12 with debootstrap from this machine's Debian mirror, installs the
# package there with apt, which must bring every dependency from the archive, and checks inside
# that system what an installed program must do: its files in place and valid, --version and
# --help, the man pages, the headless driver importing and exporting a Shift_JIS file byte for
# byte, and the desktop program's start screen in a real window, of which it keeps a screenshot
# (build/fresh-install-start-screen.png) to look at.
#
# It runs as root (debootstrap, chroot and mounts) and downloads a few hundred MB the first time.
# The debootstrapped system is kept in build/fresh-debian/base (complete once its marker file is
# there) and every run copies it anew, so each run installs into a pristine system; the packages
# downloaded are kept too, so a second run downloads only the package lists.
#   scripts/check-fresh-install.sh          # reuses a complete base system
#   scripts/check-fresh-install.sh --clean  # starts over with a new one
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/installed-checks.sh

clean=0
for arg in "$@"; do
  case "$arg" in
  --clean) clean=1 ;;
  -h | --help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "check-fresh-install: unknown option $arg (only --clean)" >&2
    exit 2
    ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "check-fresh-install: debootstrap, chroot and mount need root: run it with sudo" >&2
  exit 2
fi

started=$SECONDS
work="$(pwd)/build/fresh-debian"
base="$work/base"
marker="$work/base.complete"
root="$work/root"
archives="$work/archives"
logs="$work/logs"
shot="$(pwd)/build/fresh-install-start-screen.png"
suite=bookworm
arch="$(dpkg --print-architecture)"
# The user the programs run as: a desktop user is not root.
user=tabvista-user
uid=1000
# What the check writes inside the fresh system, and the programs' environment there: nothing of
# this machine's own (its display, its session bus, its paths) leaks in.
scratch=/tmp/fresh-check
user_env=(env -i "HOME=/home/$user" "USER=$user" "LOGNAME=$user" "LANG=C.UTF-8"
  "PATH=/usr/local/bin:/usr/bin:/bin" "XDG_RUNTIME_DIR=$scratch/runtime")
root_env=(env -i "HOME=/root" "LANG=C.UTF-8" "DEBIAN_FRONTEND=noninteractive"
  "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin")

failures=0
pass() { echo "PASS: $*"; }
failed() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
die() {
  echo "check-fresh-install: $*" >&2
  exit 1
}
phase() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - started)); }
# /proc/self/mountinfo escapes blanks and backslashes: with one in the path, a mount under it
# could go unseen, and a removal reach through it.
[[ "$work" != *[[:space:]\\]* ]] || die "the project's path holds a blank or a backslash: $work"

# ---- Mounts, always undone -------------------------------------------------------------------
mount_in_root() { # mount_in_root TARGET MOUNT-ARGUMENTS...
  mkdir -p "$root$1"
  mount "${@:2}" "$root$1"
  # Nothing mounted below it may reach this machine's own tree.
  mount --make-private "$root$1"
}
# The mount points at or under a folder, deepest first.
mounts_under() {
  local dir
  dir="$(realpath -m "$1")"
  awk -v dir="$dir" '$5 == dir || index($5, dir "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
# Every process still running inside a system under the folder (an X server, a session bus, the
# program) was started by this check: it is ended before the mounts under it go.
end_processes_in() {
  local dir pid signal process_root
  dir="$(realpath -m "$1")"
  for signal in TERM KILL; do
    local left=0
    for pid in /proc/[0-9]*; do
      process_root="$(readlink "$pid/root" 2>/dev/null || true)"
      if [[ "$process_root" == "$dir" || "$process_root" == "$dir/"* ]]; then
        kill "-$signal" "${pid#/proc/}" 2>/dev/null && left=1
      fi
    done
    [ "$left" -eq 1 ] || return 0
    sleep 1
  done
}
unmount_all() {
  local dir="$1" point
  end_processes_in "$dir"
  for point in $(mounts_under "$dir"); do
    umount "$point" 2>/dev/null || umount -l "$point" || true
  done
}
# Whatever is mounted under the check's folder goes, the fresh system's /proc, /sys and /dev and
# what an interrupted debootstrap left alike.
# Only the run that holds the lock touches them. What the traps say goes to the standard error
# the check was started with (8), even when a signal comes while a step's output goes to its log.
exec 8>&2
locked=0
cleanup() {
  local status=$?
  # A second signal must not cut the unmounting short.
  trap '' INT TERM HUP
  [ "$locked" -eq 1 ] || exit "$status"
  unmount_all "$work"
  if [ -n "$(mounts_under "$work")" ]; then
    echo "check-fresh-install: still mounted: $(mounts_under "$work" | tr '\n' ' ')" >&8
    status=1
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'echo "check-fresh-install: interrupted" >&8; exit 130' INT
trap 'echo "check-fresh-install: terminated" >&8; exit 143' TERM
trap 'echo "check-fresh-install: hung up" >&8; exit 129' HUP

mkdir -p "$work" "$logs" "$archives"
# One run at a time: two would share the base system and the copy.
exec 9>"$work/lock"
flock -n 9 || die "another run holds $work/lock"
locked=1
# A run that was killed outright (its trap never ran) may have left mounts behind: they go before
# anything under them is removed, and a removal never reaches through a mount.
unmount_all "$work"
[ -z "$(mounts_under "$work")" ] || die "cannot unmount $(mounts_under "$work" | tr '\n' ' ')"

# ---- The package ------------------------------------------------------------------------------
phase "Building the package"
scripts/package.sh >"$logs/package.log" 2>&1 || {
  tail -n 30 "$logs/package.log" >&2
  die "scripts/package.sh failed (log: $logs/package.log)"
}
deb="$(ls build/tabvista_"${tabvista_version}"_"$arch".deb)"
echo "$deb"

# ---- The fresh Debian 12 ----------------------------------------------------------------------
# This machine's Debian sites for the release, its updates and its security updates, as apt here
# reaches them: a fresh install's sources.list names the same three.
site_of() {
  apt-get indextargets --format '$(SITE)' "Release: $1" 'Identifier: Packages' 2>/dev/null | awk 'NR == 1'
}
mirror="$(site_of "$suite")"
security="$(site_of "$suite-security")"
[ -n "$mirror" ] || die "this machine's apt sources name no Debian mirror for $suite"

if [ "$clean" -eq 1 ]; then
  phase "Removing the old base system (--clean)"
  rm -rf --one-file-system "$base" "$marker" "$root" "$archives"
  mkdir -p "$archives"
fi
if [ -f "$marker" ] && [ -d "$base" ]; then
  phase "Reusing the base system of $(cat "$marker")"
else
  phase "debootstrap --variant=minbase $suite from $mirror"
  rm -rf --one-file-system "$base" "$marker"
  debootstrap --variant=minbase --arch="$arch" "$suite" "$base" "$mirror" >"$logs/debootstrap.log" 2>&1 || {
    tail -n 30 "$logs/debootstrap.log" >&2
    die "debootstrap failed (log: $logs/debootstrap.log)"
  }
  {
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    if [ -n "$security" ]; then echo "deb $security $suite-security main"; fi
  } >"$base/etc/apt/sources.list"
  # Services that packages would start stay stopped: nothing runs in the system between checks.
  printf '#!/bin/sh\nexit 101\n' >"$base/usr/sbin/policy-rc.d"
  chmod 755 "$base/usr/sbin/policy-rc.d"
  chroot "$base" useradd --create-home --uid "$uid" --user-group --shell /bin/bash "$user"
  echo "$suite ($arch) from $mirror, made $(date -u +%Y-%m-%dT%H:%MZ)" >"$marker"
fi

phase "Copying the base system into $root"
rm -rf --one-file-system "$root"
cp -a "$base" "$root"
# The copy serves one run and the next one replaces it: dpkg need not wait for every file it
# unpacks to reach the disk, which would take much of the check's time.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/check-fresh-install"
# apt reaches the mirror as this machine does.
rm -f "$root/etc/resolv.conf"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_in_root /proc -t proc proc
mount_in_root /sys --bind /sys
mount -o remount,bind,ro "$root/sys"
mount_in_root /dev --bind /dev
mount_in_root /dev/pts --bind /dev/pts
mount_in_root /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
# The packages apt downloads are kept for the next run.
mount_in_root /var/cache/apt/archives --bind "$archives"

in_root() { chroot "$root" "${root_env[@]}" "$@"; }
as_user() { chroot --userspec="$uid:$uid" "$root" "${user_env[@]}" "$@"; }
installed_packages() { in_root dpkg-query -W -f '${binary:Package}\n' | sort; }

install -d -m 1777 "$root$scratch"
install -d -m 700 -o "$uid" -g "$uid" "$root$scratch/runtime"
# The X server's socket folder, as the system's boot makes it.
install -d -m 1777 "$root/tmp/.X11-unix"

phase "apt-get update"
in_root apt-get update >"$logs/apt-update.log" 2>&1 || {
  tail -n 30 "$logs/apt-update.log" >&2
  die "apt-get update failed in the fresh system (log: $logs/apt-update.log)"
}

# ---- Installing the package -------------------------------------------------------------------
phase "apt-get install -y --no-install-recommends ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
installed_packages >"$logs/packages-before.txt"
# Without the recommended packages: what the program needs must be among its dependencies, since
# minimal systems and many users install without them.
if chroot "$root" "${root_env[@]}" sh -c \
  "cd /tmp && apt-get install -y --no-install-recommends ./$(basename "$deb")" \
  >"$logs/apt-install.log" 2>&1; then
  pass "apt installed the package and every dependency from the archive"
else
  tail -n 30 "$logs/apt-install.log"
  failed "apt-get install ./$(basename "$deb") (the package's dependencies; log: $logs/apt-install.log)"
  exit 1
fi
installed_packages >"$logs/packages-package.txt"
grep -E '^(Need to get|After this operation)' "$logs/apt-install.log" || true
echo "packages added: $(comm -13 "$logs/packages-before.txt" "$logs/packages-package.txt" | wc -l)"
echo "Depends: $(in_root dpkg-query -W -f '${Depends}' tabvista)"
echo "Recommends: $(in_root dpkg-query -W -f '${Recommends}' tabvista)"
echo "Installed-Size: $(in_root dpkg-query -W -f '${Installed-Size}' tabvista) KiB"

# ---- What the package alone gives: checked before any test tool is installed -----------------
phase "The installed files"
packaged="$(in_root dpkg-query -L tabvista | while read -r path; do
  if [ -f "$root$path" ] && [ ! -L "$root$path" ]; then echo "${path#/usr/}"; fi
done | sort)"
if [ "$packaged" = "$(installed_files)" ]; then
  pass "the package holds exactly the installed files, under /usr"
else
  failed "the package's files differ from the expected ones:
$(diff <(installed_files) <(echo "$packaged") || true)"
fi
for file in bin/tabvista bin/tabvista-headless; do
  if [ "$(as_user sh -c "command -v ${file#bin/}")" = "/usr/$file" ]; then
    pass "${file#bin/} is on the user's PATH"
  else
    failed "${file#bin/} is not found on PATH"
  fi
done
# The validators are this machine's, run on the files in the fresh system as they lie.
if out="$(installed_data_valid "$root/usr" 2>&1)"; then
  pass "desktop entry, AppStream metainfo, icon (SVG and 256 px PNG) and man pages valid and in place"
else
  failed "the desktop's files: $out"
fi

phase "The programs' answers"
run_installed() { as_user "$@"; }
if out="$(installed_programs_answer 2>&1)"; then
  pass "tabvista and tabvista-headless: --version ($tabvista_version), --help, a wrong option (2), no display (1)"
else
  failed "the programs' answers: $out"
fi
for program in tabvista tabvista-headless; do
  missing="$(in_root ldd "/usr/bin/$program" | grep 'not found' || true)"
  if [ -z "$missing" ]; then
    pass "$program finds every library it is linked against"
  else
    failed "$program lacks libraries: $missing"
  fi
done

phase "tabvista-headless: a Shift_JIS file imported and exported"
# Japanese text, a value that must be quoted, half-width katakana, and ソ and 表, whose second byte
# in Shift_JIS is a backslash. Exported in Shift_JIS with CR LF and only the quotes required, the
# sheet is the file byte for byte.
printf '名前,数量,備考\r\n東京,3,"1,200円"\r\n大阪,12,ｶﾀｶﾅ\r\nソフト,7,表示\r\n' |
  iconv -f UTF-8 -t SHIFT_JIS >"$root$scratch/sales.csv"
if out="$(python3 - "$scratch/sales.csv" "$scratch/export.csv" chroot --userspec="$uid:$uid" "$root" \
  "${user_env[@]}" tabvista-headless 2>&1 <<'EOF'
# Drives tabvista-headless by its request lines: opens the file, waits for the sheet, exports it
# in Shift_JIS and waits until it is written; each step has a deadline.
import json, queue, subprocess, sys, threading, time

source, target, command = sys.argv[1], sys.argv[2], sys.argv[3:]
child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
lines = queue.Queue()
threading.Thread(target=lambda: [lines.put(l) for l in child.stdout] + [lines.put(None)], daemon=True).start()

def send(request):
    child.stdin.write(json.dumps(request, ensure_ascii=False) + "\n")
    child.stdin.flush()

def until(what, done, seconds=60):
    """Reads output lines until done(answer, events) gives a value."""
    deadline = time.monotonic() + seconds
    seen = []
    while True:
        try:
            line = lines.get(timeout=max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            sys.exit(f"timed out waiting for {what}; seen: {seen}")
        if line is None:
            sys.exit(f"tabvista-headless ended while waiting for {what}; seen: {seen}")
        message = json.loads(line)
        seen.append(message)
        if message.get("event") == "emit-error" or "err" in message:
            sys.exit(f"{what}: {message}")
        value = done(seen)
        if value is not None:
            return value

def answer(seen, id):
    return next((m["ok"] for m in seen if m.get("id") == id and "ok" in m), None)

def event(seen, name):
    return next((m for m in seen if m.get("event") == name), None)

send({"id": 1, "cmd": "invoke_open", "args": {"file": source}})
table = until("the sheet", lambda seen: answer(seen, 1) if event(seen, "emit-open") else None)
report = None
send({"id": 2, "cmd": "invoke_export", "args": {
    "filename": target, "table": table, "columns": ["col_1", "col_2", "col_3"],
    "limit": 0, "offset": 0, "all": True, "encoding": "Shift_JIS", "quoteMode": "required"}})
until("the export", lambda seen: True if event(seen, "emit-finish") and any(m.get("id") == 2 for m in seen) else None)
child.stdin.close()
status = child.wait(timeout=30)
if status != 0:
    sys.exit(f"tabvista-headless exited {status}")
print(f"sheet {table} exported")
EOF
)"; then
  if cmp -s "$root$scratch/sales.csv" "$root$scratch/export.csv"; then
    pass "tabvista-headless imported a Shift_JIS CSV and exported it back byte for byte ($out)"
  else
    failed "the Shift_JIS export differs from the file read:
$(cmp -l "$root$scratch/sales.csv" "$root$scratch/export.csv" 2>&1 | head -n 5)"
  fi
else
  failed "tabvista-headless: $out"
fi

# The page names its own fonts, which fontconfig resolves to what is installed: without a font
# for Japanese text every label shows as boxes.
phase "Fonts for Japanese text"
if ! as_user sh -c 'command -v fc-list' >/dev/null; then
  failed "fc-list is not installed: the fonts for Japanese text cannot be listed"
elif fonts="$(as_user fc-list :lang=ja family | sort -u | tr '\n' ';')" && [ -n "$fonts" ]; then
  pass "fonts for Japanese text: $fonts"
else
  failed "no font for Japanese text is installed: the window shows boxes"
fi

# ---- The desktop program in a real window -----------------------------------------------------
# The display, its session bus, a screenshot tool and man-db are the test's own harness, which a
# user's desktop already has: they come after every check of the package alone.
phase "The test's harness: xvfb, dbus, xdotool, imagemagick, man-db"
if in_root apt-get install -y --no-install-recommends xvfb xauth dbus xdotool imagemagick man-db \
  >"$logs/harness.log" 2>&1; then
  installed_packages >"$logs/packages-harness.txt"
  echo "packages added for the harness: $(comm -13 "$logs/packages-package.txt" "$logs/packages-harness.txt" | wc -l)"
else
  tail -n 30 "$logs/harness.log"
  die "installing the test's harness failed (log: $logs/harness.log)"
fi

if [ "$(as_user man -w tabvista 2>/dev/null)" = /usr/share/man/man1/tabvista.1 ]; then
  pass "man -w tabvista finds /usr/share/man/man1/tabvista.1"
else
  failed "man -w tabvista does not find the man page"
fi

phase "The desktop program under xvfb-run"
# The X server's socket is in this machine's abstract namespace, which the fresh system shares:
# its display number must be free here too.
display=""
for number in $(seq $((500 + RANDOM % 400)) 999); do
  if [ ! -e "/tmp/.X$number-lock" ] && ! grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix; then
    display=$number
    break
  fi
done
[ -n "$display" ] || die "no free X display number"
cat >"$root$scratch/window.sh" <<'EOF'
#!/bin/sh
# Starts the desktop program, waits for its window and for its page to be drawn, keeps it up a
# few seconds and takes a screenshot of it: $1 is the window's title, $2 the screenshot.
set -u
title=$1
shot=$2
tabvista >/tmp/fresh-check/window.log 2>&1 &
pid=$!
# A first start draws its window within seconds; 60 s covers a slow, shared machine.
waited=0
wid=""
while :; do
  kill -0 "$pid" 2>/dev/null || {
    wait "$pid"
    echo "tabvista ended (status $?) before its page was drawn"
    exit 1
  }
  [ -n "$wid" ] || wid=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
  # The window is drawn once it holds more than a few colours (the start screen has gradients).
  if [ -n "$wid" ] && import -window "$wid" "$shot" 2>/dev/null &&
    [ "$(identify -format '%k' "$shot" 2>/dev/null || echo 0)" -gt 64 ]; then
    break
  fi
  waited=$((waited + 1))
  [ "$waited" -lt 600 ] || {
    echo "no drawn window titled '$title' within 60 s (window: ${wid:-none})"
    exit 1
  }
  sleep 0.1
done
# It must stay up, not fall over once the page has loaded.
sleep 3
kill -0 "$pid" 2>/dev/null || {
  wait "$pid"
  echo "tabvista ended (status $?) within 3 s of drawing its window"
  exit 1
}
import -window "$wid" "$shot" || exit 1
echo "window $wid up; $(identify -format '%wx%h, %k colours' "$shot")" >/tmp/fresh-check/window.result
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
EOF
chmod 755 "$root$scratch/window.sh"
rm -f "$root$scratch/start-screen.png" "$root$scratch/window.result" "$shot"
if as_user xvfb-run -n "$display" -s "-screen 0 1280x800x24 -nolisten tcp" \
  dbus-run-session -- "$scratch/window.sh" "Tabvista v$tabvista_version" "$scratch/start-screen.png" \
  >"$logs/window.log" 2>&1 && [ -s "$root$scratch/window.result" ]; then
  cp "$root$scratch/start-screen.png" "$shot"
  pass "the desktop program opened its window and stayed up ($(cat "$root$scratch/window.result")); screenshot $shot"
else
  sed 's/^/  /' "$logs/window.log"
  failed "the desktop program under xvfb-run (log: $logs/window.log)"
fi
if [ -s "$root$scratch/window.log" ]; then
  echo "tabvista's own output:"
  sed 's/^/  /' "$root$scratch/window.log"
fi

phase "Done"
if [ "$failures" -eq 0 ]; then
  echo "check-fresh-install: every check passed in $((SECONDS - started)) s; look at $shot"
else
  echo "check-fresh-install: $failures check(s) failed in $((SECONDS - started)) s"
  exit 1
fi
