# Checks over the whole build, run once after every folder has been added.

# vd_ui_target(target ...): the targets that are the program's screens
# (widgets, windows, dialogs, the Qt message boxes) and may link Qt Widgets.
function(vd_ui_target)
  foreach(target IN LISTS ARGN)
    set_property(TARGET ${target} PROPERTY VD_UI_TARGET TRUE)
  endforeach()
endfunction()

function(_vd_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vd_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Only user-interface targets link Qt Widgets: the logic below the screens
# (dialog logic included) stays testable without a display and without the
# GUI library.
function(vd_check_widget_links)
  _vd_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(offenders "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    string(REGEX MATCH "Qt[0-9]*::Widgets" widgets "${links}")
    get_target_property(ui ${target} VD_UI_TARGET)
    if(widgets AND NOT ui)
      list(APPEND offenders ${target})
    endif()
  endforeach()
  if(offenders)
    message(FATAL_ERROR "These targets link Qt Widgets but are not user-interface targets: ${offenders}. "
                        "Keep the logic in a target without Qt and the widgets in one marked with vd_ui_target().")
  endif()
endfunction()
