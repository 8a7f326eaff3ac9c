// Parameter groups: an owning array of parameters, looked up by index, name or id,
// and the order of the list they are linked in; the walk group of the six walk
// parameters.
#include <vector>

#include "em_error_mgr.h"
#include "prc_parameter.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

// ---- pgc_param_group_class ----

bool pgc_param_group_class::init_param_group()
{
    // init_object_array_e returns an error code, so zero is the success case.
    return !init_object_array_e();
}

int32_t pgc_param_group_class::parameter_count_get_f()
{
    // Counts 0 while there is no array, so lookups on a group without one find nothing.
    return data_hndl_ ? element_count_get_f() : 0;
}

prc_parameter_class* pgc_param_group_class::parameter_get_f(int32_t index)
{
    if (index < 0 || index >= parameter_count_get_f()) return nullptr;
    return static_cast<prc_parameter_class*>(element_get_f(index));
}

prc_parameter_class* pgc_param_group_class::parameter_get_by_name_f(const char* name)
{
    char text[ST_STRING_SIZE];
    for (int32_t index = 0; index < parameter_count_get_f(); ++index) {
        prc_parameter_class* parameter = parameter_get_f(index);
        if (st_str_equal_f(parameter->name_get(text), name)) return parameter;
    }
    return nullptr;
}

prc_parameter_class* pgc_param_group_class::parameter_get_by_id_f(int32_t id)
{
    for (int32_t index = 0; index < parameter_count_get_f(); ++index) {
        prc_parameter_class* parameter = parameter_get_f(index);
        if (parameter->id_get_f() == id) return parameter;
    }
    return nullptr;
}

void pgc_param_group_class::parameter_value_set(int32_t id, float value)
{
    if (prc_parameter_class* parameter = parameter_get_by_id_f(id)) parameter->user_value_set(value);
}

// Gives the clamped user value, or the clamped best when none was set. An unknown id also gives 0,
// so the result does not tell whether the parameter exists.
float pgc_param_group_class::parameter_value_get_f(int32_t id)
{
    prc_parameter_class* parameter = parameter_get_by_id_f(id);
    return parameter ? parameter->valid_value_get_f() : 0.0f;
}

// Each setter refuses a non-finite number by itself, so a bad `min` keeps the old minimum while
// the other two still change.
void pgc_param_group_class::parameter_range_set(int32_t id, float min, float max, float best)
{
    prc_parameter_class* parameter = parameter_get_by_id_f(id);
    if (!parameter) return;
    parameter->static_min_set(min);
    parameter->static_max_set(max);
    parameter->static_best_set(best);
}

void pgc_param_group_class::parameter_first_set(int32_t id)
{
    prc_parameter_class* parameter = parameter_get_by_id_f(id);
    if (!parameter) return;
    llc_linked_list_class* head = parameter->head_get_f();
    if (head == parameter) return;
    // The head was read before this removal, while the parameter's links still led to it.
    // Inserting after null then puts the parameter in front of that head.
    parameter->remove_f();
    parameter->insert_after_element_f(head, nullptr);
}

// Takes array indices, not ids. The whole order is checked before a link is touched, so a bad or
// repeated index leaves the old list standing: with 6 parameters {3, 0} is accepted and {3, 3} is
// not.
void pgc_param_group_class::parameter_positions_set(const int32_t* indices, int32_t count)
{
    int32_t size = parameter_count_get_f();
    std::vector<bool> used(size_t(size > 0 ? size : 0), false);
    bool valid = count >= 0 && (count == 0 || indices);
    for (int32_t k = 0; valid && k < count; ++k) {
        int32_t index = indices[k];
        if (index < 0 || index >= size || used[size_t(index)]) valid = false;
        else used[size_t(index)] = true;
    }
    if (!valid) {
        em_error_report_with_string_resource(RSC_TEXT_WALK_PARAMETER_ORDER_INVALID);
        return;
    }
    // Resets the links of every parameter, including those the new order leaves out, which then
    // stay outside the list.
    for (int32_t index = 0; index < size; ++index) parameter_get_f(index)->list_init();
    llc_linked_list_class* head = nullptr;
    llc_linked_list_class* last = nullptr;
    for (int32_t k = 0; k < count; ++k) {
        prc_parameter_class* parameter = parameter_get_f(indices[k]);
        // `last` is null on the first pass, which makes that parameter the head; the returned head
        // feeds the next insertion.
        head = parameter->insert_after_element_f(head, last);
        last = parameter;
    }
}

// Writes ids from the head down, not the indices that parameter_positions_set takes, and returns
// how many fitted into `count`.
int32_t pgc_param_group_class::parameter_positions_get(int32_t* ids, int32_t count)
{
    int32_t written = 0;
    for (prc_parameter_class* node = head_parameter_get_f(); node && written < count;
         node = node->next_parameter_get_f())
        ids[written++] = node->id_get_f();
    return written;
}

prc_parameter_class* pgc_param_group_class::head_parameter_get_f()
{
    // Finds the list through parameter 0, so the head is that of whichever list parameter 0 is
    // linked in.
    prc_parameter_class* first = parameter_get_f(0);
    return first ? static_cast<prc_parameter_class*>(first->head_get_f()) : nullptr;
}

// ---- wpg_walk_param_group_class ----

wpg_walk_param_group_class* wpg_walk_param_group_class::walk_param_group_create_f()
{
    auto* group = new wpg_walk_param_group_class;
    if (!group) return nullptr;
    if (!group->init_walk_param_group()) {
        group->dispose();
        return nullptr;
    }
    return group;
}

bool wpg_walk_param_group_class::init_walk_param_group()
{
    int16_t errors = em_error_count_get_f();
    if (!init_param_group() || em_error_count_get_f() != errors) return false;
    // Appending in id order puts the parameter for a quantity at the array index equal to its id.
    for (int32_t id = 0; id < PRC_QUANTITY_COUNT; ++id) {
        prc_parameter_class* parameter = nullptr;
        switch (id) {
        case PRC_DISTANCE: parameter = new prc_distance_relation_class; break;
        case PRC_TIME: parameter = new prc_time_relation_class; break;
        case PRC_STEP_COUNT: parameter = new prc_step_count_relation_class; break;
        case PRC_VELOCITY: parameter = new prc_velocity_relation_class; break;
        case PRC_STEP_LENGTH: parameter = new prc_step_length_relation_class; break;
        default: parameter = new prc_step_frequency_relation_class; break;
        }
        if (!parameter) return false;
        // Owned by the group once appended, so a failure after that frees it with the group.
        int32_t before = parameter_count_get_f();
        element_append(parameter);
        if (parameter_count_get_f() == before) {
            // A parameter that was not appended has no owner yet and must be disposed of here. The
            // failures after this point leave that to the group, or it would be freed twice.
            parameter->dispose();
            return false;
        }
        if (em_error_count_get_f() != errors) return false;
        parameter->init_param();
        if (em_error_count_get_f() != errors) return false;
    }
    return true;
}
