# Pictures made at build time from the SVG sources in resources/, with
# Debian's rsvg-convert (librsvg2-bin) and, for the Windows icon, icotool
# (icoutils): the tree holds the drawing, never a copy of it at one size.
find_program(QEN_RSVG_CONVERT rsvg-convert REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# OUTPUT drawn from SVG at SIZE x SIZE pixels.
function(qen_render_svg output svg size)
  add_custom_command(OUTPUT ${output}
    COMMAND ${QEN_RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio --format png
            --output ${output} ${svg}
    DEPENDS ${svg}
    VERBATIM)
endfunction()

# The program's icon at the sizes the desktops and Windows ask for: the files
# QEN_PROGRAM_ICON_PNGS, on Windows also QEN_PROGRAM_ICON_ICO (all sizes in
# one file), made by the target qen_program_icon, which
# qen_add_program_icon() defines in the folder whose resources carry them
# (the build tools of a folder see only the files its own rules make).
set(QEN_PROGRAM_ICON_SVG ${QEN_RESOURCES_DIR}/icons/qen10lic.svg)
set(QEN_PROGRAM_ICON_SIZES 16 24 32 48 64 128 256)
set(QEN_PROGRAM_ICON_PNGS "")
foreach(size ${QEN_PROGRAM_ICON_SIZES})
  list(APPEND QEN_PROGRAM_ICON_PNGS ${CMAKE_BINARY_DIR}/icons/qen10lic-${size}.png)
endforeach()
if(WIN32)
  set(QEN_PROGRAM_ICON_ICO ${CMAKE_BINARY_DIR}/icons/qen10lic.ico)
endif()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/icons)

function(qen_add_program_icon)
  set(outputs "")
  foreach(size ${QEN_PROGRAM_ICON_SIZES})
    set(png ${CMAKE_BINARY_DIR}/icons/qen10lic-${size}.png)
    qen_render_svg(${png} ${QEN_PROGRAM_ICON_SVG} ${size})
    list(APPEND outputs ${png})
  endforeach()
  if(WIN32)
    find_program(QEN_ICOTOOL icotool REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    # The largest stored as PNG, as Windows Vista and later read it; the others as bitmaps.
    set(small ${QEN_PROGRAM_ICON_PNGS})
    list(POP_BACK small largest)
    add_custom_command(OUTPUT ${QEN_PROGRAM_ICON_ICO}
      COMMAND ${QEN_ICOTOOL} --create --output=${QEN_PROGRAM_ICON_ICO} ${small} --raw=${largest}
      DEPENDS ${QEN_PROGRAM_ICON_PNGS}
      VERBATIM)
    list(APPEND outputs ${QEN_PROGRAM_ICON_ICO})
  endif()
  add_custom_target(qen_program_icon DEPENDS ${outputs})
endfunction()
