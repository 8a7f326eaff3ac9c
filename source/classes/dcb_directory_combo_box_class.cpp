// The folder pop-up control: the combo box's rows driven by the directory rows.
#include "dcb_directory_combo_box_class.h"

#include "em_error_mgr.h"
#include "ut_utilities.h"
#include "ven_view_enclosure.h"

namespace {

// The cast back from void* is valid because functions_for stores a pointer of exactly this type in
// the table.
dcb_directory_combo_box_class* dcb_box(void* box)
{
    return static_cast<dcb_directory_combo_box_class*>(box);
}

} // namespace

// The lambdas capture nothing, which lets them convert to the table's plain function pointers; the
// box therefore reaches them through the first argument.
dcb_combo_functions_type dcb_directory_combo_box_class::functions_for(dcb_directory_combo_box_class* box)
{
    dcb_combo_functions_type f;
    f.box = box;
    // The rows reach the combo box's own rows, never this class's overrides, which
    // lead back to the rows.
    f.row_append_string = [](void* b, const char* text) -> uint8_t {
        // The combo box answers with a number, which is reduced here to the 1 or 0 that the rows
        // test.
        return dcb_box(b)->cmb_combo_box_class::row_append_string_f(text) > 0 ? 1 : 0;
    };
    f.rows_empty = [](void* b) { dcb_box(b)->cmb_combo_box_class::empty_list(); };
    f.row_select = [](void* b, int32_t row) { dcb_box(b)->row_selected_set(int16_t(row)); };
    f.row_selected_get = [](void* b) { return dcb_box(b)->row_selected_get_f(); };
    // The rows count menu items from 1 and the combo box counts rows from 0, so item 3 sets the
    // icon of row 2.
    f.item_icon_set = [](void* b, int32_t item, void* icon) { dcb_box(b)->row_icon_set(int16_t(item - 1), icon); };
    f.parent_message_send = [](void* b, int32_t message, intptr_t argument) -> int32_t {
        dcb_directory_combo_box_class* self = dcb_box(b);
        if (message == DCB_MESSAGE_VOLUME_NEW) {
            // The volume lives only during the walk: the box keeps a copy and the
            // parent receives its index.
            const auto* volume = reinterpret_cast<const FM_FILE_IDENTIFIER_TYPE*>(argument);
            if (!volume) return 0;
            self->announced_.push_back(*volume);
            // The message argument has 32 bits and could not carry a pointer on a 64-bit system.
            // The first volume announced since the last clear travels as 0, the next as 1.
            return self->parent_message_send_f(message, int32_t(self->announced_.size() - 1));
        }
        return self->parent_message_send_f(message, int32_t(argument));
    };
    f.idle_change = [](void* b, uint8_t flag) { dcb_box(b)->idle_change(flag); };
    return f;
}

// The table receives `this` before the object is complete; that works because the rows'
// constructor copies the table and calls none of its functions.
dcb_directory_combo_box_class::dcb_directory_combo_box_class() : rows_(functions_for(this)) {}

dcb_directory_combo_box_class::~dcb_directory_combo_box_class() = default;

dcb_directory_combo_box_class* dcb_directory_combo_box_class::directory_combo_box_create_f(ve_view_class* parent,
                                                                                          int16_t id, int16_t top,
                                                                                          int16_t left,
                                                                                          int16_t bottom,
                                                                                          int16_t right)
{
    auto* box = new dcb_directory_combo_box_class;
    // A pending error counts as failure even when the initialisation itself reported none, so the
    // caller gets either a usable box or null.
    if (box->directory_combo_box_init_e(parent, id, top, left, bottom, right) || em_error_occurred_f()) {
        box->dispose();
        return nullptr;
    }
    return box;
}

dcb_directory_combo_box_class* dcb_directory_combo_box_class::directory_combo_box_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1];
    // The title is fetched as a condition for creating the box; its text is not passed on.
    if (!enclosure || !enclosure->template_item_bounds_get_f(id, &r) ||
        !enclosure->template_item_title_get_f(id, title))
        return nullptr;
    return directory_combo_box_create_f(enclosure, id, r.top, r.left, r.bottom, r.right);
}

// True means an error, and the rows' volume count and check time are then left alone.
bool dcb_directory_combo_box_class::directory_combo_box_init_e(ve_view_class* parent, int16_t id, int16_t top,
                                                               int16_t left, int16_t bottom, int16_t right)
{
    if (combo_box_init_e(parent, id, top, left, bottom, right)) return true;
    rows_.init();
    return false;
}

void dcb_directory_combo_box_class::dispose()
{
    // The members are released before the base class disposes. The rows' destructor may dispose
    // them again without effect.
    rows_.dispose();
    announced_.clear();
    cmb_combo_box_class::dispose();
}

void dcb_directory_combo_box_class::mounted_volumes_change_check()
{
    // Indexes handed out by an earlier check end here, so the parent must fetch a volume by its
    // index before the next check.
    announced_.clear();
    rows_.mounted_volumes_change_check();
}

void dcb_directory_combo_box_class::idle()
{
    // The rows check the volumes once the interval has passed; a new check starts a
    // new list of announced volumes.
    if (ut_ticks_get_f() - rows_.last_volume_check_get_f() > DCB_VOLUME_CHECK_TICKS) announced_.clear();
    rows_.idle();
}

void dcb_directory_combo_box_class::activate()
{
    cmb_combo_box_class::activate();
    // Goes through this class's check, not straight to the rows, so that the announced list starts
    // empty.
    mounted_volumes_change_check();
}

// The call goes to the rows, which add their element and come back through the table to the base
// class's append. Success is answered with the new row count, failure with 0.
int16_t dcb_directory_combo_box_class::row_append_string_f(const char* text)
{
    return rows_.row_append_string_f(text) ? row_count_get_f() : 0;
}

void dcb_directory_combo_box_class::empty_list()
{
    // The rows release their display data, then empty the combo box through the table. Calling the
    // base class directly would leave the record's elements without rows.
    rows_.empty_list();
}

bool dcb_directory_combo_box_class::announced_volume_get_f(int32_t argument, FM_FILE_IDENTIFIER_TYPE* out) const
{
    // An index past the list, such as one kept from before a clear, gives false and leaves `out`
    // untouched.
    if (argument < 0 || size_t(argument) >= announced_.size() || !out) return false;
    *out = announced_[size_t(argument)];
    return true;
}
