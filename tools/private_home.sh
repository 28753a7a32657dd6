# Sourced by the scripts whose programs would write into the user's home:
# Wine above all (its prefix, and the menus, file types and icons its menu
# builder makes under ~/.config and ~/.local/share). qen_private_home FOLDER
# gives the rest of the script a home, configuration, caches and data of its
# own below FOLDER, and Wine no menu builder. Read the project's build caches
# (${XDG_CACHE_HOME:-~/.cache}/qen10lic) before calling it.
# Fonts too: a fontconfig of its own names those tools/install_deps.sh
# installs (DejaVu's core) and nothing else, so that Wine, which maps Windows'
# fonts through the host's fontconfig, draws the same faces on any machine.
qen_private_home() {
    export HOME="$1/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_STATE_HOME="$HOME/.local/state"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
    qen_own_fonts "$1/fonts"
    case ",${WINEDLLOVERRIDES:-}," in
    *winemenubuilder*) ;;
    *) export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d" ;;
    esac
}

qen_own_fonts() { # folder
    local font dir cache
    mkdir -p "$1/files"
    while IFS= read -r font; do
        ln -sf "$font" "$1/files/"
    done < <(dpkg-query -L fonts-dejavu-core | grep '\.ttf$')
    [ -n "$(ls "$1/files")" ] || { echo "fonts-dejavu-core holds no fonts here" >&2; return 1; }
    dir=$(qen_xml_text "$1/files")
    cache=$(qen_xml_text "$1/cache")
    cat >"$1/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$dir</dir>
  <cachedir>$cache</cachedir>
</fontconfig>
EOF
    export FONTCONFIG_FILE="$1/fonts.conf"
    unset FONTCONFIG_PATH
}

qen_xml_text() { # text
    local t=${1//&/&amp;}
    t=${t//</&lt;}
    echo "${t//>/&gt;}"
}
