// The joint map editor's logic: a working copy of the caller's map that every edit acts
// on, the per-entry rotations computed from the two poses the editor shows, the map
// applied in test mode, and joint-map documents saved and loaded. The editor dialog owns
// the views and widgets and calls the handlers here; the caller's map is written only
// when the dialog ends with OK.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "jtm_joint_maps.h"
#include "obc_object.h"
#include "qt_types.h"
#include "sjv_joints_values.h"

class jmw_joint_map_viewer;

// Loading a file that holds no map between the two figures.
constexpr const char* JMW_NO_MAP_FOUND_TEXT = "No joint map found for selected figures";

// Within this of 0 on every axis, a child's offset gives no direction to twist about.
constexpr float JMW_OFFSET_EPSILON = 1e-4f;
// |cos 45°|: nearer than this to the twist axis, the figure's up direction cannot make
// the second local axis.
constexpr float JMW_UP_ALIGNED_COS = 0.70710677f;

class jmw_joint_map_controller : public obc_object_class {
public:
    // Makes its dialog at once.
    jmw_joint_map_controller();

    // ---- running the editor ----
    // Builds the dialog; false when it cannot be built.
    bool initialize();
    // Runs the editor once; true when the user ended it with OK and the result went into
    // `map`. Cancel leaves `map` exactly as it was.
    bool initiate(DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                  JTM_JOINTS_MAPS_TYPE_STRUCT** map);
    // The source dancer's animation can be played in test mode; false without running
    // when the dancer has no figure. (Dancers and skeletons are records of one handle
    // type, so these forms have names of their own.)
    bool initiate_from_dancer(DT_DATA_HEADER_TYPE_STRUCT** source_dancer, DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                              JTM_JOINTS_MAPS_TYPE_STRUCT** map);
    bool initiate_from_dancers(DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                               DT_DATA_HEADER_TYPE_STRUCT** destination_dancer, JTM_JOINTS_MAPS_TYPE_STRUCT** map);
    jmw_joint_map_viewer* viewer_get_f() const { return viewer_; }
    // The dialog went away on its own (its window could not be opened).
    void viewer_forget() { viewer_ = nullptr; }

    // ---- what the dialog reports ----
    void handle_joint_mapping_changed();
    void handle_frame_number_changed();
    void handle_map_mirrors(bool on);
    void handle_always_show_editor(bool on);
    void handle_src_pose_changed();
    void handle_dst_pose_changed();
    void handle_reset();
    void handle_mode_changed();
    void handle_guess();
    void handle_clear();
    void handle_undo();
    void handle_load_map();
    void handle_save_map();
    void handle_revert();

    // ---- on the dialog's poses ----
    void update_joint_map_xforms();
    void xform_dst_joint_values();
    // The given map becomes the working map (one undo step); brought to the current
    // table and the destination's order.
    void set_new_joint_map(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
    void set_frame_range();
    void set_figure_labels();

    // ---- the rotations ----
    // The joint's twist axis: its reference axis for none or several children; else the
    // single child's offset normalised (the reference axis when the offset is all but 0).
    static void getTwistAxis(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, coord3* axis);
    // The right-handed frame {twist, up, side} of the joint in the pose, in the joint's
    // own frame.
    static void getJointLocalAxes(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint, coord3* axes);
    // A mapped entry's xform := S⁻¹·D, the figure-space orientations of its source and
    // destination start joints; the offset stays. An unmapped entry stays as it is.
    static void joint_map_xform_compute(JTM_JOINT_MAP_TYPE_STRUCT* entry, SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                                        SJV_JOINTS_VALUES_TYPE_STRUCT** destination);
    // The older form: xform turns the source's local frame onto the destination's
    // (identity when they cannot be aligned), offset := G⁻¹·H of the gathered ranges.
    static void joint_map_xform_3_9_compute(JTM_JOINT_MAP_TYPE_STRUCT* entry,
                                            SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                                            SJV_JOINTS_VALUES_TYPE_STRUCT** destination);
    // Every entry of the map's current table, and of its 3.9 table when it has one.
    static void joint_map_xforms_compute(JTM_JOINTS_MAPS_TYPE_STRUCT** map, SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                                         SJV_JOINTS_VALUES_TYPE_STRUCT** destination);

    // ---- the working map ----
    // The working map := a copy of the caller's map, brought to the current table and
    // put in the destination's display order; the caller's map is not touched. False
    // when the copy could not be made.
    bool working_map_begin_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map, DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
    // OK: the working map, marked valid, is copied into the caller's map. True when no
    // error is pending. The working map is released either way.
    bool working_map_accept_f();
    // Cancel: the working map is released; the caller's map stays as it was.
    void working_map_release();
    JTM_JOINTS_MAPS_TYPE_STRUCT** working_map_get_f() const { return working_map_; }
    JTM_JOINTS_MAPS_TYPE_STRUCT** callers_map_get_f() const { return callers_map_; }

    // ---- joint-map documents ----
    // A new dance document holding copies of the two skeletons, source first, each
    // carrying a copy of the map marked valid; -1 when any copy or insertion failed.
    static int32_t joint_map_document_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                               JTM_JOINTS_MAPS_TYPE_STRUCT** map);
    // Saves that document into the chosen file renamed to end in ".ovi", typed 'OVI '.
    // True when no error is pending.
    static bool joint_map_document_save_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                          DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                          JTM_JOINTS_MAPS_TYPE_STRUCT** map, FM_FILE_IDENTIFIER_TYPE* file);
    // Saves the document into the file renamed to end in ".ovi", typed 'OVI '.
    static void joint_map_document_write(int32_t document, FM_FILE_IDENTIFIER_TYPE* file);
    // A copy (the caller's) of the map from source to destination stored in the file's
    // skeletons, searched exactly and then with tolerance; null when none. has_skeletons
    // tells whether the file gave any skeleton at all.
    static JTM_JOINTS_MAPS_TYPE_STRUCT** joint_map_file_search_f(const FM_FILE_IDENTIFIER_TYPE* file,
                                                                 DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                                                 DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                                 bool* has_skeletons = nullptr);

protected:
    ~jmw_joint_map_controller() override;

public:
    void dispose() override;

private:
    // The mirror twins of the view's selected joints take their twins' orientations;
    // true when it mirrored.
    bool pose_mirror(bool source);
    void undo();

    jmw_joint_map_viewer* viewer_ = nullptr;
    JTM_JOINTS_MAPS_TYPE_STRUCT** callers_map_ = nullptr;
    JTM_JOINTS_MAPS_TYPE_STRUCT** working_map_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** source_dancer_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** dest_dancer_ = nullptr;
};
