/*
 * Implements the object containers on top of the record-backed array: object arrays store pointers
 * as elements, trees add a parent link to such an array, and linked lists keep their links in the
 * nodes themselves. Disposing an object array empties it through the virtual `element_dispose`, so
 * an owning array or tree disposes its members while a control list only drops them. In a tree,
 * the parent's entry and the child's `parent_` describe the same link, and adding, detaching and
 * disposing must keep both in step.
 */
#include <cstring>

#include "em_error_mgr.h"
#include "obc_object.h"

namespace {

// Control lists and tree nodes initialise through `init_object_array_e` too, so their records also
// carry this kind.
constexpr int32_t kArrayKind = int32_t(fourcc("ARC "));

} // namespace

// ---- oac_object_array_class ----

bool oac_object_array_class::init_object_array_e()
{
    return init_array_e(kArrayKind, 0, int32_t(sizeof(obc_object_class*)));
}

obc_object_class* oac_object_array_class::element_get_f(int32_t index)
{
    char* element = element_ptr_get_f(index);
    if (!element) return nullptr;
    obc_object_class* object;
    // The pointer is copied out bytewise because elements follow an 84-byte header, which need not
    // leave them aligned for a direct pointer read.
    std::memcpy(&object, element, sizeof object);
    return object;
}

int32_t oac_object_array_class::element_index_get_f(const obc_object_class* object)
{
    int32_t count = element_count_get_f();
    for (int32_t index = 0; index < count; ++index)
        if (element_get_f(index) == object) return index;
    return -1;
}

void oac_object_array_class::element_append(obc_object_class* object)
{
    element_add(object, -1);
}

void oac_object_array_class::element_add(obc_object_class* object, int32_t index)
{
    // The address of the parameter is passed, so the pointer itself becomes the element, not the
    // object's contents. The qualified name is needed because this class's own `element_add` hides
    // the base one.
    arc_array_class::element_add(&object, index);
}

// Removes the first entry holding the object without disposing it, so the caller must now see to
// its lifetime. An object not in the array is ignored.
void oac_object_array_class::element_detach(obc_object_class* object)
{
    int32_t index = element_index_get_f(object);
    if (index >= 0) element_delete(index);
}

void oac_object_array_class::element_dispose(int32_t index)
{
    obc_object_class* object = element_get_f(index);
    // The entry goes before the object is disposed. A tree child detaches itself from its parent
    // while being disposed; it then finds no entry to remove, and the index cannot hit a sibling
    // that moved up.
    element_delete(index);
    obc_object_dispose(object);
}

void oac_object_array_class::dispose()
{
    // Entry 0 is removed `count` times, since the later entries move down after each removal. The
    // base `dispose` comes last because it frees this object.
    for (int32_t count = element_count_get_f(); count > 0; --count) element_dispose(0);
    arc_array_class::dispose();
}

// ---- clc_control_list_class ----

clc_control_list_class* clc_control_list_class::control_list_create_f()
{
    auto* list = new clc_control_list_class;
    if (!list) return nullptr;
    list->init_control_list_e();
    return list;
}

bool clc_control_list_class::init_control_list_e()
{
    return init_object_array_e();
}

void clc_control_list_class::element_dispose(int32_t index)
{
    element_delete(index);
}

// ---- trc_tree_class ----

bool trc_tree_class::init_tree_e()
{
    return init_object_array_e();
}

trc_tree_class* trc_tree_class::root_get_f()
{
    trc_tree_class* node = this;
    while (node->parent_) node = node->parent_;
    return node;
}

bool trc_tree_class::child_add_e(trc_tree_class* child)
{
    element_append(child);
    // After a failed append the child keeps its old parent link, so it never points to a node that
    // has no entry for it.
    if (!em_error_occurred_f()) child->parent_ = this;
    return em_error_occurred_f();
}

int32_t trc_tree_class::child_count_get_f() const
{
    return element_count_get_f();
}

trc_tree_class* trc_tree_class::child_get_f(int32_t index)
{
    // The cast is unchecked: a tree must hold nothing but tree nodes.
    return static_cast<trc_tree_class*>(element_get_f(index));
}

trc_tree_class* trc_tree_class::child_find_by_id_f(int32_t id)
{
    int32_t count = child_count_get_f();
    for (int32_t index = 0; index < count; ++index) {
        trc_tree_class* child = child_get_f(index);
        if (child && child->id_get_f() == id) return child;
    }
    return nullptr;
}

int32_t trc_tree_class::index_get_f()
{
    return parent_ ? parent_->element_index_get_f(this) : -1;
}

// Searches depth first below this node. With root > A > B, the root finds B through A, but a node
// does not count as its own descendant.
bool trc_tree_class::descendent_check_f(trc_tree_class* node)
{
    int32_t count = child_count_get_f();
    for (int32_t index = 0; index < count; ++index) {
        trc_tree_class* child = child_get_f(index);
        if (!child) continue;
        if (child == node || child->descendent_check_f(node)) return true;
    }
    return false;
}

void trc_tree_class::detach()
{
    if (parent_) parent_->child_detach(this);
}

void trc_tree_class::child_detach(trc_tree_class* child)
{
    element_detach(child);
    child->parent_ = nullptr;
}

void trc_tree_class::dispose()
{
    // Leaves the parent first, so that the parent keeps no pointer to freed memory; the base call
    // then disposes the whole subtree.
    detach();
    oac_object_array_class::dispose();
}

// ---- rac_rect_array_class ----

arc_array_class* rac_rect_array_class::rect_array_create_f(int32_t count)
{
    static_assert(sizeof(gm_2d_rect_type) == 8);
    return arc_array_class::new_array_f(0, 0, int32_t(sizeof(gm_2d_rect_type)), count);
}

// ---- llc_linked_list_class ----

void llc_linked_list_class::list_init()
{
    next_ = nullptr;
    previous_ = nullptr;
}

llc_linked_list_class* llc_linked_list_class::head_get_f()
{
    llc_linked_list_class* node = this;
    while (node->previous_) node = node->previous_;
    return node;
}

llc_linked_list_class* llc_linked_list_class::end_get_f()
{
    llc_linked_list_class* node = this;
    while (node->next_) node = node->next_;
    return node;
}

// Takes `count` steps forward from this node, which need not be the head: 0 gives the node itself,
// and running past the end gives null.
llc_linked_list_class* llc_linked_list_class::indexed_element_get_f(int16_t count)
{
    llc_linked_list_class* node = this;
    for (int16_t step = 0; step < count && node; ++step) node = node->next_;
    return node;
}

// Links this node behind `after`, or in front of `head` when `after` is null, and returns the
// resulting head. The node's old links are overwritten, so it must be out of any list beforehand.
llc_linked_list_class* llc_linked_list_class::insert_after_element_f(llc_linked_list_class* head,
                                                                     llc_linked_list_class* after)
{
    if (after == this) return head;
    if (after) {
        next_ = after->next_;
        previous_ = after;
        if (after->next_) after->next_->previous_ = this;
        after->next_ = this;
    } else {
        next_ = head;
        previous_ = nullptr;
        if (head) head->previous_ = this;
    }
    return head_get_f();
}

llc_linked_list_class* llc_linked_list_class::insert_at_position_f(llc_linked_list_class* head,
                                                                   int16_t position)
{
    if (position <= 0 || !head) return insert_after_element_f(head, nullptr);
    // With A, B, C and position 2, `after` stops at B and the result is A, B, new, C. A position
    // beyond the end stops at C, so the node is appended.
    llc_linked_list_class* after = head;
    for (int16_t step = 1; step < position && after->next_; ++step) after = after->next_;
    return insert_after_element_f(head, after);
}

llc_linked_list_class* llc_linked_list_class::remove_f()
{
    // The head is found while the links are still intact. Removing the head makes its successor
    // the new head, or null if it was the only node.
    llc_linked_list_class* head = head_get_f();
    if (head == this) head = next_;
    if (previous_) previous_->next_ = next_;
    if (next_) next_->previous_ = previous_;
    list_init();
    return head;
}
