/*
 * Exercises object lifetime, ownership and containers through the public methods of the object
 * classes. Objects are created with new and given up with dispose(), which the counting subclasses
 * override to add to g_disposed before passing the call on, so a test resets that counter just
 * before the disposal it measures. Memory tests compare the live byte count before and after, and
 * failure tests also read the pending error, which is shared state and is reset before work goes
 * on. Methods ending in _e return false on success, while the linked list edits return the head to
 * use from then on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "obc_object.h"

namespace {

// An object that counts its disposals, so tests can see who disposed what.
int g_disposed;

// No constructor sets value, so reading 0 from a new object shows that the allocation itself was
// zero-filled.
class counted_class : public obc_object_class {
public:
    int32_t value;
    void dispose() override
    {
        // The count goes up first and the base call then frees the object; without that call the
        // live byte count could not return to its starting figure.
        ++g_disposed;
        obc_object_class::dispose();
    }
};

class counted_node : public trc_tree_class {
public:
    void dispose() override
    {
        ++g_disposed;
        trc_tree_class::dispose();
    }
};

// Returns a node initialised as a tree with its id set. The caller owns it until child_add_e
// succeeds, after which the parent disposes it.
counted_node* make_node(int32_t id)
{
    auto* node = new counted_node;
    EXPECT_FALSE(node->init_tree_e());
    node->id_set(id);
    return node;
}

TEST(Objects, NewObjectsAreZeroFilledAndDisposeFreesThem)
{
    // Taken before the object exists, so equality at the end means that creation and disposal
    // balance exactly.
    int64_t before = mm_test_live_bytes_get();
    auto* object = new counted_class;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, 0);
    g_disposed = 0;
    object->dispose();
    EXPECT_EQ(g_disposed, 1);
    EXPECT_EQ(mm_test_live_bytes_get(), before);
    obc_object_dispose(nullptr);  // a null object is ignored
    EXPECT_TRUE(obc_object_verify_class_f(nullptr, nullptr));
}

TEST(Objects, NewReturnsNullWhenMemoryRunsOut)
{
    // The limit equals what is already live, which leaves no room for another object. The class's
    // new then gives null and reports an error instead of throwing.
    mm_test_byte_limit_set(mm_test_live_bytes_get());
    mm_test_fail_after(1);
    EXPECT_EQ(new counted_class, nullptr);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST(DataObjects, OwnTheirRecordAndLockIt)
{
    auto* object = new dtc_data_class;
    EXPECT_EQ(object->data_hndl_get_f(), nullptr);
    EXPECT_FALSE(object->init_data_e(int32_t(fourcc("TEST")), 20));
    DT_DATA_HEADER_TYPE_STRUCT** record = object->data_hndl_get_f();
    ASSERT_NE(record, nullptr);
    // The record reports 104 bytes although 20 was passed, and since the element size is 0,
    // fixed_size equals the whole size.
    EXPECT_EQ(object->size_get_f(), 104);
    EXPECT_EQ((*record)->fixed_size, 104);
    EXPECT_EQ((*record)->element_size, 0);
    EXPECT_EQ(dt_data_kind_get_f(record), int32_t(fourcc("TEST")));
    object->id_set(7);
    EXPECT_EQ(object->id_get_f(), 7);

    object->lock();
    EXPECT_EQ((*record)->locked_count, 1);
    object->unlock();
    EXPECT_EQ((*record)->locked_count, 0);

    dt_data_reference_add_f(record, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);  // a second holder keeps the record alive
    // The object gives up just its own reference: the count goes from 2 to 1 and the record stays
    // readable. The dt_data_dispose below drops the last one, and the handle is then dead.
    object->dispose();
    EXPECT_EQ(dt_data_reference_count_get_f(record), 1);
    dt_data_dispose(record);
    EXPECT_TRUE(mm_handle_dead_f(reinterpret_cast<char**>(record)));
}

TEST(Arrays, IndexingAndEditing)
{
    arc_array_class* array = arc_array_class::new_array_f(int32_t(fourcc("LIST")), 5, 4, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->id_get_f(), 5);
    EXPECT_EQ(array->element_size_get_f(), 4);
    EXPECT_EQ(array->element_count_get_f(), 3);
    // Valid indexes are 0 to 2 here. One below and one above give null rather than a pointer
    // outside the elements.
    EXPECT_EQ(array->element_ptr_get_f(-1), nullptr);
    EXPECT_EQ(array->element_ptr_get_f(3), nullptr);

    int32_t values[] = {10, 20, 30};
    for (int32_t i = 0; i < 3; ++i) array->element_set(&values[i], i);
    int32_t first = 5, last = 40;
    // Adding at index 0 shifts the rest up: 10 20 30 becomes 5 10 20 30, and the append makes it 5
    // 10 20 30 40. Index 2 is then the 20, so the order of these three edits matters.
    array->element_add(&first, 0);
    array->element_append(&last);
    array->element_delete(2);  // the 20
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < array->element_count_get_f(); ++i)
        seen.push_back(*reinterpret_cast<int32_t*>(array->element_ptr_get_f(i)));
    EXPECT_EQ(seen, (std::vector<int32_t>{5, 10, 30, 40}));
    EXPECT_FALSE(em_error_occurred_f());
    array->dispose();
}

TEST(Arrays, FailedCreationCleansUp)
{
    // An array that was never initialised has no record behind it, yet it must still answer a
    // count of 0 and accept dispose().
    auto* uninitialised = new arc_array_class;
    EXPECT_EQ(uninitialised->element_count_get_f(), 0);
    uninitialised->dispose();

    int64_t before = mm_test_live_bytes_get();
    mm_test_byte_limit_set(before + 50000);
    // 1000 times 1000000 asks for about a billion bytes against 50000 to spare, so creation fails
    // and must give back whatever it had already allocated.
    EXPECT_EQ(arc_array_class::new_array_f(0, 0, 1000, 1000000), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    mm_test_byte_limit_set(-1);
    em_error_reset();
    mm_memory_check_f();  // the reserve may have been given up on the way
    // At most, not equal: a reserve given up during the failure can leave fewer live bytes than at
    // the start.
    EXPECT_LE(mm_test_live_bytes_get(), before);
}

TEST(ObjectArrays, OwnTheirObjectsButControlListsDoNot)
{
    auto* owner = new oac_object_array_class;
    ASSERT_FALSE(owner->init_object_array_e());
    EXPECT_EQ(dt_data_kind_get_f(owner->data_hndl_get_f()), int32_t(fourcc("ARC ")));
    auto* list = clc_control_list_class::control_list_create_f();
    ASSERT_NE(list, nullptr);
    counted_class* objects[3];
    for (auto*& object : objects) {
        object = new counted_class;
        // The same pointers go into both containers, so just one of the two may dispose them.
        owner->element_append(object);
        list->element_append(object);
    }
    auto* stranger = new counted_class;
    EXPECT_EQ(owner->element_index_get_f(stranger), -1);
    // Detaching an object that is not in the array changes nothing, as the count of 3 shows.
    owner->element_detach(stranger);
    EXPECT_EQ(owner->element_count_get_f(), 3);
    EXPECT_EQ(owner->element_index_get_f(objects[1]), 1);
    EXPECT_EQ(owner->element_get_f(2), objects[2]);
    EXPECT_EQ(owner->element_get_f(3), nullptr);

    g_disposed = 0;
    // The list goes first while its objects are still alive. If it disposed them, the owner would
    // later dispose freed memory.
    list->dispose();
    EXPECT_EQ(g_disposed, 0);
    owner->dispose();
    EXPECT_EQ(g_disposed, 3);
    stranger->dispose();
}

TEST(Trees, ParentsChildrenAndDescendants)
{
    counted_node* root = make_node(1);
    counted_node* child = make_node(2);
    counted_node* grandchild = make_node(3);
    EXPECT_FALSE(root->child_add_e(child));
    EXPECT_FALSE(child->child_add_e(grandchild));
    EXPECT_EQ(grandchild->root_get_f(), root);
    EXPECT_EQ(child->index_get_f(), 0);
    // A root has no parent to be indexed in, hence -1.
    EXPECT_EQ(root->index_get_f(), -1);
    EXPECT_EQ(root->child_find_by_id_f(2), child);
    EXPECT_EQ(root->child_find_by_id_f(3), nullptr);  // direct children only
    EXPECT_TRUE(root->descendent_check_f(grandchild));
    EXPECT_FALSE(root->descendent_check_f(root));
    EXPECT_FALSE(child->descendent_check_f(root));

    // Detaching unlinks without disposing, and the child keeps its own grandchild. That is why
    // adding it back restores a subtree of three nodes.
    child->detach();
    EXPECT_EQ(child->parent_get_f(), nullptr);
    EXPECT_EQ(root->child_count_get_f(), 0);
    EXPECT_FALSE(root->child_add_e(child));

    g_disposed = 0;
    root->dispose();
    EXPECT_EQ(g_disposed, 3);  // the whole subtree
}

TEST(Trees, ChildAddedWhileAnErrorIsPendingHasNoParent)
{
    // The record store opens no element while an error is pending, so the child stays
    // outside the tree, without a parent, and still the caller's.
    counted_node* root = make_node(1);
    counted_node* child = make_node(2);
    em_error_report(-43, EM_CLASS_PLATFORM);
    EXPECT_TRUE(root->child_add_e(child));
    EXPECT_EQ(child->parent_get_f(), nullptr);
    EXPECT_EQ(root->element_index_get_f(child), -1);
    em_error_reset();
    EXPECT_FALSE(root->child_add_e(child));
    EXPECT_EQ(child->parent_get_f(), root);
    g_disposed = 0;
    root->dispose();
    // Two disposals, root and child: the failed first attempt left no second entry for the child.
    EXPECT_EQ(g_disposed, 2);
}

TEST(Trees, DisposingAChildDetachesItFromItsParent)
{
    counted_node* root = make_node(1);
    counted_node* child = make_node(2);
    root->child_add_e(child);
    // The child must leave its parent's list as it goes, otherwise root->dispose() would reach a
    // freed node.
    child->dispose();
    EXPECT_EQ(root->child_count_get_f(), 0);
    root->dispose();
}

TEST(RectArrays, HoldEightByteRectangles)
{
    arc_array_class* rects = rac_rect_array_class::rect_array_create_f(2);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(rects->element_size_get_f(), 8);
    gm_2d_rect_type rect{1, 2, 3, 4};
    rects->element_set(&rect, 1);
    auto* stored = reinterpret_cast<gm_2d_rect_type*>(rects->element_ptr_get_f(1));
    // The rectangle's third value is bottom, so 3 shows that the fields kept their order inside
    // the eight bytes.
    EXPECT_EQ(stored->bottom, 3);
    rects->dispose();
}

class list_node : public llc_linked_list_class {
public:
    int tag;
};

// Follows the next links from head and collects the tags in order. A null head gives an empty
// vector, and the cast holds because the nodes passed in are list_node objects.
std::vector<int> tags(llc_linked_list_class* head)
{
    std::vector<int> out;
    for (auto* node = head; node; node = node->next_get_f()) out.push_back(static_cast<list_node*>(node)->tag);
    return out;
}

TEST(LinkedLists, InsertAndRemove)
{
    list_node* nodes[5];
    for (int i = 0; i < 5; ++i) {
        nodes[i] = new list_node;
        nodes[i]->tag = i;
        nodes[i]->list_init();
    }
    llc_linked_list_class* head = nodes[0];
    // The call is made on the node being inserted; the arguments are the current head and the
    // element it should follow. The result replaces head because an edit can change which node
    // comes first.
    head = nodes[1]->insert_after_element_f(head, nodes[0]);
    head = nodes[2]->insert_after_element_f(head, nodes[1]);
    EXPECT_EQ(tags(head), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(nodes[0]->insert_after_element_f(head, nodes[0]), head);  // itself: no change

    head = nodes[3]->insert_at_position_f(head, 10);  // past the end: appended
    EXPECT_EQ(tags(head), (std::vector<int>{0, 1, 2, 3}));
    head = nodes[4]->insert_at_position_f(head, 0);
    EXPECT_EQ(tags(head), (std::vector<int>{4, 0, 1, 2, 3}));
    EXPECT_EQ(nodes[1]->head_get_f(), nodes[4]);
    EXPECT_EQ(nodes[1]->end_get_f(), nodes[3]);
    // In 4 0 1 2 3, index 2 is the node tagged 1. An index past the end gives null, but a negative
    // one gives the head.
    EXPECT_EQ(head->indexed_element_get_f(2), nodes[1]);
    EXPECT_EQ(head->indexed_element_get_f(5), nullptr);
    EXPECT_EQ(head->indexed_element_get_f(-1), head);

    head = nodes[4]->remove_f();  // removing the head gives the old second node
    EXPECT_EQ(head, nodes[0]);
    EXPECT_EQ(nodes[0]->previous_get_f(), nullptr);
    // Removing a node from the middle returns the unchanged head and clears the removed node's own
    // next link.
    head = nodes[2]->remove_f();
    EXPECT_EQ(tags(head), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(nodes[2]->next_get_f(), nullptr);
    // Nodes 4 and 2 are already out of the list while 0, 1 and 3 are still linked, so dispose()
    // must take one node and not those after it.
    for (auto* node : nodes) node->dispose();
}

} // namespace
