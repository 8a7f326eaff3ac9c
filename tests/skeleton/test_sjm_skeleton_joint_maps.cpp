// Joint maps kept in skeletons: stored on both skeletons of a pair, found again exactly or
// for the same hierarchy, the better of two stored maps, the map to work with when none
// is stored, single joints, skeleton lists, list copies, and maps inside a skeleton's
// disk image.
#include <vector>

#include "dt_image.h"
#include "jtm_test_maps.h"
#include "mm_memory_mgr.h"
#include "sjm_skeleton_joint_maps.h"
#include "skc_skeleton_compare.h"

using namespace jtm_test;

namespace {

// Adds nothing to the shared fixture but a name of its own for this group of tests.
class StoredJointMaps : public SkeletonTest {};

DT_DATA_HEADER_TYPE_STRUCT** list_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t direction)
{
    // Looks the list up by kind and by direction, which is stored as the element's id, and creates
    // nothing. A null result therefore means no list exists, which the tests keep apart from a
    // list that is there but empty.
    return dt_data_element_hndl_find_f(skeleton, SJM_DATA_KIND_JOINTS_MAPS_LIST, direction);
}

// The figure-to-mover map guessed by names.
JTM_JOINTS_MAPS_TYPE_STRUCT** guessed(DT_DATA_DIRECTORY_TYPE_STRUCT** figure, DT_DATA_DIRECTORY_TYPE_STRUCT** mover)
{
    // map_for makes the map for the pair and the guess fills its entries in place. The caller
    // disposes the map, even after storing it, because the skeletons keep copies.
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    jtm_joints_maps_guess_by_name(figure, mover, map);
    return map;
}

// The mover with every offset a little longer: the same hierarchy, other offsets.
DT_DATA_DIRECTORY_TYPE_STRUCT** stretched_mover()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    // Starts at 1 to leave the root where it is. Only y is scaled, so 0.5 becomes 0.55, while a
    // joint with no y offset stays as it was.
    for (int16_t j = 1; j < MOVER_COUNT; ++j) {
        coord3 offset;
        skj_joint_offset_get_e(mover, j, &offset);
        offset.y *= 1.1f;
        skj_joint_offset_set_e(mover, j, &offset);
        // The offset is kept both as floats and as units, so both are written. Changing one alone
        // would leave the joint with two different offsets.
        UN_COORD3 units = units_of(offset);
        skj_joint_offset_units_set_e(mover, j, &units);
    }
    return mover;
}

TEST_F(StoredJointMaps, StoringPutsOneMapOnEachSkeletonAndReplacesIt)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = guessed(figure, mover);
    // The first round stores into skeletons without lists and the second stores for the same pair
    // again, which must replace the map and not add another.
    for (int round = 0; round < 2; ++round) {
        // Changes one flag in the second round so that the new copy can be told from the one it
        // replaces.
        if (round == 1) jtm_joint_map_show_editor_set(map, 0);
        ASSERT_FALSE(sjm_skeletons_joint_map_store_e(figure, mover, map)) << round;
        DT_DATA_HEADER_TYPE_STRUCT** on_source = list_of(figure, JTM_SKELETON_ID_SOURCE);
        DT_DATA_HEADER_TYPE_STRUCT** on_dest = list_of(mover, JTM_SKELETON_ID_DEST);
        ASSERT_NE(on_source, nullptr);
        ASSERT_NE(on_dest, nullptr);
        EXPECT_EQ((*on_source)->data_header_size, DT_DATA_HEADER_SIZE);
        // Still 1 in the second round, since an equal pair is already present and its map is
        // replaced.
        ASSERT_EQ(dt_data_element_count_get_f(on_source), 1) << round;
        ASSERT_EQ(dt_data_element_count_get_f(on_dest), 1) << round;
        JTM_JOINTS_MAPS_TYPE_STRUCT** a = dt_data_element_hndl_get_f(on_source, 0);
        JTM_JOINTS_MAPS_TYPE_STRUCT** b = dt_data_element_hndl_get_f(on_dest, 0);
        EXPECT_NE(a, b);  // two independent records
        // Each stored map keeps only the skeleton at the other end. The side it is stored on is
        // null, so a skeleton does not carry a copy of itself inside its own list.
        EXPECT_EQ(skc_skeleton_compare_f(jtm_joint_map_dest_skeleton_get_f(a), mover), 0);
        EXPECT_EQ(jtm_joint_map_source_skeleton_get_f(a), nullptr);
        EXPECT_EQ(skc_skeleton_compare_f(jtm_joint_map_source_skeleton_get_f(b), figure), 0);
        EXPECT_EQ(jtm_joint_map_dest_skeleton_get_f(b), nullptr);
        EXPECT_EQ(jtm_entries_mapped_get_f(a), MOVER_COUNT);
        // The flag is on in a newly made map and was cleared before the second store, so this must
        // be true in round 0 and false in round 1.
        EXPECT_EQ(jtm_joint_map_show_editor_get_f(b), round == 0);  // the newest copy
    }
    // The other directions hold nothing.
    EXPECT_EQ(list_of(figure, JTM_SKELETON_ID_DEST), nullptr);
    // The stored records are copies, so the test's own map is disposed separately from the two
    // skeletons.
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

TEST_F(StoredJointMaps, TheBestDuplicateIsAPrivateCopyOfTheStoredMap)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = guessed(figure, mover);
    // Makes the stored map differ from a guess by names, which would pair the head with HEAD.
    // Without this, a freshly guessed map would pass as the stored one.
    map_joint(map, M_HEAD, {NECK, NECK});  // not what the names say
    ASSERT_FALSE(sjm_skeletons_joint_map_store_e(figure, mover, map));
    JTM_JOINTS_MAPS_TYPE_STRUCT** copy = sjm_skeleton_joint_map_best_duplicate_get_f(figure, mover);
    ASSERT_NE(copy, nullptr);
    // The entry is looked up by its destination joint, so the test does not depend on the order of
    // the entries.
    int32_t head = jtm_joint_map_dest_joint_start_joint_find_f(copy, M_HEAD);
    EXPECT_EQ(entry_at(copy, head).source.start_joint, NECK);
    // The copy is changed back to what the names say. If it shared data with the stored map, the
    // NECK check below would fail.
    map_joint(copy, M_HEAD, {HEAD, HEAD});
    // This search returns the record inside the skeleton and not a copy, so it is not disposed
    // here; the duplicate above has to be.
    JTM_JOINTS_MAPS_TYPE_STRUCT** stored = sjm_skeleton_joint_map_find_f(figure, mover, 0);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, copy);
    EXPECT_EQ(entry_at(stored, jtm_joint_map_dest_joint_start_joint_find_f(stored, M_HEAD)).source.start_joint,
              NECK);
    dt_data_dispose(copy);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

TEST_F(StoredJointMaps, TheMapWithMoreMappedEntriesWinsTheDestinationsOnATie)
{
    // The counts say how many joints to unmap on each side. In the first case the source map keeps
    // all MOVER_COUNT entries against MOVER_COUNT - 2, so it wins; in the second it loses with
    // three missing against one.
    struct Case {
        const char* what;
        int unmapped_on_source;
        int unmapped_on_dest;
        bool source_wins;
    } cases[] = {
        {"more on the source", 0, 2, true},
        {"more on the destination", 3, 1, false},
        {"a tie", 1, 1, false},
    };
    for (const Case& c : cases) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
        DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
        JTM_JOINTS_MAPS_TYPE_STRUCT** on_source = guessed(figure, mover);
        JTM_JOINTS_MAPS_TYPE_STRUCT** on_dest = guessed(figure, mover);
        // A pair of -1 unmaps the joint. Counting from joint 1 leaves the root mapped in both
        // maps.
        for (int i = 0; i < c.unmapped_on_source; ++i) map_joint(on_source, int16_t(1 + i), {-1, -1});
        for (int i = 0; i < c.unmapped_on_dest; ++i) map_joint(on_dest, int16_t(1 + i), {-1, -1});
        // The flag is on by default, so a result with it off came from the source skeleton.
        jtm_joint_map_auto_map_mirrors_set(on_source, 0);  // tells the two apart
        // Storing for the pair would put the same map on both sides. This call writes one side
        // only, which lets the two disagree; the second call swaps the skeletons because the mover
        // is then the one that receives the map.
        ASSERT_FALSE(sjm_skeleton_joint_map_replace_e(figure, mover, on_source, JTM_SKELETON_ID_SOURCE));
        ASSERT_FALSE(sjm_skeleton_joint_map_replace_e(mover, figure, on_dest, JTM_SKELETON_ID_DEST));
        JTM_JOINTS_MAPS_TYPE_STRUCT** best = sjm_skeleton_joint_map_find_f(figure, mover, 0);
        ASSERT_NE(best, nullptr) << c.what;
        // Flag off means the source's map was returned, so its negation is compared with the
        // expected winner.
        EXPECT_EQ(!jtm_joint_map_auto_map_mirrors_get_f(best), c.source_wins) << c.what;
        dt_data_dispose(on_source);
        dt_data_dispose(on_dest);
        sk_skeleton_hndl_dispose(figure);
        sk_skeleton_hndl_dispose(mover);
    }
}

TEST_F(StoredJointMaps, TheSameHierarchyWithOtherOffsetsIsFoundOnlyWithTolerance)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    DT_DATA_DIRECTORY_TYPE_STRUCT** stretched = stretched_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = guessed(figure, mover);
    // Marks the stored map again, so that the copy made for the stretched mover below can be
    // traced to it and not to the names.
    map_joint(map, M_HEAD, {NECK, NECK});
    ASSERT_FALSE(sjm_skeletons_joint_map_store_e(figure, mover, map));
    // The last argument is the tolerance: 0 asks for an equal skeleton, and 1 also accepts the
    // same hierarchy with other offsets.
    EXPECT_EQ(sjm_skeleton_joint_map_find_f(figure, stretched, 0), nullptr);
    EXPECT_NE(sjm_skeleton_joint_map_find_f(figure, stretched, 1), nullptr);
    // The map to work with for the stretched figure comes from the stored one.
    JTM_JOINTS_MAPS_TYPE_STRUCT** copy = sjm_skeleton_joint_map_best_duplicate_get_f(figure, stretched);
    EXPECT_EQ(entry_at(copy, jtm_joint_map_dest_joint_start_joint_find_f(copy, M_HEAD)).source.start_joint, NECK);
    dt_data_dispose(copy);
    // Storing for the stretched figure keeps the map for the first: they accumulate.
    ASSERT_FALSE(sjm_skeletons_joint_map_store_e(figure, stretched, map));
    // The stretched mover is not equal to the first one, so its map does not replace the stored
    // map as it would for the same pair.
    EXPECT_EQ(dt_data_element_count_get_f(list_of(figure, JTM_SKELETON_ID_SOURCE)), 2);
    // The newest map goes to the front: index 0 now holds the one for the stretched mover, ahead
    // of the one stored first.
    DT_DATA_DIRECTORY_TYPE_STRUCT** newest =
        jtm_joint_map_dest_skeleton_get_f(dt_data_element_hndl_get_f(list_of(figure, JTM_SKELETON_ID_SOURCE), 0));
    EXPECT_EQ(skc_skeleton_compare_f(newest, stretched), 0);
    // Different skeletons never match.
    EXPECT_EQ(sjm_skeleton_joint_map_find_f(figure, figure, 1), nullptr);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
    sk_skeleton_hndl_dispose(stretched);
}

TEST_F(StoredJointMaps, WithoutAStoredMapTheOppositeOneOrTheNamesFillANewMap)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    // Neither: guessed by names, not stored.
    JTM_JOINTS_MAPS_TYPE_STRUCT** fresh = sjm_skeleton_joint_map_best_duplicate_get_f(figure, mover);
    ASSERT_NE(fresh, nullptr);
    // All the mover's joints are mapped although nothing was stored, so the entries can only come
    // from the names.
    EXPECT_EQ(jtm_entries_mapped_get_f(fresh), MOVER_COUNT);
    EXPECT_TRUE(jtm_joint_map_show_editor_get_f(fresh));
    // The search left an empty list behind, and the guessed map was not put into it. The caller
    // has to store it to keep it.
    EXPECT_EQ(dt_data_element_count_get_f(list_of(figure, JTM_SKELETON_ID_SOURCE)), 0);
    dt_data_dispose(fresh);
    // A stored map of the other direction (mover to figure) with a quarter-turn xform.
    JTM_JOINTS_MAPS_TYPE_STRUCT** back = map_for(mover, figure);
    const quaternion quarter = turn(90, {0, 0, 1});
    // In this map the mover is the source and the figure the destination, so the figure's HEAD is
    // driven by the mover's M_NECK. The pairing differs from the names, which makes it
    // recognisable.
    map_joint(back, HEAD, {M_NECK, M_NECK}, quarter);
    ASSERT_FALSE(sjm_skeletons_joint_map_store_e(mover, figure, back));
    JTM_JOINTS_MAPS_TYPE_STRUCT** filled = sjm_skeleton_joint_map_best_duplicate_get_f(figure, mover);
    ASSERT_NE(filled, nullptr);
    // One entry, as in the opposite map. A guess by names would have mapped MOVER_COUNT, so the
    // stored map was turned round and the names were not used to fill the gaps.
    EXPECT_EQ(jtm_entries_mapped_get_f(filled), 1);
    // HEAD was the destination in the stored map and is the source in the reversed one, so the
    // entry is now looked up from the source side.
    int32_t k = jtm_joint_map_source_joint_find_f(filled, figure, HEAD);
    ASSERT_GE(k, 0);
    JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(filled, k);
    EXPECT_EQ(e.dest.start_joint, M_NECK);
    // Turning the map round also inverts its rotation, and inverting a unit quaternion negates its
    // axis part. For 90 degrees about z that part is sin 45, about 0.707, so about -0.707 is
    // expected.
    EXPECT_NEAR(+e.xform.axis.z, -quarter.axis.z, 1e-6);
    dt_data_dispose(filled);
    dt_data_dispose(back);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

TEST_F(StoredJointMaps, SingleJointsAreMappedThroughTheBestMap)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** same = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    // The same skeleton, or one equal to it, needs no map: the joint comes back unchanged.
    EXPECT_EQ(sjm_skeleton_joint_map_f(figure, L_KNEE, figure), L_KNEE);
    EXPECT_EQ(sjm_skeleton_joint_map_f(figure, L_KNEE, same), L_KNEE);
    // Neither map list was touched for these.
    EXPECT_EQ(list_of(figure, JTM_SKELETON_ID_SOURCE), nullptr);
    // Nothing is stored for the pair, so each joint is answered through a map guessed by names,
    // and the table of mover joints says which figure joint belongs to which.
    for (int16_t m = 0; m < MOVER_COUNT; ++m)
        EXPECT_EQ(sjm_skeleton_joint_map_f(figure, kMover[m].figure_joint, mover), m) << kMover[m].name;
    // A search adds empty lists as it goes.
    EXPECT_NE(list_of(figure, JTM_SKELETON_ID_SOURCE), nullptr);
    EXPECT_NE(list_of(mover, JTM_SKELETON_ID_DEST), nullptr);
    // Repeated searches leave the list empty, so looking up single joints does not fill a skeleton
    // with guessed maps.
    EXPECT_EQ(dt_data_element_count_get_f(list_of(figure, JTM_SKELETON_ID_SOURCE)), 0);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(same);
    sk_skeleton_hndl_dispose(mover);
}

TEST_F(StoredJointMaps, SkeletonListsAreSearchedForAMapOfThePair)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    DT_DATA_DIRECTORY_TYPE_STRUCT** stretched = stretched_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = guessed(figure, mover);
    // A pairing the names would not give, so a match in the list can be recognised as the stored
    // map.
    map_joint(map, M_HEAD, {NECK, NECK});
    ASSERT_FALSE(sjm_skeletons_joint_map_store_e(figure, mover, map));
    // The list holds copies of the skeletons, as a skeleton-info file does.
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = sk_skeleton_list_create_f();
    // Duplicated after the store, so the copy carries the map list along. The list takes the copy
    // over and releases it when it is disposed.
    ASSERT_FALSE(sk_skeleton_list_add_e(list, dt_data_duplicate_f(mover)));
    JTM_JOINTS_MAPS_TYPE_STRUCT** found = sjm_skeleton_list_joint_map_search_f(list, figure, mover);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(entry_at(found, jtm_joint_map_dest_joint_start_joint_find_f(found, M_HEAD)).source.start_joint, NECK);
    // The map comes from the mover's list, where the kept skeleton is the source.
    EXPECT_NE(jtm_joint_map_source_skeleton_get_f(found), nullptr);
    // Unlike the search on a single pair, the list search hands out a map that the caller must
    // dispose.
    dt_data_dispose(found);
    // Direction counts: the stored map runs from figure to mover, and asking for mover to figure
    // finds nothing.
    EXPECT_EQ(sjm_skeleton_list_joint_map_search_f(list, mover, figure), nullptr);
    // A list skeleton equal to the source answers from its 'SRC ' list, for the same
    // hierarchy when nothing equal is stored.
    DT_DATA_DIRECTORY_TYPE_STRUCT** sources = sk_skeleton_list_create_f();
    ASSERT_FALSE(sk_skeleton_list_add_e(sources, dt_data_duplicate_f(figure)));
    // The stored map is for the plain mover, so an exact search for the stretched one fails. The
    // call below, without a tolerance argument, accepts the shared hierarchy and finds it.
    EXPECT_EQ(sjm_skeleton_list_joint_map_search_tolorence_f(sources, figure, stretched, 0), nullptr);
    found = sjm_skeleton_list_joint_map_search_f(sources, figure, stretched);
    ASSERT_NE(found, nullptr);
    dt_data_dispose(found);
    dt_data_dispose(list);
    dt_data_dispose(sources);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
    sk_skeleton_hndl_dispose(stretched);
}

TEST_F(StoredJointMaps, MapListsAreCopiedBetweenSkeletonsOfOneJointCount)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    DT_DATA_DIRECTORY_TYPE_STRUCT** longer = make_mover();
    // One extra joint makes the count MOVER_COUNT + 1, so maps made for the mover no longer fit
    // this skeleton.
    add_joint(longer, M_HEAD, {0, 0.1f, 0});
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = guessed(figure, mover);
    ASSERT_FALSE(sjm_skeletons_joint_map_store_e(figure, mover, map));
    // Copying a skeleton's maps onto itself is refused, and so is copying between skeletons of
    // different joint counts. The refused target must not be left with a list.
    EXPECT_FALSE(sjm_skeleton_joints_maps_copy_f(mover, mover));
    EXPECT_FALSE(sjm_skeleton_joints_maps_copy_f(mover, longer));
    EXPECT_EQ(list_of(longer, JTM_SKELETON_ID_DEST), nullptr);
    // `other` has an empty 'SRC ' list of its own, replaced by the copy.
    ASSERT_NE(sjm_skeleton_joints_maps_list_get_f(other, JTM_SKELETON_ID_SOURCE), nullptr);
    // The figure is only ever a source here and has no destination list, so there is nothing to
    // copy and the result is null.
    EXPECT_EQ(sjm_skeleton_joints_maps_list_copy_f(figure, other, JTM_SKELETON_ID_DEST), nullptr);
    EXPECT_TRUE(sjm_skeleton_joints_maps_copy_f(figure, other));
    // Lists are counted by kind over all elements. A lookup by direction returns one list only and
    // would hide a second left beside it.
    int lists = 0;
    for (int32_t i = 0; i < dt_data_element_count_get_f(other); ++i)
        lists += dt_data_kind_get_f(dt_data_element_hndl_get_f(other, i)) == SJM_DATA_KIND_JOINTS_MAPS_LIST;
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(dt_data_element_count_get_f(list_of(other, JTM_SKELETON_ID_SOURCE)), 1);
    // The copy must be a record of its own, or each skeleton would hold the other's list.
    EXPECT_NE(list_of(other, JTM_SKELETON_ID_SOURCE), list_of(figure, JTM_SKELETON_ID_SOURCE));
    // The copied maps are usable at once: `other` equals the figure and now answers for the mover
    // from its own list.
    EXPECT_NE(sjm_joint_map_find_f(other, mover, JTM_SKELETON_ID_SOURCE, 0), nullptr);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(other);
    sk_skeleton_hndl_dispose(mover);
    sk_skeleton_hndl_dispose(longer);
}

TEST_F(StoredJointMaps, StoredMapsTravelInTheSkeletonsDiskImage)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(true);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = guessed(figure, mover);
    // Both the pairing and the rotation differ from a guess by names, so the checks after reading
    // show that the stored entry itself made the trip.
    map_joint(map, M_HEAD, {NECK, NECK}, turn(90, {0, 1, 0}));
    ASSERT_FALSE(sjm_skeletons_joint_map_store_e(figure, mover, map));
    // The handle starts empty and the write fills it.
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(figure, image));
    // Reading starts at the beginning of the image; the offset is passed by address and must be
    // set first.
    int32_t offset = 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** read = dt_data_handle_read_f(image, &offset);
    // The image is released before the result is used, so the skeleton read from it must not
    // depend on its memory.
    mm_handle_dispose(image);
    ASSERT_NE(read, nullptr);
    // With no tolerance, the skeleton kept inside the map must still equal the mover exactly after
    // writing and reading.
    JTM_JOINTS_MAPS_TYPE_STRUCT** stored = sjm_skeleton_joint_map_find_f(read, mover, 0);
    ASSERT_NE(stored, nullptr);
    int32_t k = jtm_joint_map_dest_joint_start_joint_find_f(stored, M_HEAD);
    JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(stored, k);
    EXPECT_EQ(e.source.start_joint, NECK);
    EXPECT_NEAR(+e.xform.axis.y, turn(90, {0, 1, 0}).axis.y, 1e-7);
    // A joint the test did not touch still maps as the names say, so the other entries survived
    // along with the changed one.
    EXPECT_EQ(sjm_skeleton_joint_map_f(read, L_KNEE, mover), M_L_SHIN);
    sk_skeleton_hndl_dispose(read);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

// A record read from a file in the place of a map list that is not a list: storing is
// refused with an error, searches find nothing, and the record is left as it was.
TEST_F(StoredJointMaps, ADamagedListInTheWayRefusesTheMap)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    // The record has the kind of a map list but is made with generic elements, so a lookup finds
    // it and yet it cannot take maps.
    DT_DATA_HEADER_TYPE_STRUCT** bad = dt_data_element_add_without_template_f(
        figure, -1, SJM_DATA_KIND_JOINTS_MAPS_LIST, DT_DATA_HEADER_SIZE, 2, DT_ELEMENT_KIND_GENERIC);
    ASSERT_NE(bad, nullptr);
    // The id places the record in the source direction, exactly where storing this pair will look.
    dt_data_id_set(bad, JTM_SKELETON_ID_SOURCE);
    // Counted with the bad record already in place, so an equal count later shows that no second
    // list was added beside it.
    int32_t children = dt_data_element_count_get_f(figure);
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = guessed(figure, mover);
    // Even the tolerant search gives null, and without raising an error: a search treats the
    // record as holding no map, and only storing reports it.
    EXPECT_EQ(sjm_joint_map_find_f(figure, mover, JTM_SKELETON_ID_SOURCE, 1), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    // True means failure here. The figure's side is stored first, so the refusal comes before the
    // mover is changed and the pair is not left half stored.
    EXPECT_TRUE(sjm_skeletons_joint_map_store_e(figure, mover, map));
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    EXPECT_EQ(dt_data_element_count_get_f(figure), children);
    // The record was not filled or converted by the failed store.
    EXPECT_EQ(dt_data_element_count_get_f(bad), 0);
    // The other side was never reached.
    EXPECT_EQ(list_of(mover, JTM_SKELETON_ID_DEST), nullptr);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

} // namespace
