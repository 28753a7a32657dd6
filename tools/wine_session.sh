# Sourced by the scripts that run Windows programs under Wine on a virtual
# screen. qen_wine_session PREFIX makes a run folder (in $run), gives the rest
# of the script a home and a Wine prefix of its own there (no menus, MIME
# entries or caches in the user's, no debugger, no .NET or Gecko), starts Xvfb
# on the first free display and makes Wine's prefix; at exit Wine and Xvfb are
# ended and the folder goes. Read the project's build caches before calling it.
# What the session starts is found by what it is, never by a name alone:
# qen_processes_of lists the processes of this prefix only, and each wait has
# a limit.
wine_dir=/usr/lib/wine
. "$(dirname "${BASH_SOURCE[0]}")/private_home.sh"

qen_wine_session() {
    run=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    xvfb=
    qen_session_pids=() # what else the script starts and the end takes down
    trap qen_wine_session_end EXIT
    export WINEPREFIX="$run/wine" WINEDEBUG=-all LC_ALL=C.UTF-8
    export WINEDLLOVERRIDES="winemenubuilder.exe,winedbg.exe,mscoree,mshtml=d"
    qen_private_home "$run"
    mkdir -p "$WINEPREFIX"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
    [ -s "$run/display" ] || { cat "$run/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$run/display")"
    local step=$SECONDS
    "$wine_dir/wine64" wineboot -i >/dev/null 2>&1 </dev/null
    qen_wine_idle 120 || { echo "Wine's prefix was not made within 120 s" >&2; exit 1; }
    echo "Wine's prefix made in $((SECONDS - step)) s"
}

# Waits, for at most `seconds`, until every process of this prefix has ended.
qen_wine_idle() { # seconds
    timeout "$1" "$wine_dir/wineserver64" -w
}

# The processes of this session's Wine prefix whose command line holds
# `name` (a Windows program's): a process of that name that another run or
# the user started is left out, since its prefix is another.
qen_processes_of() { # name
    local -a ours=()
    mapfile -t ours < <(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null || true)
    [ ${#ours[@]} -gt 0 ] || return 0
    grep -lzF "$1" "${ours[@]/%environ/cmdline}" 2>/dev/null | cut -d/ -f3 || true
}

# Waits, for at most `seconds`, for a process this script started (its pid)
# to end: its exit status, or 124 when it still runs.
qen_wait_end() { # pid, seconds
    local n=$(($2 * 5))
    for _ in $(seq "$n"); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1" 2>/dev/null
            return
        fi
        sleep 0.2
    done
    return 124
}

qen_wine_session_end() {
    "$wine_dir/wineserver64" -k 2>/dev/null || true
    for pid in "${qen_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$run"
}
