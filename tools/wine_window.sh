# Sourced after tools/wine_session.sh by the scripts that drive the program's
# window under Wine as an operator would, by keyboard, clipboard and mouse.
# Shots go to $shots when the script sets it.

winpath() { echo "Z:${1//\//\\}"; }

shot() { # name
    [ -n "${shots:-}" ] || return 0
    mkdir -p "$shots"
    import -window root "$shots/$1.png" 2>/dev/null || true
}

waitFor() { # seconds, test...
    local n=$(($1 * 5))
    shift
    for _ in $(seq "$n"); do "$@" && return 0; sleep 0.2; done
    return 1
}

# The program's window "Quản lý license" in $id, empty when none shows within 90 s.
find_window() {
    id=
    for _ in $(seq 450); do
        id=$(xdotool search --onlyvisible --name '^Quản lý license$' 2>/dev/null | head -1) || true
        [ -n "$id" ] && return 0
        sleep 0.2
    done
    return 1
}

# Starts the program under wine64 and waits for its window: the program's pid
# in $program, the window in $id, its output in $run/program.log.
qen_start_window() { # exe
    (cd "$run" && exec "$wine_dir/wine64" "$1" >>"$run/program.log" 2>&1 </dev/null) &
    program=$!
    find_window || { cat "$run/program.log" >&2; echo "no window \"Quản lý license\"" >&2; exit 1; }
    xdotool windowfocus "$id" 2>/dev/null || true
}

# xdotool types ASCII reliably, not Vietnamese letters: the folders go in by
# the clipboard (Wine hands X's to Windows) and Ctrl+V, as an operator's paste.
paste() { # text
    printf '%s' "$1" | xclip -selection clipboard
    sleep 0.5
    xdotool key --clearmodifiers ctrl+a BackSpace ctrl+v
    sleep 0.5
}

# The two folder fields, the focus in the first: each replaced by a paste, the
# focus left in the second.
paste_folders() { # master folder, result folder
    paste "$(winpath "$1")"
    xdotool key Tab
    paste "$(winpath "$2")"
}

# A click where the window definition puts a control, in the window's coordinates.
click() { # x y
    xdotool mousemove --window "$id" "$1" "$2" click 1
}

# The top of the bottom panel (Panel2 in resources/DERIRE.ui, 83 px high; its
# buttons 13 px down it, 48 high).
panel_top() {
    echo $(($(xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: [0-9]*x//p') - 83))
}

# The program's end after "5. Thoát" (Alt+F4).
quit_window() {
    xdotool windowfocus "$id" 2>/dev/null || true
    xdotool key alt+F4
    local rc=0
    qen_wait_end "$program" 30 || rc=$?
    [ "$rc" != 124 ] || { echo "the program did not end" >&2; exit 1; }
}
