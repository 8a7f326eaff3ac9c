// The joint map editor's entry points: paste, walk, snap, key-frame and group-selection
// code open the editor through them (or through the joint-selection hooks they install).
// Each answers true when the user confirmed with OK and `map` was updated.
#pragma once

#include "dt_data.h"
#include "jtm_joint_maps.h"

bool jmw_joint_map_editor_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                               JTM_JOINTS_MAPS_TYPE_STRUCT** map);
// Test mode can play the source dancer; the figure names are the dancers' names. Dancers
// and skeletons share one handle type, so the dancer forms have names of their own.
bool jmw_joint_map_editor_dancers_do_f(DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                                       DT_DATA_HEADER_TYPE_STRUCT** destination_dancer,
                                       JTM_JOINTS_MAPS_TYPE_STRUCT** map);
bool jmw_joint_map_editor_dancer_do_f(DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** destination, JTM_JOINTS_MAPS_TYPE_STRUCT** map);

// Installs the editor as the joint-selection hooks' map editor, in both forms.
void jmw_joint_map_editor_hooks_install();
