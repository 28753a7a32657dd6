# Sourced by the scripts whose programs would write into the user's home:
# Wine above all (its prefix, and the menus, file types and icons its menu
# builder makes under ~/.config and ~/.local/share). qen_private_home FOLDER
# gives the rest of the script a home, configuration, caches and data of its
# own below FOLDER, and Wine no menu builder. Read the project's build caches
# (${XDG_CACHE_HOME:-~/.cache}/qen10lic) before calling it.
qen_private_home() {
    export HOME="$1/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_STATE_HOME="$HOME/.local/state"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
    case ",${WINEDLLOVERRIDES:-}," in
    *winemenubuilder*) ;;
    *) export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d" ;;
    esac
}
