# shellcheck shell=bash
# The checks of an installed Tabvista that scripts/check-install.sh (a temporary prefix made by
# `cmake --install`) and scripts/check-fresh-install.sh (the Debian package on a fresh Debian 12)
# share. It is sourced, not run. Every check prints why it failed on standard error and returns
# non-zero, so that each caller decides whether to stop at the first failure.

installed_checks_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tabvista_app_id="$(sed -n 's/^set(TABVISTA_APP_ID "\(.*\)")$/\1/p' "$installed_checks_root/CMakeLists.txt")"
tabvista_version="$(sed -n 's/^project(tabvista VERSION \([0-9.]*\) .*/\1/p' "$installed_checks_root/CMakeLists.txt")"

# Every file an installation holds, relative to its prefix, sorted; nothing else belongs to it (the
# test build, the tests and the benchmarks stay in the build folder).
installed_files() {
  printf '%s\n' \
    "bin/tabvista" \
    "bin/tabvista-headless" \
    "share/applications/$tabvista_app_id.desktop" \
    "share/metainfo/$tabvista_app_id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$tabvista_app_id.svg" \
    "share/icons/hicolor/256x256/apps/$tabvista_app_id.png" \
    "share/man/man1/tabvista.1" \
    "share/man/man1/tabvista-headless.1" | sort
}

# installed_data_valid PREFIX: what a desktop reads of the installation under PREFIX (/usr for a
# package) is valid by the desktop's own validators, the entry starts the program with the files
# it is given and names our icon, the icon's PNG is 256 px square and the man pages render.
installed_data_valid() {
  local prefix="$1"
  local entry="$prefix/share/applications/$tabvista_app_id.desktop"
  local png="$prefix/share/icons/hicolor/256x256/apps/$tabvista_app_id.png"
  desktop-file-validate "$entry" || {
    echo "the desktop entry is not valid" >&2
    return 1
  }
  appstreamcli validate --no-net --no-color "$prefix/share/metainfo/$tabvista_app_id.metainfo.xml" || {
    echo "the AppStream metainfo is not valid" >&2
    return 1
  }
  grep -qx 'Exec=tabvista %F' "$entry" || {
    echo "the desktop entry's Exec is not 'tabvista %F'" >&2
    return 1
  }
  grep -qx "Icon=$tabvista_app_id" "$entry" || {
    echo "the desktop entry's Icon is not $tabvista_app_id" >&2
    return 1
  }
  # A PNG's width and height are the two big-endian words after its IHDR tag.
  local size
  size="$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")" || {
    echo "the PNG icon cannot be read" >&2
    return 1
  }
  [ "$size" = "256x256" ] || {
    echo "the PNG icon is $size, not 256x256" >&2
    return 1
  }
  local page
  for page in tabvista tabvista-headless; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1" 2>/dev/null | grep -q "終了ステータス" || {
      echo "man page $page.1 does not render" >&2
      return 1
    }
  done
}

# installed_programs_answer: --help, --version and a wrong option of both programs are answered
# with their exit statuses, and the desktop program without a display fails to start. The caller
# defines run_installed PROGRAM ARGS..., which runs the installed PROGRAM with no display in its
# environment (before the window would open, these answer without one).
installed_programs_answer() {
  local program out err status
  for program in tabvista tabvista-headless; do
    out="$(run_installed "$program" --version)" || {
      echo "$program --version failed" >&2
      return 1
    }
    [ "$out" = "$program $tabvista_version" ] || {
      echo "$program --version says '$out', not '$program $tabvista_version'" >&2
      return 1
    }
    out="$(run_installed "$program" --help)" || {
      echo "$program --help failed" >&2
      return 1
    }
    [[ "$out" == "使い方: $program "* ]] || {
      echo "$program --help begins '${out%%$'\n'*}'" >&2
      return 1
    }
    status=0
    err="$(run_installed "$program" --no-such-option 2>&1 >/dev/null)" || status=$?
    [ "$status" -eq 2 ] || {
      echo "$program --no-such-option exited $status, not 2" >&2
      return 1
    }
    [[ "$err" == *"不明なオプションです: --no-such-option"* ]] || {
      echo "$program --no-such-option said '$err'" >&2
      return 1
    }
  done
  # Without a display the window cannot open: that is a start-up failure.
  status=0
  run_installed tabvista 2>/dev/null || status=$?
  [ "$status" -eq 1 ] || {
    echo "tabvista without a display exited $status, not 1" >&2
    return 1
  }
}
