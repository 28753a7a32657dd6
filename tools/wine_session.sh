# Sourced by the scripts that run Windows programs under Wine on a virtual
# screen. qen_wine_session PREFIX makes a run folder (in $run), gives the rest
# of the script a home and a Wine prefix of its own there (no menus, MIME
# entries or caches in the user's, no debugger, no .NET or Gecko), starts Xvfb
# on the first free display and makes Wine's prefix; at exit Wine and Xvfb are
# ended and the folder goes. Read the project's build caches before calling it.
wine_dir=/usr/lib/wine
. "$(dirname "${BASH_SOURCE[0]}")/private_home.sh"

qen_wine_session() {
    run=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    xvfb=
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
    "$wine_dir/wineserver64" -w
    echo "Wine's prefix made in $((SECONDS - step)) s"
}

qen_wine_session_end() {
    "$wine_dir/wineserver64" -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$run"
}
